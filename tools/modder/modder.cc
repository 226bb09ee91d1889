// The modder run, from the options to the saved image.
#include "tools/modder/modder.h"

#include <iostream>

#include "absl/log/globals.h"
#include "absl/log/log.h"
#include "ostinato/image/logging.h"
#include "tools/common/checks.h"
#include "tools/common/init.h"
#include "tools/common/out_of_memory.h"
#include "tools/common/output.h"
#include "tools/common/summary.h"
#include "tools/modder/layout_report.h"
#include "tools/common/music_text_apply.h"
#include "tools/common/music_input.h"
#include "tools/modder/save_summary.h"
#include "tools/modder/patch_output.h"

namespace ostinato {

void hint_pitch_limit(const Rom& rom) {
  if (!rom.engine().limits_pitch_count()) return;
  const size_t count = rom.pitch_count();
  if (count <= Rom::kMaxPitches) return;
  const size_t game_count = game_main_engine_pitch_count(rom.songs(), rom.pitch_lut());
  if (game_count > Rom::kMaxPitches) return;
  LOG(WARNING) << "The songs use " << count << " distinct pitches, more than the "
               << Rom::kMaxPitches << " slots; read as the game's own sound engines"
               << " play them, without the title-screen songs and with channel 3's notes of"
               << " pitch offset 0 as rests, they use " << game_count
               << ": for the game's own image, run scorelist and modder with --game_engine";
}

namespace {

// How the summary names where the image goes.
std::string summary_target(const std::string& path) {
  return is_standard_output(path) ? "the image to standard output" : path;
}

// What a save of rom would change, from a committed copy; the copy's commit logs nothing,
// for the dry run's log is the check's alone.
std::string dry_run_summary(const ImageBefore& before, const Rom& rom) {
  Rom copy = rom;
  const absl::LogSeverityAtLeast level = absl::MinLogLevel();
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfinity);
  exit_if_error(copy.commit());
  absl::SetMinLogLevel(level);
  return change_summary(before, copy);
}

}  // namespace

int run_modder(const ModderOptions& options) {
  if (is_standard_input(options.rom) && is_standard_input(options.music)) {
    LOG(QFATAL) << "The ROM image and the music text cannot both come from standard input";
  }
  if (is_standard_input(options.music) && is_standard_input(patch_to_apply())) {
    LOG(QFATAL) << "The patch to apply and the music text cannot both come from standard "
                << "input";
  }
  if (!options.dry_run && writes_to_terminal(options.output)) {
    LOG(ERROR) << kTerminalOutputRefusal;
    return 1;
  }
  // The image may be saved over itself (the save replaces it whole), but never over the
  // music text.
  if (!options.dry_run && writes_input(options.output, options.music)) {
    LOG(ERROR) << "--output names the music text "
               << (is_standard_output(options.output) ? "- (standard output)" : options.output)
               << (is_standard_input(options.music) ? " (read from standard input)" : "")
               << ": modder never writes the music text";
    return 1;
  }
  PatchFormat patch_format = PatchFormat::kBps;
  const bool patch = !options.dry_run && !options.patch.empty();
  if (patch && !check_patch_output(options, &patch_format)) return 1;

  Rom::Options rom_options;
  rom_options.engine = options.engine;
  std::string file_bytes;  // the patch's source
  Rom rom = load_rom(options.rom, rom_options, patch ? &file_bytes : nullptr);
  if (!check_loaded(rom, options.rom)) return 1;
  const ImageBefore before = image_before(rom);

  if (is_standard_input(options.music)) {
    OSTINATO_INFO << "Parsing data from STDIN";
  } else {
    OSTINATO_INFO << "Parsing data from given filename: " << options.music;
  }
  // The whole text is read first: a read error, or a text past the bound, saves nothing
  // and carries out no line of it.
  MemoryStage stage("reading the music text");
  MusicText text;
  const std::string read_error = read_music_input(options.music, &text);
  if (!read_error.empty()) {
    LOG(ERROR) << read_error;
    return 1;
  }
  process_modfile(rom, text.stream(), music_input_name(options.music));
  text.release();  // its songs are read: the save has the text's memory too

  hint_pitch_limit(rom);
  if (options.dry_run) {
    {
      MemoryStage checking("checking the layout");
      if (!dry_run(rom, std::cout)) return 1;
    }
    const std::string target = options.output.empty() ? "" : " " + summary_target(options.output);
    log_summary("Would save" + target + ": " + dry_run_summary(before, rom));
    return 0;
  }
  if (patch) {
    std::string wrote;
    if (!save_with_patch(rom, file_bytes, options, patch_format, &wrote)) return 1;
    log_summary(options.output.empty()
                    ? "W" + wrote.substr(1)
                    : "Saved " + summary_target(options.output) + ": " +
                          change_summary(before, rom) + "; " + wrote);
    return 0;
  }
  if (!save_rom(rom, options.output)) return 1;
  log_summary("Saved " + summary_target(options.output) + ": " + change_summary(before, rom));
  return 0;
}

}  // namespace ostinato

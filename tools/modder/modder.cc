// The modder run, from the options to the saved image.
#include "tools/modder/modder.h"

#include <fstream>
#include <iostream>

#include "absl/log/log.h"
#include "ostinato/logging.h"
#include "tools/common/init.h"
#include "tools/common/output.h"
#include "tools/modder/layout_report.h"
#include "tools/modder/modfile.h"
#include "tools/modder/music_input.h"
#include "tools/modder/patch_output.h"

namespace ostinato {

void hint_game_engine(const Rom& rom) {
  if (rom.options().game_engine) return;
  const size_t count = rom.pitch_count();
  const size_t game_count = rom.game_engine_pitch_count();
  if (count <= Rom::kMaxPitches || game_count > Rom::kMaxPitches) return;
  LOG(WARNING) << "The songs use " << count << " distinct pitches, more than the "
               << Rom::kMaxPitches << " slots; read as the game's own sound engines"
               << " play them, without the title-screen songs and with channel 3's notes of"
               << " pitch offset 0 as rests, they use " << game_count
               << ": for the game's own image, run scorelist and modder with --game_engine";
}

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
  PatchFormat patch_format = PatchFormat::kBps;
  const bool patch = !options.dry_run && !options.patch.empty();
  if (patch && !check_patch_output(options, &patch_format)) return 1;

  Rom::Options rom_options;
  rom_options.game_engine = options.game_engine;
  std::string file_bytes;  // the patch's source
  Rom rom = load_rom(options.rom, rom_options, patch ? &file_bytes : nullptr);
  if (!check_loaded(rom, options.rom)) return 1;

  if (is_standard_input(options.music)) {
    LOG_IF(INFO, info_logged()) << "Parsing data from STDIN";
  } else {
    LOG_IF(INFO, info_logged()) << "Parsing data from given filename: " << options.music;
  }
  std::ifstream file;
  std::istream& music = open_music_input(options.music, &file);
  process_modfile(rom, music, music_input_name(options.music));
  // A read error ends the input like its end would: nothing may be saved then.
  const std::string read_error = music_read_error(options.music, music);
  if (!read_error.empty()) {
    LOG(ERROR) << read_error;
    return 1;
  }

  hint_game_engine(rom);
  if (options.dry_run) return dry_run(rom, std::cout) ? 0 : 1;
  if (patch) return save_with_patch(rom, file_bytes, options, patch_format) ? 0 : 1;
  return save_rom(rom, options.output) ? 0 : 1;
}

}  // namespace ostinato

// The modder run, from the options to the saved image.
#include "tools/modder/modder.h"

#include <iostream>
#include <memory>
#include <optional>

#include "absl/log/log.h"
#include "ostinato/logging.h"
#include "tools/common/inputs.h"
#include "tools/modder/layout_report.h"
#include "tools/modder/modfile.h"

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
  std::optional<Rom> rom = load_rom(options.rom, options.game_engine);
  if (!rom) return 1;

  if (options.music == "-") {
    LOG_IF(INFO, info_logged()) << "Parsing data from STDIN";
  } else {
    LOG_IF(INFO, info_logged()) << "Parsing data from given filename: " << options.music;
  }
  const std::unique_ptr<std::istream> music = open_music_text(options.music);
  process_modfile(*rom, *music);

  hint_game_engine(*rom);
  if (options.dry_run) return dry_run(*rom, std::cout) ? 0 : 1;
  return rom->save(options.output) ? 0 : 1;
}

}  // namespace ostinato

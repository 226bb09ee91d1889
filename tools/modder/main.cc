// modder: applies a music text (a file, or standard input) to a ROM image and saves the
// changed image ("-" as --output: to standard output).

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "absl/flags/usage.h"
#include "absl/log/log.h"
#include "ostinato/logging.h"
#include "ostinato/rom.h"
#include "tools/common/init.h"
#include "tools/common/output.h"
#include "tools/modder/layout_report.h"
#include "tools/modder/modfile.h"
#include "tools/modder/music_input.h"

ABSL_FLAG(std::string, rom, "",
          "Path to the rom file to modify; - reads it from standard input.");
ABSL_FLAG(std::string, output, "",
          "Path where modified rom should be saved; - writes it to standard output.");
ABSL_FLAG(bool, dry_run, false,
          "Check the layout that saving would write and print a report instead of saving; "
          "exit status 1 when the save would be refused.");
ABSL_FLAG(bool, game_engine, false,
          "Read and write the music as the game's own sound engines play it: keep the five "
          "title-screen songs as loaded, read channel 3's notes of pitch offset 0 as rests, "
          "store no silent period, grow a song table only into free 0xff bytes.");

namespace {

// Before a save that the pitch limit will refuse: says in one line when reading the songs
// the game engine's way would bring them within it.
void hint_game_engine(const ostinato::Rom& rom) {
  if (rom.options().game_engine) return;
  const size_t count = rom.pitch_count();
  const size_t game_count = rom.game_engine_pitch_count();
  if (count <= ostinato::Rom::kMaxPitches || game_count > ostinato::Rom::kMaxPitches) return;
  LOG(WARNING) << "The songs use " << count << " distinct pitches, more than the "
               << ostinato::Rom::kMaxPitches << " slots; read as the game's own sound engines"
               << " play them, without the title-screen songs and with channel 3's notes of"
               << " pitch offset 0 as rests, they use " << game_count
               << ": for the game's own image, run scorelist and modder with --game_engine";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<char*> args = ostinato::init_tool(
      argc, argv, "Modifies the music in a Zelda 2 ROM.",
      " <musicfile> --rom <rom> --output <output>");
  const std::string rom_path = absl::GetFlag(FLAGS_rom);
  const std::string output_path = absl::GetFlag(FLAGS_output);
  const bool dry_run = absl::GetFlag(FLAGS_dry_run);
  // Without a music text, standard input is the music text.
  const std::string music_path = args.size() < 2 ? "-" : args[1];
  if (rom_path.empty() || (output_path.empty() && !dry_run)) {
    std::cerr << absl::ProgramUsageMessage() << "\n";
    return 1;
  }

  if (ostinato::is_standard_input(rom_path) && ostinato::is_standard_input(music_path)) {
    LOG(QFATAL) << "The ROM image and the music text cannot both come from standard input";
  }
  if (!dry_run && ostinato::writes_to_terminal(output_path)) {
    LOG(ERROR) << ostinato::kTerminalOutputRefusal;
    return 1;
  }

  ostinato::Rom::Options options;
  options.game_engine = absl::GetFlag(FLAGS_game_engine);
  ostinato::Rom rom = ostinato::load_rom(rom_path, options);
  if (!ostinato::check_loaded(rom, rom_path)) return 1;

  if (ostinato::is_standard_input(music_path)) {
    LOG_IF(INFO, ostinato::info_logged()) << "Parsing data from STDIN";
  } else {
    LOG_IF(INFO, ostinato::info_logged()) << "Parsing data from given filename: " << music_path;
  }
  std::ifstream file;
  ostinato::process_modfile(rom, ostinato::open_music_input(music_path, &file),
                           ostinato::music_input_name(music_path));

  hint_game_engine(rom);
  if (dry_run) return ostinato::dry_run(rom, std::cout) ? 0 : 1;
  return ostinato::save_rom(rom, output_path) ? 0 : 1;
}

// modder: applies a music text (a file, or standard input) to a ROM image and saves the
// changed image.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "absl/flags/usage.h"
#include "absl/log/log.h"
#include "ostinato/rom.h"
#include "tools/common/init.h"
#include "tools/modder/modfile.h"

ABSL_FLAG(std::string, rom, "", "Path to the rom file to modify.");
ABSL_FLAG(std::string, output, "", "Path where modified rom should be saved.");

int main(int argc, char** argv) {
  const std::vector<char*> args = ostinato::init_tool(
      argc, argv, "Modifies the music in a Zelda 2 ROM.",
      " <musicfile> --rom <rom> --output <output>");
  const std::string rom_path = absl::GetFlag(FLAGS_rom);
  const std::string output_path = absl::GetFlag(FLAGS_output);
  if (rom_path.empty() || output_path.empty()) {
    std::cerr << absl::ProgramUsageMessage() << "\n";
    return 1;
  }

  ostinato::Rom rom(rom_path);
  if (!ostinato::check_loaded(rom, rom_path)) return 1;

  if (args.size() < 2) {
    LOG(INFO) << "Parsing data from STDIN";
    ostinato::process_modfile(rom, std::cin);
  } else {
    const std::string music_path = args[1];
    LOG(INFO) << "Parsing data from given filename: " << music_path;
    // A folder opens as a stream but cannot be read, so it is refused here.
    struct stat st;
    std::ifstream music;
    errno = 0;
    if (::stat(music_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
    } else {
      music.open(music_path);
    }
    if (!music.is_open()) {
      LOG(QFATAL) << "Cannot open music text " << music_path << ": "
                  << (errno != 0 ? std::strerror(errno) : "cannot be opened");
    }
    ostinato::process_modfile(rom, music);
  }

  return rom.save(output_path) ? 0 : 1;
}

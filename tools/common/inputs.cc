// Opening the ROM image and the music text.
#include "tools/common/inputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "absl/log/log.h"
#include "tools/common/init.h"

namespace ostinato {

std::optional<Rom> load_rom(const std::string& path, bool game_engine) {
  Rom::Options options;
  options.game_engine = game_engine;
  std::optional<Rom> rom(std::in_place, path, options);
  if (!check_loaded(*rom, path)) return std::nullopt;
  return rom;
}

std::unique_ptr<std::istream> open_music_text(const std::string& path) {
  // Standard input through a stream of its own over the same buffer.
  if (path == "-") return std::make_unique<std::istream>(std::cin.rdbuf());
  auto music = std::make_unique<std::ifstream>();
  struct stat st;
  errno = 0;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
  } else {
    music->open(path);
  }
  if (!music->is_open()) {
    LOG(QFATAL) << "Cannot open music text " << path << ": "
                << (errno != 0 ? std::strerror(errno) : "cannot be opened");
  }
  return music;
}

}  // namespace ostinato

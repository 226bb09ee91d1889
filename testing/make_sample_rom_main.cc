// Writes the built-in sample image, a synthetic ROM laid out like the game's, to the path
// given as the last argument; with --game_like first, the game-like image instead.
#include <cstdio>
#include <cstring>

#include "testing/game_like_rom.h"
#include "testing/sample_rom.h"

namespace {

const char kUsage[] =
    "Usage: %s [--game_like] <output.nes>\n"
    "Writes a synthetic ROM image laid out like the game's, with 25 short original tunes,\n"
    "to output.nes; with --game_like, the game-like image of the tests instead.\n";

}  // namespace

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "make_sample_rom";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(kUsage, program);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  const bool game_like = argc == 3 && std::strcmp(argv[1], "--game_like") == 0;
  if (argc != 2 && !game_like) {
    std::fprintf(stderr, kUsage, program);
    return 1;
  }
  const char* path = argv[argc - 1];
  // A path that looks like an option is a mistyped one ("--gamelike"), not a file name;
  // "./-x" names such a file.
  if (path[0] == '-') {
    std::fprintf(stderr, "%s: unknown option %s\n", program, path);
    std::fprintf(stderr, kUsage, program);
    return 1;
  }
  if (game_like) {
    ostinato::test::game_like_rom().write(path);
  } else {
    ostinato::test::sample_rom().write(path);
  }
  return 0;
}

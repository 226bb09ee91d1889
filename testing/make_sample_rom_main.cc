// Writes the built-in sample image, a synthetic ROM laid out like the game's, to the path
// given as the last argument; with --game_like first, the game-like image instead.
#include <cstdio>
#include <cstring>

#include "testing/game_like_rom.h"
#include "testing/sample_rom.h"

int main(int argc, char** argv) {
  const bool game_like = argc == 3 && std::strcmp(argv[1], "--game_like") == 0;
  if (argc != 2 && !game_like) {
    std::fprintf(stderr, "Usage: %s [--game_like] <output.nes>\n", argv[0]);
    return 1;
  }
  const char* path = argv[argc - 1];
  if (game_like) {
    ostinato::test::game_like_rom().write(path);
  } else {
    ostinato::test::sample_rom().write(path);
  }
  return 0;
}

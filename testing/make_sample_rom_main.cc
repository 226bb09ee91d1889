// Writes the built-in sample image, a synthetic ROM laid out like the game's, to the path
// given as the only argument.
#include <cstdio>

#include "testing/sample_rom.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s <output.nes>\n", argv[0]);
    return 1;
  }
  ostinato::testing::sample_rom().write(argv[1]);
  return 0;
}

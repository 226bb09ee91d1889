// make_seeds <folder>: writes the seed inputs of the two ROM targets, in the overlay form
// of fuzz/rom_input.h, into <folder>/rom_fuzzer and <folder>/rom_decode_fuzzer: the sample
// image as itself, read both ways, and the game-like image of the tests laid over it. The
// seeds are made from the images' builders, so they follow every change to them.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/rom_input.h"
#include "testing/game_like_rom.h"
#include "testing/sample_rom.h"

namespace {

bool write(const std::string& path, const std::string& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ostinato;
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s <folder>\n", argv[0]);
    return 1;
  }
  const std::string folder = argv[1];
  const std::string sample = test::sample_rom().file_bytes();
  const std::string game_like = test::game_like_rom().file_bytes();
  const struct {
    const char* name;
    const std::string& file;
    uint8_t flags;
  } kSeeds[] = {
      {"sample", sample, 0},
      {"sample_game_engine", sample, fuzz::kGameEngineFlag},
      {"game_like", game_like, fuzz::kGameEngineFlag | fuzz::kFuzzedOperandsFlag},
  };
  for (const char* target : {"rom_fuzzer", "rom_decode_fuzzer"}) {
    for (const auto& seed : kSeeds) {
      const std::string path = folder + "/" + target + "/" + seed.name;
      if (!write(path, fuzz::overlay_input_of(seed.file, seed.flags))) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
        return 1;
      }
    }
  }
  return 0;
}

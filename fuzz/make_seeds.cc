// make_seeds <folder>: writes the seed inputs of the two ROM targets, in the overlay form
// of fuzz/rom_input.h, into <folder>/rom_fuzzer and <folder>/rom_decode_fuzzer: the sample
// image as itself, read both ways, and the game-like image of the tests laid over it,
// read both ways for rom_fuzzer (the NSF checked for half of them) and as the game's own
// for rom_decode_fuzzer. There each of them comes once per part (fuzz/rom_input.h): per
// song ("sample_TownTheme", ...), for the pitch table ("sample_pitches") and the credits
// ("game_like_credits"); the sample once more as the whole Rom ("sample"). The seeds are
// made from the images' builders, so they follow every change to them.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/rom_input.h"
#include "ostinato/formats/song_tables.h"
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
  struct Seed {
    const char* name;
    const std::string& file;
    uint8_t flags;
  };
  const Seed kSeeds[] = {
      {"sample", sample, 0},
      {"sample_game_engine", sample, fuzz::kGameEngineFlag},
      {"game_like", game_like, fuzz::kGameEngineFlag | fuzz::kFuzzedOperandsFlag},
      {"game_like_main_engine", game_like, fuzz::kFuzzedOperandsFlag},
  };
  const auto write_seed = [&](const std::string& target, const std::string& name,
                              const std::string& file, uint8_t flags) {
    const std::string path = folder + "/" + target + "/" + name;
    if (write(path, fuzz::overlay_input_of(file, flags))) return true;
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
    return false;
  };
  // The round trip: every seed, the NSF made of half of them.
  for (size_t i = 0; i < sizeof kSeeds / sizeof kSeeds[0]; ++i) {
    const Seed& seed = kSeeds[i];
    const uint8_t nsf = i % 2 == 0 ? fuzz::kNsfFlag : 0;
    if (!write_seed("rom_fuzzer", seed.name, seed.file, seed.flags | nsf)) return 1;
  }
  // Decoding: each seed once per song, for the pitch table and for the credits; the whole
  // Rom of the sample alone.
  for (const Seed& seed : kSeeds) {
    if (seed.flags == fuzz::kFuzzedOperandsFlag) continue;  // game_like_main_engine
    for (int part = 0; part < fuzz::kWholeRomPart; ++part) {
      const char* const what = part < kSongCount           ? kTitles[part].name
                               : part == fuzz::kPitchTablePart ? "pitches"
                                                               : "credits";
      const std::string name = std::string(seed.name) + "_" + what;
      if (!write_seed("rom_decode_fuzzer", name, seed.file, seed.flags | fuzz::part_flags(part))) {
        return 1;
      }
    }
  }
  if (!write_seed("rom_decode_fuzzer", "sample", sample,
                  fuzz::part_flags(fuzz::kWholeRomPart))) {
    return 1;
  }
  return 0;
}

// Fuzz target: arbitrary bytes as a ROM file. The file is the input, padded with zero
// bytes up to the last loader when it is shorter, with the five loader opcodes forced to
// LDA absolute,Y (0xb9) so that decoding gets past the loader check. The Rom is decoded,
// printed in all three text forms (music text, pitch grid, credits listing), saved, and
// the saved file decoded and printed again.
//
// Specified FATAL reactions, skipped before they happen: none while loading (the loader
// opcodes are forced); at saving, more than 30 distinct pitches in all songs (see
// fuzz::save_would_be_fatal), in which case the input ends before the save.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ostinato/rom.h"
#include "tools/rollcall/credits_listing.h"
#include "tools/scorelist/music_listing.h"
#include "tools/tonelist/pitch_grid.h"

namespace ostinato {
namespace {

// Prints everything the three printing tools print of rom; the text is thrown away.
void print_all(const Rom& rom) {
  std::ostringstream out;
  dump_songs(rom, std::nullopt, out);
  print_pitch_grid(out, rom.pitch_lut());
  print_credits(out, rom.credits());
}

}  // namespace
}  // namespace ostinato

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostinato;
  fuzz::install_fatal_trap();
  size_t length = size;
  for (const Address loader : Rom::kLoaders) {
    length = std::max<size_t>(length, Rom::kHeaderSize + loader.value() + 1);
  }
  std::vector<uint8_t> file(length, 0);
  std::copy(data, data + size, file.begin());
  for (const Address loader : Rom::kLoaders) file[Rom::kHeaderSize + loader.value()] = 0xb9;

  static const std::string input_path = fuzz::scratch_path("input.nes");
  static const std::string output_path = fuzz::scratch_path("output.nes");
  fuzz::write_file(input_path, file.data(), file.size());

  Rom rom(input_path);
  fuzz::check(rom.loaded(), "cannot read back " + input_path);
  print_all(rom);
  if (fuzz::save_would_be_fatal(rom)) return 0;
  fuzz::check(rom.save(output_path), "cannot save " + output_path);

  const Rom saved(output_path);
  fuzz::check(saved.loaded(), "cannot read back " + output_path);
  print_all(saved);
  return 0;
}

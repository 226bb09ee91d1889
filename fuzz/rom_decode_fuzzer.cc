// Fuzz target: arbitrary bytes as a ROM file, decoded and printed only. The file is
// prepared as rom_fuzzer prepares it (padded to the full file size, the five loader
// opcodes forced to LDA absolute,Y), decoded from memory and printed in all three text
// forms, as the main engine's music and as the game's own image (Options::game_engine);
// nothing is saved, so that an input costs a decode and not a whole round trip and
// the images are explored fast. rom_fuzzer covers the save and the decode of its result.
//
// Specified FATAL reactions: none (the loader opcodes are forced).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/rom_input.h"
#include "ostinato/rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostinato;
  fuzz::install_fatal_trap();
  const std::string file = fuzz::rom_file_with_loaders(data, size);
  const Rom rom = Rom::from_file_bytes(file);
  fuzz::check(rom.loaded(), "cannot decode the input");
  fuzz::print_all(rom);
  // Read as the game's own image too: the title-screen table in the title engine's format.
  fuzz::print_all(Rom::from_file_bytes(file, Rom::Options{true}));
  return 0;
}

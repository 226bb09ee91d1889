// Fuzz target: arbitrary bytes as a ROM file, decoded and printed only. The file is
// prepared as rom_fuzzer prepares it (padded to the full file size, the five loader
// opcodes forced to LDA absolute,Y), decoded from memory and printed in all three text
// forms. The lowest bit of the header's last byte, which no reader looks at, picks how the
// image is read: as the main engine's music (0) or as the game's own image
// (Options::game_engine, 1), so that each input costs one decode; nothing is saved, so
// that images are explored fast. rom_fuzzer covers both readings of every input, the save
// and the decode of its result.
//
// FATAL reactions by design: none (the loader opcodes are forced).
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
  const bool game_engine = (file[Rom::kHeaderSize - 1] & 1) != 0;
  const Rom rom = Rom::from_file_bytes(file, Rom::Options{game_engine});
  fuzz::check(rom.loaded(), "cannot decode the input");
  fuzz::print_all(rom);
  return 0;
}

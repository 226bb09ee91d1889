// Fuzz target: arbitrary bytes as a ROM image, decoded and printed only. The file is
// prepared as rom_fuzzer prepares it (fuzz/rom_input.h: the sound bank and the credits
// laid over the sample image, or a whole file; the five loader opcodes forced to LDA
// absolute,Y), decoded from memory and printed in all three text forms. The input's flag
// (kGameEngineFlag) picks how the image is read: as the main engine's music or as the
// game's own image (Options::game_engine), so that each input costs one decode; nothing is
// saved, so that images are explored fast. rom_fuzzer covers both readings of every input,
// the save and the decode of its result.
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
  const fuzz::RomInput input = fuzz::rom_input(data, size);
  const Rom::Options options{Engine::chosen(input.game_engine)};
  const Rom rom = fuzz::decoded(Rom::from_file_bytes(*input.file, options), "the input");
  fuzz::print_all(rom);
  return 0;
}

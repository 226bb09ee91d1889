// Fuzz target: arbitrary bytes as a ROM image, decoded and printed only. The file is
// prepared as rom_fuzzer prepares it (fuzz/rom_input.h: the sound bank and the credits
// laid over the sample image, or a whole file; the five loader opcodes forced to LDA
// absolute,Y). The input's flags pick how the image is read (kGameEngineFlag: as the main
// engine's music or as the game's own image, Options::game_engine) and which part of it
// is decoded from memory and printed (the part bits, fuzz::print_part): one song, read
// from its table's slot, as music text; the pitch table as the pitch grid; the credits as
// the credits listing; or the whole Rom in all three text forms. So each input costs one
// decode of one part, and nothing is saved, so that images are explored fast; every
// decoder and printer is reached by the inputs of its part, and the seeds hold every part.
// rom_fuzzer covers the whole Rom, the NSF, the save and the decode of its result.
//
// FATAL reactions by design: none (the loader opcodes are forced).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/rom_input.h"
#include "ostinato/formats/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostinato;
  fuzz::install_fatal_trap();
  const fuzz::RomInput input = fuzz::rom_input(data, size);
  fuzz::print_part(*input.file, Engine::chosen(input.game_engine), input.part);
  return 0;
}

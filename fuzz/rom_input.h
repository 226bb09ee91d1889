// What the two ROM fuzz targets share: the input made into a ROM file that gets past the
// loader check, and the three text forms that the printing tools make of a Rom.
#ifndef FUZZ_ROM_INPUT_H_
#define FUZZ_ROM_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "ostinato/rom.h"

namespace ostinato {
namespace fuzz {

// The input as a ROM file: padded with zero bytes to the full file size when it is
// shorter (a short file would decode the same, and a save of it would be refused), with
// the five loader opcodes forced to LDA absolute,Y (0xb9).
std::string rom_file_with_loaders(const uint8_t* data, size_t size);

// Prints everything the three printing tools print of rom (music text, pitch grid,
// credits listing); the text is thrown away.
void print_all(const Rom& rom);

}  // namespace fuzz
}  // namespace ostinato

#endif  // FUZZ_ROM_INPUT_H_

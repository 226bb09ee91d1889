// The note length table of synthetic images: the frames that the game's sound engine
// gives each duration code at each tempo byte, laid down where the engine reads them.
//
// The engine takes the byte at 0x1914d + tempo + i, i = 4·b0 + 2·b7 + b6 of the duration
// code. This table has eight rows, one per tempo byte 0x00, 0x08, ..., 0x38; row T gives
// a note of n ticks round(n · (T + 8) / 128) frames, at least 1. Row 0x18 is ticks / 4:
//   0x19165: 06 12 0c 18 24 30 08 10   (24, 72, 48, 96, 144, 192, 32 and 64 ticks)
// Tempo bytes between the rows read across two of them, as the engine does.
#ifndef TESTING_NOTE_LENGTHS_H_
#define TESTING_NOTE_LENGTHS_H_

#include <cstdint>

#include "testing/rom_builder.h"

namespace ostinato {
namespace test {

// The table's first byte.
constexpr uint32_t kNoteLengthTable = 0x1914d;

// The ticks of the duration indices 0 to 7 (codes 0x00, 0x40, 0x80, 0xc0, 0x01, 0x41,
// 0x81, 0xc1).
constexpr int kIndexTicks[8] = {24, 72, 48, 96, 144, 192, 32, 64};

// Lays the bytes of the first rows rows (eight by default: 64 bytes) from kNoteLengthTable
// on.
void put_note_lengths(RomBuilder& b, int rows = 8);

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_NOTE_LENGTHS_H_

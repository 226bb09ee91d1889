// The note length table of synthetic images.
#include "testing/note_lengths.h"

#include <algorithm>

namespace ostinato {
namespace test {

void put_note_lengths(RomBuilder& b, int rows) {
  for (int row = 0; row < rows; ++row) {
    const int tempo = 8 * row;
    for (int i = 0; i < 8; ++i) {
      // Rounded to the nearest frame, halves up, in integers.
      const int frames = std::max(1, (kIndexTicks[i] * (tempo + 8) + 64) / 128);
      b.byte(kNoteLengthTable + tempo + i, static_cast<uint8_t>(frames));
    }
  }
}

}  // namespace test
}  // namespace ostinato

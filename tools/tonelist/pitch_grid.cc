/*
 * Turns a pitch table into text in one pass over the even offsets, starting and ending rows by the
 * offset's low hexadecimal digit.
 */
#include "tools/tonelist/pitch_grid.h"

#include <iomanip>

namespace ostinato {

void print_pitch_grid(std::ostream& out, const PitchLUT& lut) {
  out << std::hex << std::nouppercase << std::noshowbase;
  out << "  ";
  for (int column = 0x00; column <= 0x0e; column += 2) {
    out << "    " << std::setw(2) << std::setfill('0') << column;
  }
  out << "\n";
  for (int i = 0x00; i <= 0x7e; i += 2) {
    if (i % 0x10 == 0) out << std::setw(2) << std::setfill('0') << i;
    // The width holds for one item but the fill stays, so the label's '0' must be set back to a
    // space.
    out << std::setw(6) << std::setfill(' ')
        << lut.at(Byte(static_cast<uint8_t>(i))).to_string();
    if (i % 0x10 == 0x0e) out << "\n" << std::flush;
  }
  out << "\n";
}

}  // namespace ostinato

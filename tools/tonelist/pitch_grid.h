// The pitch table as a grid of note names: eight rows of eight byte offsets.
#ifndef TOOLS_TONELIST_PITCH_GRID_H_
#define TOOLS_TONELIST_PITCH_GRID_H_

#include <ostream>

#include "ostinato/music/pitch_lut.h"

namespace ostinato {

// Prints the header line of column offsets, then the cells for offsets 0x00 to 0x7e, each
// the pitch text at that offset right-aligned in 6 characters, one row of eight per line
// labelled with its first offset, then an empty line. Leaves out in hexadecimal.
void print_pitch_grid(std::ostream& out, const PitchLUT& lut);

}  // namespace ostinato

#endif  // TOOLS_TONELIST_PITCH_GRID_H_

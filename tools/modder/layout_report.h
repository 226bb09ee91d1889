// The dry run of modder: the layout that saving would write, checked and reported on
// standard output instead of being written.
//
// Example, for an image whose town table grows into the palace table:
//   Song table   Address   Last byte     Used  Footprint  To next table
//   Title        0x0184da  0x0185a9       208        208           6742
//   Town         0x01a3ca  0x01a640       631        122             -18
//   ...
//   Refused: Song table Town at 0x01a3ca runs into song table Palace (...) ...
//   The save would be refused.
// and, with --game_engine, for an overworld table that no longer fits between its
// neighbours:
//   Overworld    0x01a2be  0x01a346       137        136              -
//   ...
//   Free room    Address   Last byte     Size
//                0x01ad00  0x01bfff      4864
//   Move: Song table Overworld does not fit at 0x01a000 and moves to 0x01a2be: ...
//   The save would go ahead.
#ifndef TOOLS_MODDER_LAYOUT_REPORT_H_
#define TOOLS_MODDER_LAYOUT_REPORT_H_

#include <ostream>

#include "ostinato/rom.h"
#include "ostinato/layout/layout.h"

namespace ostinato {

// Prints, for each song table in writing order, its address, the last byte it would
// take, the bytes it would take, the bytes its songs took when the image was loaded, and
// the bytes free up to the next table above it (negative when they overlap, "-" for the
// highest); a table that the save does not write is listed as loaded, marked "as
// loaded". For the game's own image (tables grow only into free space) every free run of
// the music bank of at least 16 bytes that the layout leaves, the runs that the save
// frees (written 0xff), and each table or piece that moves; then every problem, and
// whether the save would go ahead.
void print_layout_report(const Rom& rom, const LayoutCheck& check, std::ostream& out);

// Checks the layout that saving would write, through the pitch table it would rebuild, and
// prints the report to out. Changes nothing and writes no file. True when the save would
// go ahead.
bool dry_run(const Rom& rom, std::ostream& out);

}  // namespace ostinato

#endif  // TOOLS_MODDER_LAYOUT_REPORT_H_

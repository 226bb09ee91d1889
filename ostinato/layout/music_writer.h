// Writing a planned layout (layout.h) into the image. Each song table is laid out anew from
// its own address T upward:
//
//   T + 0        8 slot bytes: the offset of the sequence that each slot plays
//   T + 8        the sequence of each title in turn, each ended by 0x00
//   T + E        0x00: the empty sequence, for the slots that no title uses
//   T + E + 1    the metadata records of every pattern of every title, in order
//   T + H        the note data of the same patterns, in the same order
//
// Every offset is one byte, as stored; note-data addresses are full addresses whose low
// 16 bits the metadata keeps. Example: an overworld table whose songs have sequences of
// 3, 5, 2 and 1 entries gets the sequence offsets 0x08, 0x0c, 0x12 and 0x15, E = 0x17,
// the slot bytes 08 0c 12 12 15 17 17 17 and its first metadata record at 0x18.
#ifndef OSTINATO_LAYOUT_MUSIC_WRITER_H_
#define OSTINATO_LAYOUT_MUSIC_WRITER_H_

#include "ostinato/image/image.h"
#include "ostinato/layout/layout.h"

namespace ostinato {

// Writes a planned table into image exactly as planned, logging each part at INFO.
void write_table(Image& image, const TablePlan& plan);
// Writes every table of layout, in its order, then 0xff over the bytes it frees. A plan
// that keeps pieces as loaded (TablePlan::kept) writes only the pieces marked written.
void write_music(Image& image, const Layout& layout);

}  // namespace ostinato

#endif  // OSTINATO_LAYOUT_MUSIC_WRITER_H_

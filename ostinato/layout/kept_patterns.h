// The patterns of a main-engine table of the game's own image saved over its pieces as
// loaded (layout_keep.cc): which of them keep their metadata record as it was, and where
// the note data of the others goes.
//
// Example: TownTheme's second pattern made one note shorter keeps no record (its bytes
// changed); place_note_data writes its channels over their own bytes where they fit.
#ifndef OSTINATO_LAYOUT_KEPT_PATTERNS_H_
#define OSTINATO_LAYOUT_KEPT_PATTERNS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ostinato/formats/music_reader.h"
#include "ostinato/image/byte_set.h"
#include "ostinato/image/image.h"
#include "ostinato/layout/layout.h"
#include "ostinato/layout/piece_allocator.h"

namespace ostinato {

// What becomes of one pattern of the new songs of a kept table.
struct PatternChoice {
  SongTitle title = SongTitle::kNone;
  size_t number = 0;
  const Pattern* pattern = nullptr;
  bool kept = false;            // an unchanged pattern as loaded: its record stays
  Byte record;                  // its record's offset from the table
  std::optional<Byte> home;     // the record of the pattern it replaces, to try first
  // A written pattern's note bytes, channel by channel, and where each channel lies.
  std::array<std::vector<Byte>, 4> channels;
  std::array<uint64_t, 4> channel_bytes = {};
  std::array<Address, 4> where = {};
  Address notes;  // channel 0's first byte
  std::vector<std::pair<Address, std::vector<Byte>>> writes;  // the runs that change
};

// Adds the bytes of record as read, and each of its channels, to *bytes.
void add_record(const RecordRead& record, ByteSet* bytes);
// The record that pieces read at offset; null when they read none there.
const RecordRead* record_at(const TableRead& pieces, Byte offset);
// Whether image holds bytes at region, byte for byte (and region is as long).
bool image_holds(const Image& image, const Region& region, const std::vector<Byte>& bytes);

// What becomes of each pattern of the new songs of the table of row, in title order: a
// pattern equal to the one it replaces, or to another of the table as loaded (its own
// song's first), keeps that record when its bytes still read as the pattern through the
// state's pitch table; two patterns of one song never share a record. Adds the bytes of
// each kept record to *kept.
std::vector<PatternChoice> choose_patterns(const MusicState& state, int row, ByteSet* kept);

// Places the note data of the written patterns of *choices, taking their bytes from
// *allocator. A pattern that replaces one keeps each channel whose bytes come out the
// same where it was, and writes each other one over its old bytes when they hold it, else
// in free bytes within reach of channel 0 (an offset of 1 to 255 bytes); channel 0 must
// stay where it was for that. Otherwise the four channels go together, to where the old
// notes began or to the best free bytes of the music bank. Each piece that moves is
// described in *moves. False when a pattern finds no place.
bool place_note_data(const MusicState& state, const TableRead& pieces,
                     PieceAllocator* allocator, std::vector<PatternChoice>* choices,
                     std::vector<std::string>* moves);

}  // namespace ostinato

#endif  // OSTINATO_LAYOUT_KEPT_PATTERNS_H_

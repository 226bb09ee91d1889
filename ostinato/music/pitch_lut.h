// The pitch table: the game's list of timer periods that note bytes name by byte offset.
// Entry i sits at byte offset 2 * i, which is what a note byte stores.
//
// Example:
//   PitchLUT lut;
//   lut.add_pitch(Pitch(427));   // 0x00
//   lut.add_pitch(Pitch(253));   // 0x02
//   lut.at(Byte(0x03))           // Pitch(253): the low bit is ignored
//   lut.at(Byte(0x04))           // the rest: past the end
#ifndef OSTINATO_MUSIC_PITCH_LUT_H_
#define OSTINATO_MUSIC_PITCH_LUT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ostinato/music/pitch.h"
#include "ostinato/image/util.h"

namespace ostinato {

class PitchLUT {
 public:
  // An empty table.
  PitchLUT() = default;

  // Appends pitch (duplicates allowed) and returns its byte offset, 2 * (size() - 1).
  Byte add_pitch(const Pitch& pitch);
  // The entry at offset / 2, or the rest pitch when that lies past the end.
  Pitch at(Byte offset) const;
  // Whether some entry equals pitch.
  bool has_pitch(const Pitch& pitch) const;
  // The byte offset of the first entry equal to pitch; 0x00 when there is none.
  Byte index_for(const Pitch& pitch) const;
  // The first of the first slots entries that prints as the same note as pitch (the same
  // note number), other than the rest; pitch itself when none does, and for the rest. The
  // entries' note numbers are worked out once, as they are added.
  Pitch first_named(const Pitch& pitch, size_t slots) const;

  // The number of entries.
  size_t size() const { return entries_.size(); }
  // Removes every entry.
  void clear();
  // Makes room for entries entries in all, so that adding up to that many allocates
  // nothing more; changes no entry.
  void reserve(size_t entries);
  // The entries in table order.
  const std::vector<Pitch>& entries() const { return entries_; }

 private:
  std::vector<Pitch> entries_;
  // Each entry's Pitch::note_number(), kNoNumber for the rest.
  static constexpr int kNoNumber = -1000000;
  std::vector<int> note_numbers_;
  // The first entry of each period, found by a hash of the period so that index_for and
  // has_pitch need no search: entry + 1 in the slot of its period or in the next free one
  // after it (0 for a free slot). Kept while the table has at most kMostHashed entries;
  // a longer table is searched.
  static constexpr size_t kFirstSlots = 128;
  static constexpr size_t kMostHashed = 96;
  // The slot where the search for period starts.
  static size_t first_slot(uint16_t period) {
    return (uint32_t{period} * 0x9e3779b1u) >> 25;  // the top 7 bits: kFirstSlots
  }
  // The first entry equal to pitch, counted from 1, through the slots; 0 for none.
  size_t first_entry(const Pitch& pitch) const;
  bool hashed_ = true;  // whether the slots are kept
  std::array<uint16_t, kFirstSlots> slot_periods_ = {};
  std::array<uint8_t, kFirstSlots> slot_entries_ = {};
};

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_PITCH_LUT_H_

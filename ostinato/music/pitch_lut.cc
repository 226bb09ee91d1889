/*
 * Keeps a growing list of pitches and finds them by byte offset, period or note number. Adding
 * appends to two parallel vectors and, while the table is short, records each period's first entry
 * in an open-addressing hash. Period lookups use that hash, or scan the entries once it is given
 * up.
 */
#include "ostinato/music/pitch_lut.h"

namespace ostinato {

Byte PitchLUT::add_pitch(const Pitch& pitch) {
  entries_.push_back(pitch);
  note_numbers_.push_back(pitch.is_rest() ? kNoNumber : pitch.note_number());
  // From the 97th entry on the slots go stale and are not read; only clear() restores them.
  if (entries_.size() > kMostHashed) hashed_ = false;
  if (hashed_) {
    // Below kMostHashed of kFirstSlots in use, a free slot always follows.
    size_t slot = first_slot(pitch.value());
    // A free slot is told by its entry, since period 0 is a valid key.
    while (slot_entries_[slot] != 0 && slot_periods_[slot] != pitch.value()) {
      slot = (slot + 1) % kFirstSlots;
    }
    if (slot_entries_[slot] == 0) {  // the period's first entry
      slot_periods_[slot] = pitch.value();
      slot_entries_[slot] = static_cast<uint8_t>(entries_.size());
    }
  }
  return Byte(static_cast<uint8_t>(2 * (entries_.size() - 1)));
}

void PitchLUT::clear() {
  entries_.clear();
  note_numbers_.clear();
  hashed_ = true;
  slot_periods_.fill(0);
  slot_entries_.fill(0);
}

void PitchLUT::reserve(size_t entries) {
  entries_.reserve(entries);
  note_numbers_.reserve(entries);
}

Pitch PitchLUT::at(Byte offset) const {
  const size_t entry = offset.value() / 2;
  return entry < entries_.size() ? entries_[entry] : Pitch();
}

bool PitchLUT::has_pitch(const Pitch& pitch) const {
  if (hashed_) return first_entry(pitch) != 0;
  for (const Pitch& p : entries_) {
    if (p == pitch) return true;
  }
  return false;
}

size_t PitchLUT::first_entry(const Pitch& pitch) const {
  // Entries are never removed singly, so no gap can cut a chain short.
  for (size_t slot = first_slot(pitch.value()); slot_entries_[slot] != 0;
       slot = (slot + 1) % kFirstSlots) {
    if (slot_periods_[slot] == pitch.value()) return slot_entries_[slot];
  }
  return 0;
}

Pitch PitchLUT::first_named(const Pitch& pitch, size_t slots) const {
  if (pitch.is_rest()) return pitch;
  const int note = pitch.note_number();
  // Period 253 finds an earlier 252, both being note 69; rests hold kNoNumber, which no period
  // reaches.
  for (size_t i = 0; i < note_numbers_.size() && i < slots; ++i) {
    if (note_numbers_[i] == note) return entries_[i];
  }
  return pitch;
}

Byte PitchLUT::index_for(const Pitch& pitch) const {
  if (hashed_) {
    const size_t entry = first_entry(pitch);
    // Entries count from 1 here, so 2 gives offset 0x02.
    return Byte(static_cast<uint8_t>(entry == 0 ? 0 : 2 * (entry - 1)));
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i] == pitch) return Byte(static_cast<uint8_t>(2 * i));
  }
  return Byte(0);
}

}  // namespace ostinato

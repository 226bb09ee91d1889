#include "ostinato/music/pitch_lut.h"

namespace ostinato {

Byte PitchLUT::add_pitch(const Pitch& pitch) {
  entries_.push_back(pitch);
  note_numbers_.push_back(pitch.is_rest() ? kNoNumber : pitch.note_number());
  return Byte(static_cast<uint8_t>(2 * (entries_.size() - 1)));
}

Pitch PitchLUT::at(Byte offset) const {
  const size_t entry = offset.value() / 2;
  return entry < entries_.size() ? entries_[entry] : Pitch();
}

bool PitchLUT::has_pitch(const Pitch& pitch) const {
  for (const Pitch& p : entries_) {
    if (p == pitch) return true;
  }
  return false;
}

Pitch PitchLUT::first_named(const Pitch& pitch, size_t slots) const {
  if (pitch.is_rest()) return pitch;
  const int note = pitch.note_number();
  for (size_t i = 0; i < note_numbers_.size() && i < slots; ++i) {
    if (note_numbers_[i] == note) return entries_[i];
  }
  return pitch;
}

Byte PitchLUT::index_for(const Pitch& pitch) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i] == pitch) return Byte(static_cast<uint8_t>(2 * i));
  }
  return Byte(0);
}

}  // namespace ostinato

// The note length table, and the clock of a pattern's channels.
#include "ostinato/formats/note_length_table.h"

#include <algorithm>

namespace ostinato {

Note::Duration duration_at_index(int index) {
  const uint32_t b0 = (index >> 2) & 1;
  const uint32_t b7 = (index >> 1) & 1;
  const uint32_t b6 = index & 1;
  return static_cast<Note::Duration>(b0 | b6 << 6 | b7 << 7);
}

int standard_frame_length(int tempo, int index) {
  const int ticks = Note(Pitch(), duration_at_index(index)).length();
  // Rounded to the nearest frame, halves up, in integers.
  return std::max(1, (ticks * (tempo + 8) + 64) / 128);
}

int frame_length(const Image& image, Byte tempo, Note::Duration duration) {
  return image.getc(kNoteLengthTableAddress + tempo.value() + length_index(duration)).value();
}

NoteClock NoteClock::frames(const Image& image, Byte tempo) {
  NoteClock clock;
  clock.frames_ = true;
  std::array<uint8_t, kNoteLengthRowSize> row;
  for (int i = 0; i < kNoteLengthRowSize; ++i) {
    row[i] = image.getc(kNoteLengthTableAddress + tempo.value() + i).value();
  }
  clock.row_ = packed(row);
  return clock;
}

uint64_t NoteClock::length(const Note& note) const {
  if (!frames_) return static_cast<uint64_t>(note.length());
  return at(length_index(note.duration()));
}

uint64_t NoteClock::length(const std::vector<Note>& notes) const {
  uint64_t total = 0;
  if (frames_) {
    // A row lookup per note, without a branch: every duration counts by its code's bits.
    for (const Note& note : notes) total += at(length_index(note.duration()));
    return total;
  }
  for (const Note& note : notes) total += length(note);
  return total;
}

}  // namespace ostinato

// The note length table, and the clock of a pattern's channels.
#include "ostinato/formats/note_length_table.h"

namespace ostinato {

int length_index(Note::Duration duration) {
  const uint32_t code = static_cast<uint32_t>(duration) & 0xc1;
  const int b0 = code & 0x01;
  const int b6 = (code >> 6) & 1;
  const int b7 = (code >> 7) & 1;
  return 4 * b0 + 2 * b7 + b6;
}

int frame_length(const Image& image, Byte tempo, Note::Duration duration) {
  return image.getc(kNoteLengthTableAddress + tempo.value() + length_index(duration)).value();
}

NoteClock NoteClock::frames(const Image& image, Byte tempo) {
  NoteClock clock;
  clock.frames_ = true;
  for (int i = 0; i < kNoteLengthRowSize; ++i) {
    clock.row_[i] = image.getc(kNoteLengthTableAddress + tempo.value() + i).value();
  }
  return clock;
}

uint64_t NoteClock::length(const Note& note) const {
  if (!frames_) return static_cast<uint64_t>(note.length());
  return row_[length_index(note.duration())];
}

uint64_t NoteClock::length(const std::vector<Note>& notes) const {
  uint64_t total = 0;
  for (const Note& note : notes) total += length(note);
  return total;
}

}  // namespace ostinato

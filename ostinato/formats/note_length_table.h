// The main sound engine's note length table, and how long notes last in the unit that ends
// a pattern's channels.
//
// The engine runs once a frame. A note lasts the byte at kNoteLengthTableAddress + tempo +
// i frames, where tempo is its pattern's tempo byte (0 for a pattern with voicing bytes)
// and i = 4·b0 + 2·b7 + b6 of its duration code: a row of eight bytes per tempo. The game's
// image has six rows, for the tempo bytes 0x00, 0x08, ..., 0x28. A row need not keep the
// ticks' proportions: where 24 ticks are 5 frames, 48 ticks may be 9.
//
// The game plays channel 0 to its end byte, and each other channel until its end byte or
// until its frames reach channel 0's, whichever comes first: the pattern ends then. The
// music format as described counts the same in ticks. NoteClock measures either way.
//
// Example:
//   const NoteClock clock = NoteClock::frames(image, Byte(0x10));
//   clock.length(Note(Pitch(), Note::kOne))   // the byte at 0x1914d + 0x10 + 0
#ifndef OSTINATO_FORMATS_NOTE_LENGTH_TABLE_H_
#define OSTINATO_FORMATS_NOTE_LENGTH_TABLE_H_

#include <array>
#include <cstdint>
#include <vector>

#include "ostinato/image/image.h"
#include "ostinato/music/note.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The table's first byte, its rows in the game's image, and the bytes of a row.
constexpr Address kNoteLengthTableAddress{0x1914d};
constexpr int kNoteLengthTableRows = 6;
constexpr int kNoteLengthRowSize = 8;
// The tempo byte of the last row in the game's image: 0x28.
constexpr int kLastNoteLengthRow = (kNoteLengthTableRows - 1) * kNoteLengthRowSize;
// The tempo byte of the last row that a tempo byte below 0x40 names: 0x38, in the eight
// rows of the images this system builds.
constexpr int kLastTempoRow = 7 * kNoteLengthRowSize;

// The index of a duration code in a row: 4·b0 + 2·b7 + b6 of the code's bits. A note
// without a code counts as its note byte would store it, 0xc1.
constexpr int length_index(Note::Duration duration) {
  const uint32_t code = static_cast<uint32_t>(duration) & 0xc1;
  return static_cast<int>((code & 0x01) << 2 | code >> 6);
}
// The duration whose index in a row is index (0 to 7): the codes 0x00, 0x40, 0x80, 0xc0,
// 0x01, 0x41, 0x81 and 0xc1, in that order.
Note::Duration duration_at_index(int index);

// The frames that the length table of the images this system builds (the demo's and the
// tests') gives the duration at index in the row of tempo byte tempo: a note of n ticks
// lasts round(n · (tempo + 8) / 128) frames, at least 1 (row 0x18: ticks / 4). For a
// caller that fits notes to no image.
int standard_frame_length(int tempo, int index);

// The frames of a note of duration in a pattern of tempo byte tempo, as image holds them.
int frame_length(const Image& image, Byte tempo, Note::Duration duration);

// The length of notes in ticks, or in the frames of one row of an image's length table.
class NoteClock {
 public:
  // Lengths in ticks (Note::length).
  static NoteClock ticks() { return NoteClock(); }
  // Lengths in frames, by the row of tempo of image's length table, read once.
  static NoteClock frames(const Image& image, Byte tempo);

  // Whether lengths are frames.
  bool in_frames() const { return frames_; }
  // The length of note, and the sum over notes.
  uint64_t length(const Note& note) const;
  uint64_t length(const std::vector<Note>& notes) const;
  // The length of the note that a note byte (not 0) stores, by its duration code alone:
  // length of the byte's note, without decoding it.
  uint64_t byte_length(uint8_t note_byte) const {
    return at(length_index(static_cast<Note::Duration>(note_byte)));
  }
  // The byte_length of each of the four note bytes of word, the first in its lowest byte,
  // summed.
  uint64_t four_byte_lengths(uint32_t word) const {
    return byte_length(static_cast<uint8_t>(word)) + byte_length(static_cast<uint8_t>(word >> 8)) +
           byte_length(static_cast<uint8_t>(word >> 16)) +
           byte_length(static_cast<uint8_t>(word >> 24));
  }

  // The ticks of each duration code by length_index: Note::length of duration_at_index.
  static constexpr std::array<uint8_t, kNoteLengthRowSize> kTickRow = {24,  72,  48, 96,
                                                                       144, 192, 32, 64};

 private:
  NoteClock() = default;

  // The row of the words' lengths: the length at index i (0 to 7) in byte i of a word, so
  // that a lookup is a shift, which the instrumented builds do not check as they check an
  // indexed load.
  static constexpr uint64_t packed(const std::array<uint8_t, kNoteLengthRowSize>& row) {
    uint64_t word = 0;
    for (int i = 0; i < kNoteLengthRowSize; ++i) word |= uint64_t{row[i]} << 8 * i;
    return word;
  }
  // The length at index (0 to 7) of the row.
  uint64_t at(int index) const { return row_ >> (8 * (index & 7)) & 0xff; }

  bool frames_ = false;
  // The frames per length_index, or in ticks kTickRow, packed.
  uint64_t row_ = packed(kTickRow);
};

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_NOTE_LENGTH_TABLE_H_

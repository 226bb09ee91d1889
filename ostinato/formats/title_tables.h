// The title screen engine's own tables, which its notes are read through and which no
// save changes: the periods that its note bytes play, its lengths in frames, and where
// its noise sounds lie.
//
//   noise    five sounds of three register values each: note byte 2 + 4k plays the
//            values at kNoiseTable + 2 + 4k
//   lengths  a length command 0x80 + i sets entry i (low 4 bits) of the 11-entry table at
//            kLengthTable: 8, 24, 16, 32, 48, 64, 96, 128, 11, 10, 80 frames in the game
//   periods  note byte n plays the big-endian period at kPeriodTable + n: 62 chromatic
//            periods from C2 (n = 0) to C#7 (n = 0x7a), n being twice the semitones
//            above C2; 0x02 is a rest instead, and 0x00 plays C2 only on channels 1 and
//            2 (it ends channel 0 and loops the noise channel)
//
// Example:
//   const TitleTables tables = TitleTables::read(image);
//   tables.note_byte(Pitch(427), Pattern::kChannel0)   // 0x30: C4
//   tables.length_byte(Note::kFour)                    // 0x83: 32 frames
#ifndef OSTINATO_FORMATS_TITLE_TABLES_H_
#define OSTINATO_FORMATS_TITLE_TABLES_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/pitch.h"
#include "ostinato/image/util.h"

namespace ostinato {

class Image;

class TitleTables {
 public:
  static constexpr Address kNoiseTable{0x1805d};
  static constexpr Address kLengthTable{0x18084};
  static constexpr int kLengthEntries = 11;
  static constexpr Address kPeriodTable{0x18093};
  static constexpr int kPeriods = 62;
  // The note bytes: a rest, the last note, the first length command.
  static constexpr uint8_t kRestByte = 0x02;
  static constexpr uint8_t kLastNoteByte = 0x7a;
  static constexpr uint8_t kLengthCommand = 0x80;

  // All periods 0 and all lengths 0.
  TitleTables() = default;
  // The tables as image holds them.
  static TitleTables read(const Image& image);

  // The period that note byte b (below 0x80) plays: the word at kPeriodTable + b.
  Pitch period(uint8_t b) const { return periods_[b & 0x7f]; }
  void set_period(uint8_t b, Pitch pitch) { periods_[b & 0x7f] = pitch; }
  // The frames of length command b (0x80 and above): entry b & 0x0f.
  int frames(uint8_t b) const { return lengths_[b & 0x0f]; }
  void set_frames(int entry, uint8_t frames) { lengths_[entry & 0x0f] = frames; }

  // The byte of a note of pitch on channel 0, 1 or 2: 0x02 for the rest, else the first
  // even byte from 0x04 to 0x7a that plays pitch, or 0x00 on channels 1 and 2 when C2's
  // entry holds it; none when no byte plays it there.
  std::optional<uint8_t> note_byte(Pitch pitch, Pattern::Channel channel) const;
  // The period of MIDI note number n among those that the note bytes of channel can play
  // (as note_byte); none when there is none.
  std::optional<Pitch> pitch_of_note_number(int n, Pattern::Channel channel) const;
  // The names of the lowest and the highest note that channel 0 can play: "D2 to C#7".
  std::string range() const;
  // The length command of a note's duration: 0x80 + the first of the 11 entries whose
  // frames it lasts; none when no entry does.
  std::optional<uint8_t> length_byte(Note::Duration duration) const;
  // The duration of length command b: Note::title_duration of its frames.
  Note::Duration duration(uint8_t b) const { return Note::title_duration(frames(b)); }

 private:
  std::array<Pitch, 128> periods_ = {};
  std::array<uint8_t, 16> lengths_ = {};
};

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_TITLE_TABLES_H_

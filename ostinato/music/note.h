// One event of one channel: a pitch (or the rest) held for a duration. The duration is
// kept as the duration bits of the main engine's note byte (bits 7, 6 and 0), so a decoded
// note encodes again unchanged.
//
// The title screen's engine counts lengths in frames, 8 to a unit, and sets them with
// length commands of their own that hold until the next: its notes take the same
// durations of 1 to 8 units and three more, 10, 12 and 16, and remember whether a length
// command came right before them (explicit_length), so that a song decoded and encoded
// again keeps its bytes. Its noise channel plays one of five sounds instead of a pitch.
//
// Example:
//   Note(Pitch(253), 96).to_string()        // "A4.4"
//   Note(Pitch(), Note::kTwo).to_string()   // "r.2"
//   Note(Pitch(427), 120).to_string()       // "C4.??": 120 ticks has no code
#ifndef OSTINATO_MUSIC_NOTE_H_
#define OSTINATO_MUSIC_NOTE_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "ostinato/music/pitch.h"

namespace ostinato {

class Note {
 public:
  // The duration bits of a note byte. Lengths are in ticks, 24 to a note-text unit.
  enum Duration : uint16_t {
    kOne = 0x00,           // 24 ticks, "1"
    kTwo = 0x80,           // 48 ticks, "2"
    kThree = 0x40,         // 72 ticks, "3"
    kFour = 0xc0,          // 96 ticks, "4"
    kSix = 0x01,           // 144 ticks, "6"
    kEight = 0x41,         // 192 ticks, "8"
    kTripletTwo = 0x81,    // 32 ticks, "t2"
    kTripletFour = 0xc1,   // 64 ticks, "t4"
    kNoCode = 0xff,        // a length that has no code: 0 ticks, "??"
    // Durations of the title screen's engine only, which the main engine cannot store.
    kTen = 0x100,      // 240 ticks, "10": 80 frames
    kTwelve = 0x101,   // 288 ticks, "12": 96 frames
    kSixteen = 0x102,  // 384 ticks, "16": 128 frames
  };
  // The title engine's frames per note-text unit, and the title-engine noise sounds: the
  // note byte 2 + 4k plays sound k, "n0" to "n4" in the note text.
  static constexpr int kTitleFramesPerUnit = 8;
  static constexpr int kTitleNoiseSounds = 5;

  // A note of pitch lasting length ticks; a length without a code gives kNoCode.
  Note(Pitch pitch, int length);
  // A note of pitch with the duration code taken unchanged.
  Note(Pitch pitch, Duration duration) : pitch_(pitch), duration_(duration) {}
  // A title-engine note of pitch (or the rest), with or without a length command of its
  // own before it.
  static Note title(Pitch pitch, Duration duration, bool explicit_length);
  // A title-engine noise note: the note byte noise_byte (2 + 4k for sound k).
  static Note title_noise(uint8_t noise_byte, Duration duration, bool explicit_length);
  // The duration of a title-engine length of frames: 8 to 64 frames as 1 to 8 units, 80,
  // 96 and 128 as kTen, kTwelve and kSixteen; kNoCode for any other.
  static Duration title_duration(int frames);

  // The pitch; the rest pitch for a rest.
  Pitch pitch() const { return pitch_; }
  // The duration code.
  Duration duration() const { return duration_; }
  // Whether the note has a duration code the main engine can store.
  bool has_duration_code() const { return duration_ < kNoCode; }
  // Whether its duration is one that the title engine's note text writes: 1, 2, 3, 4, 6,
  // 8, 10, 12 or 16 units.
  bool has_title_duration() const;
  // The title engine's length in frames: 8 per unit; 0 without a title duration.
  int title_frames() const;
  // Whether a title-engine length command comes right before the note.
  bool explicit_length() const { return explicit_length_ != 0; }
  // Whether this is a title-engine noise note, and its note byte.
  bool is_noise_sound() const { return noise_byte_ != 0; }
  uint8_t noise_byte() const { return noise_byte_; }

  // The length in ticks; 0 for kNoCode.
  int length() const;
  // The duration in note text ("4", "t2", "12"); "??" for kNoCode.
  std::string duration_string() const;
  // The same as a C string, which lives as long as the program.
  const char* duration_text() const;
  // The pitch text, or for a noise sound its name ("n0" to "n4", "n?" for a byte that
  // plays none of them).
  std::string name() const;
  // Appends name() to *text, without a string of its own: for a printer of many notes.
  void append_name(std::string* text) const;

  // For printers of many notes, which write a note's text in one or two stores of a word:
  // the most bytes that a note takes in a channel's note text with the space after it (a
  // name of up to four characters, "C#-4", "." and a duration of up to two, "t2", " "),
  // and a text of up to 8 bytes in a word, its first character in the lowest byte, the
  // bytes past its size 0.
  static constexpr size_t kMaxTextSize = 8;
  struct Text {
    uint64_t bytes;
    uint64_t size;
  };
  // The note's text in a channel's note text after a note of the duration code previous
  // (kNoCode before the first): its name, then "." and its duration where
  // duration_and_command() differs from previous, then a space: "A4 ", "C#-4.t2 ", 2 to 8
  // bytes. Asked for every note printed, while a song has few distinct notes: each thread
  // keeps the last texts made, one per slot of a small table, found by one comparison of
  // their key here, without a call.
  Text spaced_text(uint32_t previous) const {
    // Whether the duration is written, 0 or 1, without a comparison: x is below 2^17.
    const uint64_t x = ((static_cast<uint32_t>(duration_) ^ previous) & 0xffff) |
                       uint32_t{explicit_length_} << 16;
    const uint64_t written = (x + 0x1ffff) >> 17;
    const uint64_t key = uint64_t{pitch_.value()} | uint64_t{noise_byte_} << 16 |
                         uint64_t{duration_} << 24 | written << 40 | uint64_t{1} << 41;
    TextSlot& slot = text_slots()[(key ^ key >> 8 ^ key >> 17 ^ key >> 30 ^ key >> 40) & 0xff];
    if (slot.key != key) make_text_slot(key, &slot);
    return Text{slot.bytes, slot.size};
  }
  // The name, ".", and the duration text: "A4.4", "r.t2", "n1.12".
  std::string to_string() const;

  friend bool operator==(const Note& a, const Note& b) {
    return a.pitch_ == b.pitch_ && a.duration_ == b.duration_ &&
           a.explicit_length_ == b.explicit_length_ && a.noise_byte_ == b.noise_byte_;
  }
  friend bool operator!=(const Note& a, const Note& b) { return !(a == b); }
  // The same text for LOG and absl::StrCat, which then need no stream.
  template <typename Sink>
  friend void AbslStringify(Sink& sink, const Note& note) {
    sink.Append(note.to_string());
  }

 private:
  // A text kept for spaced_text: its Text and its key.
  struct TextSlot {
    uint64_t bytes;
    uint64_t size;
    uint64_t key;  // 0 in a slot not made yet
  };
  // The thread's slots of texts.
  static TextSlot* text_slots() {
    thread_local TextSlot slots[256];
    return slots;
  }
  // Makes *slot this note's text under key, whose bit 40 says whether the duration is
  // written. (Into the slot, and not returned: a value returned would take a place on the
  // stack, which AddressSanitizer would guard at every spaced_text.)
  void make_text_slot(uint64_t key, TextSlot* slot) const;
  // Writes name() at out, which has room for kMaxTextSize bytes (those past the name may
  // be written too), and returns the end of the name.
  char* write_name(char* out) const;

  Pitch pitch_;
  Duration duration_;
  // 1 for a length command, 0 without: a byte and no bool, so that a printer reads it
  // without the check of a bool's value that the instrumented builds make.
  uint8_t explicit_length_ = 0;
  uint8_t noise_byte_ = 0;  // 0: not a noise sound
};

// Writes Note::to_string().
std::ostream& operator<<(std::ostream& out, const Note& note);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_NOTE_H_

// One event of one channel: a pitch (or the rest) held for a duration. The duration is
// kept as the duration bits of the game's note byte (bits 7, 6 and 0), so a decoded note
// encodes again unchanged.
//
// Example:
//   Note(Pitch(253), 96).to_string()        // "A4.4"
//   Note(Pitch(), Note::kTwo).to_string()   // "r.2"
//   Note(Pitch(427), 120).to_string()       // "C4.??": 120 ticks has no code
#ifndef OSTINATO_NOTE_H_
#define OSTINATO_NOTE_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "ostinato/pitch.h"

namespace ostinato {

class Note {
 public:
  // The duration bits of a note byte. Lengths are in ticks, 24 to a note-text unit.
  enum Duration : uint32_t {
    kOne = 0x00,           // 24 ticks, "1"
    kTwo = 0x80,           // 48 ticks, "2"
    kThree = 0x40,         // 72 ticks, "3"
    kFour = 0xc0,          // 96 ticks, "4"
    kSix = 0x01,           // 144 ticks, "6"
    kEight = 0x41,         // 192 ticks, "8"
    kTripletTwo = 0x81,    // 32 ticks, "t2"
    kTripletFour = 0xc1,   // 64 ticks, "t4"
    kNoCode = 0xff,        // a length that has no code: 0 ticks, "??"
  };

  // A note of pitch lasting length ticks; a length without a code gives kNoCode.
  Note(Pitch pitch, int length);
  // A note of pitch with the duration code taken unchanged.
  Note(Pitch pitch, Duration duration) : pitch_(pitch), duration_(duration) {}

  // The pitch; the rest pitch for a rest.
  Pitch pitch() const { return pitch_; }
  // The duration code.
  Duration duration() const { return duration_; }
  // Whether the note has a duration code the game can store.
  bool has_duration_code() const { return duration_ != kNoCode; }

  // The length in ticks; 0 for kNoCode.
  int length() const;
  // The duration in note text ("4", "t2"); "??" for kNoCode.
  std::string duration_string() const;
  // The pitch text, ".", and the duration text: "A4.4", "r.t2".
  std::string to_string() const;

  friend bool operator==(const Note& a, const Note& b) {
    return a.pitch_ == b.pitch_ && a.duration_ == b.duration_;
  }
  friend bool operator!=(const Note& a, const Note& b) { return !(a == b); }

 private:
  Pitch pitch_;
  Duration duration_;
};

// Writes Note::to_string().
std::ostream& operator<<(std::ostream& out, const Note& note);

}  // namespace ostinato

#endif  // OSTINATO_NOTE_H_

// The pitch of a note as the game hands it to the NES sound chip: the period t of a pulse
// channel's timer, sounding at 1789773 / (16 * (t + 1)) hertz. The value 0 is the rest.
//
// Example:
//   Pitch(253).to_string()                  // "A4"
//   Pitch::from_frequency(440.0f).value()   // 253
//   Pitch(0).to_string()                    // "r"
#ifndef OSTINATO_MUSIC_PITCH_H_
#define OSTINATO_MUSIC_PITCH_H_

#include <cstdint>
#include <ostream>
#include <string>

namespace ostinato {

class Pitch {
 public:
  // The names of the twelve semitones of an octave from C upward, sharps only.
  static const char* const kStepNames[12];

  // The rest pitch.
  constexpr Pitch() : value_(0) {}
  // The pitch of a raw timer period, taken unchanged.
  constexpr explicit Pitch(uint16_t value) : value_(value) {}
  // The pitch nearest to frequency hertz; 0 hertz (and anything out of range) gives the
  // rest. Computed in single precision exactly as the note text needs it.
  static Pitch from_frequency(float frequency);

  // The timer period.
  constexpr uint16_t value() const { return value_; }
  // Whether this is the rest pitch.
  constexpr bool is_rest() const { return value_ == 0; }

  // The note name with its octave in MIDI numbering ("A4", "C#5", "C#-1"), or "r" for
  // the rest. Periods above 14081 have negative note numbers; their octave is counted on
  // downward (note -1 is "B-2", the lowest period 65535 is "A-4").
  std::string to_string() const;
  // Appends to_string() to *text, without a string of its own: for a printer of many notes.
  void append_to(std::string* text) const;
  // Writes to_string() at out, which has room for 8 bytes (those past the name may be
  // written too), and returns the end of the name: for a printer of many notes.
  char* write_to(char* out) const;
  // The MIDI note number of a period other than the rest (69 is A4); negative below C-1.
  int note_number() const;

  friend constexpr bool operator==(Pitch a, Pitch b) { return a.value_ == b.value_; }
  friend constexpr bool operator!=(Pitch a, Pitch b) { return a.value_ != b.value_; }
  // Sorts from the lowest note to the highest: a larger period is a lower note, so this
  // is the reverse of the numeric order, and the rest (0) sorts last.
  friend constexpr bool operator<(Pitch a, Pitch b) { return a.value_ > b.value_; }

 private:
  // note_number() worked out.
  int computed_note_number() const;

  uint16_t value_;
};

// Writes Pitch::to_string().
std::ostream& operator<<(std::ostream& out, Pitch pitch);
// The same text for LOG and absl::StrCat, which then need no stream.
template <typename Sink>
void AbslStringify(Sink& sink, Pitch pitch) {
  sink.Append(pitch.to_string());
}

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_PITCH_H_

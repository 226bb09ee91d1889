// The note text reader's state machine of note_text_state.h.
#include "ostinato/music_text/note_text_state.h"

#include <cmath>

#include "ostinato/music_text/note_text_scan.h"

namespace ostinato {
namespace note_text {
namespace {

// The pitch of MIDI note number n (69 is A4 at 440 hertz); note 0 is the rest. The
// exponent is formed in single precision, the power and the product in double.
Pitch computed_pitch_of_note_number(int64_t n) {
  if (n == 0) return Pitch();
  const float exponent = static_cast<float>(n - 69) / 12.0f;
  const double frequency = std::pow(2.0, static_cast<double>(exponent)) * 440.0;
  return Pitch::from_frequency(static_cast<float>(frequency));
}

}  // namespace

// The same, kept once worked out: a line names few notes again and again, and each costs
// a pow(). One slot per note number modulo the table's size, per thread.
Pitch pitch_of_note_number(int64_t n) {
  struct Known {
    int64_t number;
    Pitch pitch;
    bool known;
  };
  thread_local Known known[256];
  Known& slot = known[static_cast<uint64_t>(n) & 0xff];
  if (slot.known && slot.number == n) return slot.pitch;
  slot = Known{n, computed_pitch_of_note_number(n), true};
  return slot.pitch;
}

// The note number of a sounding state; in 64 bits, since a transpose line may give any
// 32-bit offset.
int64_t note_number(int step, int octave, int transpose) {
  return int64_t{step} + 12 * int64_t{octave} + 11 + transpose;
}

// The note that a complete state describes.
Note make_note(const NoteTextState& state, int transpose) {
  const int length = state.digit * (state.triplet ? 16 : 24);
  if (state.step < 1) return Note(Pitch(), length);
  return Note(pitch_of_note_number(note_number(state.step, state.octave, transpose)), length);
}

// Feeds one byte to the state machine; false for a byte that it does not know.
bool feed(NoteTextState& s, char c) {
  if (c != 'b' && note_letter_step(c) != 0) {
    s.step = note_letter_step(c);
    return true;
  }
  switch (c) {
    case 'b':  // a flat after a step, else the note B
      s.step = s.step != 0 ? s.step - 1 : 12;
      return true;
    case '#': case 's':  // a sharp
      s.step += 1;
      return true;
    case 'r': case '-':  // a rest; the octave is set, so the next digit is the duration
      s.step = -1;
      s.octave = -1;
      return true;
    case 'x':  // the fixed note G#3; the next digit is the duration
      s.step = 9;
      s.octave = 3;
      return true;
    case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8':
      if (s.octave == 0) {
        s.octave = c - '0';
      } else {
        s.digit = c - '0';
      }
      return true;
    case 't': s.triplet = true; return true;
    case '.': s.triplet = false; return true;
    case '|': return true;  // a bar line
    default: return false;
  }
}

}  // namespace note_text

int note_letter_step(char c) {
  return note_text::kNoteLetterSteps[static_cast<unsigned char>(c)];
}

}  // namespace ostinato

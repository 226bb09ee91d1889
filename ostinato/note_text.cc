// The note text of a channel: reading it (Pattern::parse_notes) and printing it
// (Pattern::dump_notes).
//
// A note is a step letter with an optional flat or sharp, an octave digit and a duration:
// "C#4.t2" is C#4 of two triplet units (32 ticks); "r.4" a rest of four units (96 ticks).
// A note without a duration of its own takes the duration of the note before it.
#include <cmath>
#include <cstdint>

#include "absl/log/log.h"
#include "ostinato/pattern.h"

namespace ostinato {
namespace {

// What the reader has seen since the last note it emitted.
struct NoteTextState {
  int step = 0;          // semitone from 1 for C; -1 for a rest; 0 = none yet
  int octave = 0;        // octave digit; -1 after a rest; 0 = none yet
  int digit = 0;         // duration digit; kept across notes; 0 = none yet
  bool triplet = false;  // the digit counts 16-tick units; kept across notes

  bool complete() const { return step != 0 && octave != 0 && digit != 0; }
};

// The pitch of MIDI note number n (69 is A4 at 440 hertz); note 0 is the rest. The
// exponent is formed in single precision, the power and the product in double.
Pitch pitch_of_note_number(int64_t n) {
  if (n == 0) return Pitch();
  const float exponent = static_cast<float>(n - 69) / 12.0f;
  const double frequency = std::pow(2.0, static_cast<double>(exponent)) * 440.0;
  return Pitch::from_frequency(static_cast<float>(frequency));
}

// The note that a complete state describes.
Note make_note(const NoteTextState& state, int transpose) {
  const int length = state.digit * (state.triplet ? 16 : 24);
  if (state.step < 1) return Note(Pitch(), length);
  // In 64 bits: a transpose line may give any 32-bit offset.
  const int64_t n = int64_t{state.step} + 12 * state.octave + 11 + transpose;
  return Note(pitch_of_note_number(n), length);
}

}  // namespace

std::vector<Note> Pattern::parse_notes(const std::string& text, int transpose) {
  std::vector<Note> notes;
  NoteTextState s;
  for (const char c : text) {
    switch (c) {
      case 'C': case 'c': s.step = 1; break;
      case 'D': case 'd': s.step = 3; break;
      case 'E': case 'e': s.step = 5; break;
      case 'F': case 'f': s.step = 6; break;
      case 'G': case 'g': s.step = 8; break;
      case 'A': case 'a': s.step = 10; break;
      case 'B': s.step = 12; break;
      case 'b':  // a flat after a step, else the note B
        s.step = s.step != 0 ? s.step - 1 : 12;
        break;
      case '#': case 's':  // a sharp
        s.step += 1;
        break;
      case 'r': case '-':  // a rest; the octave is set, so the next digit is the duration
        s.step = -1;
        s.octave = -1;
        break;
      case 'x':  // the fixed note G#3; the next digit is the duration
        s.step = 9;
        s.octave = 3;
        break;
      case '1': case '2': case '3': case '4':
      case '5': case '6': case '7': case '8':
        if (s.octave == 0) {
          s.octave = c - '0';
        } else {
          s.digit = c - '0';
        }
        break;
      case 't': s.triplet = true; break;
      case '.': s.triplet = false; break;
      case ' ':
        if (s.complete()) {
          notes.push_back(make_note(s, transpose));
          s.step = 0;
          s.octave = 0;
        }
        break;
      default:
        LOG(WARNING) << "Unknown char '" << c << "' when parsing notes";
        break;
    }
  }
  if (s.complete()) notes.push_back(make_note(s, transpose));
  return notes;
}

std::string Pattern::dump_notes(Channel channel) const {
  std::string text;
  Note::Duration previous = Note::kNoCode;
  for (const Note& note : channels_[channel]) {
    if (!text.empty()) text += ' ';
    text += note.name();
    if (note.duration() != previous || note.explicit_length()) {
      text += '.';
      text += note.duration_string();
    }
    previous = note.duration();
  }
  return text;
}

}  // namespace ostinato

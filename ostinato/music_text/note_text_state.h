// The note text reader's state machine: what it has seen since the last note it emitted,
// the byte it is fed next, and the note that a complete state describes. Shared by
// scan_notes and its judging of tokens (note_text_scan.cc).
//
// Example:
//   note_text::NoteTextState s;
//   for (char c : std::string("C4.4")) feed(s, c);
//   if (s.complete()) notes.push_back(make_note(s, 0));  // C4, a quarter
#ifndef OSTINATO_MUSIC_TEXT_NOTE_TEXT_STATE_H_
#define OSTINATO_MUSIC_TEXT_NOTE_TEXT_STATE_H_

#include <array>
#include <cstdint>

#include "ostinato/music/note.h"
#include "ostinato/music/pitch.h"

namespace ostinato {
namespace note_text {

// The step of each byte as a note letter, counted from 1 for C to 12 for B, either case;
// 0 for a byte that is no note letter (note_letter_step reads it).
inline constexpr std::array<int8_t, 256> kNoteLetterSteps = [] {
  std::array<int8_t, 256> steps = {};
  const char letters[] = "CcDdEeFfGgAaBb";
  const int8_t values[] = {1, 1, 3, 3, 5, 5, 6, 6, 8, 8, 10, 10, 12, 12};
  for (int i = 0; i < 14; ++i) steps[static_cast<unsigned char>(letters[i])] = values[i];
  return steps;
}();

// What the reader has seen since the last note it emitted.
struct NoteTextState {
  int step = 0;          // semitone from 1 for C; -1 for a rest; 0 = none yet
  int octave = 0;        // octave digit; -1 after a rest; 0 = none yet
  int digit = 0;         // duration digit; kept across notes; 0 = none yet
  bool triplet = false;  // the digit counts 16-tick units; kept across notes

  bool complete() const { return step != 0 && octave != 0 && digit != 0; }
  bool unfinished() const { return step != 0 || octave != 0; }
};

// The pitch of MIDI note number n (69 is A4 at 440 hertz); note 0 is the rest. Kept once
// worked out, per thread.
Pitch pitch_of_note_number(int64_t n);

// The note number of a sounding state; in 64 bits, since a transpose line may give any
// 32-bit offset.
int64_t note_number(int step, int octave, int transpose);

// The note that a complete state describes, transpose semitones added.
Note make_note(const NoteTextState& state, int transpose);

// Feeds one byte to the state machine; false for a byte that it does not know.
bool feed(NoteTextState& s, char c);

}  // namespace note_text
}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_NOTE_TEXT_STATE_H_

// The marks that soundcheck's MIDI files carry for a transcription back into music text:
// a marker event at each pattern's start naming the pattern and its tempo byte (or its
// voicing bytes), a text event "rest" on a voice's track where a rest starts, and a text
// event "repeat" on the noise track where the noise channel plays its notes again, and
// a note mark, the note's own text, at each note of a channel that the game ends by its
// frames before its ticks would (song_midi.h).
//
// Example:
//   pattern_marker(2, 0x18, 0, 0)          // "Pattern 2, tempo 0x18"
//   pattern_marker(1, 0, 0x90, 0x04)       // "Pattern 1, voicing 0x90 0x04"
//   PatternMarker m;
//   parse_pattern_marker("Pattern 2, tempo 0x18", &m)   // true; m.number 2, m.tempo 0x18
//   note_mark(Note(kA4, Note::kOne), false)   // "A4.1"
#ifndef TOOLS_SOUNDCHECK_PATTERN_MARKER_H_
#define TOOLS_SOUNDCHECK_PATTERN_MARKER_H_

#include <string>

#include "ostinato/music/note.h"

namespace ostinato {

// The text events of rests and of the noise channel's repeats, and of a title-engine
// note's own length command.
extern const char kRestText[];    // "rest"
extern const char kRepeatText[];  // "repeat"
extern const char kLengthText[];  // "length"

// What a pattern marker says.
struct PatternMarker {
  int number = 0;    // the pattern number as the sequence line writes it, from 1
  int tempo = 0x18;  // the tempo byte; 0 when the pattern carries voicing bytes
  int voicing1 = 0;
  int voicing2 = 0;
};

// The marker text of pattern number with tempo byte tempo, or with its voicing bytes when
// tempo is 0: "Pattern 2, tempo 0x18", "Pattern 1, voicing 0x90 0x04".
std::string pattern_marker(int number, int tempo, int voicing1, int voicing2);

// Reads a marker text that pattern_marker writes (the word "pattern" in any case, numbers
// in decimal or 0x hexadecimal, bytes at most 0xff); false for any other text.
bool parse_pattern_marker(const std::string& text, PatternMarker* out);

// The note mark of note: its text with its duration, "A2.1", "r.t2"; on the noise
// channel (noise) a sounding note is the noise hit, "x.2", as the game plays any pitch.
std::string note_mark(const Note& note, bool noise);

// Reads a note mark: exactly one note of the note text, with a duration code of the main
// engine, written as the note text writes it; false for any other text ("rest", "G#3").
bool parse_note_mark(const std::string& text, Note* out);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_PATTERN_MARKER_H_

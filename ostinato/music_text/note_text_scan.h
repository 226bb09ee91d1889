// A channel's note text read as Pattern::parse_notes reads it, with the place of every
// note and a finding for every token that does not read the way it is written.
//
// The tokens of a line are what its spaces separate. A token reads as written when it is
// one note of the note text (letter, optional sharps or flats, octave 1 to 8, optional
// duration: "C#4.t2", "r.4", "-4", "x2"), or a bar line "|", and the reader emits exactly
// that note for it. Anything else is a finding: a token that is dropped, one that reads
// as another note, an unknown character.
//
// Example:
//   scan_notes("C4.4 E G | C4.12", 0)
//   // notes C4.4, C4.2; findings: 'E' at column 6 is dropped (no octave), 'G' at 8 too,
//   // 'C4.12' at 12 reads as C4.2 (the durations are 1, 2, 3, 4, 6, 8, t2 and t4)
#ifndef OSTINATO_MUSIC_TEXT_NOTE_TEXT_SCAN_H_
#define OSTINATO_MUSIC_TEXT_NOTE_TEXT_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "ostinato/music/note.h"

namespace ostinato {

// The lowest and highest note numbers that the note text writes: C1 and B8 (MIDI
// numbering, A4 = 69). Every pitch of a note in this range prints as a name that reads back
// as the same pitch.
constexpr int64_t kLowestNoteText = 24;
constexpr int64_t kHighestNoteText = 119;

// A token that does not read as written.
struct NoteTextFinding {
  size_t column = 0;    // where it is, counted from 1: the unknown character, or the token
  std::string token;    // the token as written (bytes that do not print escaped)
  std::string message;  // what it reads as and why; starts "Unknown char 'c' when parsing
                        // notes" for an unknown character
  // A token that cannot be read as meant at all, such as a negative or missing duration
  // ("C4.-1", "C4."): the reader refuses it instead of warning.
  bool refused = false;
};

// Where a note came from.
struct NoteSource {
  int64_t number = 0;   // its note number after the transposition, when sounding
  // The first character of its token, counted from 1, and whether the note is not a rest,
  // in one word: a long line holds millions of notes.
  uint64_t column : 63;
  uint64_t sounding : 1;

  NoteSource() : column(0), sounding(0) {}
};

// Everything a scan finds.
struct ScannedNotes {
  std::vector<Note> notes;          // exactly what Pattern::parse_notes returns
  std::vector<NoteSource> sources;  // one per note
  std::vector<NoteTextFinding> findings;  // in the order of the line
  // The bytes that the note text does not know ('|' excepted) and their columns, each
  // once per occurrence: what Pattern::parse_notes logs.
  std::vector<std::pair<size_t, char>> unknown;
};

// Reads text, transpose semitones added to every sounding note. Logs nothing. Without
// judge_tokens, the findings stay empty (what Pattern::parse_notes needs, at less cost).
ScannedNotes scan_notes(absl::string_view text, int transpose, bool judge_tokens = true);

// Takes the source of each note of a scan as the note is read, in place of
// ScannedNotes::sources: a long line then keeps no source per note.
class NoteSourceSink {
 public:
  virtual ~NoteSourceSink() = default;
  // Note k of the scan (counted from 0), and where it came from.
  virtual void take(size_t k, const Note& note, const NoteSource& source) = 0;
};

// The same; with a sink, each note's source goes to it, in the order of the notes, and
// ScannedNotes::sources stays empty.
ScannedNotes scan_notes(absl::string_view text, int transpose, bool judge_tokens,
                        NoteSourceSink* sink);

// The step of a note letter, either case, counted from 1 for C to 12 for B; 0 for any
// other character.
int note_letter_step(char c);

// The name of MIDI note number n, with its octave: "B3" for 59, "C-1" for 0, "B-2" for -1.
std::string note_number_name(int64_t n);

// The text of a byte in a message: itself when it prints, else "\t", "\r" or "\xNN".
std::string printable(const std::string& bytes);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_NOTE_TEXT_SCAN_H_

// The note text of a title-screen song's channel, read through the title engine's tables.
//
// The note lines are those of the other songs with the title engine's rules: a note is a
// name and, when a length command comes before it, "." and its duration in units of 8
// frames (1, 2, 3, 4, 6, 8, 10, 12 or 16: two digits for the last three); a note without
// one lasts as long as the note before it. Names are the period table's notes (C2 only
// on channels 1 and 2), "r" or "-" for the rest on channels 0 to 2, and on channel 3 the
// five noise sounds "n0" to "n4". Notes are separated by spaces or tabs; a "|" is a bar
// line, which separates notes too and is otherwise ignored.
//
// Example:
//   parse_title_notes("C4.4 E4 G4.4 r.12", Pattern::kChannel0, tables).notes
//   // C4 and E4 of 32 frames, G4 of 32 with a length command of its own, a rest of 96
#ifndef OSTINATO_MUSIC_TEXT_TITLE_NOTE_TEXT_H_
#define OSTINATO_MUSIC_TEXT_TITLE_NOTE_TEXT_H_

#include <string>
#include <vector>

#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "ostinato/formats/title_tables.h"

namespace ostinato {

// What reading one note line gives.
struct TitleNotes {
  std::vector<Note> notes;  // up to the first refusal
  // Why the line cannot be stored, following its place, e.g. "note 2 (C2.4) of channel 0
  // is C2, ..."; empty when every note can.
  std::string refusal;
  // The column of the refused note's first character, from 1; 0 without a refusal.
  size_t column = 0;
};

// The notes of channel that text describes, each pitch transpose semitones higher (the
// noise sounds stay), through tables.
TitleNotes parse_title_notes(const std::string& text, Pattern::Channel channel,
                             const TitleTables& tables, int transpose = 0);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_TITLE_NOTE_TEXT_H_

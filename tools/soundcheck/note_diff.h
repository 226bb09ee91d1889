// What an edit changed in a song's notes: each lane of a piano roll compared with the
// same lane of another (the original), note by note.
//
// A note is the same when the original has a note of that lane with the same start,
// length and pitch; any other note of the new roll differs (its pitch, start or length
// changed, or it is new), and a note of the original that the new roll does not play is
// gone.
//
// Example:
//   NoteDiff diff = note_diff(edited, original);
//   diff.differs[0]          // {3}: the fourth note of pulse 1 is not the original's
//   diff.gone[0]             // {3}: nor is the original's fourth played any more
//   diff.differ_count()      // 1
#ifndef TOOLS_SOUNDCHECK_NOTE_DIFF_H_
#define TOOLS_SOUNDCHECK_NOTE_DIFF_H_

#include <array>
#include <cstddef>
#include <vector>

#include "tools/soundcheck/piano_roll.h"

namespace ostinato {

// Per lane, the indices of the notes that differ.
struct NoteDiff {
  std::array<std::vector<size_t>, 4> differs;  // notes of the new roll, by index
  std::array<std::vector<size_t>, 4> gone;     // notes of the original, by index

  // The notes of the new roll that differ, over all lanes.
  size_t differ_count() const;
  // The notes of the original that are gone, over all lanes.
  size_t gone_count() const;
};

// Compares roll with original, lane by lane.
NoteDiff note_diff(const PianoRoll& roll, const PianoRoll& original);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_NOTE_DIFF_H_

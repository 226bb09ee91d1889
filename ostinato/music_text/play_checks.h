// What the game's main sound engine and the console can play, checked for one pattern of a
// music text before anything is saved:
//
//   tempo byte  an offset into the engine's note length table, whose rows of eight start at
//               0x00, 0x08, ..., 0x28 in the game's image (six rows; other data follows)
//   period      the console's timers take 11 bits (up to 0x7ff); the pulse channels (0
//               and 1) are silent below period 8; channel 3 plays noise hits, no period
//   lengths     channels 1 and 2 have no end byte: one shorter than channel 0 runs on into
//               the notes stored after it; a channel longer than channel 0 is cut at its
//               end, and notes after it are never played (channel 3, which ends with a
//               0 byte when shorter, may be shorter)
//
// Each check gives the empty string for what the game plays as written, and otherwise the
// message, without its place; whether it refuses the save is said beside each.
#ifndef OSTINATO_MUSIC_TEXT_PLAY_CHECKS_H_
#define OSTINATO_MUSIC_TEXT_PLAY_CHECKS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ostinato/formats/music_format.h"
#include "ostinato/music/note.h"
#include "ostinato/formats/note_length_table.h"
#include "ostinato/music_text/note_text_scan.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/pitch.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The highest period the console's 11-bit timers hold.
constexpr uint16_t kMaxTimerPeriod = 0x7ff;
// The lowest period that a pulse channel sounds.
constexpr uint16_t kMinPulsePeriod = 8;

// The sum of the notes' lengths in ticks.
uint64_t notes_length(const std::vector<Note>& notes);

// A period that channel cannot sound: above kMaxTimerPeriod on channels 0 to 2, below
// kMinPulsePeriod on channels 0 and 1. Refused as the game plays, a warning in the main engine.
std::string period_problem(Pattern::Channel channel, Pitch pitch);

// A length in ticks in the note text's units of 24 ticks: "10", "1 1/3", "2/3".
std::string units_text(uint64_t ticks);

// The problem of a channel 1 to 3 with notes whose length differs from channel 0's, as
// clock measures them (the game's frames as the game plays, else ticks): a channel 1 or 2
// that is shorter (*refused set), or any channel with notes that start at or after channel
// 0's end (a warning that says how many; a last note that channel 0's end cuts short is
// how the game's own channels end, and is no problem). song and pattern name the pattern
// in the message (pattern numbers count from 1); its lengths are in units, with the frames
// when clock counts them.
std::string length_problem(Pattern::Channel channel, const std::vector<Note>& notes,
                           const std::vector<Note>& channel0, const NoteClock& clock,
                           const std::string& song, uint64_t pattern, bool* refused);

// What check_note says of a note: nothing (an empty message), a warning, or a refusal.
struct NoteVerdict {
  bool refused = false;
  std::string message;
  // The note that a save writes in the note's place, when the engine plays it as another
  // (a channel-3 note as the noise hit x).
  std::optional<Note> saved_as;
};

// The verdict on note k (counted from 0) of channel, read from the note text as source
// says, with transpose in force, by the rules of engine (a main-engine one). Refused: a
// note that engine cannot store (Engine::unstorable); a note outside C1 to B8, which
// would not read back as written; as the game plays, a period_problem. In
// Engine::main_engine() a period_problem is a warning; as the game plays, so is a
// channel-3 note other than the noise hit x, which the engine plays, and a save reads
// back, as x.
NoteVerdict check_note(Pattern::Channel channel, size_t k, const Note& note,
                       const NoteSource& source, int32_t transpose, Engine engine);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_PLAY_CHECKS_H_

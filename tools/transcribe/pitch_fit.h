// Fitting a song's pitches to the game: each note into its voice's range by octaves, and
// the song's distinct pitches within what the pitch table can hold, the rarest merged
// into the nearest pitch the song keeps.
//
// Keys are MIDI note numbers as the note text writes them (a triangle note is written
// an octave above the pitch it sounds, as soundcheck's MIDI files hold it).
//
// Example:
//   move_into_range(notes, kPulse1Voice, &report);   // C9 -> C8 "moved down an octave"
//   PitchBudget budget = pitch_budget(&rom, SongTitle::kTownTheme);
//   merge_rarest(voices, budget, &report);
#ifndef TOOLS_TRANSCRIBE_PITCH_FIT_H_
#define TOOLS_TRANSCRIBE_PITCH_FIT_H_

#include <array>
#include <set>
#include <string>
#include <vector>

#include "ostinato/rom.h"
#include "tools/transcribe/midi_file.h"
#include "tools/transcribe/report.h"
#include "tools/transcribe/voice_assignment.h"

namespace ostinato {

// The written range of the pulses and the triangle: A1 (the lowest note whose period
// the console's 11-bit timer holds) to B8 (the highest name of the note text).
constexpr int kLowestKey = 33;
constexpr int kHighestKey = 119;
// The noise channel's one note, G#3 (the note "x" writes).
constexpr int kNoiseKey = 56;

// Moves each note of a pulse or triangle voice outside the range by whole octaves into
// it, reporting each: "<name> of <voice> moved up 2 octaves to <name>". Noise notes all
// become kNoiseKey, unreported.
void move_into_range(std::vector<MidiNote>& notes, VoiceIndex voice, Report* report);

// What the pitch table leaves a song.
struct PitchBudget {
  std::set<int> known;  // keys that the other songs use already: they cost nothing
  int new_pitches = 0;  // how many other keys the song may use
  bool count_noise = true;  // whether the noise note takes a pitch
  std::string why;      // "the image's other songs use 25 of its 30 pitches"
};

// The budget of song title in rom, as rom's engine counts it (Engine::pitch_room): in the
// main engine 30 distinct pitches over all songs (the rest counted as one), as the game
// plays the 32 slots of the table, less its rest slots (the noise hit takes none there).
// Without rom, 30 pitches for the song alone.
PitchBudget pitch_budget(const Rom* rom, SongTitle title);

// While the voices use more keys outside budget.known than budget.new_pitches, moves
// every note of the rarest such key (the fewest notes; the higher of equals) to the
// nearest other key the voices use (the lower of two at the same distance), reporting
// "<name> merged into <name> (<n> notes)" at its first note.
void merge_rarest(std::array<std::vector<MidiNote>, 4>& voices, const PitchBudget& budget,
                  Report* report);

}  // namespace ostinato

#endif  // TOOLS_TRANSCRIBE_PITCH_FIT_H_

// The game's note lengths: a length in ticks as the durations the main engine can store,
// and the length table that turns a tempo byte's row of durations into frames.
//
// Ticks are the game's music clock, 24 to a unit: the durations are 24, 48, 72, 96, 144
// and 192 ticks (1 to 8 units) and the triplets 32 and 64 (t2, t4). Every multiple of 8
// ticks of at least 48 is a sum of them, and so are 24 and 32; 8, 16 and 40 are not.
//
// Example:
//   split_length(240)                        // {kEight, kTwo}: "C4.8 C4.2" for a tie
//   LengthTable table = LengthTable::standard();
//   table.frames_per_unit(0x18)              // 6.0
//   table.nearest_row(7.4, 0x38)             // 0x20
#ifndef TOOLS_TRANSCRIBE_DURATIONS_H_
#define TOOLS_TRANSCRIBE_DURATIONS_H_

#include <array>
#include <cstdint>
#include <vector>

#include "ostinato/music/note.h"
#include "ostinato/rom.h"

namespace ostinato {

// Game ticks per note-text unit.
constexpr int kTicksPerUnit = 24;
// The grid of the game's lengths: every duration is a multiple of 8 ticks.
constexpr int kTickGrid = 8;

// The fewest durations whose ticks add up to ticks, longest first; empty when no sum of
// durations gives ticks (not a multiple of 8, or 8, 16 or 40, or not positive).
// Without allow_one, no piece is of one unit (a one-unit rest on the noise channel is a
// note byte 0x00 there, which the game's image reads as the channel's end).
std::vector<Note::Duration> split_length(int64_t ticks, bool allow_one = true);
// The length nearest to ticks that split_length(…, allow_one) can split, at least 24 (32
// without allow_one); the longer of two at the same distance.
int64_t nearest_length(int64_t ticks, bool allow_one = true);

// The note length table: the frames of each duration in each row (tempo byte 0x00,
// 0x08, ..., 0x38).
class LengthTable {
 public:
  static constexpr int kRows = 8;
  // The table of the images this system builds: row T gives a note of n ticks
  // round(n * (T + 8) / 128) frames, at least 1 (row 0x18: ticks / 4).
  static LengthTable standard();
  // The table in rom at 0x1914d.
  static LengthTable of_rom(const Rom& rom);

  // The frames of duration in the row of tempo byte row (a multiple of 8 below 0x40).
  int frames(int row, Note::Duration duration) const;
  // The frames of one unit in the row: its eight-unit note's frames / 8.
  double frames_per_unit(int row) const;
  // The row from 0x08 up to the tempo byte last_row (0x00's tempo byte means voicing
  // bytes follow; Engine::last_tempo_row) whose unit lies nearest to frames_per_unit; rows
  // that give any duration 0 frames are skipped. -1 when no row is usable.
  int nearest_row(double frames_per_unit, int last_row) const;

 private:
  std::array<uint8_t, kRows * 8> bytes_{};
};

}  // namespace ostinato

#endif  // TOOLS_TRANSCRIBE_DURATIONS_H_

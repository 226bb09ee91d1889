// Splitting lengths into durations, and the length table.
#include "tools/transcribe/durations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ostinato/formats/note_length_table.h"
#include "tools/soundcheck/song_events.h"

namespace ostinato {
namespace {

// Breaks tick lengths into the durations a note can have, and looks up how many frames those last
// at a tempo. split_length searches kPieces for the shortest sum on the 8-tick grid, and
// nearest_length probes it outward until some length splits. LengthTable keeps its rows end to end
// in one byte array, filled from the formula or from a ROM, and nearest_row compares those rows.
struct Piece {
  int ticks;
  Note::Duration duration;
};
// Longest first, the straight durations before the triplets.
constexpr Piece kPieces[] = {{192, Note::kEight}, {144, Note::kSix},       {96, Note::kFour},
                             {72, Note::kThree},  {64, Note::kTripletFour}, {48, Note::kTwo},
                             {32, Note::kTripletTwo}, {24, Note::kOne}};

}  // namespace

std::vector<Note::Duration> split_length(int64_t ticks, bool allow_one) {
  std::vector<Note::Duration> out;
  if (ticks <= 0 || ticks % kTickGrid != 0) return out;
  // Whole eight-unit notes down to at most 384 ticks, then the fewest pieces for the rest.
  while (ticks > 384) {
    // The rest stays above 192, clear of the short lengths that have no split: 400 gives one eight
    // and leaves 208, which is 144 + 64.
    out.push_back(Note::kEight);
    ticks -= 192;
  }
  const int slots = static_cast<int>(ticks / kTickGrid);
  // count[s] is the fewest pieces that fill s grid steps; 1 << 20 marks a length not reached and
  // leaves room for the + 1 below.
  std::vector<int> count(slots + 1, 1 << 20), choice(slots + 1, -1);
  count[0] = 0;
  for (int s = 1; s <= slots; ++s) {
    for (int p = 0; p < 8; ++p) {
      if (!allow_one && kPieces[p].duration == Note::kOne) continue;
      const int size = kPieces[p].ticks / kTickGrid;
      // The strict comparison keeps the longer first piece on a tie: 240 becomes 192 + 48, not 144
      // + 96.
      if (size <= s && count[s - size] + 1 < count[s]) {
        count[s] = count[s - size] + 1;
        choice[s] = p;
      }
    }
  }
  if (choice[slots] < 0) return {};
  std::vector<int> used;
  for (int s = slots; s > 0; s -= kPieces[choice[s]].ticks / kTickGrid) used.push_back(choice[s]);
  std::sort(used.begin(), used.end());
  for (int p : used) out.push_back(kPieces[p].duration);
  return out;
}

int64_t nearest_length(int64_t ticks, bool allow_one) {
  const int64_t shortest = allow_one ? 24 : 32;
  if (ticks <= shortest) return shortest;
  // Candidates on the grid around ticks, nearest first, the longer of two first.
  const int64_t below = ticks / kTickGrid * kTickGrid;
  // Ends because long enough grid lengths always split. 100 lies 4 ticks from both 96 and 104 and
  // gives 104.
  for (int64_t d = 0;; d += kTickGrid) {
    const int64_t up = below + kTickGrid + d;
    const int64_t down = below - d;
    const bool up_ok = !split_length(up, allow_one).empty();
    const bool down_ok = down >= shortest && !split_length(down, allow_one).empty();
    if (up_ok && down_ok) return up - ticks <= ticks - down ? up : down;
    if (up_ok) return up;
    if (down_ok) return down;
  }
}

LengthTable LengthTable::standard() {
  LengthTable table;
  for (int row = 0; row < kRows; ++row) {
    for (int i = 0; i < kNoteLengthRowSize; ++i) {
      table.bytes_[row * kNoteLengthRowSize + i] =
          static_cast<uint8_t>(standard_frame_length(row * kNoteLengthRowSize, i));
    }
  }
  return table;
}

LengthTable LengthTable::of_rom(const Rom& rom) {
  LengthTable table;
  for (int i = 0; i < kRows * 8; ++i) {
    table.bytes_[i] = rom.image().getc(kNoteLengthTableAddress + static_cast<uint32_t>(i)).value();
  }
  return table;
}

int LengthTable::frames(int row, Note::Duration duration) const {
  // The tempo byte is itself the row's offset: 0x18 starts at byte 24.
  const int at = row + length_index(duration);
  return at >= 0 && at < kRows * 8 ? bytes_[at] : 0;
}

double LengthTable::frames_per_unit(int row) const { return frames(row, Note::kEight) / 8.0; }

int LengthTable::nearest_row(double frames_per_unit, int last_row) const {
  int best = -1;
  double best_error = 0;
  for (int row = 0x08; row <= last_row && row < kRows * 8; row += 8) {
    bool usable = true;
    for (int i = 0; i < 8; ++i) usable = usable && bytes_[row + i] != 0;
    if (!usable) continue;
    const double error = std::fabs(this->frames_per_unit(row) - frames_per_unit);
    // Being strict, this keeps the lower row on a tie: in the standard table 6.75 lies midway
    // between 0x18 (6.0) and 0x20 (7.5) and gives 0x18.
    if (best < 0 || error < best_error) {
      best = row;
      best_error = error;
    }
  }
  return best;
}

}  // namespace ostinato

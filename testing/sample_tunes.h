// The tunes of the built-in sample image, written for this project, as text per table.
#ifndef TESTING_SAMPLE_TUNES_H_
#define TESTING_SAMPLE_TUNES_H_

#include <array>
#include <cstdint>
#include <vector>

namespace ostinato {
namespace test {

// One pattern: a tempo (0: the two voicing bytes count instead) and the four channels in
// the note text of sample_rom.cc.
struct PatternText {
  uint8_t tempo;
  std::array<const char*, 4> channels;
  uint8_t voicing1 = 0;
  uint8_t voicing2 = 0;
};

// One song: its patterns and the order they play in, by pattern number from 1.
struct SongTunes {
  std::vector<PatternText> patterns;
  std::vector<int> sequence;
};

// One song table: where it lies, where its room ends, its songs in title order, and for
// each of its eight slots the index of the song it plays (-1: the empty sequence).
struct TableTunes {
  uint32_t address;
  uint32_t room_end;
  std::vector<SongTunes> songs;
  std::array<int, 8> slot_songs;
};

// The five tables in the order title screen, overworld, town, palace, great palace.
const std::vector<TableTunes>& sample_tunes();

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_SAMPLE_TUNES_H_

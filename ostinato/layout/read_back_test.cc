// Tests of the check that a save makes before it writes: the committed image must decode
// as the music holds it.
#include "ostinato/layout/read_back.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/decoded_image.h"
#include "testing/sample_rom.h"

namespace ostinato {
namespace {


// The sample image, with TownTheme replaced by song and committed.
test::DecodedImage committed_with(const Song& song) {
  test::DecodedImage rom = test::decoded(test::sample_rom().file_bytes());
  rom.music.songs[SongTitle::kTownTheme] = song;
  EXPECT_TRUE(rom.commit().ok());
  return rom;
}

// The first difference of rom's image read back (read_back_problem).
std::string read_back_problem(const test::DecodedImage& rom) {
  return ostinato::read_back_problem(rom.image, rom.music);
}

// A one-pattern song of the notes (channel 0) played twice.
Song song_of(const std::string& notes) {
  Song song;
  song.add_pattern(Pattern(Byte(0x18), Pattern::parse_notes(notes), {}, {}, {}));
  song.set_sequence({Byte(0), Byte(0)});
  return song;
}

TEST(ReadBackTest, ACommittedImageReadsBack) {
  test::DecodedImage rom = test::decoded(test::sample_rom().file_bytes());
  EXPECT_TRUE(rom.commit().ok());
  EXPECT_EQ(read_back_problem(rom), "");
  // Patterns that the sequence never plays are not read back, and that is no difference.
  Song unplayed = song_of("C4.4 E4 G4 C5");
  unplayed.add_pattern(Pattern(Byte(0x18), Pattern::parse_notes("D4.4"), {}, {}, {}));
  EXPECT_EQ(read_back_problem(committed_with(unplayed)), "");
}

// What the music holds after the commit differs from what its bytes say: the first
// difference is named, song, sequence entry, channel and note.
TEST(ReadBackTest, TheFirstDifferenceIsNamed) {
  struct Case {
    const char* what;
    Song meant;
    std::string problem;
  };
  Song longer = song_of("C4.4 E4 G4 C5");
  longer.set_sequence({Byte(0), Byte(0), Byte(0)});
  const Case cases[] = {
      {"a note", song_of("C4.4 E4 A4 C5"),
       "song TownTheme sequence entry 1 (pattern 1) channel 0 note 3 is G4.4 in the saved "
       "image where A4.4 was meant"},
      {"a note too many", song_of("C4.4 E4 G4 C5 D5"),
       "song TownTheme sequence entry 1 (pattern 1) channel 0 note 5 is missing in the saved "
       "image where D5.4 was meant"},
      {"the sequence", longer,
       "song TownTheme has 2 sequence entries in the saved image where 3 were meant"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::DecodedImage rom = committed_with(song_of("C4.4 E4 G4 C5"));
    ASSERT_EQ(read_back_problem(rom), "");
    rom.music.songs[SongTitle::kTownTheme] = c.meant;  // as if the writer had lost it
    EXPECT_EQ(read_back_problem(rom), c.problem);
  }
}

TEST(ReadBackTest, ThePitchTableIsCompared) {
  test::DecodedImage rom = committed_with(song_of("C4.4 E4 G4 C5"));
  PitchLUT lut = rom.music.pitch_lut;
  lut.add_pitch(Pitch(0x123));
  rom.music.pitch_lut = lut;
  const std::string problem = read_back_problem(rom);
  EXPECT_EQ(problem.rfind("pitch table entry " + std::to_string(lut.size() - 1) + " is ", 0), 0u)
      << problem;
}

}  // namespace
}  // namespace ostinato

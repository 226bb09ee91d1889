// Tests of a song's layout for its picture: the intro, the pattern marks, the parts.
#include "tools/soundcheck/piano_roll.h"

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/pitches.h"
#include "testing/temp_dir.h"
#include "tools/soundcheck/test_image.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using test::kA4;
using test::kC4;

// Checks the layout without drawing anything: the intro chosen for a title, the frames at which
// patterns start, and the joining of two parts. The expected frames are worked out by hand from
// small songs, so a change in timing or in the order of the shifts shows up as a wrong number.
TEST(PianoRollTest, IntrosAreThoseTheGamePlaysFirst) {
  using T = Rom::SongTitle;
  EXPECT_EQ(intro_of(T::kTownTheme), T::kTownIntro);
  EXPECT_EQ(intro_of(T::kOverworldTheme), T::kOverworldIntro);
  EXPECT_EQ(intro_of(T::kPalaceTheme), T::kPalaceIntro);
  EXPECT_EQ(intro_of(T::kGreatPalaceTheme), T::kGreatPalaceIntro);
  EXPECT_EQ(intro_of(T::kTitleThemeStart), T::kTitleIntro);
  // An intro has no intro of its own, so one lookup is enough.
  EXPECT_EQ(intro_of(T::kTownIntro), T::kNone);
  EXPECT_EQ(intro_of(T::kBossTheme), T::kNone);
}

TEST(PianoRollTest, PatternMarksFollowChannelZeroAndSkipMissingPatterns) {
  test::TempDir dir;
  const Rom rom = test::load_rom(test::engine_image(), dir);
  // C4 of 24 frames, then A4 of 6; then A4 of 32 frames at tempo 0x20.
  const Pattern a(Byte(0x18), {Note(kC4, Note::kFour), Note(kA4, Note::kOne)}, {}, {}, {});
  const Pattern b(Byte(0x20), {Note(kA4, Note::kFour)}, {}, {}, {});
  Song song;
  song.add_pattern(a);
  song.add_pattern(b);
  song.set_sequence({Byte(1), Byte(7), Byte(0), Byte(1)});  // 7 names no pattern
  const std::vector<PatternMark> marks = pattern_marks(rom, song, false, "TownTheme");
  ASSERT_EQ(marks.size(), 3u);
  // Entry 1 is pattern 2 at frame 0. Entry 7 takes no time, so pattern 1 follows at 32, and its 24
  // + 6 frames put the last mark at 62.
  EXPECT_EQ(marks[0].frame, 0);
  EXPECT_EQ(marks[0].number, 2);
  EXPECT_EQ(marks[1].frame, 32);
  EXPECT_EQ(marks[1].number, 1);
  EXPECT_EQ(marks[2].frame, 62);
  EXPECT_EQ(marks[2].song, "TownTheme");
  // The same song's events end where its marks say.
  const SongEvents events = song_events(rom, song);
  // The last pattern adds 32 frames to 62.
  EXPECT_EQ(events.length, 94);
}

TEST(PianoRollTest, PartsFollowOneAnother) {
  SongEvents intro;
  intro.channels[0] = {{0, 10, kA4}};
  intro.channels[3] = {{0, 5, kA4}, {5, 5, kA4}};
  intro.length = 10;
  SongEvents theme;
  theme.channels[0] = {{2, 8, kC4}};
  theme.length = 20;
  PianoRoll roll;
  append_part(roll, intro, {{0, 1, "TownIntro"}});
  roll.loop = roll.length;
  append_part(roll, theme, {{0, 1, "TownTheme"}, {12, 2, "TownTheme"}});
  // The theme's note at 2 moves by the intro's 10 frames.
  EXPECT_THAT(roll.lanes[0], ElementsAre(NoteEvent{0, 10, kA4}, NoteEvent{12, 8, kC4}));
  EXPECT_EQ(roll.lanes[3].size(), 2u);
  EXPECT_EQ(roll.length, 30);
  EXPECT_EQ(roll.loop, 10);
  ASSERT_EQ(roll.patterns.size(), 3u);
  // The theme's second mark, 12 + 10.
  EXPECT_EQ(roll.patterns[2].frame, 22);
  EXPECT_EQ(roll_events(roll).length, 30);
  EXPECT_EQ(roll_events(roll).channels[0], roll.lanes[0]);
}

}  // namespace
}  // namespace ostinato

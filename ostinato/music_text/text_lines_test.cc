/*
 * Checks the line records of TextLines through its public calls alone: set and line on one object,
 * then forget, then take between two objects, with 0 expected wherever nothing is recorded.
 */
#include "ostinato/music_text/text_lines.h"

#include "gtest/gtest.h"

namespace ostinato {
namespace {

TEST(TextLinesTest, RecordsAnswersAndForgets) {
  TextLines lines;
  lines.set(SongTitle::kTownTheme, 0, Pattern::kChannel0, 3);
  lines.set(SongTitle::kTownTheme, 0, Pattern::kChannel3, 6);
  // Growing to pattern 4 fills patterns 1 to 3 with zeros, so they answer 0 like a channel never
  // set.
  lines.set(SongTitle::kTownTheme, 4, Pattern::kChannel1, 40);  // patterns 1 to 3 given none
  lines.set(SongTitle::kBattleTheme, 0, Pattern::kChannel0, 90);
  lines.set(SongTitle::kTownTheme, 0, Pattern::kChannel0, 5);  // given again
  struct Case {
    SongTitle title;
    size_t pattern;
    Pattern::Channel channel;
    uint64_t line;
  };
  // The zeros come by different routes: a channel left unset in pattern 0, the gap at pattern 2,
  // pattern 5 just past the five held, and a title with no entry at all.
  const Case kCases[] = {
      {SongTitle::kTownTheme, 0, Pattern::kChannel0, 5},
      {SongTitle::kTownTheme, 0, Pattern::kChannel1, 0},
      {SongTitle::kTownTheme, 0, Pattern::kChannel3, 6},
      {SongTitle::kTownTheme, 2, Pattern::kChannel1, 0},
      {SongTitle::kTownTheme, 4, Pattern::kChannel1, 40},
      {SongTitle::kTownTheme, 5, Pattern::kChannel1, 0},
      {SongTitle::kBattleTheme, 0, Pattern::kChannel0, 90},
      {SongTitle::kHouseTheme, 0, Pattern::kChannel0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(lines.line(c.title, c.pattern, c.channel), c.line) << c.pattern << " " << c.channel;
  }
  lines.forget(SongTitle::kTownTheme);
  EXPECT_EQ(lines.line(SongTitle::kTownTheme, 0, Pattern::kChannel0), 0u);
  EXPECT_EQ(lines.line(SongTitle::kTownTheme, 4, Pattern::kChannel1), 0u);
  EXPECT_EQ(lines.line(SongTitle::kBattleTheme, 0, Pattern::kChannel0), 90u);
}

TEST(TextLinesTest, TakesOneSongsLinesInPlaceOfItsOwn) {
  TextLines read;
  read.set(SongTitle::kTownTheme, 1, Pattern::kChannel2, 12);
  read.set(SongTitle::kBattleTheme, 0, Pattern::kChannel0, 90);
  TextLines kept;
  kept.set(SongTitle::kTownTheme, 0, Pattern::kChannel0, 3);  // an earlier text's
  kept.set(SongTitle::kHouseTheme, 0, Pattern::kChannel0, 7);
  kept.take(SongTitle::kTownTheme, read);
  // take replaces the whole title rather than merging: the 3 is gone although read gave nothing
  // for pattern 0.
  EXPECT_EQ(kept.line(SongTitle::kTownTheme, 0, Pattern::kChannel0), 0u);
  EXPECT_EQ(kept.line(SongTitle::kTownTheme, 1, Pattern::kChannel2), 12u);
  EXPECT_EQ(read.line(SongTitle::kTownTheme, 1, Pattern::kChannel2), 0u);
  EXPECT_EQ(read.line(SongTitle::kBattleTheme, 0, Pattern::kChannel0), 90u);
  // A song the text gave no lines for (one it emptied) keeps none.
  kept.take(SongTitle::kHouseTheme, read);
  // read has no entry for this title, so take ends in forget and the 7 set above is dropped.
  EXPECT_EQ(kept.line(SongTitle::kHouseTheme, 0, Pattern::kChannel0), 0u);
}

}  // namespace
}  // namespace ostinato

// Tests of the note by note comparison behind --against.
#include "tools/soundcheck/note_diff.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/pitches.h"

namespace ostinato {
namespace {

using ::testing::ElementsAreArray;
using test::kA4;
using test::kC4;
using test::kE4;

// Fills lane 0 and leaves the other three empty, so that the totals over all lanes must equal the
// counts of that lane. The comparison does not read the roll's length.
PianoRoll roll_of(std::vector<NoteEvent> pulse1) {
  PianoRoll roll;
  roll.lanes[0] = std::move(pulse1);
  roll.length = 96;
  return roll;
}

// Each case edits the same three notes. An altered note is listed on both sides, an added one only
// in differs and a removed one only in gone.
TEST(NoteDiffTest, EachChangeOfPitchStartOrLengthMarksThatNote) {
  const std::vector<NoteEvent> original = {{0, 24, kA4}, {24, 24, kC4}, {48, 24, kE4}};
  struct Case {
    const char* what;
    std::vector<NoteEvent> edited;
    std::vector<size_t> differs;
    std::vector<size_t> gone;
  };
  // In the "removed" case the last note moves from index 2 to index 1 and still matches, which
  // shows that notes are paired by content and not by position.
  const Case cases[] = {
      {"nothing", original, {}, {}},
      {"pitch", {{0, 24, kA4}, {24, 24, kE4}, {48, 24, kE4}}, {1}, {1}},
      {"start", {{0, 24, kA4}, {30, 18, kC4}, {48, 24, kE4}}, {1}, {1}},
      {"length", {{0, 24, kA4}, {24, 12, kC4}, {48, 24, kE4}}, {1}, {1}},
      {"added", {{0, 24, kA4}, {24, 24, kC4}, {48, 24, kE4}, {72, 24, kA4}}, {3}, {}},
      {"removed", {{0, 24, kA4}, {48, 24, kE4}}, {}, {1}},
      {"all moved", {{1, 24, kA4}, {25, 24, kC4}, {49, 24, kE4}}, {0, 1, 2}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    const NoteDiff diff = note_diff(roll_of(c.edited), roll_of(original));
    EXPECT_THAT(diff.differs[0], ElementsAreArray(c.differs)) << c.what;
    EXPECT_THAT(diff.gone[0], ElementsAreArray(c.gone)) << c.what;
    EXPECT_EQ(diff.differ_count(), c.differs.size()) << c.what;
    EXPECT_EQ(diff.gone_count(), c.gone.size()) << c.what;
    // An edit in lane 0 must not leak into the lanes that are empty in both rolls.
    for (int lane = 1; lane < 4; ++lane) EXPECT_TRUE(diff.differs[lane].empty()) << c.what;
  }
}

TEST(NoteDiffTest, LanesAreComparedApart) {
  // The same note on another voice is a change on both.
  PianoRoll a;
  // The two notes are equal in start, length and pitch, so only the lane tells them apart; a
  // search across lanes would find no difference at all.
  a.lanes[1] = {{0, 24, kA4}};
  PianoRoll b;
  b.lanes[2] = {{0, 24, kA4}};
  const NoteDiff diff = note_diff(a, b);
  EXPECT_THAT(diff.differs[1], ElementsAreArray<size_t>({0}));
  EXPECT_THAT(diff.gone[2], ElementsAreArray<size_t>({0}));
  EXPECT_EQ(diff.differ_count(), 1u);
  EXPECT_EQ(diff.gone_count(), 1u);
}

}  // namespace
}  // namespace ostinato

// Tests of songs: the pattern list, the sequence, and the metadata length.
#include "ostinato/music/song.h"

#include <string>
#include <vector>

#include "absl/base/log_severity.h"
#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/log_capture.h"
#include "testing/pitches.h"
#include "testing/small_songs.h"

namespace ostinato {
namespace {

using test::logged;
using ::testing::_;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

using test::kRest;
using test::kC4;
using test::kD4;
using test::kA4;

using test::pattern_with;
using test::three_pattern_song;

TEST(SongTest, NewSongIsEmpty) {
  const Song song;
  EXPECT_EQ(song.pattern_count(), 0u);
  EXPECT_THAT(song.sequence(), IsEmpty());
  EXPECT_EQ(song.at(Byte(0)), nullptr);
  // No entries and no patterns still leave the constant 1 of the length.
  EXPECT_EQ(song.metadata_length(), 1u);
}

TEST(SongTest, AtFollowsTheSequence) {
  Song song = three_pattern_song();
  song.set_sequence({Byte(0), Byte(0), Byte(2), Byte(1)});
  // The const reference selects the const overload, so the loop checks both forms against the same
  // addresses.
  const Song& read_only = song;
  EXPECT_EQ(song.pattern_count(), 3u);
  EXPECT_EQ(song.sequence_length(), 4u);
  // Addresses are compared, not values, so an equal copy of a pattern would fail. Positions 0 and
  // 1 share pattern 0, and position 2 gives pattern 2, so a mix-up of position and pattern number
  // shows. The last, null, is for position 4, the first past the end.
  const Pattern* expected[] = {&song.patterns()[0], &song.patterns()[0],
                               &song.patterns()[2], &song.patterns()[1], nullptr};
  for (uint8_t position = 0; position < 5; ++position) {
    SCOPED_TRACE(static_cast<int>(position));
    EXPECT_EQ(song.at(Byte(position)), expected[position]);
    EXPECT_EQ(read_only.at(Byte(position)), expected[position]);
  }
  EXPECT_EQ(song.at(Byte(255)), nullptr);

  // The changeable form changes the song's own pattern.
  song.at(Byte(3))->set_tempo(Byte(0x44));
  // Position 3 holds entry 1, so the new tempo must show up in pattern 1.
  EXPECT_EQ(song.patterns()[1].tempo(), Byte(0x44));
}

TEST(SongTest, AtOfAnEntryThatNamesNoPattern) {
  Song song = three_pattern_song();
  // Three patterns have the numbers 0 to 2, so entry 3 is the first that names none and 0xff the
  // largest a Byte holds. All three positions lie inside the sequence; a null here comes from the
  // entry, not the position.
  song.set_sequence({Byte(1), Byte(3), Byte(0xff)});
  EXPECT_EQ(song.at(Byte(0)), &song.patterns()[1]);
  EXPECT_EQ(song.at(Byte(1)), nullptr);
  EXPECT_EQ(static_cast<const Song&>(song).at(Byte(2)), nullptr);
}

TEST(SongTest, AtReachesPosition255) {
  Song song = three_pattern_song();
  // With 256 entries, 255 is both the last position and the largest a Byte can hold. The other
  // entries are 0, so landing on a wrong position would give pattern 0 instead of 2.
  std::vector<Byte> sequence(256, Byte(0));
  sequence[255] = Byte(2);
  song.set_sequence(sequence);
  EXPECT_EQ(song.at(Byte(255)), &song.patterns()[2]);
}

TEST(SongTest, ChangingTheLists) {
  Song song;
  const Pattern pattern = pattern_with(Byte(0x18), Note(kC4, 24));
  song.add_pattern(pattern);
  song.add_pattern(pattern);  // held twice, under two numbers
  EXPECT_EQ(song.pattern_count(), 2u);
  EXPECT_EQ(song.patterns()[0], pattern);
  EXPECT_EQ(song.patterns()[1], pattern);
  // Equal values at different addresses: each call stored a copy of its own, with no merging of
  // duplicates.
  EXPECT_NE(&song.patterns()[0], &song.patterns()[1]);
  EXPECT_THAT(song.sequence(), IsEmpty());  // adding a pattern leaves the sequence

  song.append_sequence(Byte(1));
  song.append_sequence(Byte(7));  // not looked at
  EXPECT_THAT(song.sequence(), ElementsAre(Byte(1), Byte(7)));
  song.set_sequence({Byte(0), Byte(1), Byte(0)});
  EXPECT_THAT(song.sequence(), ElementsAre(Byte(0), Byte(1), Byte(0)));

  // Emptying the sequence must leave both patterns in place, unlike clear().
  song.set_sequence({});
  EXPECT_THAT(song.sequence(), IsEmpty());
  EXPECT_EQ(song.pattern_count(), 2u);

  // The sequence is empty at this point, so it gets an entry again; otherwise the check after
  // clear() would pass without clear() touching it.
  song.append_sequence(Byte(0));
  song.clear();
  EXPECT_EQ(song.pattern_count(), 0u);
  EXPECT_THAT(song.sequence(), IsEmpty());
}

TEST(SongTest, CopiesAreIndependent) {
  Song song = three_pattern_song();
  song.set_sequence({Byte(0)});
  Song copy = song;
  // The copy finds the pattern through its own sequence and list, so the new tempo must stay out
  // of the original.
  copy.at(Byte(0))->set_tempo(Byte(0x55));
  copy.append_sequence(Byte(1));
  EXPECT_EQ(song.patterns()[0].tempo(), Byte(0x18));
  EXPECT_EQ(song.sequence_length(), 1u);
}

TEST(SongTest, PitchesUsedCountsEveryPatternAndLogsEveryNote) {
  Song song;
  song.add_pattern(Pattern(Byte(0x18), {Note(kA4, 24), Note(kC4, 24)}, {},
                           {Note(kRest, 96)}, {}));
  song.add_pattern(Pattern(Byte(0x18), {Note(kA4, 24)}, {Note(kD4, 32)}, {}, {}));
  // The sequence names only the first pattern; the second counts as well.
  song.set_sequence({Byte(0), Byte(0)});
  std::set<Pitch> pitches;
  const std::vector<std::string> log = logged([&] { pitches = song.pitches_used(); });
  // The set keeps A4 once though three notes carry two of it, and sorts the rest after the
  // sounding pitches.
  EXPECT_THAT(pitches, ElementsAre(kC4, kD4, kA4, kRest));
  // The log, unlike the set, has a line for each of the five notes, so A4.1 comes twice. 24 ticks
  // print as .1, 96 as .4 and 32 as .t2. The order of the lines is left open.
  EXPECT_THAT(log, UnorderedElementsAreArray({"I Found note A4.1", "I Found note C4.1",
                                              "I Found note r.4", "I Found note A4.1",
                                              "I Found note D4.t2"}));

  // With no sequence at all the result must stay the same, as only the pattern list is read.
  song.set_sequence({});
  EXPECT_EQ(song.pitches_used(), pitches);

  // Starts non-empty, so that the last check proves the empty song's result was really assigned.
  std::set<Pitch> none = {kA4};
  EXPECT_THAT(logged([&] { none = Song().pitches_used(); }), IsEmpty());
  EXPECT_THAT(none, IsEmpty());
}

}  // namespace
}  // namespace ostinato

// Tests of PitchLUT: adding pitches, the offsets of note bytes, and the names of slots.
#include "ostinato/music/pitch_lut.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace ostinato {
namespace {

// A table of n entries with the periods 1000, 1001, ...
PitchLUT counting_table(int n) {
  PitchLUT lut;
  for (int i = 0; i < n; ++i) lut.add_pitch(Pitch(static_cast<uint16_t>(1000 + i)));
  return lut;
}

TEST(PitchLUTTest, AddPitchReturnsTheByteOffset) {
  PitchLUT lut;
  EXPECT_EQ(lut.add_pitch(Pitch(427)), Byte(0x00));
  lut.add_pitch(Pitch(253));
  lut.add_pitch(Pitch(427));  // duplicates are appended too
  lut.add_pitch(Pitch(0));
  EXPECT_EQ(lut.size(), 4u);
  EXPECT_EQ(lut.add_pitch(Pitch(126)), Byte(0x08));
  EXPECT_EQ(lut.entries(),
            (std::vector<Pitch>{Pitch(427), Pitch(253), Pitch(427), Pitch(0), Pitch(126)}));
  lut.clear();
  EXPECT_EQ(lut.size(), 0u);
  EXPECT_EQ(lut.add_pitch(Pitch(52)), Byte(0x00));
}

TEST(PitchLUTTest, AtOnATableOf61) {
  const PitchLUT lut = counting_table(61);
  EXPECT_EQ(lut.at(Byte(0x00)), Pitch(1000));
  EXPECT_EQ(lut.at(Byte(0x01)), Pitch(1000));  // the low bit is ignored
  EXPECT_EQ(lut.at(Byte(0x0a)), Pitch(1005));
  EXPECT_EQ(lut.at(Byte(0x0b)), Pitch(1005));
  EXPECT_EQ(lut.at(Byte(0x78)), Pitch(1060));  // the last entry
  EXPECT_EQ(lut.at(Byte(0x79)), Pitch(1060));
  for (int offset = 0x7a; offset <= 0xfe; ++offset) {
    EXPECT_EQ(lut.at(Byte(static_cast<uint8_t>(offset))), Pitch()) << offset;
  }
  EXPECT_EQ(PitchLUT().at(Byte(0x00)), Pitch());
}

// The game's tuning: a name takes the first of the slots that prints as it, whatever the
// period; the rest and a name that no slot holds stay as they are.
TEST(PitchLUTTest, FirstNamedIsTheFirstSlotOfTheName) {
  PitchLUT lut;
  for (uint16_t period : {427, 252, 0, 253, 403}) lut.add_pitch(Pitch(period));
  ASSERT_EQ(Pitch(252).to_string(), "A4");
  struct Case {
    uint16_t pitch;
    size_t slots;
    uint16_t named;
  };
  const Case kCases[] = {
      {253, 32, 252},  // A4 as the note text computes it: the table's one unit away
      {252, 32, 252},
      {254, 32, 252},  // still A4
      {427, 32, 427},
      {380, 32, 380},  // D4: no slot holds it
      {0, 32, 0},      // the rest stays the rest
      {253, 1, 253},   // only slot 0 counts
      {403, 4, 403},   // C#4 lies at slot 4, past the 4 slots counted
      {403, 5, 403},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(lut.first_named(Pitch(c.pitch), c.slots), Pitch(c.named))
        << c.pitch << " in " << c.slots;
  }
}

TEST(PitchLUTTest, IndexForAndHasPitch) {
  PitchLUT lut;
  EXPECT_EQ(lut.index_for(Pitch(253)), Byte(0x00));  // empty
  EXPECT_FALSE(lut.has_pitch(Pitch(253)));
  EXPECT_FALSE(lut.has_pitch(Pitch(0)));
  for (uint16_t v : {427, 253, 126, 253, 0}) lut.add_pitch(Pitch(v));
  EXPECT_EQ(lut.index_for(Pitch(427)), Byte(0x00));  // the first entry
  EXPECT_EQ(lut.index_for(Pitch(253)), Byte(0x02));  // held twice: the first offset
  EXPECT_EQ(lut.index_for(Pitch(126)), Byte(0x04));
  EXPECT_EQ(lut.index_for(Pitch(0)), Byte(0x08));
  EXPECT_EQ(lut.index_for(Pitch(52)), Byte(0x00));  // absent
  EXPECT_TRUE(lut.has_pitch(Pitch(253)));
  EXPECT_TRUE(lut.has_pitch(Pitch(0)));
  EXPECT_FALSE(lut.has_pitch(Pitch(52)));
}

// index_for and has_pitch find the first entry of a period in tables of any length, the
// periods given more than once and colliding in every way, also after clear(): as a
// search of the entries finds it.
TEST(PitchLUTTest, IndexForFindsTheFirstEntryInTablesOfAnyLength) {
  PitchLUT lut;
  for (const int length : {1, 2, 31, 61, 96, 97, 128, 200}) {
    SCOPED_TRACE(length);
    lut.clear();
    std::vector<Pitch> entries;
    for (int i = 0; i < length; ++i) {
      // Periods 0 to 36 in steps of 3, again and again, and a few far ones.
      const uint16_t period = static_cast<uint16_t>(i % 5 == 4 ? 40000 + i : (i * 3) % 37);
      entries.push_back(Pitch(period));
      lut.add_pitch(entries.back());
    }
    for (int period = 0; period < 40300; ++period) {
      const Pitch pitch(static_cast<uint16_t>(period));
      size_t first = 0;
      while (first < entries.size() && entries[first] != pitch) ++first;
      const bool held = first < entries.size();
      ASSERT_EQ(lut.has_pitch(pitch), held) << period;
      ASSERT_EQ(lut.index_for(pitch), Byte(static_cast<uint8_t>(held ? 2 * first : 0))) << period;
    }
  }
}

}  // namespace
}  // namespace ostinato

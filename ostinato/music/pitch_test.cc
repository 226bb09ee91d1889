// Tests of Pitch: note names of timer periods, pitches of frequencies, and their order.
#include "ostinato/music/pitch.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ostinato {
namespace {

TEST(PitchTest, NoteNames) {
  struct Case {
    uint16_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "r"},
      {253, "A4"},  // 440.4 hertz
      {254, "A4"},  // 438.7 hertz, nearest to the same note
      {427, "C4"},
      {1709, "C2"},
      {2033, "A1"},
      {126, "A5"},
      {52, "C7"},
      {12913, "C#-1"},
      {1, "A11"},
      {14081, "C-1"},  // the largest period with a note number of 0 or more
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Pitch(c.value).to_string(), c.text);
    std::ostringstream out;
    out << Pitch(c.value);
    EXPECT_EQ(out.str(), c.text);
  }
}

// Numbers are kept once worked out, in slots that periods share: asked again in any order,
// after other periods took the slots, every period gives its number of the first asking,
// and the numbers never rise as the period grows.
TEST(PitchTest, NoteNumbersAskedAgainAgree) {
  std::vector<int> first(65536);
  for (uint32_t v = 1; v <= 65535; ++v) first[v] = Pitch(static_cast<uint16_t>(v)).note_number();
  for (uint32_t v = 65535; v >= 1; --v) {
    ASSERT_EQ(Pitch(static_cast<uint16_t>(v)).note_number(), first[v]) << v;
    if (v < 65535) {
      ASSERT_GE(first[v], first[v + 1]) << v;
    }
  }
  // Two periods that share a slot, asked in turn.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Pitch(0x0101).note_number(), first[0x0101]);
    EXPECT_EQ(Pitch(0x0202).note_number(), first[0x0202]);
  }
}

// Names are kept too, in slots that periods share: every period's name is its step and
// octave as its note number gives them, asked in either order, and appended to a text it
// follows the text's bytes.
TEST(PitchTest, NoteNamesAskedAgainAgree) {
  const auto made = [](uint16_t period) {
    const int n = Pitch(period).note_number();
    const int step = ((n % 12) + 12) % 12;
    const int octave = (n - step) / 12 - 1;
    return std::string(Pitch::kStepNames[step]) + std::to_string(octave);
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 1; i <= 65535; ++i) {
      const auto v = static_cast<uint16_t>(pass == 0 ? i : 65536 - i);
      ASSERT_EQ(Pitch(v).to_string(), made(v)) << v;
    }
  }
  std::string text = "x ";
  Pitch(0x0101).append_to(&text);
  Pitch(0x0202).append_to(&text);
  Pitch().append_to(&text);
  EXPECT_EQ(text, "x " + made(0x0101) + made(0x0202) + "r");
}

// Periods above 14081 have negative note numbers; the octave counts on downward.
TEST(PitchTest, NoteNamesBelowNoteZero) {
  EXPECT_EQ(Pitch(14082).note_number(), -1);
  EXPECT_EQ(Pitch(14082).to_string(), "B-2");
  EXPECT_EQ(Pitch(28000).to_string(), "C-2");
  EXPECT_EQ(Pitch(30000).to_string(), "A#-3");
  EXPECT_EQ(Pitch(65535).note_number(), -27);
  EXPECT_EQ(Pitch(65535).to_string(), "A-4");
  for (uint32_t v = 1; v <= 65535; ++v) {
    const Pitch p(static_cast<uint16_t>(v));
    const int n = p.note_number();
    const std::string text = p.to_string();
    ASSERT_FALSE(text.empty()) << v;
    // The name is the step of n mod 12 (taken in 0..11) and the octave.
    const int step = ((n % 12) + 12) % 12;
    const int octave = (n - step) / 12 - 1;
    ASSERT_EQ(text, std::string(Pitch::kStepNames[step]) + std::to_string(octave)) << v;
  }
}

TEST(PitchTest, FromFrequency) {
  EXPECT_EQ(Pitch::from_frequency(440.0f).value(), 253);
  EXPECT_EQ(Pitch::from_frequency(0.0f), Pitch());
  EXPECT_EQ(Pitch::from_frequency(0.0f).to_string(), "r");
  EXPECT_TRUE(Pitch::from_frequency(0.0f).is_rest());
  EXPECT_EQ(Pitch::from_frequency(261.6256f).value(), 427);  // C4
  EXPECT_EQ(Pitch::from_frequency(438.4f).value(), 254);  // 254.157
  EXPECT_EQ(Pitch::from_frequency(NAN).value(), 0);
  // A period beyond 16 bits keeps its low 16 bits: 1 hertz gives 111859.8, so 111860.
  EXPECT_EQ(Pitch::from_frequency(1.0f).value(), 111860 & 0xffff);
  // Negative frequencies give negative periods, kept as their low 16 bits: -255.
  EXPECT_EQ(Pitch::from_frequency(-440.0f).value(), 0xff01);
}

// The pitch of every note's frequency, computed as the note text computes it, prints as
// that note's name.
TEST(PitchTest, NoteNamesRoundTrip) {
  for (int n = 1; n <= 120; ++n) {
    const float exponent = static_cast<float>(n - 69) / 12.0f;
    const float hz = static_cast<float>(std::pow(2.0, static_cast<double>(exponent)) * 440.0);
    const std::string name = std::string(Pitch::kStepNames[n % 12]) + std::to_string(n / 12 - 1);
    EXPECT_EQ(Pitch::from_frequency(hz).to_string(), name) << "note " << n;
  }
}

TEST(PitchTest, OrderIsFromLowestNoteToHighestThenRest) {
  const std::set<Pitch> set = {Pitch(253), Pitch(0), Pitch(427)};
  const std::vector<Pitch> order(set.begin(), set.end());
  EXPECT_EQ(order, (std::vector<Pitch>{Pitch(427), Pitch(253), Pitch(0)}));
  EXPECT_TRUE(Pitch(65535) < Pitch(1));
  EXPECT_FALSE(Pitch(253) < Pitch(253));
  EXPECT_EQ(Pitch(253), Pitch(253));
  EXPECT_NE(Pitch(253), Pitch(254));
}

// Every row of the published NTSC period table prints as its note name.
TEST(PitchTest, PublishedPeriodTable) {
  const std::string path = std::string(OSTINATO_TESTDATA_DIR) + "/ntsc-period-table.tsv";
  std::ifstream in(path);
  ASSERT_TRUE(in.is_open()) << path;
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("note\t", 0) == 0) continue;
    std::istringstream fields(line);
    std::string name;
    int midi = 0;
    int period = 0;
    ASSERT_TRUE(fields >> name >> midi >> period) << line;
    SCOPED_TRACE(line);
    EXPECT_EQ(Pitch(static_cast<uint16_t>(period)).to_string(), name);
    EXPECT_EQ(Pitch(static_cast<uint16_t>(period)).note_number(), midi);
    ++rows;
  }
  EXPECT_EQ(rows, 80);
}

}  // namespace
}  // namespace ostinato

// Tests of PitchLUT and of the pitch table's bytes in the image (Rom::read_pitch_lut,
// Rom::commit_pitch_lut).
#include "ostinato/music/pitch_lut.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/loaded_rom.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::ostinato::test::RomBuilder;
using ::ostinato::test::TempDir;
using ::testing::_;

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

// A pitch table of known periods with their note names, repeated to fill 61 entries.
struct KnownPitch {
  uint16_t value;
  const char* text;
};
const KnownPitch kKnown[] = {{2033, "A1"}, {1709, "C2"}, {427, "C4"},   {253, "A4"},
                             {126, "A5"},  {52, "C7"},   {12913, "C#-1"}, {1, "A11"},
                             {0, "r"},     {254, "A4"},  {65535, "A-4"}};
constexpr int kKnownCount = sizeof(kKnown) / sizeof(kKnown[0]);

class PitchTableInImageTest : public ::testing::Test {
 protected:
  PitchTableInImageTest() {
    builder_.standard_loaders();
    std::vector<uint16_t> periods;
    for (int i = 0; i < 61; ++i) periods.push_back(kKnown[i % kKnownCount].value);
    builder_.pitch_table(periods);
    // The bytes around the table, to see that nothing outside it changes.
    builder_.byte(0x1918e, 0x5a).byte(0x19209, 0xa5);
  }

  std::unique_ptr<Rom> load() {
    builder_.write(dir_.file("in.nes"));
    return std::make_unique<Rom>(test::load_file(dir_.file("in.nes")));
  }

  // The image bytes of rom.
  static std::vector<uint8_t> image(const Rom& rom) {
    std::vector<uint8_t> bytes;
    for (uint32_t a = 0; a < Rom::kImageSize; ++a) bytes.push_back(rom.getc(Address(a)).value());
    return bytes;
  }

  RomBuilder builder_;
  TempDir dir_;
};

TEST_F(PitchTableInImageTest, ReadLogsEveryEntry) {
  std::unique_ptr<Rom> rom = load();
  std::vector<std::string> expected = {"Reading pitch data from 0x01918f"};
  char offset[8];
  for (int i = 0; i < 61; ++i) {
    std::snprintf(offset, sizeof(offset), "0x%02x", 2 * i);
    expected.push_back(std::string("Value at offset ") + offset + ": " +
                       kKnown[i % kKnownCount].text);
  }
  std::vector<std::string> messages;
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _, _))
      .Times(62)
      .WillRepeatedly([&messages](absl::LogSeverity, const std::string&,
                                  const std::string& message) { messages.push_back(message); });
  log.StartCapturingLogs();
  const PitchLUT lut = rom->read_pitch_lut(Rom::kPitchLUTAddress);
  log.StopCapturingLogs();
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(messages.back(), "Value at offset 0x78: C7");  // entry 60 is kKnown[5]
  ASSERT_EQ(lut.size(), 61u);
  for (int i = 0; i < 61; ++i) EXPECT_EQ(lut.entries()[i], Pitch(kKnown[i % kKnownCount].value));
  EXPECT_EQ(rom->pitch_lut().entries(), lut.entries());  // what loading kept
}

TEST_F(PitchTableInImageTest, CommitWritesOnlyTheTablesEntries) {
  std::unique_ptr<Rom> rom = load();
  std::vector<uint8_t> expected = image(*rom);
  rom->set_pitch_lut(counting_table(32));
  rom->commit_pitch_lut(Rom::kPitchLUTAddress);
  // 64 bytes, high byte first; the other 58 of the 122 and everything else stay.
  for (int i = 0; i < 32; ++i) {
    expected[0x1918f + 2 * i] = static_cast<uint8_t>((1000 + i) >> 8);
    expected[0x1918f + 2 * i + 1] = static_cast<uint8_t>((1000 + i) & 0xff);
  }
  EXPECT_EQ(image(*rom), expected);
  EXPECT_EQ(rom->getwr(Address(0x1918f)), BigEndianWord(1000));
  EXPECT_EQ(rom->getwr(Address(0x1918f + 62)), BigEndianWord(1031));
  EXPECT_EQ(rom->getwr(Address(0x1918f + 64)), BigEndianWord(kKnown[32 % kKnownCount].value));
}

TEST_F(PitchTableInImageTest, CommitOfAnEmptyTableWritesNothing) {
  std::unique_ptr<Rom> rom = load();
  const std::vector<uint8_t> before = image(*rom);
  rom->set_pitch_lut(PitchLUT());
  rom->commit_pitch_lut(Rom::kPitchLUTAddress);
  EXPECT_EQ(image(*rom), before);
}

}  // namespace
}  // namespace ostinato

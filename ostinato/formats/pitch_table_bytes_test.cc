// Tests of the pitch table's bytes in the image: reading its 61 big-endian periods, and
// writing a table over them without touching the bytes around it.
#include <cstdio>
#include <string>
#include <vector>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/image/image.h"
#include "ostinato/music/pitch_lut.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using ::testing::_;

// A table of n entries with the periods 1000, 1001, ...
PitchLUT counting_table(int n) {
  PitchLUT lut;
  for (int i = 0; i < n; ++i) lut.add_pitch(Pitch(static_cast<uint16_t>(1000 + i)));
  return lut;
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

  // The image that the builder holds.
  Image load() const { return Image::from_file_bytes(builder_.file_bytes()); }

  // The bytes of image.
  static std::vector<uint8_t> bytes_of(const Image& image) {
    std::vector<uint8_t> bytes;
    for (uint32_t a = 0; a < Image::kSize; ++a) bytes.push_back(image.getc(Address(a)).value());
    return bytes;
  }

  test::RomBuilder builder_;
};

TEST_F(PitchTableInImageTest, ReadLogsEveryEntry) {
  Image image = load();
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
  const PitchLUT lut = read_pitch_table(image, kPitchTableAddress);
  log.StopCapturingLogs();
  EXPECT_EQ(messages, expected);
  EXPECT_EQ(messages.back(), "Value at offset 0x78: C7");  // entry 60 is kKnown[5]
  ASSERT_EQ(lut.size(), 61u);
  for (int i = 0; i < 61; ++i) EXPECT_EQ(lut.entries()[i], Pitch(kKnown[i % kKnownCount].value));
}

TEST_F(PitchTableInImageTest, CommitWritesOnlyTheTablesEntries) {
  Image image = load();
  std::vector<uint8_t> expected = bytes_of(image);
  write_pitch_table(image, counting_table(32), kPitchTableAddress);
  // 64 bytes, high byte first; the other 58 of the 122 and everything else stay.
  for (int i = 0; i < 32; ++i) {
    expected[0x1918f + 2 * i] = static_cast<uint8_t>((1000 + i) >> 8);
    expected[0x1918f + 2 * i + 1] = static_cast<uint8_t>((1000 + i) & 0xff);
  }
  EXPECT_EQ(bytes_of(image), expected);
  EXPECT_EQ(image.getwr(Address(0x1918f)), BigEndianWord(1000));
  EXPECT_EQ(image.getwr(Address(0x1918f + 62)), BigEndianWord(1031));
  EXPECT_EQ(image.getwr(Address(0x1918f + 64)), BigEndianWord(kKnown[32 % kKnownCount].value));
}

TEST_F(PitchTableInImageTest, CommitOfAnEmptyTableWritesNothing) {
  Image image = load();
  const std::vector<uint8_t> before = bytes_of(image);
  write_pitch_table(image, PitchLUT(), kPitchTableAddress);
  EXPECT_EQ(bytes_of(image), before);
}

}  // namespace
}  // namespace ostinato

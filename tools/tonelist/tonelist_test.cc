// Tests of tonelist: the pitch grid printer, and the program run on synthetic images.
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/music/pitch_lut.h"
#include "testing/rom_builder.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"
#include "tools/tonelist/pitch_grid.h"

namespace ostinato {
namespace {

using ::ostinato::test::log_messages;
using ::ostinato::test::RomBuilder;
using ::ostinato::test::run;
using ::ostinato::test::RunResult;
using ::ostinato::test::split_lines;
using ::ostinato::test::TempDir;

// The pieces join only while TOOL_PATH is a string literal. The description and " <rom>" must
// match what main passes to init_tool.
const char kUsage[] =
    "Dumps the pitch LUT from the given rom.\n"
    "Example usage:\n" TOOL_PATH " <rom>";

// The grid of a table without entries: every cell a rest.
const char kEmptyGrid[] =
    "      00    02    04    06    08    0a    0c    0e\n"
    "00     r     r     r     r     r     r     r     r\n"
    "10     r     r     r     r     r     r     r     r\n"
    "20     r     r     r     r     r     r     r     r\n"
    "30     r     r     r     r     r     r     r     r\n"
    "40     r     r     r     r     r     r     r     r\n"
    "50     r     r     r     r     r     r     r     r\n"
    "60     r     r     r     r     r     r     r     r\n"
    "70     r     r     r     r     r     r     r     r\n"
    "\n";

// The 61 periods of the test image: known notes, 253 twice, C3 and A11 further on, and
// rests in between.
std::vector<uint16_t> test_periods() {
  // Entry n prints at byte offset 2n: these nine fill offsets 00 to 10, so the second 253 opens
  // row 10.
  std::vector<uint16_t> periods = {253, 12913, 427, 1709, 2033, 126, 52, 1, 253};
  while (periods.size() < 61) periods.push_back(0);
  // Byte offsets halve to indices: 0x3a / 2 = 29 and 0x78 / 2 = 60, both within the 61 entries
  // made above.
  periods[0x3a / 2] = 854;  // C3, offset 0x3a: row 30, column 0a
  periods[0x78 / 2] = 1;    // the last entry, A11
  return periods;
}

// The grid of the test image.
const char kTestGrid[] =
    "      00    02    04    06    08    0a    0c    0e\n"
    "00    A4  C#-1    C4    C2    A1    A5    C7   A11\n"
    "10    A4     r     r     r     r     r     r     r\n"
    "20     r     r     r     r     r     r     r     r\n"
    "30     r     r     r     r     r    C3     r     r\n"
    "40     r     r     r     r     r     r     r     r\n"
    "50     r     r     r     r     r     r     r     r\n"
    "60     r     r     r     r     r     r     r     r\n"
    "70     r     r     r     r   A11     r     r     r\n"
    "\n";

TEST(PitchGridTest, EmptyTableShowsRests) {
  std::ostringstream out;
  print_pitch_grid(out, PitchLUT());
  EXPECT_EQ(out.str(), kEmptyGrid);
  // The column header, eight rows and the empty closing line.
  EXPECT_EQ(split_lines(out.str()).size(), 10u);
}

TEST(PitchGridTest, CellsAreRightAligned) {
  PitchLUT lut;
  // The 61 entries end at offset 78, so the cells 7a, 7c and 7e lie past the table and must print
  // r, as the zero periods do.
  for (uint16_t v : test_periods()) lut.add_pitch(Pitch(v));
  std::ostringstream out;
  print_pitch_grid(out, lut);
  EXPECT_EQ(out.str(), kTestGrid);
  const std::vector<std::string> lines = split_lines(out.str());
  ASSERT_EQ(lines.size(), 10u);
  // Two characters of label or blank, then eight cells of six: 2 + 8 * 6 = 50. The streamed i
  // names the line that fails.
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(lines[i].size(), 50u) << i;
  EXPECT_EQ(lines[9], "");
  // The stream is left in hexadecimal.
  out.str("");
  // Emptying the text leaves the format flags alone, so 255 shows the base that print_pitch_grid
  // left behind.
  out << 255;
  EXPECT_EQ(out.str(), "ff");
}

// GoogleTest makes a new fixture object for each test, so each one runs the tool on an image of
// its own.
class TonelistTest : public ::testing::Test {
 protected:
  TonelistTest() {
    RomBuilder b;
    b.standard_loaders();
    // The same periods as in the printer's test, so the program's output can be held against
    // kTestGrid.
    b.pitch_table(test_periods());
    rom_ = dir_.file("test.nes");
    b.write(rom_);
  }

  // A member rather than a local of the constructor, so that it lives as long as the test that
  // uses rom_.
  TempDir dir_;
  std::string rom_;
};

TEST_F(TonelistTest, PrintsTheGrid) {
  const RunResult r = run({TOOL_PATH, rom_});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, kTestGrid);
  const std::vector<std::string> info = log_messages(r.err, 'I');
  ASSERT_FALSE(info.empty());
  EXPECT_THAT(info, ::testing::Contains("Reading pitch data from 0x01918f"));
  // Offset 0x02 is entry 1, the period 12913, which the grid shows as C#-1 too.
  EXPECT_THAT(info, ::testing::Contains("Value at offset 0x02: C#-1"));
}

TEST_F(TonelistTest, SecondArgumentIsAUsageError) {
  // The second file is never made: the error must be about the extra argument, not about a file
  // that cannot be read.
  const RunResult r = run({TOOL_PATH, rom_, dir_.file("missing.nes")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log_messages(r.err, 'E'),
            std::vector<std::string>{"Unexpected argument " + dir_.file("missing.nes") + ": " +
                                     TOOL_PATH + " takes one ROM image"});
}

// Every line on standard error is a log line with Abseil's prefix, and nothing warns of
// messages logged before logging was set up.
TEST_F(TonelistTest, StandardErrorHoldsOnlyLogLines) {
  const RunResult r = run({TOOL_PATH, rom_});
  const std::vector<std::string> lines = split_lines(r.err);
  // One more than the table's 61 entries. Without this floor, an empty standard error would pass
  // the loop below.
  EXPECT_GE(lines.size(), 62u);  // the pitch table's lines at least
  for (const std::string& line : lines) {
    // MatchesRegex must match the whole line: severity letter, month and day, time to the
    // microsecond, thread number, then file:line] and the message. A line printed without the
    // logger fails.
    EXPECT_THAT(line, ::testing::MatchesRegex("[IWEF][0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}"
                                              "\\.[0-9]{6} +[0-9]+ [^ :]+:[0-9]+\\] .*"));
  }
}

TEST_F(TonelistTest, LogFlagsSilenceInfo) {
  // Abseil numbers INFO 0, WARNING 1 and ERROR 2. The first flag keeps what is below ERROR off
  // standard error, the second drops what is below WARNING, so an empty standard error there also
  // means that no warning was logged.
  for (const char* flag : {"--stderrthreshold=2", "--minloglevel=1"}) {
    SCOPED_TRACE(flag);
    const RunResult r = run({TOOL_PATH, flag, rom_});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, kTestGrid);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(TonelistTest, MissingFile) {
  const std::string path = dir_.file("missing.nes");
  const RunResult r = run({TOOL_PATH, path});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // Without a severity letter the messages are not narrowed to errors, so this holds the run to a
  // single message; the check after it shows that this one is an error.
  EXPECT_EQ(log_messages(r.err),
            std::vector<std::string>{"Cannot read ROM image " + path +
                                     ": No such file or directory"});
  EXPECT_EQ(log_messages(r.err, 'E').size(), 1u);
}

TEST_F(TonelistTest, NoArgumentSaysHowToNameTheImage) {
  const RunResult r = run({TOOL_PATH});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // The whole list is compared, so a second error, such as a failed read of an empty path, would
  // fail the test.
  EXPECT_EQ(log_messages(r.err, 'E'),
            std::vector<std::string>{
                "tonelist needs a ROM image: --rom FILE, or FILE as the argument"});
}

TEST_F(TonelistTest, HelpShowsUsage) {
  const RunResult r = run({TOOL_PATH, "--help"});
  // Only the beginning is compared, so the help may go on after the usage text.
  EXPECT_THAT(r.out, ::testing::StartsWith(std::string("tonelist: ") + kUsage + "\n"));
  // No image is named here, so a run that went on past init_tool would log the error of the test
  // above.
  EXPECT_EQ(log_messages(r.err), std::vector<std::string>{});
}

}  // namespace
}  // namespace ostinato

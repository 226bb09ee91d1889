// Tests of rollcall: the listing on its own, and the program end to end.
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/music/credits.h"
#include "testing/credits_builder.h"
#include "testing/rom_builder.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"
#include "tools/rollcall/credits_listing.h"

namespace ostinato {
namespace {

using test::log_messages;
using test::run;
using test::RunResult;
using test::TempDir;

const std::string kSeparator = "====================\n";

// A stream buffer that keeps what had been written at each flush.
class FlushRecorder : public std::stringbuf {
 public:
  std::vector<std::string> flushes;

 protected:
  int sync() override {
    flushes.push_back(str());
    return 0;
  }
};

// Credits with a title and one line, both lines, and only a second line.
Credits some_credits() {
  Credits c;
  c.texts[0] = {"MUSIC", "SOMEONE", ""};
  c.texts[4] = {"THE END", "1987", "THANKS!"};
  c.texts[8] = {"", "", "LAST."};
  return c;
}

// What rollcall prints for some_credits().
std::string some_credits_listing() {
  std::string empty_entry = "\n    \n    \n" + kSeparator;
  std::string listing = kSeparator;
  listing += "MUSIC\n    SOMEONE\n    \n" + kSeparator;
  for (int k = 1; k < 4; ++k) listing += empty_entry;
  listing += "THE END\n    1987\n    THANKS!\n" + kSeparator;
  for (int k = 5; k < 8; ++k) listing += empty_entry;
  listing += "\n    \n    LAST.\n" + kSeparator;
  return listing;
}

TEST(CreditsListingTest, EmptyCreditsGiveThirtySevenLines) {
  std::ostringstream out;
  print_credits(out, Credits());
  std::string expected = kSeparator;
  for (int k = 0; k < 9; ++k) expected += "\n    \n    \n" + kSeparator;
  EXPECT_EQ(out.str(), expected);
  EXPECT_EQ(test::split_lines(out.str()).size(), 37u);
}

TEST(CreditsListingTest, PrintsEachEntryAndFlushesEveryLine) {
  FlushRecorder buffer;
  std::ostream out(&buffer);
  print_credits(out, some_credits());
  const std::string listing = some_credits_listing();
  EXPECT_EQ(buffer.str(), listing);
  // One flush per line, each right after its newline.
  ASSERT_EQ(buffer.flushes.size(), 37u);
  size_t end = 0;
  for (const std::string& flushed : buffer.flushes) {
    end = listing.find('\n', end) + 1;
    EXPECT_EQ(flushed, listing.substr(0, end));
  }
}

// An image that loads, with some_credits() in groups from 0x15300 on. An empty title's
// pointer is 0x0000, image address 0xc000: a zero byte, no record.
test::RomBuilder credits_image() {
  test::RomBuilder b;
  b.standard_loaders();
  const Credits credits = some_credits();
  uint32_t p = 0x15300;
  for (int k = 0; k < Credits::kEntries; ++k) {
    const Credits::Text& entry = credits.texts[k];
    uint32_t title = 0xc000;
    if (!entry.title.empty()) {
      title = p;
      p = test::credits_title_group(b, p, entry.title);
    }
    test::credits_table_entry(b, test::kCreditsTable, k, title, p);
    p = test::credits_lines_group(b, p, entry.line1, entry.line2);
  }
  return b;
}

// The "Found string at" messages of a run's standard error.
std::vector<std::string> found_strings(const std::string& err) {
  std::vector<std::string> found;
  for (const std::string& m : log_messages(err, 'I')) {
    if (m.rfind("Found string at ", 0) == 0) found.push_back(m);
  }
  return found;
}

TEST(RollcallTest, PrintsTheCreditsOfAnImage) {
  TempDir dir;
  credits_image().write(dir.file("z2.nes"));
  const RunResult r = run({TOOL_PATH, dir.file("z2.nes")});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, some_credits_listing());
  EXPECT_THAT(found_strings(r.err),
              ::testing::ElementsAre("Found string at 0x015300 - [MUSIC]",
                                     "Found string at 0x015309 - [SOMEONE]",
                                     "Found string at 0x015314 - []",  // entries 1 to 3
                                     "Found string at 0x015318 - []",
                                     "Found string at 0x01531c - []",
                                     "Found string at 0x015320 - [THE END]",
                                     "Found string at 0x01532b - [1987]",
                                     "Found string at 0x015332 - [THANKS!]",
                                     "Found string at 0x01533d - []",  // entries 5 to 7
                                     "Found string at 0x015341 - []",
                                     "Found string at 0x015345 - []",
                                     "Found string at 0x015349 - []",  // entry 8
                                     "Found string at 0x01534c - [LAST.]"));
}

TEST(RollcallTest, WrongNumberOfArgumentsIsAnError) {
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{TOOL_PATH}, "rollcall needs a ROM image: --rom FILE, or FILE as the argument"},
      {{TOOL_PATH, "a.nes", "b.nes"},
       std::string("Unexpected argument b.nes: ") + TOOL_PATH + " takes one ROM image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.size());
    const RunResult r = run(c.argv);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(log_messages(r.err, 'E'), ::testing::ElementsAre(c.message));
  }
}

TEST(RollcallTest, AnImageThatCannotBeReadIsAnError) {
  TempDir dir;
  const RunResult r = run({TOOL_PATH, dir.file("missing.nes")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(log_messages(r.err),
              ::testing::ElementsAre("Cannot read ROM image " + dir.file("missing.nes") +
                                     ": No such file or directory"));
}

// Runs rollcall with args in folder.
RunResult run_in(const std::string& folder, const std::vector<std::string>& args) {
  char previous[4096];
  EXPECT_NE(::getcwd(previous, sizeof(previous)), nullptr);
  EXPECT_EQ(::chdir(folder.c_str()), 0);
  std::vector<std::string> argv = {TOOL_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = run(argv);
  EXPECT_EQ(::chdir(previous), 0);
  return r;
}

// rollcall parses the common flags: --help is help, and a file named like a flag is read
// after "--".
TEST(RollcallTest, HelpIsHelpAndAFileNamedLikeItFollowsDoubleDash) {
  TempDir dir;
  credits_image().write(dir.file("--help"));
  const RunResult help = run_in(dir.path(), {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, ::testing::StartsWith("rollcall: Prints the end credits"));
  const RunResult present = run_in(dir.path(), {"--", "--help"});
  EXPECT_EQ(present.exit_code, 0);
  EXPECT_EQ(present.out, some_credits_listing());
}

}  // namespace
}  // namespace ostinato

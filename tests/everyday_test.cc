// The tools as a person at a terminal meets them: quiet by default with one closing
// summary line, everything with -v, the log of a pipe as it always was; one way to name the
// image in every tool; and the messages that say what to do.
#include <regex>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/sample_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using test::log_messages;
using test::run;
using test::RunOptions;
using test::RunResult;
using test::write_file;

// The sample image and a music text that changes its TownTheme, in a folder of their own.
class EverydayTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so a test that rewrites music_ or saves to out_ leaves
  // nothing behind for the next one.
  void SetUp() override {
    write_file(rom_, test::sample_rom().file_bytes());
    // The text names TownTheme alone, which is why the modder summaries below expect exactly "1
    // song changed".
    write_file(music_,
               "song TownTheme\n"
               "pattern 0x18\n"
               "C5.4 E5 G5 C6\n"
               "E4.4 G4 C5 E5\n"
               "C3.8 C3\n"
               "r.8 r\n"
               "sequence 1 1\n");
  }

  // Every tool's ordinary run on the sample image, and the summary it closes with.
  struct ToolRun {
    // Goes into SCOPED_TRACE, so that a failure inside a loop over the runs says which entry it
    // came from.
    const char* name;
    // The whole command line with the program's path first. Tests that add a flag copy it and
    // append to the copy.
    std::vector<std::string> argv;
    std::string summary;  // a regular expression of the whole line
  };
  // Built anew on each call, because the paths lie in the folder of the running test. A caller may
  // run one entry several times: the modder entry then meets an out_ that already exists and must
  // still exit with 0. In the summaries, "tables?(; .*)?" accepts "1 table" as well as "2 tables",
  // with or without a further clause after a semicolon.
  std::vector<ToolRun> tool_runs() const {
    return {
        {"scorelist", {SCORELIST_PATH, "--rom", rom_}, "Listed 25 songs of " + rom_},
        {"scorelist one", {SCORELIST_PATH, rom_, "--song", "TownTheme"},
         "Listed TownTheme of " + rom_},
        {"tonelist", {TONELIST_PATH, rom_}, "Listed the pitch table of " + rom_ + ": 61 pitches"},
        {"rollcall", {ROLLCALL_PATH, rom_}, "Listed the credits of " + rom_},
        {"modder", {MODDER_PATH, music_, "--rom", rom_, "--output", out_},
         "Saved " + out_ + ": 1 song changed, [0-9]+ bytes in [0-9]+ tables?(; .*)?"},
        {"modder to standard output", {MODDER_PATH, music_, "--rom", rom_, "--output", "-"},
         "Saved the image to standard output: 1 song changed, [0-9]+ bytes in [0-9]+ "
         "tables?(; .*)?"},
        {"modder dry run", {MODDER_PATH, music_, "--rom", rom_, "--dry_run"},
         "Would save: 1 song changed, [0-9]+ bytes in [0-9]+ tables?(; .*)?"},
        {"soundcheck",
         {SOUNDCHECK_PATH, "--rom", rom_, "--song", "TownTheme", "--midi", dir_.file("t.mid")},
         "Wrote " + dir_.file("t.mid") + " of TownTheme from " + rom_},
    };
  }

  // Must stay declared before the three paths: members are initialized in the order of their
  // declaration, and each path calls dir_.file().
  test::TempDir dir_;
  const std::string rom_ = dir_.file("in.nes");
  const std::string music_ = dir_.file("town.txt");
  // Only a name at first. SetUp creates no file here, so its absence after a run shows that the
  // tool saved nothing.
  const std::string out_ = dir_.file("out.nes");
};

#ifndef _WIN32
// The tests of what a person at a terminal sees give the tools a pseudo-terminal, which
// Windows has not.
RunOptions at_terminal() {
  RunOptions options;
  options.stderr_terminal = true;
  return options;
}

// The lines of err that are no Abseil log line: what goes to the terminal as it is.
std::vector<std::string> plain_lines(const std::string& err) {
  std::vector<std::string> plain;
  for (const std::string& line : test::split_lines(err)) {
    // An Abseil log line starts with its severity letter, four digits of month and day, and a
    // space: "I0314 ..." is dropped, while "Info ..." or "Saved ..." is kept. Blank lines are
    // dropped too, so they don't count as output in the exact comparisons.
    if (!line.empty() && !std::regex_search(line, std::regex("^[IWEF][0-9]{4} "))) {
      plain.push_back(line);
    }
  }
  return plain;
}

TEST_F(EverydayTest, AtATerminalEachToolShowsItsSummaryAndNoInfoLine) {
  for (const ToolRun& tool : tool_runs()) {
    SCOPED_TRACE(tool.name);
    const RunResult r = run(tool.argv, "", at_terminal());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(log_messages(r.err, 'I'), IsEmpty());
    // ElementsAre with one matcher demands exactly one plain line, and MatchesRegex must match all
    // of it, so a second line or extra words at either end fail the test.
    EXPECT_THAT(plain_lines(r.err), ElementsAre(MatchesRegex(tool.summary)));
  }
}

TEST_F(EverydayTest, VerboseAndThresholdZeroShowEveryInfoLineAtATerminal) {
  for (const ToolRun& tool : tool_runs()) {
    SCOPED_TRACE(tool.name);
    // The three spellings must act alike. Threshold 0 is Abseil's INFO, the lowest severity.
    for (const char* flag : {"-v", "--verbose", "--stderrthreshold=0"}) {
      SCOPED_TRACE(flag);
      std::vector<std::string> argv = tool.argv;
      argv.push_back(flag);
      const RunResult r = run(argv, "", at_terminal());
      EXPECT_EQ(r.exit_code, 0) << r.err;
      const std::vector<std::string> info = log_messages(r.err, 'I');
      // An ASSERT and not an EXPECT, because info.back() on an empty vector is undefined. More
      // than five messages also shows that the summary did not come through alone.
      ASSERT_GT(info.size(), 5u);
      EXPECT_THAT(info.back(), MatchesRegex(tool.summary));
      // With the full log on, the summary is itself an INFO message, so it must not appear a
      // second time as a plain line.
      EXPECT_THAT(plain_lines(r.err), IsEmpty());
    }
  }
}

TEST_F(EverydayTest, APipeGetsTheWholeLogWithTheSummaryAsItsLastInfoLine) {
  for (const ToolRun& tool : tool_runs()) {
    SCOPED_TRACE(tool.name);
    const RunResult piped = run(tool.argv);
    std::vector<std::string> verbose_argv = tool.argv;
    verbose_argv.push_back("-v");
    const RunResult verbose = run(verbose_argv);
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    const std::vector<std::string> info = log_messages(piped.err, 'I');
    ASSERT_GT(info.size(), 5u);
    EXPECT_THAT(info.back(), MatchesRegex(tool.summary));
    EXPECT_THAT(plain_lines(piped.err), IsEmpty());
    // -v changes nothing there: the same messages, line by line.
    EXPECT_EQ(log_messages(verbose.err), log_messages(piped.err));
  }
}

TEST_F(EverydayTest, WarningsStillShowAtATerminal) {
  // A note that does not read as written gets a WARNING at its line.
  write_file(music_,
             "song TownTheme\npattern 0x18\nC4.12\nr.8\nr.8\nr.8\nsequence 1\n");
  const RunResult r =
      run({MODDER_PATH, music_, "--rom", rom_, "--output", out_}, "", at_terminal());
  // A warning does not stop the save: the exit code stays 0 and the summary still follows.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The position is line and column in the music text: C4.12 stands on its third line, after
  // "song" and "pattern", and starts in column 1.
  EXPECT_THAT(log_messages(r.err, 'W'), Contains(StartsWith(music_ + ":3:1: ")));
  EXPECT_THAT(log_messages(r.err, 'I'), IsEmpty());
  EXPECT_THAT(plain_lines(r.err), ElementsAre(StartsWith("Saved " + out_ + ": ")));
}
#endif  // _WIN32

TEST_F(EverydayTest, EveryToolTakesTheImageByRomOrAsItsArgument) {
  // Both soundcheck forms write to the same path. The summary names that path, so two different
  // files would make the compared logs differ.
  const std::string midi = dir_.file("t.mid");
  struct Form {
    const char* name;
    std::vector<std::string> by_flag, by_argument;
  };
  const std::vector<Form> forms = {
      {"scorelist", {SCORELIST_PATH, "--rom", rom_}, {SCORELIST_PATH, rom_}},
      {"tonelist", {TONELIST_PATH, "--rom", rom_}, {TONELIST_PATH, rom_}},
      {"rollcall", {ROLLCALL_PATH, "--rom", rom_}, {ROLLCALL_PATH, rom_}},
      {"soundcheck",
       {SOUNDCHECK_PATH, "--rom", rom_, "--song", "TownTheme", "--midi", midi},
       {SOUNDCHECK_PATH, rom_, "--song", "TownTheme", "--midi", midi}},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    const RunResult flag = run(form.by_flag);
    const RunResult argument = run(form.by_argument);
    EXPECT_EQ(flag.exit_code, 0) << flag.err;
    EXPECT_EQ(argument.exit_code, 0) << argument.err;
    // Soundcheck may leave standard output empty, since its result is the MIDI file. The other
    // tools must print something, or the next check could pass on two empty strings. The
    // std::string makes the comparison one of characters and not of pointers.
    EXPECT_FALSE(flag.out.empty() && form.name != std::string("soundcheck"));
    EXPECT_EQ(flag.out, argument.out);
    EXPECT_EQ(log_messages(flag.err), log_messages(argument.err));
  }
  // soundcheck's music text follows the image; with --rom it is the one argument.
  const RunResult both = run({SOUNDCHECK_PATH, rom_, music_, "--song", "TownTheme", "--midi",
                              midi});
  const RunResult flag = run({SOUNDCHECK_PATH, music_, "--rom", rom_, "--song", "TownTheme",
                              "--midi", midi});
  EXPECT_EQ(both.exit_code, 0) << both.err;
  EXPECT_EQ(flag.exit_code, 0) << flag.err;
  EXPECT_EQ(log_messages(both.err), log_messages(flag.err));
}

TEST_F(EverydayTest, TheImageTwiceOrNotAtAllIsSaidSo) {
  for (const std::string tool : {SCORELIST_PATH, TONELIST_PATH, ROLLCALL_PATH}) {
    SCOPED_TRACE(tool);
    // Cuts after the last separator of either kind: "/build/scorelist" gives substr(7),
    // "scorelist". With no separator find_last_of returns npos, and npos + 1 wraps to 0, which
    // keeps the whole string.
    std::string name = tool.substr(tool.find_last_of("/\\") + 1);  // as messages name it
    // The size test comes first because size() - 4 is unsigned and would wrap for a shorter name.
    // "scorelist.exe" has 13 characters, matches at 9 and is cut to 9.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) {
      name.resize(name.size() - 4);
    }
    // Both places name the same file, and the tool must refuse even so.
    const RunResult twice = run({tool, "--rom", rom_, rom_});
    EXPECT_EQ(twice.exit_code, 1);
    EXPECT_THAT(log_messages(twice.err, 'E'),
                ElementsAre(name + " takes the ROM image once: --rom " + rom_ + " or " + rom_ +
                            " as the argument, not both"));
    const RunResult none = run({tool});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_THAT(log_messages(none.err, 'E'),
                ElementsAre(name + " needs a ROM image: --rom FILE, or FILE as the argument"));
  }
  // Apart from the loop because soundcheck reports this as FATAL, not ERROR, and says "first
  // argument", as a music text may follow the image.
  const RunResult none = run({SOUNDCHECK_PATH, "--song", "TownTheme", "--midi", "x.mid"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_THAT(log_messages(none.err, 'F'),
              ElementsAre("soundcheck needs a ROM image: --rom FILE, or FILE as the first "
                          "argument"));
}

TEST_F(EverydayTest, RollcallTakesTheCommonFlags) {
  const RunResult help = run({ROLLCALL_PATH, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, StartsWith("rollcall: Prints the end credits"));
  EXPECT_THAT(help.out, HasSubstr("--rom ("));
  EXPECT_THAT(help.out, HasSubstr("--verbose ("));
  const RunResult version = run({ROLLCALL_PATH, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_THAT(version.out, StartsWith("rollcall (ostinato) "));
  // Threshold 2 is Abseil's ERROR, so INFO and WARNING stay off standard error. The summary must
  // go as well, while the credits still reach standard output.
  const RunResult quiet = run({ROLLCALL_PATH, "--stderrthreshold=2", rom_});
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_THAT(quiet.out, HasSubstr("THE END"));
}

TEST(HelpExitTest, HelpAndVersionExitZeroInEveryTool) {
  for (const char* tool :
       {MODDER_PATH, SCORELIST_PATH, TONELIST_PATH, ROLLCALL_PATH, SOUNDCHECK_PATH}) {
    SCOPED_TRACE(tool);
    for (const char* flag : {"--help", "--helpshort", "--helpfull", "--version"}) {
      SCOPED_TRACE(flag);
      // No image is given, so the flag has to be answered before the tool asks for one; otherwise
      // the run would end with exit code 1.
      const RunResult r = run({tool, flag});
      EXPECT_EQ(r.exit_code, 0);
      EXPECT_FALSE(r.out.empty());
    }
    const RunResult help = run({tool, "--help"});
    EXPECT_THAT(help.out, HasSubstr("--verbose (Also -v. Show every INFO line at a terminal"));
    // A flag that does not parse is still a failure.
    EXPECT_EQ(run({tool, "--no_such_flag"}).exit_code, 1);
  }
}

TEST_F(EverydayTest, MessagesSayWhatIsMissing) {
  struct Case {
    std::vector<std::string> argv;
    // The letter that log_messages filters by: 'E' where modder lacks a flag, 'F' where a song
    // name is unknown.
    char severity;
    std::string message;
  };
  // The misspelled names cover different slips: "townTheme" differs only in case, so titles are
  // case-sensitive; "PalaseThem" has a wrong letter and a missing one; "TownTeme" lacks one
  // letter.
  const std::vector<Case> cases = {
      {{MODDER_PATH, music_, "--rom", rom_}, 'E', "modder needs --output FILE (or --patch FILE, or --dry_run)"},
      {{MODDER_PATH, music_, "--output", out_}, 'E', "modder needs --rom FILE"},
      {{SCORELIST_PATH, rom_, "--song", "townTheme"}, 'F',
       "Unknown song title: townTheme; the nearest is TownTheme (scorelist --list lists all "
       "25)"},
      {{SCORELIST_PATH, rom_, "--song", "PalaseThem"}, 'F',
       "Unknown song title: PalaseThem; the nearest is PalaceTheme (scorelist --list lists "
       "all 25)"},
      {{SOUNDCHECK_PATH, rom_, "--song", "TownTeme", "--midi", dir_.file("m.mid")}, 'F',
       "Unknown song name TownTeme; the nearest is TownTheme (scorelist --list lists all 25)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[1] + " " + c.argv.back());
    const RunResult r = run(c.argv);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(log_messages(r.err, c.severity), ElementsAre(c.message));
  }
  // The case without --rom does name out_ as its output, so it must fail before the file is
  // created.
  EXPECT_FALSE(test::file_exists(out_));
}

TEST(ScorelistListTest, ListsTheTwentyFiveTitles) {
  const RunResult r = run({SCORELIST_PATH, "--list"});
  EXPECT_EQ(r.exit_code, 0);
  const std::vector<std::string> lines = test::split_lines(r.out);
  // Stops the test on a wrong count, since front(), back() and index 10 need a list that long.
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines.front(), "TitleIntro");
  EXPECT_EQ(lines[10], "TownTheme");
  EXPECT_EQ(lines.back(), "FinalBossTheme");
  // Even without a terminal, where other runs write their whole log, --list must leave standard
  // error empty.
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace ostinato

// The tools as command-line users expect them, run as child processes: outputs that are
// not regular files (a FIFO, /dev/null, /dev/stdout, a pipe as "-"), "-" as standard
// input, a music text typed on a terminal, --help and --version, and the size of a ROM
// file.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/sample_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;
using test::log_messages;
using test::read_file;
using test::run;
using test::RunOptions;
using test::RunResult;
using test::write_file;

const char kWorkedExample[] =
    "song TownTheme\n"
    "pattern 0x18\n"
    "C5.4 E5 G5 C6\n"
    "E4.4 G4 C5 E5\n"
    "C3.8 C3\n"
    "r.8 r\n"
    "sequence 1 1\n";

RunOptions piped() {
  RunOptions options;
  options.stdout_pipe = true;
  return options;
}

#ifndef _WIN32
RunOptions on_terminal() {
  RunOptions options;
  options.stdin_terminal = true;
  return options;
}

// What lstat says of path: its type and, for a link, where it points.
std::string describe(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISLNK(st.st_mode)) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    return "link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0);
  }
  if (S_ISCHR(st.st_mode)) return "character device";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISREG(st.st_mode)) return "regular file";
  return "other";
}

// A character device like /dev/<name> (major, minor) for a test to write to. A save that
// wrongly replaced its target would, run as root, replace the system's own device; so as
// root the device is a node of its own in dir, and only without the right to make one
// (when /dev cannot be changed either) the system's. Empty when neither can be written.
std::string device(const test::TempDir& dir, const std::string& name, unsigned major,
                   unsigned minor) {
  const std::string own = dir.file(name);
  const bool made = ::mknod(own.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
  const std::string path = made ? own : "/dev/" + name;
  if (!made && ::geteuid() == 0) return "";
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return "";
  ::close(fd);
  return path;
}

// A child process that reads the FIFO at fifo to its end into the file copy.
class FifoReader {
 public:
  FifoReader(const std::string& fifo, const std::string& copy) {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int in = ::open(fifo.c_str(), O_RDONLY);
      const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0) ::_exit(2);
      char buffer[4096];
      ssize_t n;
      while ((n = ::read(in, buffer, sizeof buffer)) > 0) {
        if (::write(out, buffer, static_cast<size_t>(n)) != n) ::_exit(3);
      }
      ::_exit(n == 0 ? 0 : 4);
    }
  }
  // Waits for the reader, which has its input or never will once the writer is gone: a
  // reader still blocked after 5 s (its FIFO replaced by a regular file) is killed. Its
  // exit status, or -1.
  int wait() {
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(10000);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
    return -1;
  }

 private:
  pid_t pid_;
};
#endif  // _WIN32

class CommandLineTest : public ::testing::Test {
 protected:
  CommandLineTest() {
    test::sample_rom().write(rom_);
    write_file(music_, kWorkedExample);
  }

  // The image that modder saves into a regular file after the worked example.
  std::string saved_image() {
    const std::string path = dir_.file("regular.nes");
    const RunResult r = run({MODDER_PATH, music_, "--rom", rom_, "--output", path});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return read_file(path);
  }

  // The file soundcheck writes for TownTheme with flag (--wav or --midi) to a regular file.
  std::string rendered(const std::string& flag) {
    const std::string path = dir_.file("regular.out");
    const RunResult r = run({SOUNDCHECK_PATH, "--rom=" + rom_, "--song=TownTheme",
                             flag + "=" + path});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return read_file(path);
  }

  test::TempDir dir_;
  const std::string rom_ = dir_.file("sample.nes");
  const std::string music_ = dir_.file("music.txt");
};

TEST_F(CommandLineTest, OutputDashWritesTheImageToAPipe) {
  const std::string expected = saved_image();
  ASSERT_EQ(expected.size(), 262160u);
  const RunResult r =
      run({MODDER_PATH, music_, "--rom", rom_, "--output", "-"}, "", piped());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out == expected) << "standard output holds " << r.out.size() << " bytes";
  EXPECT_FALSE(test::file_exists("-"));
  // "--output" "-" as two arguments draws no question from Abseil's parser.
  EXPECT_THAT(r.err, Not(HasSubstr("RAW:")));
}

TEST_F(CommandLineTest, FifoIsWrittenIntoAndStaysAFifo) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs are POSIX";
#else
  const std::string expected = saved_image();
  const std::string fifo = dir_.file("fifo");
  const std::string copy = dir_.file("copy");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FifoReader reader(fifo, copy);
  const RunResult r = run({MODDER_PATH, music_, "--rom", rom_, "--output", fifo});
  EXPECT_EQ(reader.wait(), 0);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(read_file(copy) == expected) << "the reader got " << read_file(copy).size();
  EXPECT_EQ(describe(fifo), "fifo");
  EXPECT_FALSE(test::file_exists(dir_.file("fifo.tmp")));
#endif
}

TEST_F(CommandLineTest, DevicesAndLinksToThemAreLeftAsTheyWere) {
#ifdef _WIN32
  GTEST_SKIP() << "device nodes and symbolic links are POSIX (file_io_platform_test writes NUL)";
#else
  const std::string null = device(dir_, "null", 1, 3);
  if (null.empty()) GTEST_SKIP() << "no null device to write to";
  const std::string link = dir_.file("null-link");
  ASSERT_EQ(::symlink(null.c_str(), link.c_str()), 0);
  for (const std::string& target : {null, link}) {
    SCOPED_TRACE(target);
    const std::string before = describe(target);
    const RunResult r = run({MODDER_PATH, music_, "--rom", rom_, "--output", target});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(describe(target), before);
    EXPECT_EQ(describe(null), "character device");
  }
  // A link like /dev/stdout, to the process's own standard output, here a pipe.
  const std::string stdout_link = dir_.file("stdout");
  ASSERT_EQ(::symlink("/proc/self/fd/1", stdout_link.c_str()), 0);
  const RunResult r =
      run({MODDER_PATH, music_, "--rom", rom_, "--output", stdout_link}, "", piped());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(r.out == saved_image()) << "standard output holds " << r.out.size() << " bytes";
  EXPECT_EQ(describe(stdout_link), "link to /proc/self/fd/1");
#endif
}

TEST_F(CommandLineTest, FailedWriteIntoADeviceIsAnError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no /dev/full";
#else
  const std::string full = device(dir_, "full", 1, 7);
  if (full.empty()) GTEST_SKIP() << "no full device to write to";
  const RunResult r = run({MODDER_PATH, music_, "--rom", rom_, "--output", full});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(log_messages(r.err, 'E'),
              ElementsAre("Cannot write " + full + ": No space left on device"));
  EXPECT_EQ(describe(full), "character device");
#endif
}

TEST_F(CommandLineTest, SoundcheckWritesOneOutputToStandardOutput) {
  for (const std::string flag : {"--wav", "--midi"}) {
    SCOPED_TRACE(flag);
    const std::string expected = rendered(flag);
    ASSERT_GT(expected.size(), 44u);
    for (const std::vector<std::string>& output : {std::vector<std::string>{flag + "=-"},
                                                   std::vector<std::string>{flag, "-"}}) {
      std::vector<std::string> argv = {SOUNDCHECK_PATH, "--rom=" + rom_, "--song=TownTheme"};
      argv.insert(argv.end(), output.begin(), output.end());
      const RunResult r = run(argv, "", piped());
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_TRUE(r.out == expected) << "standard output holds " << r.out.size() << " bytes";
      EXPECT_THAT(r.err, Not(HasSubstr("RAW:")));
    }
  }
  const RunResult both = run(
      {SOUNDCHECK_PATH, "--rom=" + rom_, "--song=TownTheme", "--wav=-", "--midi=-"}, "",
      piped());
  EXPECT_EQ(both.exit_code, 1);
  EXPECT_EQ(both.out, "");
  EXPECT_THAT(log_messages(both.err),
              ElementsAre("--midi and --wav cannot both write to standard output"));
}

TEST_F(CommandLineTest, SoundcheckWritesIntoAFifo) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs are POSIX";
#else
  const std::string expected = rendered("--wav");
  const std::string fifo = dir_.file("fifo");
  const std::string copy = dir_.file("copy");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FifoReader reader(fifo, copy);
  const RunResult r = run({SOUNDCHECK_PATH, "--rom=" + rom_, "--song=TownTheme", "--wav=" + fifo});
  EXPECT_EQ(reader.wait(), 0);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(read_file(copy) == expected);
  EXPECT_EQ(describe(fifo), "fifo");
#endif
}

TEST_F(CommandLineTest, DashAsMusicTextReadsStandardInput) {
  const std::string expected = saved_image();
  const std::string out = dir_.file("out.nes");
  const RunResult r = run({MODDER_PATH, "-", "--rom", rom_, "--output", out}, kWorkedExample);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(read_file(out) == expected);

  const std::string wav = rendered("--wav");
  for (const std::vector<std::string>& music : {std::vector<std::string>{"-"},
                                                std::vector<std::string>{"--music=-"}}) {
    std::vector<std::string> argv = {SOUNDCHECK_PATH, "--rom=" + rom_, "--song=TownTheme",
                                     "--wav=" + dir_.file("s.wav")};
    argv.insert(argv.end(), music.begin(), music.end());
    const RunResult s = run(argv, kWorkedExample);
    EXPECT_EQ(s.exit_code, 0) << s.err;
    // The worked example changes TownTheme, so the sound differs from the image's own.
    EXPECT_NE(read_file(dir_.file("s.wav")), wav);
    EXPECT_THAT(log_messages(s.err, 'I'), testing::Contains("Applying music text from STDIN"));
  }
}

TEST_F(CommandLineTest, DashAsRomReadsStandardInputInEveryTool) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;  // "ROM" stands for the image's path or "-"
  };
  const std::vector<Case> cases = {
      {"scorelist", {SCORELIST_PATH, "--rom", "ROM", "--song", "TownTheme"}},
      {"tonelist", {TONELIST_PATH, "ROM"}},
      {"rollcall", {ROLLCALL_PATH, "ROM"}},
      {"modder", {MODDER_PATH, music_, "--rom", "ROM", "--output", "-"}},
      {"soundcheck", {SOUNDCHECK_PATH, "--rom=ROM", "--song=TownTheme", "--midi=-"}},
  };
  const std::string image = read_file(rom_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> by_path = c.argv;
    std::vector<std::string> by_stdin = c.argv;
    for (size_t i = 0; i < c.argv.size(); ++i) {
      if (c.argv[i] == "ROM") by_path[i] = rom_, by_stdin[i] = "-";
      if (c.argv[i] == "--rom=ROM") by_path[i] = "--rom=" + rom_, by_stdin[i] = "--rom=-";
    }
    const RunResult expected = run(by_path);
    const RunResult r = run(by_stdin, image);
    ASSERT_EQ(expected.exit_code, 0) << expected.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(r.out.empty());
    EXPECT_TRUE(r.out == expected.out);
    EXPECT_THAT(log_messages(r.err, 'W'), ElementsAre());
  }
}

TEST_F(CommandLineTest, RomAndMusicTextCannotBothBeStandardInput) {
  const std::string message =
      "The ROM image and the music text cannot both come from standard input";
  const std::vector<std::vector<std::string>> runs = {
      {MODDER_PATH, "--rom", "-", "--output", dir_.file("out.nes")},
      {MODDER_PATH, "-", "--rom", "-", "--output", dir_.file("out.nes")},
      {SOUNDCHECK_PATH, "--rom=-", "--music=-", "--song=TownTheme", "--midi=" + dir_.file("m")},
  };
  for (const std::vector<std::string>& argv : runs) {
    const RunResult r = run(argv, read_file(rom_));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(log_messages(r.err), ElementsAre(message));
    EXPECT_FALSE(test::file_exists(dir_.file("out.nes")));
    EXPECT_FALSE(test::file_exists(dir_.file("m")));
  }
}

TEST_F(CommandLineTest, MusicTextFromATerminalGetsAWarningThatShowsAtThreshold1) {
#ifdef _WIN32
  GTEST_SKIP() << "a pseudo-terminal as standard input is POSIX";
#else
  const std::string warning =
      "Reading the music text from standard input, a terminal: type it and end it with "
      "Ctrl-D at the start of a line (Ctrl-C stops without writing anything)";
  const std::string expected = saved_image();
  const std::string out = dir_.file("out.nes");
  const RunResult r = run({MODDER_PATH, "--stderrthreshold=1", "--rom", rom_, "--output", out},
                          kWorkedExample, on_terminal());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(log_messages(r.err), ElementsAre(warning));
  EXPECT_TRUE(read_file(out) == expected);

  const RunResult s = run({SOUNDCHECK_PATH, "-", "--stderrthreshold=1", "--rom=" + rom_,
                           "--song=TownTheme", "--midi=" + dir_.file("m.mid")},
                          kWorkedExample, on_terminal());
  EXPECT_EQ(s.exit_code, 0) << s.err;
  EXPECT_THAT(log_messages(s.err), ElementsAre(warning));

  // Not from a file or a pipe.
  const RunResult quiet = run({MODDER_PATH, "--stderrthreshold=1", "--rom", rom_, "--output",
                               out}, kWorkedExample);
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
#endif
}

TEST_F(CommandLineTest, RomFromATerminalIsRefused) {
#ifdef _WIN32
  GTEST_SKIP() << "a pseudo-terminal as standard input is POSIX";
#else
  const RunResult r = run({SCORELIST_PATH, "--rom", "-"}, "", on_terminal());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(log_messages(r.err),
              ElementsAre("Cannot read ROM image -: standard input is a terminal; redirect it "
                          "from the image"));
#endif
}

// Each tool that parses flags: its path, the start of its usage message and its flags.
struct FlagTool {
  const char* name;
  const char* path;
  const char* description;
  std::vector<std::string> flags;
};
std::vector<FlagTool> flag_tools() {
  return {
      {"modder", MODDER_PATH, "Modifies the music in a Zelda 2 ROM.",
       {"--rom", "--output", "--patch", "--patch_format", "--dry_run", "--game_engine"}},
      {"scorelist", SCORELIST_PATH, "Dumps the music from a Zelda 2 ROM.",
       {"--rom", "--song", "--game_engine"}},
      {"tonelist", TONELIST_PATH, "Dumps the pitch LUT from the given rom.", {}},
      {"soundcheck", SOUNDCHECK_PATH, "Renders one song of a Zelda 2 ROM as MIDI and/or WAV",
       {"--rom", "--music", "--song", "--midi", "--wav", "--game_engine"}},
  };
}

// text without every occurrence of the program's own path, which the usage line repeats.
std::string without(std::string text, const std::string& path) {
  for (size_t at; (at = text.find(path)) != std::string::npos;) text.erase(at, path.size());
  return text;
}

TEST(HelpTest, HelpShowsUsageAndTheToolsOwnFlagsWithoutBuildPaths) {
  for (const FlagTool& tool : flag_tools()) {
    SCOPED_TRACE(tool.name);
    for (const char* help : {"--help", "--helpshort"}) {
      const RunResult r = run({tool.path, help});
      EXPECT_THAT(r.out, StartsWith(std::string(tool.name) + ": " + tool.description));
      for (const std::string& flag : tool.flags) {
        EXPECT_THAT(r.out, HasSubstr("\n    " + flag + " (")) << flag;
      }
      if (!tool.flags.empty()) {
        EXPECT_THAT(r.out, HasSubstr(std::string("Flags from tools/") + tool.name + "/main.cc:"));
      }
      // The flag that every tool shares, of the ROM loading they share.
      EXPECT_THAT(r.out, HasSubstr("Flags from tools/common/init.cc:\n    --apply ("));
      EXPECT_THAT(r.out, Not(HasSubstr("--stderrthreshold")));  // Abseil's, in --helpfull
      EXPECT_THAT(without(r.out, tool.path), Not(HasSubstr(SOURCE_DIR)));
    }
  }
}

TEST(HelpTest, VersionGivesNameVersionAndCommit) {
  for (const FlagTool& tool : flag_tools()) {
    SCOPED_TRACE(tool.name);
    const RunResult r = run({tool.path, "--version"});
    EXPECT_EQ(r.exit_code, 0);
    const std::string first = std::string(tool.name) + " (ostinato) " + PROJECT_VERSION + "\n";
    EXPECT_THAT(r.out, StartsWith(first));
    // The source of this build is a git checkout, so the commit follows.
    EXPECT_THAT(r.out.substr(std::min(first.size(), r.out.size())),
                MatchesRegex("git commit [0-9a-f]{12}(-dirty)?\n"));
  }
}

TEST(HelpTest, AbseilsOwnMessagesNameNoBuildFolder) {
  // A string flag followed by another flag: Abseil asks in a RAW line.
  const RunResult r = run({MODDER_PATH, "--rom", "--output", "x"});
  EXPECT_THAT(r.err, HasSubstr("RAW: Did you really mean to set flag 'rom'"));
  EXPECT_THAT(without(r.err, MODDER_PATH), Not(HasSubstr(SOURCE_DIR)));
}

TEST(HelpTest, MakeSampleRomHasAUsageAndTakesNoOptionAsPath) {
  test::TempDir dir;
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const RunResult help = run({MAKE_SAMPLE_ROM_PATH, "--help"});
  const RunResult typo = run({MAKE_SAMPLE_ROM_PATH, "--gamelike", "x.nes"});
  const RunResult option = run({MAKE_SAMPLE_ROM_PATH, "-o"});
  const RunResult dashed = run({MAKE_SAMPLE_ROM_PATH, "--game_like", "--x"});
  const RunResult fine = run({MAKE_SAMPLE_ROM_PATH, "./-x.nes"});
  ASSERT_EQ(::chdir(previous), 0);

  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, StartsWith(std::string("Usage: ") + MAKE_SAMPLE_ROM_PATH +
                                   " [--game_like] <output.nes>\n"));
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(typo.exit_code, 1);
  EXPECT_THAT(typo.err, HasSubstr("Usage: "));
  for (const RunResult* r : {&option, &dashed}) {
    EXPECT_EQ(r->exit_code, 1);
    EXPECT_THAT(r->err, HasSubstr("unknown option"));
  }
  EXPECT_EQ(fine.exit_code, 0);
  EXPECT_FALSE(test::file_exists(dir.file("--help")));
  EXPECT_FALSE(test::file_exists(dir.file("-o")));
  EXPECT_FALSE(test::file_exists(dir.file("--x")));
  EXPECT_FALSE(test::file_exists(dir.file("x.nes")));
  EXPECT_EQ(read_file(dir.file("-x.nes")).size(), 262160u);
}

// Files of the wrong size, and the WARNING that every tool gives first.
struct SizeCase {
  const char* name;
  size_t size;  // the file: the sample image cut or padded with 0xff to this size
  std::string warning;  // after "ROM image <path> is <size> bytes long, "
};

TEST(SizeWarningTest, EveryToolSaysFirstThatTheSizeIsWrong) {
  const std::string shape = " bytes of a ROM file (a 16-byte header and a 262144-byte image)";
  const std::vector<SizeCase> cases = {
      {"short", 1000, "261160 short of the 262160" + shape + ": the missing bytes read as 0x00"},
      {"headerless", 262144,
       "16 short of the 262160 bytes of a ROM file: its 16-byte header seems missing"},
      {"long", 262260, "100 more than the 262160" + shape + ": the bytes after them are ignored"},
  };
  test::TempDir dir;
  const std::string rom = dir.file("in.nes");
  const std::string sample = test::sample_rom().file_bytes();
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.size == 262144 ? sample.substr(16) : sample.substr(0, c.size);
    bytes.resize(c.size, '\xff');
    write_file(rom, bytes);
    const std::string warning = "ROM image " + rom + " is " + std::to_string(c.size) +
                                " bytes long, " + c.warning;
    const std::vector<std::vector<std::string>> runs = {
        {SCORELIST_PATH, "--rom", rom},
        {TONELIST_PATH, rom},
        {ROLLCALL_PATH, rom},
        {MODDER_PATH, "--rom", rom, "--dry_run"},
        {SOUNDCHECK_PATH, "--rom=" + rom, "--song=TownTheme", "--midi=" + dir.file("m")},
    };
    for (const std::vector<std::string>& argv : runs) {
      SCOPED_TRACE(argv[0]);
      const RunResult r = run(argv);
      const std::vector<std::string> messages = log_messages(r.err);
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages[0], warning);
      EXPECT_THAT(r.err, StartsWith("W"));
    }
    // The same of standard input, which is named "-".
    const RunResult piped = run({SCORELIST_PATH, "--rom", "-"}, bytes);
    ASSERT_FALSE(log_messages(piped.err).empty());
    EXPECT_EQ(log_messages(piped.err)[0], "ROM image - is " + std::to_string(c.size) +
                                              " bytes long, " + c.warning);
  }
  // A file of the right size gets none.
  write_file(rom, sample);
  EXPECT_THAT(log_messages(run({SCORELIST_PATH, "--rom", rom}).err, 'W'), ElementsAre());
}

}  // namespace
}  // namespace ostinato

// The bad-input catalogue: every case runs the built tools on a damaged ROM file, a bad
// music text, a bad output path, an input that never ends, an output that is an input by
// another name, too little memory or a signal, and checks the exit status, a fragment of
// the message, that standard output stays empty on error and that no output file is left
// or changed.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/rom_builder.h"
#include "testing/sample_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::HasSubstr;

constexpr size_t kFileSize = 262160;
const char kNotRom[] = "where LDA absolute,Y (0xb9) should be";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
std::string sample_bytes() { return test::sample_rom().file_bytes(); }

// A ROM file for one case: its bytes, and what every tool must say of it.
struct RomCase {
  const char* name;
  std::function<std::string()> bytes;
  int exit_code;
  const char* fragment;  // in standard error; "" when the run succeeds
  // When set, the image loads and prints, but modder refuses to save it with this text.
  const char* save_refusal = nullptr;
};
void PrintTo(const RomCase& c, std::ostream* out) { *out << c.name; }

std::string with_byte(size_t file_offset, char value) {
  std::string b = sample_bytes();
  b[file_offset] = value;
  return b;
}
std::string with_word(uint32_t address, uint16_t value) {
  std::string b = sample_bytes();
  b[16 + address] = static_cast<char>(value & 0xff);
  b[17 + address] = static_cast<char>(value >> 8);
  return b;
}

const std::vector<RomCase>& rom_cases() {
  static const auto* cases = new std::vector<RomCase>{
      {"empty", [] { return std::string(); }, 1, kNotRom},
      {"100_bytes", [] { return std::string(100, '\xb9'); }, 1, kNotRom},
      // One byte short: the last image byte reads as 0, nothing else changes.
      {"one_short", [] { return sample_bytes().substr(0, kFileSize - 1); }, 0, ""},
      {"one_long", [] { return sample_bytes() + "x"; }, 0, ""},
      {"1_MiB", [] { return sample_bytes() + std::string(1 << 20, '\x55'); }, 0, ""},
      {"random",
       [] {
         std::mt19937 random(8);
         std::string b(kFileSize, 0);
         for (char& c : b) c = static_cast<char>(random());
         return b;
       },
       1, kNotRom},
      {"title_loader", [] { return with_byte(16 + 0x182fd, 0); }, 1, "title screen loader"},
      {"overworld_loader", [] { return with_byte(16 + 0x19b90, 0); }, 1, "overworld loader"},
      {"town_loader", [] { return with_byte(16 + 0x19bcf, 0); }, 1, "town loader"},
      {"palace_loader", [] { return with_byte(16 + 0x19c0e, 0); }, 1, "palace loader"},
      {"great_palace_loader", [] { return with_byte(16 + 0x19c4b, 0); }, 1,
       "great palace loader"},
      // Pointers that run past the image end are read as 0xff bytes and end there.
      {"table_pointer_past_end", [] { return with_word(0x19bcf + 1, 0xfffe); }, 0, "",
       "Song table Town at 0x01fffe does not fit the music bank: it needs 13 bytes, and 2 are"
       " available up to 0x01ffff"},
      {"credits_pointer_past_end", [] { return with_word(0x15259, 0xffff); }, 0, ""},
      // Cut inside the town table: it loads and prints, but a save would write the table
      // over zeros that stand for the missing bytes.
      {"cut_in_town_table", [] { return sample_bytes().substr(0, 16 + 0x1a3d0); }, 0, "",
       "Song table Town at 0x01a3ca (0x01a3ca-"},
  };
  return *cases;
}

struct Tool {
  const char* name;
  std::function<std::vector<std::string>(const std::string& rom, const std::string& out)> argv;
};
const std::vector<Tool>& tools() {
  static const auto* list = new std::vector<Tool>{
      {"tonelist", [](const std::string& r, const std::string&) {
         return std::vector<std::string>{TONELIST_PATH, r};
       }},
      {"rollcall", [](const std::string& r, const std::string&) {
         return std::vector<std::string>{ROLLCALL_PATH, r};
       }},
      {"scorelist", [](const std::string& r, const std::string&) {
         return std::vector<std::string>{SCORELIST_PATH, "--rom", r};
       }},
      {"modder", [](const std::string& r, const std::string& o) {
         return std::vector<std::string>{MODDER_PATH, "--rom", r, "--output", o};
       }},
  };
  return *list;
}

class RomFileTest : public ::testing::TestWithParam<RomCase> {};

TEST_P(RomFileTest, EveryToolEndsInADefinedWay) {
  const RomCase& c = GetParam();
  test::TempDir dir;
  const std::string rom = dir.path() + "/in.nes";
  const std::string out = dir.path() + "/out.nes";
  write_file(rom, c.bytes());
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(tool.name);
    write_file(out, "old");
    const test::RunResult r = test::run(tool.argv(rom, out));
    const bool refused = c.save_refusal != nullptr && std::string(tool.name) == "modder";
    EXPECT_EQ(r.exit_code, refused ? 1 : c.exit_code) << r.err.substr(0, 2000);
    if (c.exit_code != 0 || refused) {
      EXPECT_EQ(r.out, "");
      EXPECT_THAT(r.err, HasSubstr(refused ? c.save_refusal : c.fragment));
      EXPECT_EQ(read_file(out), "old");
    } else if (std::string(tool.name) == "modder") {
      EXPECT_EQ(read_file(out).size(), kFileSize);
    } else {
      EXPECT_NE(r.out, "");
    }
  }
}

TEST(RomFileTest, DirectoryAsRom) {
  test::TempDir dir;
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(tool.name);
    const test::RunResult r = test::run(tool.argv(dir.path(), dir.path() + "/o.nes"));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("Cannot read ROM image " + dir.path() + ": Is a directory"));
    EXPECT_FALSE(test::file_exists(dir.path() + "/o.nes"));
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, RomFileTest, ::testing::ValuesIn(rom_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A music text for modder on the sample image.
struct TextCase {
  const char* name;
  std::function<std::string()> text;
  int exit_code;
  const char* fragment;
};
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

std::string song_with(const std::string& body) { return "song TownTheme\n" + body; }

const std::vector<TextCase>& text_cases() {
  static const auto* cases = new std::vector<TextCase>{
      {"nul_byte", [] { return song_with(std::string("pattern 0x18\nC4.1\0D4\n\n\n\nsequence 1\n", 36)); }, 0, ""},
      // A name is printed as note messages print bytes: escaped where they do not print.
      {"high_bytes_in_name", [] { return std::string("song TownTheme\xe9\n"); }, 1,
       "Unknown song name TownTheme\\xe9"},
      {"byte_0xff_in_loader_name", [] { return std::string("loader Town\xff 0xa400\n"); }, 1,
       "Unknown loader name: Town\\xff"},
      {"high_bytes_in_notes", [] { return song_with("pattern 0x18\nC4.1 \xff\n\n\n\nsequence 1\n"); }, 0, ""},
      {"number_above_32_bits", [] { return song_with("pattern 4294967296\n\n\n\n\n"); }, 1,
       "Pattern requires tempo"},
      // A transposed note outside C1 to B8 would not read back as its name.
      {"transpose_at_limit", [] { return song_with("transpose 2147483647\npattern 0x18\nC4.1\n\n\n\nsequence 1\n"); }, 1,
       "<stdin>:4:1: note 1 is G178956974 after transpose 2147483647, outside the notes that the"
       " note text writes (C1 to B8): the save would not read back as written"},
      {"transpose_at_lower_limit", [] { return song_with("transpose -2147483648\npattern 0x18\nr.2 x.1\n\n\n\nsequence 1\n"); }, 1,
       "<stdin>:4:5: note 2 is C-178956967 after transpose -2147483648, outside the notes that"
       " the note text writes (C1 to B8): the save would not read back as written"},
      {"transpose_to_octave_0", [] { return song_with("transpose -40\npattern 0x18\nC4.1\n\n\n\nsequence 1\n"); }, 1,
       "<stdin>:4:1: note 1 is G#0 after transpose -40, outside the notes"},
      {"note_above_B8", [] { return song_with("pattern 0x18\nC4.1 B#8\n\n\n\nsequence 1\n"); }, 1,
       "<stdin>:3:6: note 2 is C9, outside the notes that the note text writes (C1 to B8): the"
       " save would not read back as written"},
      {"note_duration", [] { return song_with("pattern 0x18\nC4.1 D4.5\n\n\n\nsequence 1\n"); }, 1,
       "<stdin>:3:6: note 2 (D4.?\?) has a duration that the game cannot store; the durations are"
       " 1, 2, 3, 4, 6, 8, t2 and t4"},
      // Channels 1 and 2 have no end byte: shorter than channel 0, they would run on.
      {"channel_1_shorter", [] { return song_with("pattern 0x18\nC4.4\nC4.2\n\n\nsequence 1\n"); }, 1,
       "<stdin>:4: channel 1 of TownTheme pattern 1 lasts 2 units, and channel 0 4 units: the game"
       " would read on past its last note into the notes stored after it; give channels 1 and 2"
       " the length of channel 0"},
      {"channel_2_shorter", [] { return song_with("# a comment first\npattern 0x18\nC4.4\n\nr.2\nC4.1\n"); }, 1,
       "<stdin>:6: channel 2 of TownTheme pattern 1 lasts 2 units, and channel 0 4 units"},
      // Wide encodings, by their byte-order marks or by NUL bytes in the first line.
      {"utf16_little_endian", [] { return std::string("\xff\xfes\0o\0n\0g\0\n\0", 12); }, 1,
       "<stdin>:1: the music text is UTF-16 (little-endian), which modder cannot read: save it"
       " as UTF-8 or ASCII"},
      {"utf16_big_endian", [] { return std::string("\xfe\xff\0s\0o\0n\0g\0\n", 12); }, 1,
       "<stdin>:1: the music text is UTF-16 (big-endian), which modder cannot read"},
      {"utf32_little_endian", [] { return std::string("\xff\xfe\0\0s\0\0\0\n\0\0\0", 12); }, 1,
       "<stdin>:1: the music text is UTF-32 (little-endian), which modder cannot read"},
      {"utf32_big_endian", [] { return std::string("\0\0\xfe\xff\0\0\0s\0\0\0\n", 12); }, 1,
       "<stdin>:1: the music text is UTF-32 (big-endian), which modder cannot read"},
      {"utf16_without_mark", [] { return std::string("s\0o\0n\0g\0\n\0", 10); }, 1,
       "<stdin>:1: the music text has NUL bytes in its first line, as UTF-16 and UTF-32 text has,"
       " which modder cannot read: save it as UTF-8 or ASCII"},
      {"utf8_byte_order_mark", [] { return "\xef\xbb\xbf" + song_with("pattern 0x18\nC4.1\n\n\n\nsequence 1\n"); }, 0, ""},
      {"transpose_above_32_bits", [] { return song_with("transpose 2147483648\n"); }, 1,
       "Transpose requires offset"},
      {"sequence_of_1000", [] {
         std::string s = "pattern 0x18\nC4.1\n\n\n\nsequence";
         for (int i = 0; i < 1000; ++i) s += " 1";
         return song_with(s + "\n");
       }, 1, "Song table Town at 0x01a3ca: the sequence of TownTheme has 1000 entries, and a"
             " sequence holds at most 255"},
      {"crlf", [] { return "song TownTheme\r\npattern 0x18\r\nC4.1\r\n\r\n\r\n\r\nsequence 1\r\n"; }, 0, ""},
      {"song_alone", [] { return std::string("song\n"); }, 1, "<stdin>:1:5: Song requires name"},
      {"loader_alone", [] { return std::string("loader\n"); }, 1, "<stdin>:1:7: Loader requires name and address"},
      {"transpose_alone", [] { return std::string("transpose\n"); }, 1, "<stdin>:1:10: Transpose requires offset"},
      {"pattern_alone", [] { return song_with("pattern\n"); }, 1, "<stdin>:2:8: Pattern requires tempo"},
      {"sequence_alone", [] { return song_with("sequence\n"); }, 0, ""},
      {"pattern_without_song", [] { return std::string("pattern 0x18\n"); }, 1, "<stdin>:1:1: Pattern set with no song"},
      {"sequence_without_song", [] { return std::string("sequence 1\n"); }, 1, "<stdin>:1:1: Sequence set with no song"},
      // A table moved to just below the loaders, where its songs would overwrite them.
      // Loader addresses are checked as numbers before the bank's base is added.
      {"loader_wraps_32_bits", [] { return std::string("loader Town 0xffffffff\n"); }, 1,
       "the loader address 0xffffffff is not a CPU address of the music bank (0x8000 to 0xffff)"},
      {"loader_negative", [] { return std::string("loader Town -1\n"); }, 1,
       "the loader address -1 is not a CPU address of the music bank"},
      {"loader_above_16_bits", [] { return std::string("loader Town 0x10000\n"); }, 1,
       "the loader address 0x10000 is not a CPU address of the music bank"},
      {"loader_above_32_bits", [] { return std::string("loader Town 4294967296\n"); }, 1,
       "the loader address 4294967296 is not a CPU address of the music bank"},
      {"loader_below_bank", [] { return std::string("loader Town 0x7ff0\n"); }, 1,
       "Song table Town at 0x017ff0 lies outside the music bank (0x018000-0x01ffff)"},
      {"table_over_loader_code", [] { return std::string("loader Town 0x9b60\n"); }, 1,
       "Song table Town at 0x019b60 runs into the Overworld loader code (0x019b85-0x019b96):"
       " it needs 122 bytes, and 37 are available"},
      // Songs that the song table's one-byte offsets or the music bank cannot hold.
      {"patterns_100000", [] {
         std::string s;
         for (int i = 0; i < 100000; ++i) s += "pattern 0x18\nC4.1\n\n\n\n";
         return song_with(s + "sequence 1\n");
       }, 1, "Song table Town at 0x01a3ca does not fit its one-byte offsets: its song table,"
             " sequences and metadata need 600038 bytes, and 255 are available"},
      // Messages name only addresses that the image has, even of a table that would end
      // far beyond it.
      {"table_past_the_image", [] {
         std::string s;
         std::string notes;
         for (int n = 0; n < 200; ++n) notes += "C4.1 ";
         for (int i = 0; i < 800; ++i) s += "pattern 0x18\n" + notes + "\n\n\n\n";
         return song_with(s + "sequence 1\n");
       }, 1, "now take them up to past the image's last byte 0x03ffff, "},
      {"line_of_1_MiB", [] {
         std::string notes;
         while (notes.size() < (1u << 20)) notes += "C4.1 ";
         return song_with("pattern 0x18\n" + notes + "\n\n\n\nsequence 1\n");
       }, 1, "Song table Town at 0x01a3ca does not fit the music bank: it needs 209795 bytes,"
             " and 23606 are available up to 0x01ffff"},
  };
  return *cases;
}

class MusicTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(MusicTextTest, ModderEndsInADefinedWay) {
  const TextCase& c = GetParam();
  test::TempDir dir;
  const std::string rom = dir.path() + "/in.nes";
  const std::string out = dir.path() + "/out.nes";
  write_file(rom, sample_bytes());
  const test::RunResult r =
      test::run({MODDER_PATH, "--rom", rom, "--output", out}, c.text());
  EXPECT_EQ(r.exit_code, c.exit_code) << r.err.substr(0, 2000);
  EXPECT_EQ(r.out, "");
  if (c.exit_code != 0) {
    EXPECT_THAT(r.err, HasSubstr(c.fragment));
    EXPECT_FALSE(test::file_exists(out));
  } else {
    EXPECT_EQ(read_file(out).size(), kFileSize);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, MusicTextTest, ::testing::ValuesIn(text_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Output paths that cannot be written: the save fails with an ERROR and status 1.
TEST(OutputPathTest, UnwritablePathsLeaveNothing) {
  test::TempDir dir;
  const std::string rom = dir.path() + "/in.nes";
  write_file(rom, sample_bytes());
  write_file(dir.path() + "/file", "x");
  std::filesystem::create_directory(dir.path() + "/adir");
  const std::vector<std::string> outputs = {dir.path() + "/missing/out.nes",
                                            dir.path() + "/file/out.nes", dir.path() + "/adir"};
  for (const std::string& out : outputs) {
    SCOPED_TRACE(out);
    const test::RunResult r = test::run({MODDER_PATH, "--rom", rom, "--output", out}, "");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("Cannot write " + out + ": "));
  }
  EXPECT_EQ(read_file(dir.path() + "/file"), "x");
}

// Root writes into read-only folders: as root, modder runs as the user nobody.
TEST(OutputPathTest, ReadOnlyFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "a read-only POSIX folder (Windows ignores a folder's read-only flag)";
#else
  test::TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string rom = dir.path() + "/in.nes";
  write_file(rom, sample_bytes());
  ASSERT_EQ(chmod(rom.c_str(), 0644), 0);
  const std::string ro = dir.path() + "/ro";
  mkdir(ro.c_str(), 0555);
  test::RunOptions options;
  if (geteuid() == 0) options.user = options.group = test::kNobody;
  const test::RunResult r =
      test::run({MODDER_PATH, "--rom", rom, "--output", ro + "/out.nes"}, "", options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("Cannot write " + ro + "/out.nes: Permission denied"));
#endif
}


// The names in folder: what a run left behind.
std::set<std::string> folder_names(const std::string& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    names.insert(it->path().filename().u8string());
  }
  return names;
}

// A folder with the sample image in.nes and an old out.nes, for the cases below.
class SaveTest : public ::testing::Test {
 protected:
  SaveTest() {
    write_file(rom_, sample_bytes());
    write_file(out_, "old");
  }
  std::vector<std::string> modder(const std::string& output) const {
    return {MODDER_PATH, "--rom", rom_, "--output", output};
  }
#ifndef _WIN32
  // modder saving to output, run as the user and group nobody (the caller is root).
  test::RunResult modder_as_nobody(const std::string& output) const {
    test::RunOptions options;
    options.user = test::kNobody;
    options.group = test::kNobody;
    return test::run(modder(output), "", options);
  }
#endif
  // Expects the run refused with fragment, the old output untouched and nothing left.
  void expect_refused(const test::RunResult& r, const std::string& fragment) const {
    EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 2000);
    EXPECT_THAT(r.err, HasSubstr(fragment));
    EXPECT_EQ(read_file(rom_), sample_bytes());
    EXPECT_EQ(read_file(out_), "old");
    EXPECT_EQ(folder_names(dir_.path()), (std::set<std::string>{"in.nes", "out.nes"}));
  }

  test::TempDir dir_;
  const std::string rom_ = dir_.path() + "/in.nes";
  const std::string out_ = dir_.path() + "/out.nes";
};

// Standard output that does not take what a tool writes: a full device, or closed.
TEST_F(SaveTest, StandardOutputThatFailsIsAnError) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full and a closed standard output: POSIX cases of test::run";
#else
  const std::vector<std::vector<std::string>> runs = {
      {SCORELIST_PATH, "--rom", rom_},
      {TONELIST_PATH, rom_},
      {ROLLCALL_PATH, rom_},
      {MODDER_PATH, "--rom", rom_, "--dry_run"},
  };
  struct Way {
    const char* what;
    bool closed;
    const char* reason;
  };
  for (const Way& way : {Way{"/dev/full", false, "No space left on device"},
                         Way{"closed", true, "Bad file descriptor"}}) {
    for (const std::vector<std::string>& argv : runs) {
      SCOPED_TRACE(argv[0] + " " + way.what);
      test::RunOptions options;
      options.stdout_path = way.closed ? "" : "/dev/full";
      options.close_stdout = way.closed;
      const test::RunResult r = test::run(argv, "", options);
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_THAT(test::log_messages(r.err, 'E'),
                  ::testing::Contains(std::string("Cannot write standard output: ") + way.reason));
      EXPECT_EQ(read_file(rom_), sample_bytes());
    }
  }
#endif
}

// Standard input that cannot be read is not the end of the music text.
TEST_F(SaveTest, StandardInputThatFailsSavesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder or nothing as standard input: POSIX cases of test::run";
#else
  struct Way {
    const char* what;
    bool closed;
    const char* reason;
  };
  for (const Way& way :
       {Way{"a folder", false, "Is a directory"}, Way{"closed", true, "Bad file descriptor"}}) {
    SCOPED_TRACE(way.what);
    test::RunOptions options;
    options.stdin_path = way.closed ? "" : "/";
    options.close_stdin = way.closed;
    expect_refused(test::run(modder(out_), "", options),
                   std::string("Cannot read the music text from standard input: ") + way.reason);
    const test::RunResult sound = test::run(
        {SOUNDCHECK_PATH, "--rom", rom_, "--song", "TownTheme", "--midi", out_, "-"}, "",
        options);
    expect_refused(sound,
                   std::string("Cannot read the music text from standard input: ") + way.reason);
  }
#endif
}

// A positional argument beyond those a tool takes is a usage error, not ignored.
TEST_F(SaveTest, ExtraArgumentsAreUsageErrors) {
  write_file(dir_.file("a.txt"), "song TownTheme\n");
  write_file(dir_.file("b.txt"), "song TownTheme\n");
  const std::set<std::string> files = {"in.nes", "out.nes", "a.txt", "b.txt"};
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  };
  const Case cases[] = {
      {{MODDER_PATH, dir_.file("a.txt"), dir_.file("b.txt"), "--rom", rom_, "--output", out_},
       "Unexpected argument " + dir_.file("b.txt") + ": " + MODDER_PATH +
           " takes at most one music text"},
      {{TONELIST_PATH, rom_, "x"}, "Unexpected argument x: " TONELIST_PATH " takes one ROM image"},
      {{SCORELIST_PATH, rom_, "x"}, "Unexpected argument x: " SCORELIST_PATH " takes one ROM image"},
      {{ROLLCALL_PATH, rom_, "x"}, "Unexpected argument x: " ROLLCALL_PATH " takes one ROM image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    const test::RunResult r = test::run(c.argv);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(test::log_messages(r.err, 'E'), ::testing::Contains(c.message));
    EXPECT_EQ(read_file(out_), "old");
    EXPECT_EQ(folder_names(dir_.path()), files);
  }
}

// A flag file that names itself would be read until memory runs out; a folder would be
// read as nothing.
TEST_F(SaveTest, FlagFilesThatCannotBeReadAreRefused) {
  const std::string self = dir_.file("self.flags");
  const std::string a = dir_.file("a.flags");
  const std::string b = dir_.file("b.flags");
  write_file(self, "--flagfile=" + self + "\n");
  write_file(a, "# first\n--flagfile=" + b + "\n");
  write_file(b, "--rom=" + rom_ + "\n--flagfile=" + a + "\n");
  struct Case {
    std::string flag;
    std::string message;
  };
  const Case cases[] = {
      {"--flagfile=" + self, "Flag file " + self + " includes itself"},
      {"--flagfile=" + a, "Flag file " + a + " includes itself through " + b},
      {"--flagfile=" + dir_.path(), "Flag file " + dir_.path() + " is a folder"},
  };
  const std::vector<std::string> tools = {MODDER_PATH, SCORELIST_PATH, TONELIST_PATH,
                                          SOUNDCHECK_PATH};
  for (const Case& c : cases) {
    for (const std::string& tool : tools) {
      SCOPED_TRACE(tool + " " + c.flag);
      const test::RunResult r = test::run({tool, c.flag});
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_THAT(r.err, HasSubstr(c.message));
    }
  }
  EXPECT_EQ(read_file(out_), "old");
}

// A save past the file-size limit (SIGXFSZ) fails like any failed write.
TEST_F(SaveTest, FileSizeLimitLeavesTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "a file size limit (setrlimit) is POSIX";
#else
  test::RunOptions options;
  options.file_size_limit = 100000;
  expect_refused(test::run(modder(out_), "", options), "Cannot write " + out_ + ": File too large");
#endif
}

// TERM, INT and HUP during the save remove the temporary file, and end modder as the
// signal does. The preloaded library holds modder in its fsync of the complete temporary
// file and says so through a FIFO.
TEST_F(SaveTest, SignalsDuringTheSaveLeaveNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX signals, a FIFO and an LD_PRELOAD library";
#else
  const std::string fifo = dir_.file("held");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    test::RunOptions options;
    options.environment = {"LD_PRELOAD=" SAVE_CALLS_PATH, "OSTINATO_BLOCK_FSYNC_FIFO=" + fifo};
    test::Child child(modder(out_), "", options);
    const int held = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    pollfd wait_for = {held, POLLIN, 0};
    ASSERT_EQ(poll(&wait_for, 1, 20000), 1) << "modder did not reach its fsync";
    char byte = 0;
    ASSERT_EQ(read(held, &byte, 1), 1);
    close(held);
    // The temporary file is there, complete, beside the output.
    const std::set<std::string> during = folder_names(dir_.path());
    ASSERT_EQ(during.size(), 4u);
    for (const std::string& name : during) {
      if (name == "in.nes" || name == "out.nes" || name == "held") continue;
      EXPECT_LE(name.size(), 39u);
      EXPECT_EQ(read_file(dir_.file(name)).size(), kFileSize);
    }
    ASSERT_EQ(kill(child.pid(), signal_number), 0);
    const test::RunResult r = child.wait();
    EXPECT_EQ(r.exit_code, 128 + signal_number);
    EXPECT_EQ(read_file(out_), "old");
    EXPECT_EQ(folder_names(dir_.path()), (std::set<std::string>{"in.nes", "out.nes", "held"}));
  }
#endif
}

// The temporary file is on disk before it replaces the old one, and the folder after the
// rename, so that a power cut leaves the old image or the new one, never an empty name.
TEST_F(SaveTest, FileAndFolderAreSyncedAroundTheRename) {
#ifdef _WIN32
  GTEST_SKIP() << "an LD_PRELOAD library";
#else
  const std::string log = dir_.file("calls.log");
  test::RunOptions options;
  options.environment = {"LD_PRELOAD=" SAVE_CALLS_PATH, "OSTINATO_SAVE_CALLS_LOG=" + log};
  const test::RunResult r = test::run(modder(out_), "", options);
  ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(read_file(log), "fsync file\nrename\nfsync folder\n");
  EXPECT_EQ(read_file(out_).size(), kFileSize);
#endif
}

// Targets of the save that are not a plain new name.
TEST_F(SaveTest, LongNamesLinksAndOwners) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links, owners and permission bits are POSIX";
#else
  // A name of 255 bytes, the longest a folder holds: the temporary name stays short.
  const std::string long_name = dir_.file(std::string(251, 'n') + ".nes");
  test::RunResult r = test::run(modder(long_name), "");
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(read_file(long_name).size(), kFileSize);

  // A dangling link is written through: the link stays, its target is made.
  const std::string link = dir_.file("link.nes");
  ASSERT_EQ(symlink("made.nes", link.c_str()), 0);
  r = test::run(modder(link), "");
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(read_file(dir_.file("made.nes")).size(), kFileSize);

  // A hard link keeps the old contents: the save replaces the name it was given.
  const std::string other = dir_.file("other.nes");
  ASSERT_EQ(::link(out_.c_str(), other.c_str()), 0);
  r = test::run(modder(out_), "");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(out_).size(), kFileSize);
  EXPECT_EQ(read_file(other), "old");

  // The owner, group and permission bits of the old file stay (root may keep any owner).
  write_file(out_, "old");
  ASSERT_EQ(chmod(out_.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(out_.c_str(), 12345, 23456), 0);
  }
  r = test::run(modder(out_), "");
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(stat(out_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, root ? 12345u : geteuid());
  EXPECT_EQ(st.st_gid, root ? 23456u : getegid());
  EXPECT_THAT(test::log_messages(r.err, 'W'), ::testing::IsEmpty());
#endif
}

// A user who may not keep the old file's owner and group saves a file of their own, and
// says so.
TEST_F(SaveTest, OwnerThatCannotBeKeptIsAWarning) {
#ifdef _WIN32
  GTEST_SKIP() << "owners and users are POSIX";
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run modder as another user";
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(rom_.c_str(), 0644), 0);
  ASSERT_EQ(chmod(out_.c_str(), 0666), 0);
  const test::RunResult r = modder_as_nobody(out_);
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
  EXPECT_THAT(test::log_messages(r.err, 'W'),
              ::testing::Contains("Saving " + out_ +
                                  " as a new file owned by 65534:65534: its owner and group 0:0"
                                  " cannot be kept (Operation not permitted)"));
  struct stat st;
  ASSERT_EQ(stat(out_.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_EQ(read_file(out_).size(), kFileSize);
#endif
}

// A folder that may be written but not read takes the save; only its sync cannot be
// made, which is a warning and not a failed save.
TEST_F(SaveTest, FolderThatCannotBeReadTakesTheSaveWithAWarning) {
#ifdef _WIN32
  GTEST_SKIP() << "permission bits and users are POSIX";
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run modder as another user";
  const std::string box = dir_.file("box");
  ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
  ASSERT_EQ(chown(box.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(box.c_str(), 0333), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(rom_.c_str(), 0644), 0);
  const std::string out = box + "/out.nes";
  const test::RunResult r = modder_as_nobody(out);
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
  EXPECT_THAT(test::log_messages(r.err, 'W'),
              ::testing::Contains("Saved " + out + ", but its folder could not be opened to"
                                  " sync it (Permission denied): a power cut before the"
                                  " system writes the folder out may undo the save"));
  EXPECT_EQ(read_file(out).size(), kFileSize);
  EXPECT_EQ(folder_names(box), (std::set<std::string>{"out.nes"}));
#endif
}

// Targets that are not regular files are written into, never replaced.
TEST_F(SaveTest, DevicesAndFifosAreWrittenIntoNotReplaced) {
#ifdef _WIN32
  GTEST_SKIP() << "/dev/full, /dev/stdout and FIFOs are POSIX (file_io_platform_test: NUL)";
#else
  // A full device: the write fails, the device stays.
  test::RunResult r = test::run(modder("/dev/full"), "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("Cannot write /dev/full: No space left on device"));
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A link to /dev/null in the folder stays that link.
  const std::string null_link = dir_.file("null");
  ASSERT_EQ(symlink("/dev/null", null_link.c_str()), 0);
  r = test::run(modder(null_link), "");
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
  ASSERT_EQ(lstat(null_link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // /dev/stdout is written through to what standard output is, and stays a link.
  r = test::run(modder("/dev/stdout"), "");
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(r.out.size(), kFileSize);
  ASSERT_EQ(lstat("/dev/stdout", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A FIFO gets the image, read by another process, and stays a FIFO.
  const std::string fifo = dir_.file("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  test::Child reader({"/bin/cat", fifo}, "", test::RunOptions());
  r = test::run(modder(fifo), "");
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
  const test::RunResult read_back = reader.wait();
  EXPECT_EQ(read_back.out.size(), kFileSize);
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
#endif
}

// A short file: every tool says what is missing, and modder saves it only when what the
// save writes lies within what was read.
TEST_F(SaveTest, ShortFilesAreSaidAndSavedOnlyWithinWhatWasRead) {
  write_file(rom_, sample_bytes().substr(0, 200000));
  const std::string warning = "ROM image " + rom_ +
                              " is 200000 bytes long, 62160 short of the 262160 bytes of a ROM"
                              " file (a 16-byte header and a 262144-byte image): the missing"
                              " bytes read as 0x00";
  for (const std::vector<std::string>& argv :
       std::vector<std::vector<std::string>>{{SCORELIST_PATH, "--rom", rom_},
                                             {TONELIST_PATH, rom_},
                                             {ROLLCALL_PATH, rom_},
                                             modder(out_)}) {
    SCOPED_TRACE(argv[0]);
    const test::RunResult r = test::run(argv, "");
    EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
    EXPECT_THAT(test::log_messages(r.err, 'W'), ::testing::Contains(warning));
  }
  // Saved at full size, the missing bytes as zeros.
  const std::string saved = read_file(out_);
  ASSERT_EQ(saved.size(), kFileSize);
  EXPECT_EQ(saved.substr(200000), std::string(kFileSize - 200000, '\0'));

  // Cut inside the town table: refused in a dry run and a save alike.
  write_file(rom_, sample_bytes().substr(0, 16 + 0x1a3d0));
  write_file(out_, "old");
  const std::string refusal =
      "lies beyond the end of the short file, whose image stops before 0x01a3d0";
  test::RunResult r = test::run({MODDER_PATH, "--rom", rom_, "--dry_run"}, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, HasSubstr(refusal));
  r = test::run(modder(out_), "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr(refusal));
  EXPECT_EQ(read_file(out_), "old");
}

// A table moved below the music bank is refused by the dry run too, not only the save.
TEST_F(SaveTest, DryRunRefusesATableOutsideTheMusicBank) {
  const test::RunResult r =
      test::run({MODDER_PATH, "--rom", rom_, "--dry_run"}, "loader Town 0x7ff0\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, HasSubstr("Song table Town at 0x017ff0 lies outside the music bank"));
  EXPECT_THAT(r.out, HasSubstr("The save would be refused."));
}

// soundcheck never writes its inputs, nor two outputs into one file, and a failed write
// leaves the old file.
TEST_F(SaveTest, SoundcheckOutputsNeverDestroyAFile) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links and a file size limit are POSIX";
#else
  const std::string text = dir_.file("t.txt");
  const std::string text_bytes = "song TownTheme\n";
  write_file(text, text_bytes);
  const std::string text_link = dir_.file("t.link");
  ASSERT_EQ(symlink("t.txt", text_link.c_str()), 0);
  const std::string rom_hard_link = dir_.file("in.hard");
  ASSERT_EQ(link(rom_.c_str(), rom_hard_link.c_str()), 0);
  const std::string dangling = dir_.file("dangling");
  ASSERT_EQ(symlink("a.mid", dangling.c_str()), 0);
  const std::set<std::string> files = {"in.nes", "out.nes", "t.txt", "t.link", "in.hard",
                                       "dangling"};
  const std::vector<std::string> base = {SOUNDCHECK_PATH, "--rom", rom_, "--song", "TownTheme"};
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--midi", text, text}, "--midi names the music text " + text},
      {{"--wav", text_link, "--music", text}, "--wav names the music text " + text_link},
      {{"--wav", rom_hard_link}, "--wav names the ROM image " + rom_hard_link},
      {{"--midi", dir_.file("a.mid"), "--wav", dangling},
       "--midi and --wav name the same file " + dir_.file("a.mid")},
      {{"--nsf", text_link, text}, "--nsf names the music text " + text_link},
      {{"--wav", dir_.file("a.mid"), "--nsf", dangling},
       "--wav and --nsf name the same file " + dir_.file("a.mid")},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = base;
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.message);
    const test::RunResult r = test::run(argv);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(read_file(text), text_bytes);
    EXPECT_EQ(read_file(rom_), sample_bytes());
    EXPECT_EQ(folder_names(dir_.path()), files);
  }

  // The music text on standard input is the file it is.
  std::vector<std::string> from_stdin = base;
  from_stdin.insert(from_stdin.end(), {"--midi", text, "-"});
  test::RunOptions text_in;
  text_in.stdin_path = text;
  test::RunResult r = test::run(from_stdin, "", text_in);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("--midi names the music text " + text));
  EXPECT_EQ(read_file(text), text_bytes);

  // A WAV write that fails part-way leaves the old file as it was.
  std::vector<std::string> argv = base;
  argv.insert(argv.end(), {"--wav", out_});
  test::RunOptions options;
  options.file_size_limit = 20000;
  r = test::run(argv, "", options);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("Cannot write " + out_ + ": File too large"));
  EXPECT_EQ(read_file(out_), "old");
  EXPECT_EQ(folder_names(dir_.path()), files);
#endif
}

// Loaders packed with no JMP between them: a loader line whose walk would re-point the
// next loader too is refused, and nothing is saved.
TEST_F(SaveTest, MoveThatWouldRepointAnotherLoaderIsRefused) {
  test::RomBuilder packed;
  packed.standard_loaders();
  write_file(rom_, packed.file_bytes());
  const test::RunResult r =
      test::run({MODDER_PATH, "--rom", rom_, "--output", out_}, "loader Palace 0xb000\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("Cannot move the song table of the palace loader at 0x019c0e: "
                               "its loader code reaches, with no JMP before it, the great "
                               "palace loader at 0x019c4b"));
  EXPECT_EQ(read_file(rom_), packed.file_bytes());
  EXPECT_EQ(read_file(out_), "old");
  EXPECT_EQ(folder_names(dir_.path()), (std::set<std::string>{"in.nes", "out.nes"}));
}

#ifndef _WIN32
// A shell command line: script run by /bin/sh with args as $0, $1, ...
std::vector<std::string> shell(const std::string& script, std::vector<std::string> args) {
  args.insert(args.begin(), {"/bin/sh", "-c", script});
  return args;
}

// The inputs of the hard cases below: the sample image, a music text, an old output,
// and a FIFO that a writer fills without end.
class HardInputTest : public SaveTest {
 protected:
  HardInputTest() {
    write_file(text_, kText);
    EXPECT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
  }
  // Expects the files as they were: the image, the text, the old output, nothing else.
  void expect_untouched() const {
    EXPECT_EQ(read_file(rom_), sample_bytes());
    EXPECT_EQ(read_file(text_), kText);
    EXPECT_EQ(read_file(out_), "old");
    EXPECT_EQ(folder_names(dir_.path()),
              (std::set<std::string>{"in.nes", "out.nes", "t.txt", "endless"}));
  }

  static constexpr char kText[] = "song TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 1\n";
  const std::string text_ = dir_.file("t.txt");
  const std::string fifo_ = dir_.file("endless");
};
constexpr char HardInputTest::kText[];

// One run of a tool on hard input: its command line, where standard input comes from
// ("" for nothing), and what it must end with. Every case leaves every file as it was.
struct HardCase {
  const char* name;
  std::vector<std::string> argv;
  std::string stdin_path;
  std::string fragment;  // in standard error; exit status 1
};

// No output is an input, however it is named; every input is read to a bound; a flag
// file that cannot be read is an error. The image, the text and the old output stay as
// they were, and no temporary file is left.
TEST_F(HardInputTest, RefusedBeforeAnythingIsWritten) {
  const std::string rom = rom_, text = text_, out = out_, fifo = fifo_;
  // The FIFO ($0), filled without end by a writer that dies with the tool: the tool holds
  // the FIFO open (descriptor 3) from the start, so that the writer's open never waits
  // and its writes fail once the tool has ended.
  const std::string endless = "exec 3<>\"$0\"; yes >\"$0\" 3<&- 2>/dev/null & exec \"$@\"";
  const std::vector<HardCase> cases = {
      // The image on standard input, written back through another name of it.
      {"wav_into_stdin", {SOUNDCHECK_PATH, "--rom", "-", "--song", "TownTheme", "--wav",
                          "/proc/self/fd/0"}, rom,
       "--wav names the ROM image /proc/self/fd/0 (read from standard input)"},
      {"midi_into_dev_stdin", {SOUNDCHECK_PATH, "--rom", "-", "--song", "TownTheme", "--midi",
                               "/dev/stdin"}, rom,
       "--midi names the ROM image /dev/stdin (read from standard input)"},
      {"nsf_into_dev_stdin", {SOUNDCHECK_PATH, "--rom", "-", "--nsf", "/dev/stdin"}, rom,
       "--nsf names the ROM image /dev/stdin (read from standard input)"},
      {"midi_to_stdout_that_is_the_image",
       shell("exec \"$0\" --rom - --song TownTheme --midi - <\"$1\" >>\"$1\"",
             {SOUNDCHECK_PATH, rom}), "",
       "--midi names the ROM image - (standard output) (read from standard input)"},
      {"wav_into_a_shared_descriptor",
       shell("exec 3<\"$1\"; exec \"$0\" --rom \"$1\" --song TownTheme --wav /proc/self/fd/3",
             {SOUNDCHECK_PATH, rom}), "",
       "--wav names the ROM image /proc/self/fd/3"},
      {"wav_into_the_text_on_stdin", {SOUNDCHECK_PATH, "--rom", rom, "--song", "TownTheme",
                                      "--wav", "/dev/stdin", "-"}, text,
       "--wav names the music text /dev/stdin (read from standard input)"},
      // Standard output that is an input.
      {"scorelist_onto_the_image", shell("exec \"$0\" --rom \"$1\" >>\"$1\"",
                                         {SCORELIST_PATH, rom}), "",
       "Cannot write standard output: it is the ROM image " + rom},
      {"tonelist_onto_the_image", shell("exec \"$0\" - <\"$1\" >>\"$1\"", {TONELIST_PATH, rom}),
       "", "Cannot write standard output: it is the ROM image on standard input"},
      {"rollcall_onto_the_image", shell("exec \"$0\" \"$1\" >>\"$1\"", {ROLLCALL_PATH, rom}), "",
       "Cannot write standard output: it is the ROM image " + rom},
      {"modder_onto_the_text",
       shell("exec \"$0\" \"$1\" --rom \"$2\" --dry_run >>\"$1\"", {MODDER_PATH, text, rom}), "",
       "Cannot write standard output: it is the music text " + text},
      {"modder_output_is_the_text", {MODDER_PATH, text, "--rom", rom, "--output", text}, "",
       "--output names the music text " + text + ": modder never writes the music text"},
      {"modder_output_is_the_text_on_stdin", {MODDER_PATH, "--rom", rom, "--output",
                                              "/proc/self/fd/0"}, text,
       "--output names the music text /proc/self/fd/0 (read from standard input)"},
      // Inputs that never end.
      {"tonelist_dev_zero", {TONELIST_PATH, "/dev/zero"}, "",
       "ROM image /dev/zero is longer than the 262160 bytes of a ROM file"},
      {"rollcall_dev_urandom", {ROLLCALL_PATH, "/dev/urandom"}, "",
       "ROM image /dev/urandom is longer than the 262160 bytes of a ROM file"},
      {"scorelist_zero_on_stdin", {SCORELIST_PATH, "--rom", "-"}, "/dev/zero",
       "ROM image - is longer than the 262160 bytes of a ROM file"},
      {"modder_rom_fifo", shell(endless, {fifo, MODDER_PATH, text, "--rom", fifo, "--output",
                                          out}), "",
       "ROM image " + fifo + " is longer than the 262160 bytes of a ROM file"},
      {"music_text_dev_zero", {MODDER_PATH, "/dev/zero", "--rom", rom, "--output", out}, "",
       "Music text /dev/zero is longer than 67108864 bytes (64 MiB), the most that is read"},
      {"music_text_zero_on_stdin", {MODDER_PATH, "--rom", rom, "--output", out}, "/dev/zero",
       "Music text <stdin> is longer than 67108864 bytes (64 MiB)"},
      {"music_text_fifo", shell(endless, {fifo, SOUNDCHECK_PATH, fifo, "--rom", rom, "--song",
                                          "TownTheme", "--midi", out}), "",
       "Music text " + fifo + " is longer than 67108864 bytes (64 MiB)"},
      {"flag_file_dev_zero", {MODDER_PATH, text, "--rom", rom, "--output", out,
                              "--flagfile=/dev/zero"}, "",
       "Flag file /dev/zero is longer than 67108864 bytes (64 MiB), the most that is read"},
      {"flag_file_fifo", shell(endless, {fifo, MODDER_PATH, text, "--rom", rom, "--output", out,
                                         "--flagfile=" + fifo}), "",
       "Flag file " + fifo + " is longer than 67108864 bytes (64 MiB)"},
      {"flag_file_unreadable", {MODDER_PATH, text, "--rom", rom, "--output", out,
                                "--flagfile=" + rom + "/flags"}, "",
       "Cannot read flag file " + rom + "/flags: Not a directory"},
      {"flag_file_missing", {MODDER_PATH, text, "--rom", rom, "--output", out,
                             "--flagfile=" + dir_.file("none")}, "",
       "Cannot read flag file " + dir_.file("none") + ": No such file or directory"},
  };
  for (const HardCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunOptions options;
    options.stdin_path = c.stdin_path;
    const test::RunResult r = test::run(c.argv, "", options);
    EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 2000);
    EXPECT_THAT(r.err, HasSubstr(c.fragment));
    expect_untouched();
  }
}

// A file-size limit on standard output is a failed write like any other: one ERROR (or
// FATAL) line, status 1.
TEST_F(HardInputTest, FileSizeLimitOnStandardOutput) {
  test::TempDir elsewhere;
  const std::vector<std::vector<std::string>> runs = {
      {SCORELIST_PATH, "--rom", rom_, "--minloglevel=1"},
      {MODDER_PATH, text_, "--rom", rom_, "--output", "-", "--minloglevel=1"},
      {SOUNDCHECK_PATH, "--rom", rom_, "--song", "TownTheme", "--wav", "-", "--minloglevel=1"},
  };
  for (const std::vector<std::string>& argv : runs) {
    SCOPED_TRACE(argv[0]);
    test::RunOptions options;
    options.stdout_path = elsewhere.file("listing");
    options.file_size_limit = 2048;
    const test::RunResult r = test::run(argv, "", options);
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("Cannot write standard output: File too large"));
    expect_untouched();
  }
}

// Out of memory anywhere: one ERROR line that says where, status 1, no temporary file,
// the target as it was. The limit (ulimit -v) is set in a shell before the tool starts.
TEST_F(HardInputTest, OutOfMemoryIsOneErrorLine) {
#ifdef OSTINATO_SANITIZE
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit";
#else
  // A music text of 1,200,000 notes (6 MB, which reads to 7 MB of notes, where the tools
  // start in 10 MB), and a song of 2,400 whole notes (a 20 MB WAV).
  const std::string many = dir_.file("many.txt");
  std::string text = "song TownTheme\n";
  for (int i = 0; i < 6000; ++i) {
    text += "pattern 0x18\n";
    for (int n = 0; n < 200; ++n) text += "C4.1 ";
    text += "\n\n\n\n";
  }
  write_file(many, text + "sequence 1\n");
  const std::string long_song = dir_.file("long.txt");
  std::string notes;
  for (int n = 0; n < 60; ++n) notes += "C4.1 ";
  std::string sequence = "sequence";
  for (int n = 0; n < 40; ++n) sequence += " 1";
  write_file(long_song, "song TownTheme\npattern 0x18\n" + notes + "\n\n\n\n" + sequence + "\n");
  struct Case {
    std::vector<std::string> argv;
    const char* kib;  // the limit of ulimit -v
    const char* stage;
  };
  const Case cases[] = {
      {{MODDER_PATH, many, "--rom", rom_, "--output", out_}, "16000", "reading the music text"},
      {{SOUNDCHECK_PATH, long_song, "--rom", rom_, "--song", "TownTheme", "--wav", out_},
       "40000", "rendering the WAV file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v \"$0\" && exec \"$@\"", c.kib};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    argv.push_back("--minloglevel=1");
    const test::RunResult r = test::run(argv);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(test::log_messages(r.err, 'E'),
                ::testing::Contains(std::string("out of memory while ") + c.stage))
        << r.err.substr(0, 2000);
    EXPECT_EQ(read_file(out_), "old");
    EXPECT_EQ(folder_names(dir_.path()),
              (std::set<std::string>{"in.nes", "out.nes", "t.txt", "endless", "many.txt",
                                     "long.txt"}));
  }
#endif
}

// A music text file longer than modder reads is refused by its size, before any of it is
// read: within an address space far smaller than the 64 MiB it would read first.
TEST_F(HardInputTest, ATooLongTextFileIsRefusedUnread) {
#ifdef OSTINATO_SANITIZE
  GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than the limit";
#else
  const std::string huge = dir_.file("huge.txt");
  write_file(huge, "song TownTheme\n");
  ASSERT_EQ(truncate(huge.c_str(), off_t{100} << 20), 0);  // sparse: 100 MiB on no disk
  const test::RunResult r = test::run({"/bin/sh", "-c", "ulimit -v 16000 && exec \"$@\"",
                                       "sh", MODDER_PATH, huge, "--rom", rom_, "--output",
                                       out_, "--minloglevel=1"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("Music text " + huge +
                               " is longer than 67108864 bytes (64 MiB), the most that is read"));
  EXPECT_EQ(read_file(out_), "old");
#endif
}

// A signal that arrives once the rename has begun waits for the save to complete, and
// modder then ends with status 0: the preloaded library delays the folder's sync, which
// comes after the rename, and says so through a FIFO.
TEST_F(HardInputTest, SignalAfterTheRenameWaitsForTheSave) {
  const std::string fifo = dir_.file("renamed");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const test::RunResult plain = test::run({MODDER_PATH, text_, "--rom", rom_, "--output",
                                           dir_.file("expected.nes")});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  const std::string expected = read_file(dir_.file("expected.nes"));
  ASSERT_EQ(std::remove(dir_.file("expected.nes").c_str()), 0);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    write_file(out_, "old");
    test::RunOptions options;
    options.environment = {"LD_PRELOAD=" SAVE_CALLS_PATH,
                           "OSTINATO_DELAY_FOLDER_FSYNC_FIFO=" + fifo};
    test::Child child({MODDER_PATH, text_, "--rom", rom_, "--output", out_}, "", options);
    const int renamed = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(renamed, 0);
    pollfd wait_for = {renamed, POLLIN, 0};
    ASSERT_EQ(poll(&wait_for, 1, 20000), 1) << "modder did not reach its folder sync";
    char byte = 0;
    ASSERT_EQ(read(renamed, &byte, 1), 1);
    close(renamed);
    ASSERT_EQ(kill(child.pid(), signal_number), 0);
    const test::RunResult r = child.wait();
    EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
    EXPECT_EQ(read_file(out_), expected);
    EXPECT_EQ(folder_names(dir_.path()),
              (std::set<std::string>{"in.nes", "out.nes", "t.txt", "endless", "renamed"}));
  }
}

// Saves sent a signal at random moments: status 0 always means the new image is in
// place, any other status the old file as it was; nothing is left behind. Bounded to
// about two seconds (scripts/signal-soak.sh runs the long loop).
TEST_F(HardInputTest, ExitStatusTellsTheTruthAtRandomSignals) {
  const test::RunResult plain = test::run({MODDER_PATH, text_, "--rom", rom_, "--output",
                                           dir_.file("expected.nes")});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  const std::string expected = read_file(dir_.file("expected.nes"));
  ASSERT_EQ(std::remove(dir_.file("expected.nes").c_str()), 0);
  std::mt19937 random(29);
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  const auto start = std::chrono::steady_clock::now();
  int runs = 0;
  int completed = 0;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
    write_file(out_, "old");
    const int signal_number = signals[random() % 3];
    const auto delay = std::chrono::microseconds(random() % 20000);
    test::Child child({MODDER_PATH, text_, "--rom", rom_, "--output", out_,
                       "--minloglevel=1"}, "", test::RunOptions());
    std::this_thread::sleep_for(delay);
    kill(child.pid(), signal_number);
    const test::RunResult r = child.wait();
    ++runs;
    if (r.exit_code == 0) {
      ++completed;
      ASSERT_EQ(read_file(out_), expected) << "run " << runs;
    } else {
      ASSERT_EQ(r.exit_code, 128 + signal_number) << "run " << runs << ": " << r.err;
      ASSERT_EQ(read_file(out_), "old") << "run " << runs;
    }
    ASSERT_EQ(folder_names(dir_.path()),
              (std::set<std::string>{"in.nes", "out.nes", "t.txt", "endless"}))
        << "run " << runs;
  }
  EXPECT_GT(runs, 10);
  RecordProperty("runs", runs);
  RecordProperty("completed", completed);
}
#endif  // !_WIN32

}  // namespace
}  // namespace ostinato

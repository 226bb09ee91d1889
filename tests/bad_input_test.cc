// The bad-input catalogue: every case runs the built tools on a damaged ROM file, a bad
// music text or a bad output path, and checks the exit status, a fragment of the message,
// that standard output stays empty on error and that no output file is left or changed.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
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
      {"high_bytes_in_name", [] { return std::string("song TownTheme\xe9\n"); }, 1,
       "Unknown song name TownTheme\xe9"},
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
       "<stdin>:4: channel 1 of TownTheme pattern 1 lasts 48 ticks, and channel 0 96: the game"
       " would read on past its last note into the notes stored after it; give channels 1 and 2"
       " the length of channel 0"},
      {"channel_2_shorter", [] { return song_with("# a comment first\npattern 0x18\nC4.4\n\nr.2\nC4.1\n"); }, 1,
       "<stdin>:6: channel 2 of TownTheme pattern 1 lasts 48 ticks, and channel 0 96"},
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

TEST(OutputPathTest, ReadOnlyFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "a read-only POSIX folder (Windows ignores a folder's read-only flag)";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  test::TempDir dir;
  const std::string rom = dir.path() + "/in.nes";
  write_file(rom, sample_bytes());
  const std::string ro = dir.path() + "/ro";
  mkdir(ro.c_str(), 0555);
  const test::RunResult r =
      test::run({MODDER_PATH, "--rom", rom, "--output", ro + "/out.nes"}, "");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("Cannot write " + ro + "/out.nes: Permission denied"));
#endif
}

}  // namespace
}  // namespace ostinato

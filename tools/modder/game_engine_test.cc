// End-to-end tests of --game_engine on the game-like image: scorelist's text through
// modder and back, the bytes a save keeps, each refusal, and the image without the flag.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/image/util.h"
#include "testing/game_like_rom.h"
#include "testing/note_lengths.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

// "0x01a2d2", as the tools print image addresses, and "0xa2d2", the CPU address of a
// loader line.
std::string hex(uint32_t a) {
  std::ostringstream out;
  out << ostinato::Address(a);
  return out.str();
}
std::string cpu_hex(uint32_t a) {
  std::ostringstream out;
  out << "0x" << std::hex << (a - 0x10000);
  return out.str();
}

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using test::file_exists;
using test::log_messages;
using test::read_file;
using test::run;
using test::write_file;

// The number of lines of text that begin with prefix.
int count_lines(const std::string& text, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : test::split_lines(text)) {
    if (line.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// text with one more pattern in song: a copy of its first pattern, played last.
std::string with_extra_pattern(const std::string& text, const std::string& song) {
  const size_t start = text.find("song " + song + "\n");
  const size_t first = text.find("pattern ", start);
  size_t copy_end = first;
  for (int line = 0; line < 5; ++line) copy_end = text.find('\n', copy_end) + 1;
  const size_t sequence = text.find("sequence", start);
  const size_t sequence_end = text.find('\n', sequence);
  int patterns = 0;
  for (size_t p = text.find("\npattern ", start); p < sequence;
       p = text.find("\npattern ", p + 1)) {
    ++patterns;
  }
  return text.substr(0, sequence) + text.substr(first, copy_end - first) +
         text.substr(sequence, sequence_end - sequence) + " " + std::to_string(patterns + 1) +
         text.substr(sequence_end);
}

class GameEngineTest : public ::testing::Test {
 protected:
  GameEngineTest() : image_(test::game_like_rom(&layout_)) { image_.write(rom_); }

  // scorelist on rom with the extra arguments; its whole result.
  test::RunResult scorelist(const std::string& rom, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {SCORELIST_PATH, "--rom", rom};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  // modder applying text to rom, saving to output, with the extra arguments.
  test::RunResult modder(const std::string& rom, const std::string& text,
                            const std::string& output, const std::vector<std::string>& args) {
    write_file(music_, text);
    std::vector<std::string> argv = {TOOL_PATH, music_, "--rom", rom, "--output", output};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  // The file's bytes of the image from a to end.
  std::string image_part(const std::string& path, uint32_t a, uint32_t end) {
    return read_file(path).substr(16 + a, end - a);
  }

  test::TempDir dir_;
  test::GameLikeLayout layout_;
  test::RomBuilder image_;
  const std::string rom_ = dir_.file("game.nes");
  const std::string music_ = dir_.file("music.txt");
  const std::string saved_ = dir_.file("saved.nes");
};

TEST_F(GameEngineTest, TextGoesThroughModderAndBackUnchanged) {
  const test::RunResult listed = scorelist(rom_, {"--game_engine"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(count_lines(listed.out, "song "), 25);
  EXPECT_EQ(count_lines(listed.out, "song Title"), 5);

  const test::RunResult saved = modder(rom_, listed.out, saved_, {"--game_engine"});
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_THAT(log_messages(saved.err, 'W'), IsEmpty());
  const test::RunResult again = scorelist(saved_, {"--game_engine"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, listed.out);

  // The title engine's tables and code, its song table, its data and its room keep their bytes.
  EXPECT_EQ(image_part(saved_, layout_.title_noise, layout_.title_room_end),
            image_part(rom_, layout_.title_noise, layout_.title_room_end));
  // Each packed table ends where it ended, and the free space behind the last stays 0xff.
  for (uint32_t end : layout_.ends) {
    EXPECT_EQ(image_part(saved_, end, end + 8), image_part(rom_, end, end + 8)) << end;
  }
  EXPECT_EQ(image_part(saved_, layout_.ends[3], layout_.free_end),
            std::string(layout_.free_end - layout_.ends[3], '\xff'));

  // A second save of the same text is accepted and writes the same image.
  const std::string second = dir_.file("second.nes");
  const test::RunResult twice = modder(saved_, listed.out, second, {"--game_engine"});
  ASSERT_EQ(twice.exit_code, 0) << twice.err;
  EXPECT_EQ(read_file(second), read_file(saved_));
}

// The image's note length table has six rows, for the tempo bytes 0x00 to 0x28, and other
// data behind them; every main-engine pattern's tempo byte starts one of the rows.
TEST_F(GameEngineTest, LengthTableHasSixRowsAndTheTemposStartThem) {
  const std::string table = image_part(rom_, test::kNoteLengthTable, test::kGameLikeLengthTableEnd);
  ASSERT_EQ(table.size(), 6u * 8u);
  for (size_t i = 0; i < table.size(); ++i) EXPECT_NE(table[i], '\0') << i;  // every length
  // Behind them lies other data, not the row that tempo 0x30 would need: its first byte
  // would be the frames of 24 ticks.
  const int seventh = (test::kIndexTicks[0] * (0x30 + 8) + 64) / 128;
  EXPECT_NE(static_cast<uint8_t>(read_file(rom_)[16 + test::kGameLikeLengthTableEnd]), seventh);
  const test::RunResult listed = scorelist(rom_, {"--game_engine"});
  int patterns = 0;
  for (const std::string& line : test::split_lines(listed.out)) {
    if (line.rfind("pattern ", 0) != 0) continue;
    ++patterns;
    const unsigned long tempo = std::stoul(line.substr(8), nullptr, 0);
    const bool voicing = line.find(' ', 8) != std::string::npos;
    EXPECT_TRUE(voicing || (tempo % 8 == 0 && tempo <= 0x28)) << line;
  }
  EXPECT_GT(patterns, 20);
}

TEST_F(GameEngineTest, Refusals) {
  struct Case {
    const char* text;
    const char* fatal;  // after the place, "<music text>:"
  };
  const Case kCases[] = {
      // The second note of channel 3 would be the byte 0x00.
      {"song TownTheme\npattern 0x18\nC4.4\n\n\nx.2 r.1\nsequence 1\n",
       "6:5: note 2 (r.1) of channel 3 is a rest of one unit, which the noise channel cannot "
       "store: it keeps its rests at pitch offset 0, and with the duration 1 that is the byte "
       "0x00, which ends the channel"},
      // The length table's rows start at 0x00, 0x08, ..., 0x28; other data follows.
      {"song TownTheme\npattern 0x21\nC4.4\n\n\n\nsequence 1\n",
       "2:9: tempo byte 0x21 is not the start of a row of the game's note length table, whose "
       "six rows of eight start at 0x00, 0x08, 0x10, 0x18, 0x20 and 0x28: its notes would take "
       "their lengths from two rows"},
      {"song TownTheme\npattern 0x30\nC4.4\n\n\n\nsequence 1\n",
       "2:9: tempo byte 0x30 is not the start of a row of the game's note length table, whose "
       "six rows of eight start at 0x00, 0x08, 0x10, 0x18, 0x20 and 0x28: its notes would take "
       "their lengths from the bytes after the table"},
      // The console's timers take 11 bits.
      {"song TownTheme\npattern 0x18\nr.2 C1.2\n\n\n\nsequence 1\n",
       "3:5: note 2 (C1.2): its period 0xd5b is more than the console's 11-bit timer holds (up "
       "to 0x7ff): channel 0 cannot sound it; A1 is the lowest note it plays"},
      {"song TownTheme\npattern 0x18\nC4.4\n\nG#1.4\n\nsequence 1\n",
       "5:1: note 1 (G#1.4): its period 0x86a is more than the console's 11-bit timer holds (up "
       "to 0x7ff): channel 2 cannot sound it; A1 is the lowest note it plays"},
  };
  for (const Case& c : kCases) {
    const test::RunResult r = modder(rom_, c.text, saved_, {"--game_engine"});
    EXPECT_EQ(r.exit_code, 1) << c.text;
    EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre(music_ + ":" + c.fatal));
    EXPECT_FALSE(file_exists(saved_));
  }
  // Without the flag a title-screen song and a loader Title line are the main engine's, and
  // accepted (the pitch limit aside).
  const test::RunResult plain =
      modder(rom_, "song TitleThemeMain\n\nloader Title 0x84da\n", saved_, {});
  EXPECT_THAT(log_messages(plain.err, 'F'),
              ElementsAre("There are only slots for 30 unique pitches."));
}

// Without the flag, a tempo byte between rows and a period beyond the timers are warnings
// at their place; a tempo byte past the game's six rows is no problem then, since images
// other than the game's may have more rows.
TEST_F(GameEngineTest, WithoutTheFlagPlayingProblemsAreWarnings) {
  const test::RunResult r = modder(
      rom_, "song TownTheme\npattern 0x21\nC1.4\n\n\n\npattern 0x30\nC4.4\n\n\n\nsequence 1 2\n",
      saved_, {});
  EXPECT_THAT(log_messages(r.err, 'W'),
              ElementsAre(music_ + ":2:9: tempo byte 0x21 is not a multiple of 8: its notes take "
                                   "their lengths across two rows of the note length table",
                          music_ + ":3:1: note 1 (C1.4): its period 0xd5b is more than the "
                                   "console's 11-bit timer holds (up to 0x7ff): channel 0 cannot "
                                   "sound it; A1 is the lowest note it plays"));
}

TEST_F(GameEngineTest, WithoutTheFlagTheLimitRefusesAndModderPointsAtTheFlag) {
  const test::RunResult listed = scorelist(rom_, {});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(count_lines(listed.out, "song "), 25);

  // Read by the main engine's layout, the title screen's songs have channels shorter than
  // channel 0, which that layout cannot store: refused, with the hint.
  const test::RunResult all = modder(rom_, listed.out, saved_, {});
  EXPECT_EQ(all.exit_code, 1);
  EXPECT_THAT(log_messages(all.err, 'F'),
              ElementsAre(music_ + ":13: channel 2 of TitleThemeStart pattern 1 lasts 7 "
                                   "units, and channel 0 14 1/3 units: the game would read on past its last note "
                                   "into the notes stored after it; give channels 1 and 2 the "
                                   "length of channel 0; the title screen plays its songs with "
                                   "a sound engine of its own: for the game's own image, run "
                                   "scorelist and modder with --game_engine"));

  // Without them, the text runs into the pitch limit, and the hint comes first.
  const std::string main_songs = listed.out.substr(listed.out.find("song OverworldIntro"));
  const test::RunResult r = modder(rom_, main_songs, saved_, {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(log_messages(r.err, 'W'),
              ElementsAre("The songs use 37 distinct pitches, more than the 30 slots; read as "
                          "the game's own sound engines play them, without the title-screen "
                          "songs and with channel 3's notes of pitch offset 0 as rests, they use "
                          "30: for the game's own image, run scorelist and modder with "
                          "--game_engine"));
  EXPECT_THAT(log_messages(r.err, 'F'),
              ElementsAre("There are only slots for 30 unique pitches."));
  // The hint comes first, before the save begins.
  const std::vector<std::string> lines = log_messages(r.err);
  const auto hint = std::find(lines.begin(), lines.end(), log_messages(r.err, 'W')[0]);
  const auto rebuild = std::find(lines.begin(), lines.end(), "Rebuilding pitch LUT");
  EXPECT_LT(hint, rebuild);
  EXPECT_FALSE(file_exists(saved_));
}

// A table grows into the free 0xff bytes behind the last one, and no further than its
// footprint where the tables are packed or the bytes behind it are not free: there a
// loader line's table is refused, and any other moves to free room.
// A table that must move, but whose loader code runs on into the next loader's (its JMP
// gone), is refused with the reason, by the save and by the dry run alike: the move
// would re-point the next table's operands too.
TEST_F(GameEngineTest, ATableWhoseLoaderWalkReachesAnotherStays) {
  test::RomBuilder b = test::game_like_rom();
  b.byte(0x19c0e + 6, 0xea);  // the palace loader's JMP
  const std::string rom = dir_.file("packed.nes");
  b.write(rom);
  const std::string grown = with_extra_pattern(scorelist(rom, {"--game_engine"}).out,
                                               "CrystalFanfare");
  const std::string reason = "Cannot move the song table of the palace loader at 0x019c0e: "
                             "its loader code reaches, with no JMP before it, the great palace"
                             " loader at 0x019c4b";
  const test::RunResult saved = modder(rom, grown, saved_, {"--game_engine"});
  EXPECT_EQ(saved.exit_code, 1);
  ASSERT_EQ(log_messages(saved.err, 'F').size(), 1u) << saved.err;
  EXPECT_THAT(log_messages(saved.err, 'E'),
              Contains(::testing::AllOf(HasSubstr("does not fit where it is, and cannot move: "),
                                         HasSubstr(reason))));
  EXPECT_FALSE(file_exists(saved_));
  const test::RunResult dry = modder(rom, grown, saved_, {"--game_engine", "--dry_run"});
  EXPECT_EQ(dry.exit_code, 1);
  EXPECT_FALSE(file_exists(saved_));
  EXPECT_THAT(dry.out, HasSubstr(reason));
  EXPECT_THAT(dry.out, ::testing::Not(HasSubstr("Move: ")));
}

TEST_F(GameEngineTest, TablesGrowOnlyIntoFreeSpace) {
  const std::string listed = scorelist(rom_, {"--game_engine"}).out;
  const std::string grown = with_extra_pattern(listed, "FinalBossTheme");
  const test::RunResult r = modder(rom_, grown, saved_, {"--game_engine"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(scorelist(saved_, {"--game_engine"}).out, grown);
  // The new pattern's record, its note data and the longer sequence take free bytes right
  // behind the table: nothing before the table or past that free run changes.
  EXPECT_EQ(image_part(saved_, 0, layout_.tables[3]), image_part(rom_, 0, layout_.tables[3]));
  EXPECT_EQ(image_part(saved_, layout_.free_end, 0x40000),
            image_part(rom_, layout_.free_end, 0x40000));
  EXPECT_NE(image_part(saved_, layout_.ends[3], layout_.free_end),
            image_part(rom_, layout_.ends[3], layout_.free_end));
  // Saved again, the grown table is left as it is.
  const std::string second = dir_.file("second.nes");
  EXPECT_EQ(modder(saved_, grown, second, {"--game_engine"}).exit_code, 0);
  EXPECT_EQ(read_file(second), read_file(saved_));

  struct Case {
    std::string text;
    std::string fatal;
  };
  // A loader line that keeps each table where it is: the room rule then moves none. An
  // extra OverworldIntro pattern takes a sequence entry, 8 bytes of metadata and 18 of note
  // data; an extra CrystalFanfare pattern 6 bytes of metadata instead.
  const std::array<uint32_t, 4>& t = layout_.tables;
  const std::array<uint32_t, 4>& e = layout_.ends;
  const auto grows = [](const std::string& name, uint32_t table, uint32_t end,
                        uint32_t needed) {
    return "Song table " + name + " at " + hex(table) + " grows past the bytes that its songs took when the "
           "image was loaded (" + hex(table) + "-" + hex(end - 1) + ") into bytes that are not "
           "free: it needs " + std::to_string(needed) + " bytes, and " +
           std::to_string(end - table) + " are available; ";
  };
  const Case kCases[] = {
      {"loader Overworld 0xa000\n" + with_extra_pattern(listed, "OverworldIntro"),
       grows("Overworld", t[0], e[0], e[0] - t[0] + 27) + hex(e[0]) +
           " is used by the bytes that song table Town took when loaded (" + hex(t[1]) + "-" +
           hex(e[1] - 1) + ")"},
      // Eight 0x00 bytes lie between the palace and the great-palace table.
      {"loader Palace " + cpu_hex(t[2]) + "\n" + with_extra_pattern(listed, "CrystalFanfare"),
       grows("Palace", t[2], e[2], e[2] - t[2] + 25) + hex(e[2]) + " held 0x00 when the image was loaded"},
      // Moved onto the title screen's table, which stays as loaded.
      {"loader Overworld 0x84da\n",
       "Song table Overworld at 0x0184da grows past the bytes that its songs took when the "
       "image was loaded (" + hex(t[0]) + "-" + hex(e[0] - 1) + ") into bytes that are not "
       "free: it needs " + std::to_string(e[0] - t[0]) + " bytes, and 0 are available; "
       "0x0184da is used by the bytes that song table Title took when loaded (0x0184da-" +
           hex(layout_.title_end - 1) + ")"},
  };
  const std::string refused = dir_.file("refused.nes");
  for (const Case& c : kCases) {
    const test::RunResult bad = modder(rom_, c.text, refused, {"--game_engine"});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_THAT(log_messages(bad.err, 'F'), ElementsAre(c.fatal));
    EXPECT_FALSE(file_exists(refused));
  }

  // Without such a line each moves to free room by itself, and reads back as it was given.
  for (const char* song : {"OverworldIntro", "CrystalFanfare"}) {
    const std::string text = with_extra_pattern(listed, song);
    const std::string moved = dir_.file("moved.nes");
    const test::RunResult r = modder(rom_, text, moved, {"--game_engine"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(log_messages(r.err, 'I'), Contains(HasSubstr(" and moves to "))) << song;
    EXPECT_EQ(scorelist(moved, {"--game_engine"}).out, text);
  }

  // Moved into the free space, a table is accepted and reads back the same.
  const std::string moved = dir_.file("moved.nes");
  ASSERT_EQ(modder(rom_, "loader GreatPalace 0xb000\n", moved, {"--game_engine"}).exit_code, 0);
  EXPECT_EQ(scorelist(moved, {"--game_engine"}).out, listed);
}

}  // namespace
}  // namespace ostinato

namespace ostinato {
namespace {

// A transpose moves the pitched channels only: the noise channel's hits, x, stay hits.
// Moved, x (G#3) would become A#3, which the image's pitch table has no slot for.
TEST_F(GameEngineTest, TransposeLeavesTheNoiseChannelAlone) {
  const std::string text =
      "song OverworldTheme\ntranspose 2\npattern 0x10\nC4.4\nr.4\nr.4\nx.2 x\nsequence 1\n";
  const test::RunResult saved = modder(rom_, text, saved_, {"--game_engine"});
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_THAT(log_messages(saved.err, 'W'), IsEmpty());
  EXPECT_EQ(scorelist(saved_, {"--game_engine", "--song=OverworldTheme"}).out,
            "song OverworldTheme\npattern 0x10\nD4.4\nr.4\nr.4\nx.2 x\nsequence 1\n\n");
}

// The game's noise channel plays a hit whatever the note's pitch: a pitched note there is
// saved as the hit, with a warning, and reads back as x.
TEST_F(GameEngineTest, APitchedNoteOfTheNoiseChannelIsSavedAsAHit) {
  const std::string text = "song OverworldTheme\npattern 0x10\nC4.4\nr.4\nr.4\nx.1 C4 A2.2\n"
                           "sequence 1\n";
  const test::RunResult saved = modder(rom_, text, saved_, {"--game_engine"});
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_THAT(log_messages(saved.err, 'W'),
              ElementsAre(HasSubstr("note 2 (C4.1): channel 3 plays noise hits"),
                          HasSubstr("note 3 (A2.2): channel 3 plays noise hits")));
  EXPECT_EQ(scorelist(saved_, {"--game_engine", "--song=OverworldTheme"}).out,
            "song OverworldTheme\npattern 0x10\nC4.4\nr.4\nr.4\nx.1 x x.2\nsequence 1\n\n");
  // The saved text goes through again without a warning, to the same image.
  const std::string second = dir_.file("second.nes");
  const test::RunResult twice = modder(
      saved_, scorelist(saved_, {"--game_engine"}).out, second, {"--game_engine"});
  ASSERT_EQ(twice.exit_code, 0) << twice.err;
  EXPECT_THAT(log_messages(twice.err, 'W'), IsEmpty());
  EXPECT_EQ(read_file(second), read_file(saved_));
}

}  // namespace
}  // namespace ostinato

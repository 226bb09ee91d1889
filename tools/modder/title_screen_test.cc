// End-to-end tests of the title-screen songs under --game_engine on the game-like image:
// scorelist prints them in the title engine's format, modder writes them in it, each
// refusal at its line, the warnings, the room behind the table, and loader Title.
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/game_like_rom.h"
#include "testing/sample_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using test::file_exists;
using test::log_messages;
using test::read_file;
using test::run;
using test::write_file;

// The five songs as the game-like image holds them (testing/game_like_rom.cc), read the
// title engine's way.
const char kTitleSongs[] =
    "song TitleIntro\n"
    "pattern 0x30 0x00\n"
    "C4.4 E4 G4 C5.8\n"
    "\n"
    "C3.10 C3.10\n"
    "\n"
    "sequence 1\n"
    "\n"
    "song TitleThemeStart\n"
    "pattern 0x00 0x18\n"
    "G4.2 A4 r B4 C5.4\n"
    "C4.6 E4.2 r.4\n"
    "C3.12\n"
    "n0.2 n1\n"
    "pattern 0x18 0x18\n"
    "C5.3 B4 A4.1 G4 F4.2 E4.4 r.4\n"
    "C4.3 B3 A3.1 G3 F3.2 E3.4 r\n"
    "F2.6 F2 F2.6\n"
    "n2.1 n3 n4 n3 n2 n3 n4 n3 n0.8 n1.2\n"
    "sequence 1 2\n"
    "\n"
    "song TitleThemeBuildup\n"
    "pattern 0x30 0x30\n"
    "C4.8 r\n"
    "r.16\n"
    "C2.8 D2\n"
    "n4.4\n"
    "sequence 1 1\n"
    "\n"
    "song TitleThemeMain\n"
    "pattern 0x18 0x00\n"
    "G5.12 C#7\n"
    "E5.4 D5 G5 E5 C5.4 D5\n"
    "C3.16 D3.6 E3.2\n"
    "n0.3 n0 n1 n2 n3 n4\n"
    "sequence 1\n"
    "\n"
    "song TitleThemeBreakdown\n"
    "pattern 0x00 0x30\n"
    "G3.10 A3 r.2\n"
    "D#3.10 F3 r.2\n"
    "\n"
    "n0.10 n1 n2.2\n"
    "sequence 1\n"
    "\n";

// text with its line "from" replaced by "to" (the first such line).
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) return "no " + from;
  return text.replace(at, from.size(), to);
}

// A title-screen pattern with channel 0 of count notes of one unit, channel 1 as long.
std::string long_pattern(int count) {
  std::string channel = "C4.1";
  for (int i = 1; i < count; ++i) channel += " D4";
  return "pattern 0x00 0x00\n" + channel + "\n" + channel + "\n\n\n";
}

class TitleScreenTest : public ::testing::Test {
 protected:
  TitleScreenTest() : image_(test::game_like_rom(&layout_)) { image_.write(rom_); }

  test::RunResult scorelist(const std::string& rom, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {SCORELIST_PATH, "--rom", rom, "--game_engine"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  // modder --game_engine applying text to the game-like image, saving to output.
  test::RunResult modder(const std::string& text, const std::string& output) {
    write_file(music_, text);
    return run({TOOL_PATH, music_, "--rom", rom_, "--output", output, "--game_engine"});
  }
  // The saved file's image bytes from a to end.
  std::string image_part(const std::string& path, uint32_t a, uint32_t end) {
    return read_file(path).substr(16 + a, end - a);
  }
  std::string title_part(const std::string& path) {
    return image_part(path, layout_.title_noise, layout_.title_room_end);
  }

  test::TempDir dir_;
  test::GameLikeLayout layout_;
  test::RomBuilder image_;
  const std::string rom_ = dir_.file("game.nes");
  const std::string music_ = dir_.file("music.txt");
  const std::string saved_ = dir_.file("saved.nes");
};

TEST_F(TitleScreenTest, ScorelistPrintsTheTitleEnginesFormat) {
  const test::RunResult r = scorelist(rom_, {});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("song OverworldIntro")), kTitleSongs);
  const std::string songs = kTitleSongs;
  const size_t main = songs.find("song TitleThemeMain");
  EXPECT_EQ(scorelist(rom_, {"--song=TitleThemeMain"}).out,
            songs.substr(main, songs.find("song TitleThemeBreakdown") - main));
}

// Each title-screen song's text alone, and all of them, save to the bytes they came from.
TEST_F(TitleScreenTest, UnchangedTextsSaveTheSameBytes) {
  for (const char* song : {"TitleIntro", "TitleThemeStart", "TitleThemeBuildup",
                           "TitleThemeMain", "TitleThemeBreakdown", ""}) {
    const std::string listed = scorelist(rom_, {std::string("--song=") + song}).out;
    const test::RunResult r = modder(listed, saved_);
    ASSERT_EQ(r.exit_code, 0) << song << r.err;
    EXPECT_THAT(log_messages(r.err, 'W'), IsEmpty()) << song;
    EXPECT_EQ(title_part(saved_), title_part(rom_)) << song;
    EXPECT_EQ(scorelist(saved_, {std::string("--song=") + song}).out, listed) << song;
  }
}

// A one-note edit of the last song rewrites the whole table, and only that note's byte
// changes: the other songs encode to the bytes they were read from.
TEST_F(TitleScreenTest, AOneNoteEditChangesOneByte) {
  const std::string listed = scorelist(rom_, {"--song=TitleThemeBreakdown"}).out;
  const test::RunResult r = modder(replaced(listed, "G3.10 A3 r.2", "G3.10 B3 r.2"), saved_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // TitleThemeBreakdown's note data is the table's last 16 bytes: 8a 26 2a ...
  std::string expected = title_part(rom_);
  const uint32_t a3 = layout_.title_end - 16 + 2;
  ASSERT_EQ(expected[a3 - layout_.title_noise], '\x2a');
  expected[a3 - layout_.title_noise] = '\x2e';  // B3
  EXPECT_TRUE(title_part(saved_) == expected);
}

TEST_F(TitleScreenTest, AnEditedSongReadsBackAsEdited) {
  const std::string edit =
      "song TitleThemeBuildup\n"
      "pattern 0x18 0x30\n"
      "C4.4 C4.4 D4 r.12\n"
      "E4.16 r.8\n"
      "C2.10 D2.4 D2.10\n"
      "n1.10 n3.2 n3\n"
      "sequence 1 1\n"
      "\n";
  const test::RunResult r = modder(edit, saved_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(log_messages(r.err, 'W'), IsEmpty());
  EXPECT_EQ(scorelist(saved_, {"--song=TitleThemeBuildup"}).out, edit);
  // Every other song reads as before.
  std::string expected = scorelist(rom_, {}).out;
  const size_t buildup = expected.find("song TitleThemeBuildup");
  expected.replace(buildup, expected.find("song TitleThemeMain") - buildup, edit);
  EXPECT_EQ(scorelist(saved_, {}).out, expected);
  // Its note data, a length command wherever a duration is written: C4 C4 D4 r 0x00, E4
  // r, C2 (0x00 on the triangle) D2 D2, then the noise channel's sounds and its 0x00.
  const char kBytes[] = "\x83\x30\x83\x30\x34\x86\x02\x00\x87\x38\x85\x02\x8a\x00\x83\x04"
                        "\x8a\x04\x8a\x06\x82\x0e\x0e\x00";
  const std::string saved = image_part(saved_, layout_.title_table, layout_.title_room_end);
  EXPECT_NE(saved.find(std::string(kBytes, sizeof kBytes - 1)), std::string::npos);
}

TEST_F(TitleScreenTest, RefusalsAtTheirLines) {
  struct Case {
    std::string text;
    std::string fatal;  // after "<music text>:" when it names a line
  };
  const std::string main = "song TitleThemeMain\npattern 0x18 0x00\n";
  const std::string start = "song TitleThemeStart\n";
  const Case kCases[] = {
      {main + "G5.12 C#2\n",
       "3:7: note 2 (C#2) of channel 0 is not a note of the title screen's period table, "
       "which holds D2 to C#7 (and C2 on channels 1 and 2)"},
      {main + "C2.4\n",
       "3:1: note 1 (C2.4) of channel 0 is C2, which the title engine plays only on "
       "channels 1 and 2: on channel 0 its byte 0x00 ends the pattern"},
      {main + "C7.4\n\n\n\ntranspose 2\npattern 0x18 0x00\nC7.4\n",
       "9:1: note 1 (C7.4, transposed by 2) of channel 0 is not a note of the title "
       "screen's period table, which holds D2 to C#7 (and C2 on channels 1 and 2)"},
      {"song TitleThemeMain\npattern 0x18 0x20\n",
       "2:9: the envelope base 0x20 of channel 1 is none of the title "
       "engine's three, 0x00, 0x18 and 0x30"},
      {"song TitleThemeMain\npattern 0x18\n",
       "2:9: a title-screen pattern has no tempo byte but two numbers, the "
       "envelope bases of channels 0 and 1, each 0x00, 0x18 or 0x30"},
      {main + "C4.4\nC4.2\n",
       "4: channel 1 lasts 16 frames and channel 0 32: in a title-screen song channels 1 "
       "and 2 last exactly as long as channel 0"},
      {main + "C4.4\n\nC3.8\n",
       "5: channel 2 lasts 64 frames and channel 0 32: in a title-screen song channels 1 "
       "and 2 last exactly as long as channel 0"},
      {main + "C4.4\n\n\nn0.8\n",
       "6: channel 3 lasts 64 frames and channel 0 32: the noise channel may be shorter "
       "than channel 0, and then plays again from its first note, but not longer"},
      {main + "C4.t2\n",
       "3:1: note 1 (C4.t2) of channel 0 is a triplet, which the title engine cannot play; "
       "its durations are 1, 2, 3, 4, 6, 8, 10, 12 and 16 units of 8 frames"},
      {main + "C4.4 D4.5\n",
       "3:6: note 2 (D4.5) of channel 0 has a duration that the title engine cannot store; "
       "its durations are 1, 2, 3, 4, 6, 8, 10, 12 and 16 units of 8 frames"},
      {main + "C4\n",
       "3:1: note 1 (C4) of channel 0 has no duration, and the first note of a "
       "title-screen channel needs one"},
      {main + "C4.4\nn0.4\n",
       "4:1: note 1 (n0.4) of channel 1 is a noise sound, which only channel 3 plays"},
      {main + "C4.4\n\n\nr.4\n",
       "6:1: note 1 (r.4) of channel 3 is not one of the noise channel's five sounds, n0 "
       "to n4: the title engine's noise channel plays no pitches and no rests"},
      // The one-byte offset of channel 1: channel 0 takes 1 + 300 + 1 bytes.
      {"song TitleThemeMain\n" + long_pattern(300) + "sequence 1\n",
       "Song table Title at 0x0184da: TitleThemeMain pattern 1 does not fit the one-byte "
       "offset of its channel 1: channel 0 needs 302 bytes, and 255 are available"},
      // Songs 2 to 5 with nothing on channel 0: the chain would never play a frame.
      {start + "song TitleThemeBuildup\nsong TitleThemeMain\nsong TitleThemeBreakdown\n",
       "Cannot write the title-screen songs: none of TitleThemeStart, TitleThemeBuildup, "
       "TitleThemeMain and TitleThemeBreakdown plays a note on channel 0, and the title "
       "screen plays them one after the other, round and round, each until its channel 0 "
       "ends: the chain would go round forever within one frame"},
  };
  for (const Case& c : kCases) {
    const test::RunResult r = modder(c.text, saved_);
    EXPECT_EQ(r.exit_code, 1) << c.text;
    const bool placed = c.fatal[0] >= '0' && c.fatal[0] <= '9';
    EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre((placed ? music_ + ":" : "") + c.fatal))
        << c.text;
    EXPECT_FALSE(file_exists(saved_)) << c.text;
  }
}

TEST_F(TitleScreenTest, Warnings) {
  const std::string listed = scorelist(rom_, {}).out;
  struct Case {
    std::string text;
    std::string warning;  // after "<music text>:" when it names a line
  };
  const Case kCases[] = {
      // Channel 1 of the intro as long as channel 0: accepted, never played.
      {replaced(kTitleSongs, "C4.4 E4 G4 C5.8\n\n", "C4.4 E4 G4 C5.8\nC4.4 E4 G4 C5.8\n"),
       "4: TitleIntro's channel 1 is never played: the title screen plays its intro with "
       "pulse 1 repeating channel 0's notes 8 frames later"},
      // TitleThemeStart plays its first pattern once more: 96 frames more.
      {replaced(listed, "sequence 1 2\n", "sequence 1 2 1\n"),
       "TitleIntro and TitleThemeStart now last 496 frames together, and 400 when the image "
       "was loaded: the title screen scrolls its picture while TitleThemeStart plays and moves "
       "on when TitleThemeMain starts, so that moment moves"},
  };
  for (const Case& c : kCases) {
    const test::RunResult r = modder(c.text, saved_);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const bool placed = c.warning[0] >= '0' && c.warning[0] <= '9';
    EXPECT_THAT(log_messages(r.err, 'W'), ElementsAre((placed ? music_ + ":" : "") + c.warning));
    const std::string title_part = c.text.substr(0, c.text.find("song OverworldIntro"));
    EXPECT_EQ(scorelist(saved_, {}).out.substr(0, title_part.size()), title_part);
  }
  // A longer TitleThemeBuildup does not move the moment: no warning.
  const test::RunResult buildup =
      modder(replaced(listed, "sequence 1 1\n", "sequence 1 1 1\n"), saved_);
  ASSERT_EQ(buildup.exit_code, 0) << buildup.err;
  EXPECT_THAT(log_messages(buildup.err, 'W'), IsEmpty());
}

// The title-screen table grows into the 0xff bytes behind it, up to the main engine's code;
// past them it moves to free room, unless a loader line placed it.
TEST_F(TitleScreenTest, GrowsIntoItsRoomAndNoFurther) {
  const std::string listed = scorelist(rom_, {}).out;
  const std::string grown = replaced(
      listed, "sequence 1\n\nsong TitleThemeBreakdown",
      long_pattern(100) + "sequence 1 2\n\nsong TitleThemeBreakdown");
  const test::RunResult r = modder(grown, saved_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(scorelist(saved_, {}).out, grown);
  // A sequence entry, 8 bytes of record and 102 + 101 of note data more (a length command,
  // 100 notes and channel 0's end byte; channel 1 without one), in what was free.
  const uint32_t end = layout_.title_end + 1 + 8 + 203;
  EXPECT_NE(image_part(saved_, end - 1, end), "\xff");
  EXPECT_EQ(image_part(saved_, end, layout_.title_room_end),
            std::string(layout_.title_room_end - end, '\xff'));
  EXPECT_EQ(image_part(saved_, layout_.title_room_end, layout_.title_room_end + 16),
            image_part(rom_, layout_.title_room_end, layout_.title_room_end + 16));

  // Thirteen such patterns do not fit before the main engine's code: 196 bytes as loaded and
  // 13 * 212 more.
  std::string patterns;
  std::string sequence = "sequence 1";
  for (int p = 2; p <= 14; ++p) {
    patterns += long_pattern(100);
    sequence += " " + std::to_string(p);
  }
  const std::string too_big = replaced(
      listed, "sequence 1\n\nsong TitleThemeBreakdown",
      patterns + sequence + "\n\nsong TitleThemeBreakdown");
  // Placed there by a loader line, the table stays, and is refused.
  const test::RunResult big = modder("loader Title 0x84da\n" + too_big, saved_ + ".big");
  EXPECT_EQ(big.exit_code, 1);
  EXPECT_THAT(log_messages(big.err, 'F'),
              ElementsAre("Song table Title at 0x0184da grows past the bytes that its songs took "
                          "when the image was loaded (0x0184da-0x01859d) into bytes that are not "
                          "free: it needs 2952 bytes, and 2854 are available; 0x019000 held 0xa5 "
                          "when the image was loaded"));
  EXPECT_FALSE(file_exists(saved_ + ".big"));
  // Without the line it moves to the smallest free run that holds it, and reads back.
  const test::RunResult moved = modder(too_big, saved_ + ".moved");
  ASSERT_EQ(moved.exit_code, 0) << moved.err;
  EXPECT_THAT(log_messages(moved.err, 'I'),
              Contains(StartsWith("Song table Title does not fit at 0x0184da and moves to ")));
  EXPECT_EQ(scorelist(saved_ + ".moved", {}).out, too_big);
}

TEST_F(TitleScreenTest, LoaderTitleMovesTheTableAndEveryOperand) {
  const std::string listed = scorelist(rom_, {}).out;
  const test::RunResult r = modder("loader Title 0x8a00\n", saved_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(scorelist(saved_, {}).out, listed);
  // The loader's ten LDA table,Y: the slot, the sequence entry, the entry before it (table
  // - 1) and the record's bytes 1 to 7.
  const std::string saved = read_file(saved_);
  const auto operand = [&](uint32_t a) {
    return static_cast<uint8_t>(saved[16 + a]) | static_cast<uint8_t>(saved[17 + a]) << 8;
  };
  const uint32_t kOperands[] = {0x182fe, 0x18302, 0x18306, 0x1830a, 0x1830f,
                                0x18314, 0x18319, 0x1831e, 0x18323, 0x18328};
  const int kDeltas[] = {0, 0, -1, 1, 2, 3, 4, 5, 6, 7};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(operand(kOperands[i]), 0x8a00 + kDeltas[i]) << i;
  }
  // Where the table does not fit: 128 bytes before the main engine's code.
  const test::RunResult tight = modder("loader Title 0x8f80\n", saved_ + ".tight");
  EXPECT_EQ(tight.exit_code, 1);
  EXPECT_THAT(log_messages(tight.err, 'F'),
              ElementsAre("Song table Title at 0x018f80 grows past the bytes that its songs "
                          "took when the image was loaded (0x0184da-0x01859d) into bytes that "
                          "are not free: it needs 196 bytes, and 128 are available; 0x019000 "
                          "held 0xa5 when the image was loaded"));
}

// An image whose songs 2 to 5 played nothing when loaded saves an edit of the title screen
// with a warning: the save does not break the chain, which was broken.
TEST(TitleScreenChainTest, AChainThatPlayedNothingAsLoadedIsAWarning) {
  test::TempDir dir;
  test::GameLikeLayout layout;
  test::RomBuilder b = test::game_like_rom(&layout);
  // Slots 1 to 4 play the empty sequence, at offset 20 (after 8 slot bytes and sequences
  // of 2, 3, 3, 2 and 2 bytes).
  for (uint32_t slot = 1; slot <= 4; ++slot) b.byte(layout.title_table + slot, 20);
  const std::string rom = dir.file("game.nes");
  b.write(rom);
  write_file(dir.file("music.txt"),
             "song TitleIntro\npattern 0x30 0x00\nD4.4 E4 G4 C5.8\n\nC3.10 C3.10\n\nsequence 1\n");
  const test::RunResult r = run({TOOL_PATH, dir.file("music.txt"), "--rom", rom, "--output",
                                 dir.file("saved.nes"), "--game_engine"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(log_messages(r.err, 'W'),
              ElementsAre("The title-screen songs: none of TitleThemeStart, TitleThemeBuildup, "
                          "TitleThemeMain and TitleThemeBreakdown plays a note on channel 0, and "
                          "the title screen plays them one after the other, round and round, "
                          "each until its channel 0 ends: the chain would go round forever "
                          "within one frame, as it does in the image as loaded"));
}

// Title-screen songs left as they were keep their table's bytes as loaded, also where the
// title engine could not store what it reads there: the sample image holds main-engine
// data in the title-screen table.
TEST(TitleScreenChainTest, SongsAsLoadedKeepTheirBytes) {
  test::TempDir dir;
  const std::string rom = dir.file("sample.nes");
  test::sample_rom().write(rom);
  write_file(dir.file("music.txt"), "song TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 1\n");
  const test::RunResult r = run({TOOL_PATH, dir.file("music.txt"), "--rom", rom, "--output",
                                 dir.file("saved.nes"), "--game_engine"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string before = read_file(rom);
  const std::string after = read_file(dir.file("saved.nes"));
  // From the table up to the main engine's code (the pitch table behind it is rebuilt).
  const size_t table = 16 + test::RomBuilder::kTitleScreenTable;
  const size_t size = 0x19000 - test::RomBuilder::kTitleScreenTable;
  EXPECT_TRUE(after.substr(table, size) == before.substr(table, size));
  // Changed, the title-screen songs must be what the title engine plays.
  write_file(dir.file("music.txt"), "song TitleIntro\npattern 0x30 0x00\nC4.4\n\n\n\nsequence 1\n");
  const test::RunResult changed = run({TOOL_PATH, dir.file("music.txt"), "--rom", rom,
                                       "--output", dir.file("changed.nes"), "--game_engine"});
  EXPECT_EQ(changed.exit_code, 1);
  EXPECT_FALSE(file_exists(dir.file("changed.nes")));
}

}  // namespace
}  // namespace ostinato

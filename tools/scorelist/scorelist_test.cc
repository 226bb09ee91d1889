// Tests of scorelist: the music text of songs, and the program run on synthetic images.
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/song.h"
#include "testing/music_builder.h"
#include "testing/note_lengths.h"
#include "testing/rom_builder.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"
#include "ostinato/music_text/writer.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::PatternBytes;
using test::RomBuilder;
using test::TableBytes;

// A small image: OverworldTheme, TownTheme and FinalBossTheme have patterns, the other
// 22 songs play the empty sequence of their tables.
RomBuilder small_image() {
  RomBuilder b;
  // An image without the loaders is refused, so no song could be read from it;
  // ImageWithoutLoadersIsRefused covers that case.
  b.standard_loaders();
  // Slots 0 to 8: r, C4, E4, G4, C5, E3, G3, C2, A4; the rest of the table is 0 (rests).
  b.pitch_table({0, 427, 338, 284, 213, 678, 570, 1709, 253});
  // The length table of the sound code, by which the game's engine ends the channels.
  test::put_note_lengths(b);

  // In these note bytes, bits 1 to 5 give the pitch slot, and the top two bits together with bit 0
  // give the length. For example, 0x90 has slot bits 0x10, slot 8 (A4), and length bits 0x80,
  // printed as .2; 0x83 has slot 1 (C4) and length bits 0x81, printed as .t2. A 0x00 byte ends a
  // channel.
  TableBytes overworld;
  overworld.patterns = {
      // A4.2 r.1 (the rest in slot 9), channel 1 empty, C4.t2 E4 G4, and a channel 3 that
      // is shorter than channel 0 and ends in a 0 byte.
      PatternBytes{0x20, {0x90, 0x12, 0x00}, {}, {0x83, 0x85, 0x87}, {0x08, 0x00}},
      PatternBytes{0x00, {0x07, 0x00}, {}, {}, {}, 0x8a, 0x05},  // G4.6 with voicing
  };
  // Sequence 0 is empty and sequence 1 plays patterns 0, 1, 0, printed as "sequence 1 2 1".
  overworld.sequences = {{}, {0, 1, 0}};
  // Each slot names a sequence by its index, and the slots follow the title order of the table's
  // songs. Only slot 1, OverworldTheme, picks the sequence with patterns; OverworldIntro in slot 0
  // and the others get the empty one.
  overworld.slots = {0, 1, 0, 0, 0, 0, 0, 0};
  test::put_table(b, RomBuilder::kOverworldTable, overworld);

  TableBytes town;
  // All four channels are equally long, four notes of length 4 or two of length 8, and only
  // channel 0 carries the closing 0x00. TownTheme is expected to read the same with and without
  // --game_engine.
  town.patterns = {PatternBytes{0x18,
                                {0xc2, 0xc4, 0xc6, 0xc8, 0x00},  // C4.4 E4 G4 C5
                                {0xca, 0xcc, 0xc2, 0xc4},        // E3.4 G3 C4 E4
                                {0x4f, 0x4f},                    // C2.8 C2
                                {0x41, 0x41}}};                  // r.8 r
  town.sequences = {{}, {0, 0}};
  town.slots = {0, 1, 0, 0, 0, 0, 0, 0};
  test::put_table(b, RomBuilder::kTownTable, town);

  TableBytes great_palace;
  great_palace.patterns = {PatternBytes{0x30, {0xd0, 0x00}, {}, {}, {}}};  // A4.4
  great_palace.sequences = {{}, {0}};
  // Slot 6 is the seventh song of this table, FinalBossTheme, counting from GreatPalaceIntro in
  // slot 0.
  great_palace.slots = {0, 0, 0, 0, 0, 0, 1, 0};
  test::put_table(b, RomBuilder::kGreatPalaceTable, great_palace);
  return b;
}

// This text is compared on its own for --song=TownTheme and is also spliced into kAllSongs, so a
// change to the town table has to be matched only here.
const char kTownTheme[] =
    "song TownTheme\n"
    "pattern 0x18\n"
    "C4.4 E4 G4 C5\n"
    "E3.4 G3 C4 E4\n"
    "C2.8 C2\n"
    "r.8 r\n"
    "sequence 1 1\n"
    "\n";

// The whole listing in title order. A song without patterns is a bare title line, while one with
// patterns closes with its sequence and a blank line. The blank lines inside a pattern are empty
// channels: the three after "G4.6" are channels 1 to 3. The std::string around the first literals
// is needed because + cannot join two character arrays.
const std::string kAllSongs = std::string(
                                  "song TitleIntro\n"
                                  "song TitleThemeStart\n"
                                  "song TitleThemeBuildup\n"
                                  "song TitleThemeMain\n"
                                  "song TitleThemeBreakdown\n"
                                  "song OverworldIntro\n"
                                  "song OverworldTheme\n"
                                  "pattern 0x20\n"
                                  "A4.2 r.1\n"
                                  "\n"
                                  "C4.t2 E4 G4\n"
                                  "C5.1\n"
                                  "pattern 0x8a 0x05\n"
                                  "G4.6\n"
                                  "\n"
                                  "\n"
                                  "\n"
                                  "sequence 1 2 1\n"
                                  "\n"
                                  "song BattleTheme\n"
                                  "song CaveItemFanfare\n"
                                  "song TownIntro\n") +
                              kTownTheme +
                              "song HouseTheme\n"
                              "song TownItemFanfare\n"
                              "song PalaceIntro\n"
                              "song PalaceTheme\n"
                              "song BossTheme\n"
                              "song PalaceItemFanfare\n"
                              "song CrystalFanfare\n"
                              "song GreatPalaceIntro\n"
                              "song GreatPalaceTheme\n"
                              "song ZeldaTheme\n"
                              "song CreditsTheme\n"
                              "song GreatPalaceItemFanfare\n"
                              "song TriforceFanfare\n"
                              "song FinalBossTheme\n"
                              "pattern 0x30\n"
                              "A4.4\n"
                              "\n"
                              "\n"
                              "\n"
                              "sequence 1\n"
                              "\n";

// Each test gets its own temporary folder with a freshly written small image, and runs the real
// program on it as a subprocess.
class ScorelistTest : public ::testing::Test {
 protected:
  // The image has to be on disk before a test starts the program, which receives only its path.
  ScorelistTest() : rom_(dir_.file("small.nes")) { small_image().write(rom_); }

  // The program's path goes first, as argv[0], so tests pass just the arguments that follow it.
  test::RunResult scorelist(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {TOOL_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return test::run(argv);
  }

  // Declared before rom_, since members are initialized in declaration order and rom_ takes its
  // path from dir_.
  test::TempDir dir_;
  std::string rom_;
};

TEST_F(ScorelistTest, PrintsAllSongsInTitleOrder) {
  const test::RunResult r = scorelist({"--rom", rom_});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kAllSongs);
  // Loading and listing this image must not log a warning, even though 22 of its songs are empty.
  EXPECT_THAT(test::log_messages(r.err, 'W'), ::testing::IsEmpty());
}

TEST_F(ScorelistTest, EmptySongFlagPrintsAllSongs) {
  // The flag is present here but its value is empty, which is a different state of the optional
  // from leaving it out.
  const test::RunResult r = scorelist({"--rom=" + rom_, "--song="});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kAllSongs);
}

TEST_F(ScorelistTest, PrintsTheNamedSong) {
  const test::RunResult r = scorelist({"--rom", rom_, "--song", "TownTheme"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, kTownTheme);
  // BossTheme has no patterns in the small image, so just its title line is printed, without the
  // trailing blank line.
  const test::RunResult empty = scorelist({"--rom", rom_, "--song=BossTheme"});
  EXPECT_EQ(empty.out, "song BossTheme\n");
}

TEST_F(ScorelistTest, UnknownSongIsFatalAfterLoading) {
  // Only the case of the first letter differs from TownTheme, so this shows that titles match
  // case-sensitively and that the message suggests the nearest one.
  const test::RunResult r = scorelist({"--rom", rom_, "--song", "townTheme"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  const std::string message =
      "Unknown song title: townTheme; the nearest is TownTheme (scorelist --list lists all 25)";
  EXPECT_THAT(test::log_messages(r.err, 'F'), ElementsAre(message));
  const std::vector<std::string> messages = test::log_messages(r.err);
  // front() and back() need a non-empty vector, so the test stops here if nothing was logged.
  ASSERT_FALSE(messages.empty());
  // The first message comes from reading the image and the last is the fatal one, which shows that
  // the title is looked up only after the load.
  EXPECT_EQ(messages.front(), "Got address 0x0184da, from LSA $84da,y at 0x0182fd");
  EXPECT_EQ(messages.back(), message);
}

TEST_F(ScorelistTest, GameEngineReadsNoiseAndTheTitleScreenInItsOwnFormat) {
  // The expected text is the normal listing with a single note changed. The replacement covers the
  // four characters of "C5.1" and keeps the newline; "C5.1" occurs once in the listing, because
  // the town's C5 has no length suffix.
  std::string expected = kAllSongs;
  // OverworldTheme's channel-3 byte 0x08 (slot 4, C5) is the noise hit, x.
  expected.replace(expected.find("C5.1\n"), 4, "x.1");
  // The sample image's title-screen songs have no patterns in either format.
  ASSERT_EQ(expected.find("song TitleIntro\nsong TitleThemeStart\n"), 0u);
  const test::RunResult r = scorelist({"--rom", rom_, "--game_engine"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, expected);

  // Channel 3 of TownTheme holds only 0x41, slot 0, which is a rest in both readings, so its text
  // stays the same.
  const test::RunResult town = scorelist({"--rom", rom_, "--song=TownTheme", "--game_engine"});
  EXPECT_EQ(town.out, kTownTheme);
  // A title-screen song is also requested by name, as these are the songs that the flag reads in
  // another format.
  const test::RunResult title =
      scorelist({"--rom", rom_, "--song=TitleThemeStart", "--game_engine"});
  EXPECT_EQ(title.exit_code, 0) << title.err;
  EXPECT_EQ(title.out, "song TitleThemeStart\n");
}

TEST_F(ScorelistTest, MissingRomIsAnError) {
  const std::string missing = dir_.file("missing.nes");
  const test::RunResult r = scorelist({"--rom", missing, "--song", "TownTheme"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  // The load error must be the only message: the run stops before the song name is looked up.
  EXPECT_THAT(test::log_messages(r.err),
              ElementsAre("Cannot read ROM image " + missing + ": No such file or directory"));
}

TEST_F(ScorelistTest, ImageWithoutLoadersIsRefused) {
  const std::string blank = dir_.file("blank.nes");
  // The file is 262,160 zero bytes. It can be read, so the refusal comes from the check of the
  // loader's opcode, which finds 0x00 instead of 0xb9.
  test::write_file(blank, std::string(16 + 0x40000, '\0'));
  const test::RunResult r = scorelist({"--rom", blank});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(test::log_messages(r.err),
              ElementsAre("The title screen loader at 0x0182fd holds 0x00 where LDA "
                          "absolute,Y (0xb9) should be: the file does not look like a ROM "
                          "image of Zelda 2"));
}

TEST_F(ScorelistTest, UsageMessage) {
  const test::RunResult r = scorelist({"--helpshort"});
  // The description and the argument pattern are the strings main passes to init_tool; the
  // program's path is put between them.
  EXPECT_THAT(r.out, HasSubstr(std::string("Dumps the music from a Zelda 2 ROM.\n"
                                           "Example usage:\n") +
                               TOOL_PATH + " --rom <rom> [--song <songname>]"));
}

// These songs are built in memory and given straight to dump_song, which reaches combinations that
// the image tests don't cover.
TEST(DumpSongTest, SongsThatNoImageHolds) {
  Pattern voiced(Byte(0x8a), Byte(0x05), Pattern::parse_notes("C4.4"), {}, {}, {});
  Song unsequenced;
  unsequenced.add_pattern(voiced);
  std::ostringstream out;
  dump_song("HouseTheme", unsequenced, out);
  // With a pattern but no sequence, the word "sequence" stands alone on its line. The three empty
  // lines after "C4.4" are channels 1 to 3, and the last newline is the blank line that closes the
  // song.
  EXPECT_EQ(out.str(), "song HouseTheme\npattern 0x8a 0x05\nC4.4\n\n\n\nsequence\n\n");

  Song empty;
  empty.set_sequence({Byte(0)});  // a sequence without patterns prints nothing more
  std::ostringstream out2;
  dump_song("TitleIntro", empty, out2);
  EXPECT_EQ(out2.str(), "song TitleIntro\n");
}

}  // namespace
}  // namespace ostinato

// Tests of the layout check that a commit makes before it writes anything, at the layout's
// interface (a MusicState of an image's decoded music): each limit met exactly and crossed
// by one, the overlaps, the footprint warning, and that a refused commit logs every
// refusal. (That a refused save writes nothing: rom_commit_test.cc.)
#include "ostinato/layout/layout.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "absl/log/globals.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/layout/loaded_music.h"
#include "ostinato/music/credits.h"
#include "testing/blank_image.h"
#include "testing/decoded_image.h"
#include "testing/log_capture.h"
#include "testing/pitches.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::blank_image;
using test::DecodedImage;

using test::kC4;

// A pattern of tempo 0x18 whose channels hold that many C4 of one unit each (one note
// byte apiece).
Pattern notes_pattern(int ch0, int ch1 = 0, int ch2 = 0, int ch3 = 0) {
  auto notes = [](int count) { return std::vector<Note>(count, Note(kC4, 24)); };
  return Pattern(Byte(0x18), notes(ch0), notes(ch1), notes(ch2), notes(ch3));
}

// A song of count one-note patterns, or of the given patterns, with the sequence.
Song make_song(const std::vector<Pattern>& patterns, const std::vector<uint8_t>& sequence) {
  Song song;
  for (const Pattern& pattern : patterns) song.add_pattern(pattern);
  for (uint8_t entry : sequence) song.append_sequence(Byte(entry));
  return song;
}

// The loaders of the five tables, in table order.
constexpr Address kOverworldLoader = kSongTables[1].loader;
constexpr Address kTownLoader = kSongTables[2].loader;
constexpr Address kPalaceLoader = kSongTables[3].loader;
constexpr Address kGreatPalaceLoader = kSongTables[4].loader;

class LayoutTest : public ::testing::Test {
 protected:
  // The music of image, decoded without its loading messages.
  static DecodedImage load(const test::RomBuilder& image) {
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kError);
    DecodedImage rom = test::decoded(image.file_bytes());
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
    return rom;
  }

  // The messages of the problems that check_commit finds, refusals or warnings.
  static std::vector<std::string> problems(const DecodedImage& rom, bool refusals) {
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kError);
    const absl::StatusOr<LayoutCheck> check_or = check_commit(rom.state());
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
    std::vector<std::string> messages;
    if (!check_or.ok()) {
      ADD_FAILURE() << check_or.status();
      return messages;
    }
    const LayoutCheck& check = *check_or;
    for (const LayoutProblem& problem : check.problems) {
      if (problem.refuses == refusals) messages.push_back(problem.message);
    }
    EXPECT_EQ(check.refused(), refusals && !messages.empty());
    return messages;
  }
};

struct Case {
  const char* what;
  std::function<void(DecodedImage&)> change;
  std::vector<std::string> refusals;
};

// Moves the table of loader to the CPU address, quietly.
void move(DecodedImage& rom, Address loader, uint32_t address) {
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kError);
  EXPECT_TRUE(rom.music.move_table(&rom.image, loader, Address(address)).ok());
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
}

// Forty one-note patterns: 240 bytes of metadata.
std::vector<Pattern> forty_patterns() { return std::vector<Pattern>(40, notes_pattern(1)); }

const std::vector<Case>& cases() {
  static const std::vector<Case>* const kCases = new std::vector<Case>{
      // The town table's head: 8 slot bytes, TownIntro 1, TownTheme 3, HouseTheme 1,
      // TownItemFanfare 1, the empty sequence 1, 40 records of 6: 255.
      {"slots, sequences and metadata in exactly 255 bytes",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] = make_song(forty_patterns(), {0, 1});
       },
       {}},
      {"one sequence entry more: 256",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] = make_song(forty_patterns(), {0, 1, 2});
       },
       {"Song table Town at 0x01a3ca does not fit its one-byte offsets: its song table, "
        "sequences and metadata need 256 bytes, and 255 are available; the metadata of "
        "TownTheme pattern 40 is the first that does not fit"}},
      // A sequence of 255 entries is itself allowed, but it cannot fit with the rest.
      {"a sequence of 255 entries",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] =
             make_song({notes_pattern(1)}, std::vector<uint8_t>(255));
       },
       {"Song table Town at 0x01a3ca does not fit its one-byte offsets: its song table, "
        "sequences and metadata need 274 bytes, and 255 are available; the sequence of "
        "TownTheme is the first that does not fit"}},
      {"a sequence of 256 entries",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] =
             make_song({notes_pattern(1)}, std::vector<uint8_t>(256));
       },
       {"Song table Town at 0x01a3ca: the sequence of TownTheme has 256 entries, and a "
        "sequence holds at most 255",
        "Song table Town at 0x01a3ca does not fit its one-byte offsets: its song table, "
        "sequences and metadata need 275 bytes, and 255 are available; the sequence of "
        "TownTheme is the first that does not fit"}},
      // Notes that the engine cannot store, each named; the main engine stores a rest of
      // one unit on every channel.
      {"notes without a code",
       [](DecodedImage& rom) {
         const Note c4(kC4, 24);
         rom.music.songs[SongTitle::kTownTheme] = make_song(
             {Pattern(Byte(0x18), {c4, c4, c4, c4, c4}, {c4, c4, Note(kC4, 120)}, {},
                      {Note(Pitch(), Note::kOne), Note(kC4, Note::kTen)})},
             {0});
       },
       {"Cannot write song TownTheme: pattern 1, channel 1: note 3 (C4.?\?) has a duration "
        "that the game cannot store; the durations are 1, 2, 3, 4, 6, 8, t2 and t4",
        "Cannot write song TownTheme: pattern 1, channel 3: note 2 (C4.10) has a duration "
        "that the game cannot store; the durations are 1, 2, 3, 4, 6, 8, t2 and t4"}},
      // Channel offsets: channel 0 takes its notes and an end byte.
      {"channel 1 at offset 255",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] =
             make_song({notes_pattern(254, 1)}, {0});
       },
       {}},
      {"channel 1 at offset 256",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] =
             make_song({notes_pattern(255, 1)}, {0});
       },
       {"Song table Town at 0x01a3ca: TownTheme pattern 1 does not fit the one-byte offset of "
        "its channel 1: channel 0 needs 256 bytes, and 255 are available"}},
      {"channel 2 at offset 255",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] = make_song({notes_pattern(200, 54, 1)}, {0});
       },
       {}},
      // The second pattern breaks the rule, and the message names it.
      {"channel 2 at offset 256",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] =
             make_song({notes_pattern(1), notes_pattern(200, 55, 1)}, {0, 1});
       },
       {"Song table Town at 0x01a3ca: TownTheme pattern 2 does not fit the one-byte offset of "
        "its channel 2: channels 0 and 1 need 256 bytes, and 255 are available"}},
      {"channel 3 at offset 255",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] = make_song({notes_pattern(100, 100, 54, 1)}, {0});
       },
       {}},
      {"channel 3 at offset 256",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] = make_song({notes_pattern(100, 100, 55, 1)}, {0});
       },
       {"Song table Town at 0x01a3ca: TownTheme pattern 1 does not fit the one-byte offset of "
        "its channel 3: channels 0 to 2 need 256 bytes, and 255 are available"}},
      // Channels 0 to 2 may take more than 255 bytes when channel 3 is empty.
      {"no channel 3 behind 256 bytes",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] = make_song({notes_pattern(100, 100, 55)}, {0});
       },
       {}},
      // The great palace table at CPU 0xff00: a head of 23 bytes, then the note data.
      {"note data up to 0x1ffff",
       [](DecodedImage& rom) {
         move(rom, kGreatPalaceLoader, 0xff00);
         rom.music.songs[SongTitle::kFinalBossTheme] = make_song({notes_pattern(232)}, {0});
       },
       {}},
      {"note data up to 0x20000",
       [](DecodedImage& rom) {
         move(rom, kGreatPalaceLoader, 0xff00);
         rom.music.songs[SongTitle::kFinalBossTheme] = make_song({notes_pattern(233)}, {0});
       },
       {"Song table GreatPalace at 0x01ff00 does not fit the music bank: it needs 257 bytes, "
        "and 256 are available up to 0x01ffff, the last address a note-data pointer reaches; "
        "the note data of FinalBossTheme pattern 1 is the first that does not fit"}},
      // The town table has 613 bytes up to the palace table: a head of 20, then the notes.
      {"the town table up to the palace table",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] =
             make_song({notes_pattern(592)}, {0});
       },
       {}},
      {"the town table one byte into the palace table",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kTownTheme] =
             make_song({notes_pattern(593)}, {0});
       },
       {"Song table Town at 0x01a3ca runs into song table Palace (0x01a62f-0x01a63c), which is "
        "written after it: it needs 614 bytes, and 613 are available; the note data of "
        "TownTheme pattern 1 is the first that does not fit"}},
      {"the palace table moved right behind the town table",
       [](DecodedImage& rom) { move(rom, kPalaceLoader, 0xa3d7); },
       {}},
      {"the palace table moved onto the town table's last byte",
       [](DecodedImage& rom) { move(rom, kPalaceLoader, 0xa3d6); },
       {"Song table Town at 0x01a3ca runs into song table Palace (0x01a3d6-0x01a3e3), which is "
        "written after it: it needs 13 bytes, and 12 are available; the empty sequence is the "
        "first that does not fit"}},
      // Told from the lower table, here the one written later.
      {"the palace table moved below the town table, into it",
       [](DecodedImage& rom) { move(rom, kPalaceLoader, 0xa3c0); },
       {"Song table Palace at 0x01a3c0 runs into song table Town (0x01a3ca-0x01a3d6), which is "
        "written before it: it needs 14 bytes, and 10 are available; the sequence of "
        "BossTheme is the first that does not fit"}},
      {"two tables at one address",
       [](DecodedImage& rom) { move(rom, kTownLoader, 0xa000); },
       {"Song table Overworld at 0x01a000 runs into song table Town (0x01a000-0x01a00c), which "
        "is written after it: it needs 13 bytes, and 0 are available; the song table is the "
        "first that does not fit"}},
      // The rebuilt pitch table of an image without notes: two rests, 4 bytes.
      {"the town table right before the pitch table",
       [](DecodedImage& rom) { move(rom, kTownLoader, 0x9182); },
       {}},
      {"the town table one byte into the pitch table",
       [](DecodedImage& rom) { move(rom, kTownLoader, 0x9183); },
       {"Song table Town at 0x019183 runs into the pitch table (0x01918f-0x019192), which the "
        "same save writes: it needs 13 bytes, and 12 are available; the empty sequence is the "
        "first that does not fit"}},
      // The credits lie below the music bank, where no table can be read from.
      {"the town table right before the credits",
       [](DecodedImage& rom) { move(rom, kTownLoader, 0x524c); },
       {"Song table Town at 0x01524c lies outside the music bank (0x018000-0x01ffff), which the "
        "loader's operand names: give a CPU address from 0x8000 to 0xffff"}},
      {"the town table one byte into the credits",
       [](DecodedImage& rom) { move(rom, kTownLoader, 0x524d); },
       {"Song table Town at 0x01524d lies outside the music bank (0x018000-0x01ffff), which the "
        "loader's operand names: give a CPU address from 0x8000 to 0xffff",
        "Song table Town at 0x01524d runs into the credits (0x015259-0x0152a0), which the same "
        "save writes: it needs 13 bytes, and 12 are available; the empty sequence is the first "
        "that does not fit"}},
      // The overworld loader code: 11 bytes before its LDA at 0x19b90 up to its JMP.
      {"the town table right before the overworld loader code",
       [](DecodedImage& rom) { move(rom, kTownLoader, 0x9b78); },
       {}},
      {"the town table one byte into the overworld loader code",
       [](DecodedImage& rom) { move(rom, kTownLoader, 0x9b79); },
       {"Song table Town at 0x019b79 runs into the Overworld loader code (0x019b85-0x019b93): "
        "it needs 13 bytes, and 12 are available; the empty sequence is the first that does "
        "not fit"}},
      {"songs that cannot be written",
       [](DecodedImage& rom) {
         rom.music.songs[SongTitle::kBossTheme] = make_song({notes_pattern(1)}, {0, 1});
         rom.music.songs[SongTitle::kBossTheme]
             .add_pattern(Pattern(Byte(0x18), {Note(kC4, 24)}, {}, {}, {Note(kC4, 25)}));
         rom.music.songs[SongTitle::kBossTheme].append_sequence(Byte(5));
       },
       {"Cannot write song BossTheme: sequence entry 3 names pattern 6, but the song has 2 "
        "patterns",
        "Cannot write song BossTheme: pattern 2, channel 3: note 1 (C4.?\?) has a duration that "
        "the game cannot store; the durations are 1, 2, 3, 4, 6, 8, t2 and t4"}},
  };
  return *kCases;
}

TEST_F(LayoutTest, EachLimitMetAndCrossed) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    DecodedImage rom = load(blank_image());
    c.change(rom);
    EXPECT_THAT(problems(rom, /*refusals=*/true), ElementsAreArray(c.refusals));
  }
}

// Several refusals: all but the last at ERROR, after the warnings; the last is the error.
TEST_F(LayoutTest, EveryRefusalIsLoggedTheLastOneReturned) {
  DecodedImage rom = load(blank_image());
  move(rom, kTownLoader, 0xa000);
  move(rom, kPalaceLoader, 0xa000);
  absl::Status refused;
  std::vector<std::string> errors;
  for (const std::string& line : test::logged([&] { refused = rom.commit(); })) {
    if (line.rfind("E ", 0) == 0) errors.push_back(line);
  }
  EXPECT_THAT(errors,
              ElementsAre(StartsWith("E Song table Overworld at 0x01a000 runs into song table Town "),
                          StartsWith("E Song table Overworld at 0x01a000 runs into song table "
                                     "Palace ")));
  EXPECT_THAT(std::string(refused.message()),
              StartsWith("Song table Town at 0x01a000 runs into song table Palace "));
}

// Checking writes nothing into the image; the pitch table is rebuilt.
TEST_F(LayoutTest, CheckingChangesNothing) {
  DecodedImage rom = load(blank_image());
  rom.music.songs[SongTitle::kTownTheme] = make_song({notes_pattern(3)}, {0});
  std::vector<Byte> before(Image::kSize);
  rom.image.read(before.data(), Address(0), before.size());
  const PitchLUT loaded = rom.music.pitch_lut;
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kError);
  const absl::StatusOr<LayoutCheck> check_or = check_commit(rom.state());
  ASSERT_TRUE(check_or.ok()) << check_or.status();
  const LayoutCheck& check = *check_or;
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  EXPECT_FALSE(check.refused());
  std::vector<Byte> after(Image::kSize);
  rom.image.read(after.data(), Address(0), after.size());
  EXPECT_TRUE(before == after);
  // The check plans through the table that a commit would rebuild, and leaves the music's.
  EXPECT_EQ(check.pitch_table.size(), 3u);  // r, r and C4
  EXPECT_EQ(rom.music.pitch_lut.entries(), loaded.entries());
}

// The footprint of a table is what its songs took at load. A saved image read back has
// its tables exactly where they are written again: no warning; one note more in a song
// that stays at its place, one warning; none for a table moved away.
TEST_F(LayoutTest, AGrowingTableIsWrittenWithAWarning) {
  std::string saved;
  {
    DecodedImage first = load(blank_image());
    first.music.songs[SongTitle::kTownTheme] = make_song({notes_pattern(3)}, {0});
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kError);
    ASSERT_TRUE(first.commit().ok());
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
    saved = first.image.file_bytes();
  }
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kError);
  DecodedImage rom = test::decoded(saved);
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  // Town: 8 slots, 5 sequence bytes, the empty sequence, one record, 4 note bytes.
  const Footprint& town = rom.music.footprints[song_table_index(kTownLoader)];
  EXPECT_EQ(town.table, Address(0x1a3ca));
  EXPECT_EQ(town.bytes.to_string(), "0x01a3ca-0x01a3e1");
  EXPECT_THAT(problems(rom, false), ElementsAre());

  rom.music.songs[SongTitle::kTownTheme] = make_song({notes_pattern(4)}, {0});
  EXPECT_THAT(problems(rom, false),
              ElementsAre("Song table Town at 0x01a3ca grows past its footprint: its songs took "
                          "the bytes up to 0x01a3e1 when the image was loaded, and now take them "
                          "up to 0x01a3e2, 1 byte beyond, which may hold other data of the "
                          "game"));
  EXPECT_THAT(problems(rom, true), ElementsAre());

  move(rom, kTownLoader, 0xb000);
  EXPECT_THAT(problems(rom, false), ElementsAre());
}

// The walk over the loader code, as a table move makes it: from 11 bytes before the
// loader, stepping over each LDA's operand, up to a JMP or the reset code; its code
// always holds the loader's own LDA, which a save neither frees nor writes.
TEST_F(LayoutTest, TheLoaderWalkStopsWhereTheMoveStops) {
  struct Bytes {
    uint32_t at;
    std::vector<uint8_t> values;
  };
  struct Case {
    const char* what;
    std::vector<Bytes> bytes;
    Address loader;
    bool at_jmp;
    uint32_t stop;
    uint32_t code_end;  // the code begins 11 bytes before the loader
    bool check_operands;  // whether operands are the LDA operands met
    std::vector<Address> operands;
  };
  const Case kCases[] = {
      // An LDA in the lead-in whose operand holds 0x4c, the loader, and a JMP behind it.
      {"a JMP after the loader",
       {{0x19b85, {0xb9, 0x4c, 0x9f}}, {0x19b93, {0xea, 0x4c, 0x00, 0x80}}},
       kOverworldLoader, true, 0x19b94, 0x19b95, true,
       {Address(0x19b86), Address(0x19b91)}},
      // The great palace loader without its JMP runs to the first other byte past 0x19c73.
      {"no JMP", {{0x19c4e, {0x00, 0x00, 0x00}}}, kGreatPalaceLoader, false, 0x19c74, 0x19c75,
       false, {}},
      // A JMP in the lead-in stops the walk before the loader, whose LDA stays its code.
      {"a JMP before the loader", {{0x19b87, {0x4c, 0x00, 0x80}}}, kOverworldLoader, true,
       0x19b87, 0x19b93, true, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    test::RomBuilder b = blank_image();
    for (const Bytes& bytes : c.bytes) b.bytes(bytes.at, bytes.values);
    const DecodedImage rom = load(b);
    const LoaderWalk walk = walk_loader_code(rom.image, c.loader);
    // The state that a save plans through holds the walk of every table's loader,
    // and none when the file did not load.
    const std::array<Region, kSongTableCount> codes = rom.state().loader_code;
    const std::array<Region, kSongTableCount> walked = loader_codes(rom.image, true);
    for (int k = 0; k < kSongTableCount; ++k) {
      const Region expected = walk_loader_code(rom.image, kSongTables[k].loader).code;
      EXPECT_EQ(codes[k].begin, expected.begin) << k;
      EXPECT_EQ(codes[k].end, expected.end) << k;
      EXPECT_EQ(walked[k].begin, expected.begin) << k;
      EXPECT_EQ(walked[k].end, expected.end) << k;
    }
    EXPECT_EQ(codes[song_table_index(c.loader)].end, walk.code.end);
    for (const Region& code : loader_codes(rom.image, /*loaded=*/false)) {
      EXPECT_TRUE(code.empty());
    }
    EXPECT_EQ(walk.at_jmp, c.at_jmp);
    EXPECT_EQ(walk.stop, Address(c.stop));
    EXPECT_EQ(walk.code.begin, c.loader - 11);
    EXPECT_EQ(walk.code.end, Address(c.code_end));
    if (c.check_operands) {
      EXPECT_THAT(walk.lda_operands, ElementsAreArray(c.operands));
    }
  }
}

}  // namespace
}  // namespace ostinato

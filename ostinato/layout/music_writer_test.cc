// Tests of writing songs back into the image: note bytes, pattern note data, the layout
// of whole song tables with their log lines, the refusals, and write-read round trips.
#include <functional>
#include <string>
#include <vector>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/layout/loaded_music.h"
#include "testing/decoded_image.h"
#include "testing/log_capture.h"
#include "testing/music_builder.h"
#include "testing/pitches.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using test::DecodedImage;

// The loaders of the overworld, town and palace tables.
constexpr Address kOverworldLoader = kSongTables[1].loader;
constexpr Address kTownLoader = kSongTables[2].loader;
constexpr Address kPalaceLoader = kSongTables[3].loader;

using test::kC2;
using test::kC4;
using test::kA4;
using test::kRest;

// The messages that f logs, without the "Found note" lines of the patterns.
std::vector<std::string> logged(const std::function<void()>& f) {
  return test::logged_without_notes(f);
}

// count image bytes from a.
std::vector<uint8_t> image_bytes(const Image& image, Address a, int count) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(image.getc(a + i).value());
  return bytes;
}

// A song of the given patterns and sequence.
Song make_song(const std::vector<Pattern>& patterns, const std::vector<uint8_t>& sequence) {
  Song song;
  for (const Pattern& pattern : patterns) song.add_pattern(pattern);
  for (uint8_t entry : sequence) song.append_sequence(Byte(entry));
  return song;
}

// A pattern of tempo 0x18 whose channel 0 plays the one note.
Pattern one_note(const Note& note) { return Pattern(Byte(0x18), {note}, {}, {}, {}); }

// Music decoded from nothing (as a Rom's whose file does not exist): no songs, the
// initial table addresses, an image of zeros. Its pitch table is rebuilt from songs that
// use C4 and A4: r, r, C4, A4.
class WriteTest : public ::testing::Test {
 protected:
  WriteTest() {
    rom_.music.songs[SongTitle::kTownTheme] =
        make_song({one_note(Note(kC4, 24)), one_note(Note(kA4, 24))}, {});
    EXPECT_TRUE(rom_.music.rebuild_pitch_lut().ok());
    rom_.music.songs[SongTitle::kTownTheme].clear();
  }

  // The note byte of the music's engine through its pitch table.
  NoteCodec codec() const { return NoteCodec(rom_.music.pitch_lut, rom_.music.engine); }
  // Writes the table at table with the songs of titles, as planned.
  void commit(Address table, const std::vector<SongTitle>& titles) {
    rom_.music.commit_table(&rom_.image, table, titles);
  }
  // Moves the table of loader to the CPU address, quietly.
  void move(Address loader, uint32_t address) {
    logged([&] { EXPECT_TRUE(rom_.music.move_table(&rom_.image, loader, Address(address)).ok()); });
  }

  DecodedImage rom_ = test::undecoded();
};

TEST_F(WriteTest, EncodesNoteBytes) {
  struct Case {
    std::vector<Note> notes;
    bool pad;
    std::vector<Byte> bytes;
  };
  const std::vector<Case> cases = {
      {{Note(kC4, 96), Note(kA4, 32)}, false, {Byte(0xc4), Byte(0x87)}},
      {{Note(kC4, 96), Note(kA4, 32)}, true, {Byte(0xc4), Byte(0x87), Byte(0x00)}},
      {{}, true, {Byte(0x00)}},
      {{}, false, {}},
      {{Note(kRest, 48)}, false, {Byte(0x80)}},
      // A rest of code 0x00 in slot 0 would be 0x00, the end of a channel: it takes the
      // second rest slot.
      {{Note(kRest, 24)}, true, {Byte(0x02), Byte(0x00)}},
      // A length without a code is or-ed unchanged.
      {{Note(kC4, 120)}, false, {Byte(0xff)}},
      // A pitch the table lacks takes offset 0.
      {{Note(kC2, 72)}, false, {Byte(0x40)}},
  };
  for (const Case& c : cases) {
    std::vector<Byte> bytes;
    encode_channel(codec(), c.notes, c.pad, Pattern::kChannel0, &bytes);
    EXPECT_EQ(bytes, c.bytes) << c.notes.size() << c.pad;
  }
}

TEST_F(WriteTest, EncodesPatternsChannelByChannel) {
  const std::vector<Note> four_quarters(4, Note(kC4, 96));  // channel 0: 384 ticks
  struct Case {
    const char* what;
    Pattern pattern;
    std::vector<uint8_t> note_data;
    std::vector<uint8_t> channel_offsets;  // metadata bytes 3, 4 and 5
  };
  const std::vector<Case> cases = {
      {"channel 0 only",
       Pattern(Byte(0x18), four_quarters, {}, {}, {}),
       {0xc4, 0xc4, 0xc4, 0xc4, 0x00},
       {0, 0, 0}},
      {"all four, channel 3 shorter",
       Pattern(Byte(0x18), four_quarters, {Note(kA4, 192), Note(kA4, 192)},
               {Note(kC4, 192), Note(kA4, 192), Note(kC4, 192)}, {Note(kA4, 96)}),
       {0xc4, 0xc4, 0xc4, 0xc4, 0x00, 0x47, 0x47, 0x45, 0x47, 0x45, 0xc6, 0x00},
       {7, 5, 10}},
      {"channel 3 as long as channel 0",
       Pattern(Byte(0x18), four_quarters, {}, {}, {Note(kA4, 192), Note(kA4, 192)}),
       {0xc4, 0xc4, 0xc4, 0xc4, 0x00, 0x47, 0x47},
       {0, 0, 5}},
      {"channel 3 longer than channel 0",
       Pattern(Byte(0x18), four_quarters, {}, {}, {Note(kA4, 192), Note(kA4, 192), Note(kA4, 24)}),
       {0xc4, 0xc4, 0xc4, 0xc4, 0x00, 0x47, 0x47, 0x06},
       {0, 0, 5}},
      {"channel 2 alone beside channel 0",
       Pattern(Byte(0x18), four_quarters, {}, {Note(kRest, 192), Note(kRest, 192)}, {}),
       {0xc4, 0xc4, 0xc4, 0xc4, 0x00, 0x41, 0x41},
       {5, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> note_data;
    for (Byte b : encode_note_data(codec(), c.pattern)) note_data.push_back(b.value());
    EXPECT_EQ(note_data, c.note_data) << c.what;
    const std::vector<Byte> metadata = encode_metadata(metadata_of(c.pattern, Address(0x1a3de)));
    ASSERT_EQ(metadata.size(), 6u) << c.what;
    EXPECT_THAT(
        (std::vector<uint8_t>{metadata[3].value(), metadata[4].value(), metadata[5].value()}),
        ElementsAreArray(c.channel_offsets))
        << c.what;
  }
}

TEST_F(WriteTest, LaysOutTheOverworldTable) {
  // Sequence lengths 3, 5, 2 and 1, one pattern of one quarter C4 per song.
  rom_.music.songs[SongTitle::kOverworldIntro] = make_song({one_note(Note(kC4, 96))}, {0, 0, 0});
  rom_.music.songs[SongTitle::kOverworldTheme] = make_song({one_note(Note(kC4, 96))}, {0, 0, 0, 0, 0});
  rom_.music.songs[SongTitle::kBattleTheme] = make_song({one_note(Note(kC4, 96))}, {0, 0});
  rom_.music.songs[SongTitle::kCaveItemFanfare] = make_song({one_note(Note(kC4, 96))}, {0});
  const Address table(0x1a000);
  rom_.image.write(table, std::vector<Byte>(0x40, Byte(0xee)));

  EXPECT_THAT(logged([&] {
                commit(table, {SongTitle::kOverworldIntro, SongTitle::kOverworldTheme,
                                    SongTitle::kBattleTheme, SongTitle::kCaveItemFanfare});
              }),
              ElementsAre("Offset for next song: 0x08", "Offset for next song: 0x0c",
                          "Offset for next song: 0x12", "Offset for next song: 0x15",
                          "Writing seq at 0x08 with pat at 0x18", "Sequence data:  1818 1800",
                          "Writing seq at 0x0c with pat at 0x1e", "Sequence data:  1e1e 1e1e 1e00",
                          "Writing seq at 0x12 with pat at 0x24", "Sequence data:  2424 00",
                          "Writing seq at 0x15 with pat at 0x2a", "Sequence data:  2a00",
                          "Metadata:  0x01a018  1830 a000 0000", "Note data: 0x01a030  c400",
                          "Metadata:  0x01a01e  1832 a000 0000", "Note data: 0x01a032  c400",
                          "Metadata:  0x01a024  1834 a000 0000", "Note data: 0x01a034  c400",
                          "Metadata:  0x01a02a  1836 a000 0000", "Note data: 0x01a036  c400"));
  EXPECT_THAT(image_bytes(rom_.image, table, 0x40),
              ElementsAreArray({
                  0x08, 0x0c, 0x12, 0x12, 0x15, 0x17, 0x17, 0x17,  // slots
                  0x18, 0x18, 0x18, 0x00,                          // 0x08
                  0x1e, 0x1e, 0x1e, 0x1e, 0x1e, 0x00,              // 0x0c
                  0x24, 0x24, 0x00,                                // 0x12
                  0x2a, 0x00,                                      // 0x15
                  0x00,                                            // 0x17: empty sequence
                  0x18, 0x30, 0xa0, 0x00, 0x00, 0x00,              // metadata
                  0x18, 0x32, 0xa0, 0x00, 0x00, 0x00,              //
                  0x18, 0x34, 0xa0, 0x00, 0x00, 0x00,              //
                  0x18, 0x36, 0xa0, 0x00, 0x00, 0x00,              //
                  0xc4, 0x00, 0xc4, 0x00, 0xc4, 0x00, 0xc4, 0x00,  // 0x30: note data
                  0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee, 0xee,  // untouched
              }));
}

TEST_F(WriteTest, MetadataFollowsThePatternListNotTheSequence) {
  // Tempos 0x18, 0, 0x18 played in the order 2, 0, 1; the second song follows 20 bytes
  // later; the third has a pattern but no sequence, and its pattern is written anyway.
  rom_.music.songs[SongTitle::kTitleIntro] = make_song(
      {one_note(Note(kC4, 96)), Pattern(Byte(0x30), Byte(0x40), {Note(kA4, 96)}, {}, {}, {}),
       one_note(Note(kC4, 48))},
      {2, 0, 1});
  rom_.music.songs[SongTitle::kTitleThemeStart] = make_song({one_note(Note(kA4, 48))}, {0});
  rom_.music.songs[SongTitle::kTitleThemeBuildup] = make_song({one_note(Note(kC4, 24))}, {});
  const Address table(0x184da);
  rom_.image.write(table, std::vector<Byte>(0x40, Byte(0xee)));
  commit(table,
              {SongTitle::kTitleIntro, SongTitle::kTitleThemeStart, SongTitle::kTitleThemeBuildup,
               SongTitle::kTitleThemeMain, SongTitle::kTitleThemeBreakdown});

  EXPECT_THAT(image_bytes(rom_.image, table, 0x3d),
              ElementsAreArray({
                  0x08, 0x0c, 0x0e, 0x0f, 0x10, 0x11, 0x11, 0x11,  // slots
                  0x20, 0x12, 0x18, 0x00,                          // 0x08: patterns 2, 0, 1
                  0x26, 0x00,                                      // 0x0c
                  0x00, 0x00, 0x00,                                // 0x0e, 0x0f, 0x10
                  0x00,                                            // 0x11: empty sequence
                  0x18, 0x0c, 0x85, 0x00, 0x00, 0x00,              // 0x12
                  0x00, 0x0e, 0x85, 0x00, 0x00, 0x00, 0x30, 0x40,  // 0x18: voicing last
                  0x18, 0x10, 0x85, 0x00, 0x00, 0x00,              // 0x20
                  0x18, 0x12, 0x85, 0x00, 0x00, 0x00,              // 0x26
                  0x18, 0x14, 0x85, 0x00, 0x00, 0x00,              // 0x2c: unsequenced
                  0xc4, 0x00, 0xc6, 0x00, 0x84, 0x00, 0x86, 0x00,  // 0x32: note data
                  0x04, 0x00,                                      //
                  0xee,                                            // untouched
              }));
}

TEST_F(WriteTest, WritesTheTwelveByteNoteData) {
  const std::vector<Note> four_quarters(4, Note(kC4, 96));
  rom_.music.songs[SongTitle::kTownIntro] =
      make_song({Pattern(Byte(0x18), four_quarters, {Note(kA4, 192), Note(kA4, 192)},
                         {Note(kC4, 192), Note(kA4, 192), Note(kC4, 192)}, {Note(kA4, 96)})},
                {0});
  const Address table(0x1a3ca);
  commit(table, {SongTitle::kTownIntro, SongTitle::kTownTheme, SongTitle::kHouseTheme,
                      SongTitle::kTownItemFanfare});
  // Metadata at 0x0e, note data right behind it at 0x14 (0x1a3de).
  EXPECT_THAT(image_bytes(rom_.image, table + 0x0e, 6 + 12),
              ElementsAreArray({0x18, 0xde, 0xa3, 0x07, 0x05, 0x0a, 0xc4, 0xc4, 0xc4, 0xc4, 0x00,
                                0x47, 0x47, 0x45, 0x47, 0x45, 0xc6, 0x00}));
}

TEST_F(WriteTest, SlotMapIsThatOfTheFirstTableAtTheAddress) {
  // The palace table moves onto the title screen's: the title screen's slot map wins.
  move(kPalaceLoader, 0x84da);
  const Address table(0x184da);
  commit(table, {SongTitle::kPalaceIntro, SongTitle::kPalaceTheme, SongTitle::kBossTheme,
                      SongTitle::kPalaceItemFanfare, SongTitle::kCrystalFanfare});
  EXPECT_THAT(image_bytes(rom_.image, table, 14),
              ElementsAreArray({0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0d, 0x0d, 0, 0, 0, 0, 0, 0}));

  // The palace map, where the table is the palace's alone.
  move(kPalaceLoader, 0xa62f);
  commit(Address(0x1a62f),
              {SongTitle::kPalaceIntro, SongTitle::kPalaceTheme, SongTitle::kBossTheme,
               SongTitle::kPalaceItemFanfare, SongTitle::kCrystalFanfare});
  EXPECT_THAT(image_bytes(rom_.image, Address(0x1a62f), 8),
              ElementsAreArray({0x08, 0x09, 0x09, 0x0a, 0x0b, 0x0d, 0x0c, 0x0d}));
}

TEST_F(WriteTest, AnAddressThatIsNoTableWritesNothing) {
  rom_.music.songs[SongTitle::kTownIntro] = make_song({one_note(Note(kC4, 96))}, {0});
  EXPECT_THAT(logged([&] { commit(Address(0x1a100), {SongTitle::kTownIntro}); }),
              ElementsAre());
  EXPECT_THAT(image_bytes(rom_.image, Address(0x1a100), 32), ElementsAreArray(std::vector<uint8_t>(32)));
}

TEST_F(WriteTest, RefusesASequenceEntryThatNamesNoPattern) {
  rom_.music.songs[SongTitle::kTownTheme] = make_song({one_note(Note(kC4, 96))}, {0, 3});
  const std::string before = rom_.image.file_bytes();
  EXPECT_EQ(rom_.commit().message(),
            "Cannot write song TownTheme: sequence entry 2 names pattern 4, but the song "
            "has 1 pattern");
  EXPECT_EQ(rom_.image.file_bytes(), before);  // nothing written
}

TEST_F(WriteTest, RefusesANoteWithoutDurationCode) {
  rom_.music.songs[SongTitle::kBossTheme] = make_song(
      {one_note(Note(kC4, 96)), Pattern(Byte(0x18), {Note(kC4, 96)}, {Note(kC4, 120)}, {}, {})},
      {0});
  const std::string before = rom_.image.file_bytes();
  EXPECT_EQ(rom_.commit().message(),
            "Cannot write song BossTheme: pattern 2, channel 1: note 1 (C4.?\?) has a "
            "duration that the game cannot store; the durations are 1, 2, 3, 4, 6, 8, t2 "
            "and t4");
  EXPECT_EQ(rom_.image.file_bytes(), before);  // nothing written
}

// An image with music in two tables: shared and repeated patterns, a voiced pattern, a
// channel 3 shorter than channel 0 and one longer, rests of code 0x00 (pitch slot 1 holds
// the rest), and two slots of one table that play the same sequence.
test::RomBuilder music_image() {
  using test::note_byte;
  test::RomBuilder b;
  b.standard_loaders().jumps_after_loaders();
  b.pitch_table({427, 0, 253, 1709, 380, 338});

  test::TableBytes overworld;
  overworld.patterns = {
      {0x18,
       {note_byte(0xc0, 0), note_byte(0x80, 2), note_byte(0x80, 2), 0x00},
       {note_byte(0x41, 3)},
       {note_byte(0xc0, 4), note_byte(0xc0, 5)},
       {note_byte(0x00, 1), 0x00}},
      {0x00,
       {note_byte(0x81, 0), note_byte(0x81, 2), note_byte(0x00, 1), 0x00},
       {},
       {note_byte(0x40, 3), note_byte(0x81, 4)},
       {note_byte(0xc0, 5)},
       0x30,
       0x41},
      {0x20, {note_byte(0x01, 2), 0x00}, {}, {}, {}},
  };
  overworld.sequences = {{}, {0, 1, 0}, {2}, {1, 2}};
  overworld.slots = {1, 2, 3, 3, 0, 0, 0, 0};
  test::put_table(b, test::RomBuilder::kOverworldTable, overworld);

  test::TableBytes great_palace;
  great_palace.patterns = {
      {0x18, {note_byte(0xc1, 3), 0x00}, {note_byte(0xc1, 0)}, {}, {}},
      {0x10, {note_byte(0x41, 4), 0x00}, {}, {}, {note_byte(0x80, 2), 0x00}},
  };
  great_palace.sequences = {{}, {1, 0, 1}};
  great_palace.slots = {1, 0, 0, 0, 0, 0, 1, 0};  // GreatPalaceIntro, FinalBossTheme
  test::put_table(b, test::RomBuilder::kGreatPalaceTable, great_palace);
  return b;
}

TEST(WriteReadTest, EverySongReadsBackEqual) {
  DecodedImage rom = test::decoded(music_image().file_bytes());
  ASSERT_EQ(rom.music.songs[SongTitle::kOverworldIntro].pattern_count(), 2u);
  ASSERT_EQ(rom.music.songs[SongTitle::kFinalBossTheme],
            rom.music.songs[SongTitle::kGreatPalaceIntro]);
  // An edited song with pitches the loaded table lacks, opening with a rest of code 0x00.
  Song edited;
  edited.add_pattern(Pattern(Byte(0x18), Pattern::parse_notes("r.1 C5 D5.2 E5.t2 F#5"),
                             Pattern::parse_notes("G3.4 A3"), {}, Pattern::parse_notes("r.1")));
  edited.set_sequence({Byte(0), Byte(0)});
  rom.music.songs[SongTitle::kHouseTheme] = edited;

  ASSERT_TRUE(rom.commit().ok());
  DecodedImage back = test::decoded(rom.image.file_bytes());
  for (const TitleInfo& info : kTitles) {
    EXPECT_EQ(back.music.songs[info.title], rom.music.songs[info.title]) << info.name;
  }
}

TEST(WriteReadTest, AMovedTableIsWrittenAndReadAtItsNewPlace) {
  test::RomBuilder b = music_image();
  b.byte(0x19b93, 0x4c);  // a JMP right behind the overworld loader ends the walk there
  DecodedImage rom = test::decoded(b.file_bytes());
  EXPECT_TRUE(rom.music.move_table(&rom.image, kOverworldLoader, Address(0xb000)).ok());
  ASSERT_TRUE(rom.commit().ok());

  DecodedImage back = test::decoded(rom.image.file_bytes());
  EXPECT_EQ(back.music.tables[song_table_index(kOverworldLoader)], Address(0x1b000));
  EXPECT_EQ(back.music.tables[song_table_index(kTownLoader)], Address(0x1a3ca));
  for (const TitleInfo& info : kTitles) {
    EXPECT_EQ(back.music.songs[info.title], rom.music.songs[info.title]) << info.name;
  }
  ASSERT_EQ(back.music.songs[SongTitle::kOverworldIntro].pattern_count(), 2u);
}

TEST(WriteReadTest, CommittingTwiceWritesTheSameBytes) {
  DecodedImage rom = test::decoded(music_image().file_bytes());
  ASSERT_TRUE(rom.commit().ok());
  const std::string first = rom.image.file_bytes();
  ASSERT_TRUE(rom.commit().ok());
  EXPECT_EQ(first.size(), 262160u);
  EXPECT_EQ(first, rom.image.file_bytes());
  EXPECT_NE(first, music_image().file_bytes());  // the tables were laid out anew
}

}  // namespace
}  // namespace ostinato

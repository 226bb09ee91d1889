// Tests of reading songs, patterns and notes from synthetic images, and of the music
// builder that lays those images down.
#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/formats/music_reader.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/formats/relocation.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/image/image.h"
#include "testing/music_builder.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Ne;
using test::note_byte;
using test::put_metadata;
using test::put_sequence;
using test::put_song_table;
using test::put_voiced_metadata;

constexpr uint32_t kTable = test::RomBuilder::kOverworldTable;  // 0x1a000
constexpr uint32_t kNotes = 0x1b000;                               // note data, pointer 0xb000

// The period in pitch table entry s of the test images: all 61 differ.
uint16_t period(int s) { return static_cast<uint16_t>(1500 - 20 * s); }

// The note that a note byte of duration code and pitch slot decodes to.
Note note(Note::Duration code, int slot) { return Note(Pitch(period(slot)), code); }

std::vector<Byte> bytes(const std::vector<int>& values) {
  std::vector<Byte> result;
  for (int v : values) result.push_back(Byte(static_cast<uint8_t>(v)));
  return result;
}

class MusicReadTest : public ::testing::Test {
 protected:
  MusicReadTest() {
    b_.standard_loaders();
    std::vector<uint16_t> periods;
    for (int s = 0; s < kPitchTableEntries; ++s) periods.push_back(period(s));
    b_.pitch_table(periods);
  }

  // An image as the main engine's reader reads it when it is loaded: its pitch table, and
  // every song table at the address that its loader names.
  class Loaded {
   public:
    explicit Loaded(const test::RomBuilder& b)
        : image_(Image::from_file_bytes(b.file_bytes())),
          lut_(read_pitch_table(image_, kPitchTableAddress)) {
      std::array<Address, kSongTableCount> tables;
      for (int i = 0; i < kSongTableCount; ++i) {
        tables[i] = *loader_table_address(image_, kSongTables[i].loader);
      }
      music_ = reader().read_all(tables);
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    MusicReader reader() const { return MusicReader(image_, lut_, Engine::main_engine()); }
    // The song that loading read for title.
    const Song& song(SongTitle title) const { return music_.songs.at(title); }
    // The footprint of the table of row of kSongTables.
    const Footprint& footprint(int row) const { return music_.footprints[row]; }
    Song read_song(Address table, Byte slot) const {
      return reader().read_song(table, slot, nullptr);
    }
    Pattern read_pattern(Address address) const { return reader().read_pattern(address, nullptr); }
    std::vector<Note> read_notes(Address address, uint64_t length) const {
      return reader().read_notes(address, length, nullptr, Pattern::kChannel0);
    }

   private:
    Image image_;
    PitchLUT lut_;
    MusicRead music_;
  };

  // Loads the image built so far.
  const Loaded& load() {
    loaded_ = std::make_unique<Loaded>(b_);
    return *loaded_;
  }

  test::RomBuilder b_;
  std::unique_ptr<Loaded> loaded_;
};

TEST_F(MusicReadTest, BuilderLaysATableOutByteByByte) {
  test::TableBytes overworld;
  overworld.patterns = {{0x18, {note_byte(0xc0, 1), 0x00}, {}, {}, {}},
                        {0x00, {0x81, 0x00}, {0x83}, {0x85}, {0x87, 0x00}, 0x8a, 0x05}};
  overworld.sequences = {{}, {0, 0}, {1}};
  overworld.slots = {0, 1, 2, 2, 0, 0, 0, 0};
  const test::TableLayout layout = test::put_table(b_, kTable, overworld);
  const std::vector<int> expected = {
      0x08, 0x09, 0x0c, 0x0c, 0x08, 0x08, 0x08, 0x08,  // slots
      0x00, 0x0e, 0x0e, 0x00, 0x14, 0x00,              // sequences
      0x18, 0x1c, 0xa0, 0x00, 0x00, 0x00,              // pattern 0: no other channels
      0x00, 0x1e, 0xa0, 0x03, 0x02, 0x04, 0x8a, 0x05,  // pattern 1: offsets 3, 2, 4
      0xc2, 0x00,                                      // pattern 0's note data
      0x81, 0x00, 0x83, 0x85, 0x87, 0x00,              // pattern 1's
      0x00};
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b_.at(static_cast<uint32_t>(kTable + i)), expected[i]);
  }
  EXPECT_THAT(layout.sequence_offsets, ElementsAre(0x08, 0x09, 0x0c));
  EXPECT_THAT(layout.metadata_offsets, ElementsAre(0x0e, 0x14));
  EXPECT_THAT(layout.note_data, ElementsAre(0x1a01c, 0x1a01e));
  EXPECT_EQ(layout.end, 0x1a024u);
}

TEST_F(MusicReadTest, SequenceGivesPatternsInOrderOfFirstUse) {
  const struct {
    std::vector<uint8_t> sequence;
    std::vector<int> tempos;  // of the patterns read, in order
    std::vector<int> order;
  } cases[] = {
      {{0x10, 0x10, 0x20}, {0x21, 0x22}, {0, 0, 1}},
      {{0x20, 0x10, 0x20}, {0x22, 0x21}, {0, 1, 0}},
      {{}, {}, {}},  // the slot points at a 0 byte
      // 0x28 holds the same bytes as 0x10 and is still a pattern of its own.
      {{0x10, 0x28, 0x10}, {0x21, 0x21}, {0, 1, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const auto& c = cases[i];
    b_.fill(kTable + 0x08, 8, 0x00);
    put_song_table(b_, kTable, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08});
    put_sequence(b_, kTable + 0x08, c.sequence);
    put_metadata(b_, kTable + 0x10, 0x21, kNotes, 0, 0, 0);
    put_metadata(b_, kTable + 0x20, 0x22, kNotes + 0x10, 0, 0, 0);
    put_metadata(b_, kTable + 0x28, 0x21, kNotes, 0, 0, 0);
    b_.bytes(kNotes, {note_byte(0x81, 1), 0x00});
    b_.bytes(kNotes + 0x10, {note_byte(0xc0, 2), 0x00});
    const Song song = load().read_song(Address(kTable), Byte(1));
    ASSERT_EQ(song.pattern_count(), c.tempos.size());
    for (size_t k = 0; k < c.tempos.size(); ++k) {
      const Pattern& p = song.patterns()[k];
      EXPECT_EQ(p.tempo(), Byte(static_cast<uint8_t>(c.tempos[k])));
      EXPECT_THAT(p.notes(Pattern::kChannel0),
                  ElementsAre(c.tempos[k] == 0x21 ? note(Note::kTripletTwo, 1)
                                                  : note(Note::kFour, 2)));
    }
    EXPECT_EQ(song.sequence(), bytes(c.order));
    // Loading stored the same song for the title of that slot.
    EXPECT_EQ(loaded_->song(SongTitle::kOverworldTheme), song);
  }
}

TEST_F(MusicReadTest, EachTitleIsReadFromItsTableAndSlot) {
  // Per table: sequence 0 is empty, sequence 1 + i plays pattern i, which has the tempo
  // of the i-th title of the table; unused slots play the empty sequence.
  const struct {
    Address loader;
    uint32_t table;
  } tables[] = {{kSongTables[0].loader, test::RomBuilder::kTitleScreenTable},
                {kSongTables[1].loader, test::RomBuilder::kOverworldTable},
                {kSongTables[2].loader, test::RomBuilder::kTownTable},
                {kSongTables[3].loader, test::RomBuilder::kPalaceTable},
                {kSongTables[4].loader, test::RomBuilder::kGreatPalaceTable}};
  for (const auto& t : tables) {
    test::TableBytes table;
    table.sequences = {{}};
    for (const TitleInfo& info : kTitles) {
      if (info.loader != t.loader) continue;
      table.slots[info.slot] = static_cast<int>(table.sequences.size());
      table.sequences.push_back({static_cast<int>(table.patterns.size())});
      table.patterns.push_back(
          {static_cast<uint8_t>(info.title), {note_byte(0x80, info.slot), 0x00}, {}, {}, {}});
    }
    test::put_table(b_, t.table, table);
  }
  const Loaded& loaded = load();
  for (const TitleInfo& info : kTitles) {
    SCOPED_TRACE(info.name);
    const Song& song = loaded.song(info.title);
    ASSERT_EQ(song.pattern_count(), 1u);
    EXPECT_EQ(song.patterns()[0].tempo(), Byte(static_cast<uint8_t>(info.title)));
    EXPECT_THAT(song.patterns()[0].notes(Pattern::kChannel0),
                ElementsAre(note(Note::kTwo, info.slot)));
    EXPECT_EQ(song.sequence(), bytes({0}));
  }
}

TEST_F(MusicReadTest, VoicingBytesOnlyWithTempoZero) {
  // Both records have 0x8a, 0x05 in bytes 6 and 7; only the tempo-0 one owns them.
  put_voiced_metadata(b_, kTable + 0x10, 0x8a, 0x05, kNotes, 0, 0, 0);
  put_metadata(b_, kTable + 0x20, 0x18, kNotes, 0, 0, 0);
  b_.bytes(kTable + 0x26, {0x8a, 0x05});
  b_.bytes(kNotes, {0x81, 0x00});
  const Pattern voiced = load().read_pattern(Address(kTable + 0x10));
  EXPECT_EQ(voiced.tempo(), Byte(0x00));
  EXPECT_EQ(voiced.voicing1(), Byte(0x8a));
  EXPECT_EQ(voiced.voicing2(), Byte(0x05));
  const Pattern plain = loaded_->read_pattern(Address(kTable + 0x20));
  EXPECT_EQ(plain.tempo(), Byte(0x18));
  EXPECT_EQ(plain.voicing1(), Byte(0x00));
  EXPECT_EQ(plain.voicing2(), Byte(0x00));
  EXPECT_THAT(plain.notes(Pattern::kChannel0), ElementsAre(note(Note::kTripletTwo, 0)));
}

TEST_F(MusicReadTest, MetadataBytesThreeFourFiveAreChannelsTwoOneThree) {
  // Channel 0: two notes of 32 ticks and its end byte, so the pattern is 64 ticks long.
  b_.bytes(kNotes, {note_byte(0x81, 1), note_byte(0x81, 2), 0x00,
                    note_byte(0xc1, 3),    // at 3: 64 ticks
                    note_byte(0xc1, 4),    // at 4: 64 ticks
                    note_byte(0xc1, 5)});  // at 5: 64 ticks
  put_metadata(b_, kTable + 0x10, 0x18, kNotes, 4, 3, 5);
  put_metadata(b_, kTable + 0x20, 0x18, kNotes, 4, 0, 5);  // byte 4 is 0
  const Pattern all = load().read_pattern(Address(kTable + 0x10));
  EXPECT_THAT(all.notes(Pattern::kChannel0),
              ElementsAre(note(Note::kTripletTwo, 1), note(Note::kTripletTwo, 2)));
  EXPECT_EQ(all.length(Pattern::kChannel0), 64u);
  // Each of the others stops after one note, which reaches 64 ticks.
  EXPECT_THAT(all.notes(Pattern::kChannel1), ElementsAre(note(Note::kTripletFour, 3)));
  EXPECT_THAT(all.notes(Pattern::kChannel2), ElementsAre(note(Note::kTripletFour, 4)));
  EXPECT_THAT(all.notes(Pattern::kChannel3), ElementsAre(note(Note::kTripletFour, 5)));

  const Pattern no_channel1 = loaded_->read_pattern(Address(kTable + 0x20));
  EXPECT_THAT(no_channel1.notes(Pattern::kChannel1), IsEmpty());
  EXPECT_THAT(no_channel1.notes(Pattern::kChannel2), ElementsAre(note(Note::kTripletFour, 4)));
  EXPECT_THAT(no_channel1.notes(Pattern::kChannel3), ElementsAre(note(Note::kTripletFour, 5)));
}

TEST_F(MusicReadTest, ShortChannelReadsOnIntoTheNextOne) {
  // Channel 0 is 96 ticks; channel 1 holds 48 in the image and reads on into channel 2.
  b_.bytes(kNotes, {note_byte(0xc0, 1), 0x00, note_byte(0x80, 2), note_byte(0x80, 3),
                    note_byte(0x80, 4)});
  put_metadata(b_, kTable + 0x10, 0x18, kNotes, 3, 2, 0);
  const Pattern p = load().read_pattern(Address(kTable + 0x10));
  EXPECT_THAT(p.notes(Pattern::kChannel1),
              ElementsAre(note(Note::kTwo, 2), note(Note::kTwo, 3)));
  EXPECT_THAT(p.notes(Pattern::kChannel2),
              ElementsAre(note(Note::kTwo, 3), note(Note::kTwo, 4)));
  EXPECT_THAT(p.notes(Pattern::kChannel3), IsEmpty());
}

TEST_F(MusicReadTest, ReadNotesStopsAtTheEndByteOrTheLength) {
  const struct {
    std::vector<uint8_t> data;
    uint64_t length;
    std::vector<Note> notes;
  } cases[] = {
      {{0x81, 0x81, 0x00, 0x81}, 0, {note(Note::kTripletTwo, 0), note(Note::kTripletTwo, 0)}},
      {{0xc1, 0xc1}, 64, {note(Note::kTripletFour, 0)}},
      // The second note ends at 96, past the length; it is kept whole.
      {{0x80, 0x80, 0x80}, 64, {note(Note::kTwo, 0), note(Note::kTwo, 0)}},
      // A channel 3 that is shorter than channel 0 ends at its 0 byte.
      {{0x82, 0x00, 0x84}, 64, {note(Note::kTwo, 1)}},
      {{0x41, 0x81}, 64, {note(Note::kEight, 0)}},
      {{0x00, 0x81}, 0, {}},
      {{0x00, 0x81}, 64, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.size());
    b_.fill(kNotes, 16, 0x00);
    b_.bytes(kNotes, c.data);
    EXPECT_EQ(load().read_notes(Address(kNotes), c.length), c.notes);
  }
}

TEST_F(MusicReadTest, NotesRunningToTheEndOfTheImageEndThere) {
  b_.bytes(0x3fffd, {0x81, 0x83, 0x85});  // the image's last three bytes
  const Loaded& loaded = load();
  const std::vector<Note> three = {note(Note::kTripletTwo, 0), note(Note::kTripletTwo, 1),
                                   note(Note::kTripletTwo, 2)};
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kWarning, _,
                       "The notes at 0x03fffd run to the end of the image without an end "
                       "byte; they end there"));
  EXPECT_CALL(log, Log(absl::LogSeverity::kWarning, _,
                       "The notes at 0x03fffd run to the end of the image without an end "
                       "byte or 1000 ticks; they end there"));
  EXPECT_CALL(log, Log(absl::LogSeverity::kWarning, _,
                       "The notes at 0x040000 run to the end of the image without an end "
                       "byte; they end there"));
  log.StartCapturingLogs();
  EXPECT_EQ(loaded.read_notes(Address(0x3fffd), 0), three);
  EXPECT_EQ(loaded.read_notes(Address(0x3fffd), 1000), three);
  EXPECT_THAT(loaded.read_notes(Address(0x40000), 0), IsEmpty());
  // Reaching the length on the last byte is no runaway.
  EXPECT_EQ(loaded.read_notes(Address(0x3fffd), 96), three);
}

TEST_F(MusicReadTest, RunawayChannelWarnsAndLoadingGoesOn) {
  // OverworldTheme's one pattern has note data from 0x1ff00 to the end of the image
  // without a 0 byte: channel 0 stops after the 256 bytes that the sound code can index,
  // and channel 1 (at offset 1) at channel 0's length, 256 notes later.
  put_song_table(b_, kTable, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08});
  put_sequence(b_, kTable + 0x08, {0x10});
  put_metadata(b_, kTable + 0x10, 0x18, 0x1ff00, 0, 1, 0);
  b_.fill(0x1ff00, 0x40000 - 0x1ff00, 0x81);
  put_song_table(b_, test::RomBuilder::kTownTable, {0, 0x08, 0, 0, 0, 0, 0, 0});
  put_sequence(b_, test::RomBuilder::kTownTable + 0x08, {0x10});
  put_metadata(b_, test::RomBuilder::kTownTable + 0x10, 0x19, kNotes, 0, 0, 0);
  b_.bytes(kNotes, {0x83, 0x00});

  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(Ne(absl::LogSeverity::kWarning), _, _)).Times(AnyNumber());
  // Slots 0 to 4 all play the sequence, so each of the four titles reads it.
  EXPECT_CALL(log, Log(absl::LogSeverity::kWarning, _,
                       "The notes at 0x01ff00 hold no end byte within 256 bytes; they end "
                       "there"))
      .Times(4);
  log.StartCapturingLogs();
  const Loaded& loaded = load();
  log.StopCapturingLogs();
  const Pattern& p = loaded.song(SongTitle::kOverworldTheme).patterns()[0];
  EXPECT_EQ(p.notes(Pattern::kChannel0).size(), 256u);
  EXPECT_EQ(p.notes(Pattern::kChannel1).size(), 256u);
  EXPECT_EQ(loaded.song(SongTitle::kTownTheme).patterns()[0].tempo(), Byte(0x19));
}

TEST_F(MusicReadTest, SequenceEndsAfter255Entries) {
  const struct {
    size_t entries;  // 0x10 bytes before the sequence's 0 byte; 256 means none
    bool warns;
  } cases[] = {{254, false}, {255, false}, {256, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries);
    b_.fill(kTable, 0x200, 0x00);
    put_song_table(b_, kTable, {0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    b_.fill(kTable + 0x30, c.entries, 0x10);
    put_metadata(b_, kTable + 0x10, 0x18, kNotes, 0, 0, 0);
    b_.bytes(kNotes, {0x81, 0x00});
    put_song_table(b_, test::RomBuilder::kTownTable, {0, 0x08, 0, 0, 0, 0, 0, 0});
    put_sequence(b_, test::RomBuilder::kTownTable + 0x08, {0x10});
    put_metadata(b_, test::RomBuilder::kTownTable + 0x10, 0x19, kNotes, 0, 0, 0);

    absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
    EXPECT_CALL(log, Log(Ne(absl::LogSeverity::kWarning), _, _)).Times(AnyNumber());
    EXPECT_CALL(log, Log(absl::LogSeverity::kWarning, _,
                         "The sequence in slot 1 of the song table at 0x01a000 has no end "
                         "byte after 255 entries; it ends there"))
        .Times(c.warns ? 1 : 0);
    log.StartCapturingLogs();
    const Loaded& loaded = load();
    log.StopCapturingLogs();
    const Song& song = loaded.song(SongTitle::kOverworldTheme);
    EXPECT_EQ(song.pattern_count(), 1u);
    EXPECT_EQ(song.sequence(), std::vector<Byte>(std::min<size_t>(c.entries, 255), Byte(0)));
    // Slot 0's offset 0 points at its own 0 byte.
    EXPECT_EQ(loaded.song(SongTitle::kOverworldIntro).pattern_count(), 0u);
    EXPECT_EQ(loaded.song(SongTitle::kTownTheme).patterns()[0].tempo(), Byte(0x19));
  }
}

// A slot that no title plays is read for the table's footprint alone: what it holds is no
// song, so it draws one INFO line and no WARNING, whatever it runs into.
TEST_F(MusicReadTest, SlotsThatNoTitlePlaysAreReadWithoutWarnings) {
  // Slot 5 plays a sequence without an end byte, of a pattern whose notes have none.
  put_song_table(b_, kTable, {0x08, 0x08, 0x08, 0x08, 0x08, 0x30, 0x08, 0x08});
  put_sequence(b_, kTable + 0x08, {0x20});
  put_metadata(b_, kTable + 0x20, 0x18, kNotes, 0, 0, 0);
  b_.bytes(kNotes, {0x83, 0x00});
  b_.fill(kTable + 0x30, 0x100, 0x10);
  put_metadata(b_, kTable + 0x10, 0x18, 0x1ff00, 0, 0, 0);
  b_.fill(0x1ff00, 0x40000 - 0x1ff00, 0x81);

  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _, _)).Times(AnyNumber());
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _,
                       "Reading the sequence in slot 5 of the song table at 0x01a000, which no "
                       "title plays, for its footprint"))
      .Times(1);
  log.StartCapturingLogs();
  const Loaded& loaded = load();
  log.StopCapturingLogs();
  EXPECT_EQ(loaded.song(SongTitle::kOverworldTheme).pattern_count(), 1u);
  // Its bytes are the table's all the same: the sequence, and the runaway notes.
  const ByteSet& footprint = loaded.footprint(1).bytes;
  EXPECT_TRUE(footprint.contains(Address(kTable + 0x30 + 0xfe)));
  EXPECT_TRUE(footprint.contains(Address(0x1ff00 + 0xff)));
  EXPECT_FALSE(footprint.contains(Address(0x1ff00 + 0x100)));
}

}  // namespace
}  // namespace ostinato

namespace ostinato {
namespace {

// The game's engine ends channels 1 to 3 when their frames, by the pattern's row of the
// note length table, reach channel 0's. In a row that gives 24 ticks 5 frames and 48
// ticks 9, one note of 2 units lasts as long as two of 1 in ticks but one frame less: the
// game plays the note after it. The described format counts ticks.
TEST(FrameReadTest, ChannelsEndWhereTheGameStopsThem) {
  Image image;
  const uint8_t row[8] = {5, 14, 9, 18, 27, 36, 6, 12};  // row 0x10, by length index
  for (int i = 0; i < 8; ++i) image.putc(kNoteLengthTableAddress + 0x10 + i, Byte(row[i]));
  const Address record(0x1a010);
  const Address notes(0x1b000);
  const std::vector<uint8_t> data = {0x02, 0x02, 0x00,  // channel 0: 1 1 (10 frames)
                                     0x82, 0x02,        // channel 1: 2 (9 frames), then 1
                                     0x04, 0x04,        // channel 2: 1 1
                                     0x06};             // read by nothing
  for (size_t i = 0; i < data.size(); ++i) {
    image.putc(notes + static_cast<int64_t>(i), Byte(data[i]));
  }
  const std::vector<uint8_t> metadata = {0x10, 0x00, 0xb0, 5, 3, 0};
  for (size_t i = 0; i < metadata.size(); ++i) {
    image.putc(record + static_cast<int64_t>(i), Byte(metadata[i]));
  }
  PitchLUT lut;
  for (int s = 0; s < 32; ++s) lut.add_pitch(Pitch(static_cast<uint16_t>(400 + s)));

  struct Case {
    Engine engine;
    size_t channel1;  // notes read
  };
  const Case kCases[] = {{Engine::game_main_engine(), 2}, {Engine::main_engine(), 1}};
  for (const Case& c : kCases) {
    ByteSet touched;
    RecordRead read;
    const Pattern pattern =
        MusicReader(image, lut, c.engine).read_pattern(record, &touched, &read);
    EXPECT_EQ(pattern.notes(Pattern::kChannel1).size(), c.channel1);
    EXPECT_EQ(read.channels[Pattern::kChannel1].begin, notes + 3);
    EXPECT_EQ(read.channels[Pattern::kChannel1].size(), c.channel1);
    EXPECT_EQ(pattern.notes(Pattern::kChannel2).size(), 2u);
    EXPECT_FALSE(touched.contains(notes + 7));
  }
}

}  // namespace
}  // namespace ostinato

// Tests of rebuilding the pitch table from the pitches that the songs use, on a song map
// and an Image.
#include "ostinato/formats/pitch_table.h"

#include <array>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/image/image.h"
#include "testing/log_capture.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr Engine kMain = Engine::main_engine();

// The table that rebuild_pitch_table makes of songs for the main engine, which must
// succeed, in *lut; the log lines, without the "Found note" lines of the patterns.
std::vector<std::string> rebuild_logged(const SongMap& songs, PitchLUT* lut) {
  return test::logged_without_notes([&] {
    absl::StatusOr<PitchLUT> rebuilt = rebuild_pitch_table(songs, kMain);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.status();
    *lut = *std::move(rebuilt);
  });
}

// A song of one unsequenced pattern whose channel 0 plays the periods given, as quarters.
Song song_of_periods(const std::vector<uint16_t>& periods) {
  std::vector<Note> notes;
  for (uint16_t period : periods) notes.emplace_back(Pitch(period), Note::kFour);
  Song song;
  song.add_pattern(Pattern(Byte(0x18), notes, {}, {}, {}));
  return song;
}

class PitchRebuildTest : public ::testing::Test {
 protected:
  SongMap songs_;  // no songs
  PitchLUT lut_;
};

TEST_F(PitchRebuildTest, NoSongsLeavesTwoRests) {
  EXPECT_THAT(rebuild_logged(songs_, &lut_),
              ElementsAre("Rebuilding pitch LUT", "Found 0 unique pitches used.",
                          "Saving rests in first two slots."));
  EXPECT_THAT(lut_.entries(), ElementsAre(Pitch(0), Pitch(0)));
}

TEST_F(PitchRebuildTest, SongsWithoutNotesLeaveTwoRests) {
  songs_[SongTitle::kTownTheme].add_pattern(Pattern());
  rebuild_logged(songs_, &lut_);
  EXPECT_THAT(lut_.entries(), ElementsAre(Pitch(0), Pitch(0)));
}

TEST_F(PitchRebuildTest, StoresEachPitchOnceLowestFirstRestLast) {
  // A4 is used many times and by two songs; the rest sorts after every sounding pitch.
  songs_[SongTitle::kTownTheme] = song_of_periods({253, 427, 253, 0, 253});
  Song battle;
  battle.add_pattern(Pattern(Byte(0x20), {}, {Note(Pitch(253), Note::kOne)},
                             {Note(Pitch(1709), Note::kTwo)}, {Note(Pitch(253), Note::kOne)}));
  battle.set_sequence({Byte(0)});
  songs_[SongTitle::kBattleTheme] = battle;

  EXPECT_THAT(rebuild_logged(songs_, &lut_),
              ElementsAre("Rebuilding pitch LUT", "Found 4 unique pitches used.",
                          "Saving rests in first two slots.", "Saving pitch C2 at index 0x04",
                          "Saving pitch C4 at index 0x06", "Saving pitch A4 at index 0x08",
                          "Saving pitch r at index 0x0a"));
  EXPECT_THAT(lut_.entries(),
              ElementsAre(Pitch(0), Pitch(0), Pitch(1709), Pitch(427), Pitch(253), Pitch(0)));
}

TEST_F(PitchRebuildTest, ThirtyPitchesFillEveryNoteSlot) {
  std::vector<uint16_t> periods;
  for (uint16_t p = 200; p < 230; ++p) periods.push_back(p);
  songs_[SongTitle::kTitleIntro] = song_of_periods(periods);

  const std::vector<std::string> lines = rebuild_logged(songs_, &lut_);
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[1], "Found 30 unique pitches used.");
  EXPECT_EQ(lines.back(), "Saving pitch " + Pitch(200).to_string() + " at index 0x3e");

  std::vector<Pitch> expected = {Pitch(0), Pitch(0)};
  for (uint16_t p = 229; p >= 200; --p) expected.push_back(Pitch(p));
  EXPECT_THAT(lut_.entries(), ElementsAreArray(expected));
}

TEST_F(PitchRebuildTest, ThirtyOnePitchesAreRefused) {
  std::vector<uint16_t> sounding;
  for (uint16_t p = 200; p < 231; ++p) sounding.push_back(p);
  std::vector<uint16_t> with_rest(sounding.begin(), sounding.end() - 1);
  with_rest.push_back(0);  // the rest counts like any pitch: 30 sounding + rest is 31
  for (const std::vector<uint16_t>& periods : {sounding, with_rest}) {
    songs_[SongTitle::kFinalBossTheme] = song_of_periods(periods);
    const absl::StatusOr<PitchLUT> rebuilt = rebuild_pitch_table(songs_, kMain);
    EXPECT_EQ(rebuilt.status().code(), absl::StatusCode::kResourceExhausted);
    EXPECT_EQ(rebuilt.status().message(), "There are only slots for 30 unique pitches.");
  }
}

TEST(PitchRebuildImageTest, ReplacesTheLoadedTableAndLeavesTheWordsBehindIt) {
  test::RomBuilder b;
  b.standard_loaders();
  std::vector<uint16_t> periods;
  for (uint16_t i = 0; i < 61; ++i) periods.push_back(static_cast<uint16_t>(0x1000 + i));
  b.pitch_table(periods);
  Image image = Image::from_file_bytes(b.file_bytes());

  ASSERT_EQ(read_pitch_table(image, kPitchTableAddress).size(), 61u);
  SongMap songs;
  songs[SongTitle::kZeldaTheme] = song_of_periods({253, 427});
  const absl::StatusOr<PitchLUT> lut = rebuild_pitch_table(songs, kMain);
  ASSERT_TRUE(lut.ok());
  EXPECT_THAT(lut->entries(), ElementsAre(Pitch(0), Pitch(0), Pitch(427), Pitch(253)));

  write_pitch_table(image, *lut, kPitchTableAddress);
  std::vector<uint8_t> table;
  for (int i = 0; i < 122; ++i) table.push_back(image.getc(kPitchTableAddress + i).value());
  std::vector<uint8_t> expected = {0x00, 0x00, 0x00, 0x00, 0x01, 0xab, 0x00, 0xfd};
  for (uint16_t i = 4; i < 61; ++i) {  // the old entries 4 to 60, high byte first
    expected.push_back(0x10);
    expected.push_back(static_cast<uint8_t>(i));
  }
  EXPECT_EQ(table, expected);
}

// The stable table of the game's own image: the table as it stands keeps its slots; new
// pitches take the free ones, lowest first, but not slot 0 when a note byte there would be
// 0x00.
TEST(StablePitchTableTest, KeepsSlotsAndFillsFreeOnes) {
  const Engine game = Engine::game_main_engine();
  const uint16_t kG4 = 284, kF4 = 319;
  PitchLUT current;  // G4 r C4 E4 D4; slots 5 to 31 past its end
  for (uint16_t period : {kG4, uint16_t{0}, uint16_t{427}, uint16_t{338}, uint16_t{380}}) {
    current.add_pitch(Pitch(period));
  }
  // Channel 0 of TownTheme plays the periods, each with the code given.
  const auto songs = [](const std::vector<std::pair<uint16_t, Note::Duration>>& notes) {
    std::vector<Note> channel;
    for (const auto& n : notes) channel.emplace_back(Pitch(n.first), n.second);
    Song song;
    song.add_pattern(Pattern(Byte(0x18), channel, {}, {}, {}));
    SongMap map;
    map.emplace(SongTitle::kTownTheme, song);
    return map;
  };
  struct Case {
    const char* name;
    SongMap songs;
    std::vector<uint16_t> first_five;  // the rebuilt table's slots 0 to 4
    std::vector<uint16_t> added;
    size_t count, slots;
  };
  const Case kCases[] = {
      {"as it stands", songs({{427, Note::kFour}, {338, Note::kFour}}),
       {kG4, 0, 427, 338, 380}, {}, 2, 31},
      // G4, E4 and D4 are free; F4 takes the lowest, slot 0.
      {"new pitch", songs({{427, Note::kFour}, {kF4, Note::kFour}}),
       {kF4, 0, 427, 338, 380}, {kF4}, 2, 31},
      // F4 of code 0x00 cannot be stored at slot 0: slot 3, E4's, is the lowest after it.
      {"new pitch of code 0x00", songs({{427, Note::kFour}, {kF4, Note::kOne}}),
       {kG4, 0, 427, kF4, 380}, {kF4}, 2, 31},
      // G4 of code 0x00, kept at slot 0, takes a second slot.
      {"kept at slot 0", songs({{kG4, Note::kOne}, {427, Note::kFour}}),
       {kG4, 0, 427, kG4, 380}, {}, 2, 30},
      // A rest is kept at the rest slot.
      {"rest", songs({{0, Note::kOne}, {338, Note::kFour}}), {kG4, 0, 427, 338, 380}, {}, 2, 32},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const StablePitchTable table = rebuild_stable_pitch_table(c.songs, game, current);
    ASSERT_EQ(table.lut.size(), kPitchSlots);
    std::vector<uint16_t> first_five;
    for (size_t i = 0; i < 5; ++i) first_five.push_back(table.lut.entries()[i].value());
    EXPECT_EQ(first_five, c.first_five);
    std::vector<uint16_t> added;
    for (const Pitch& pitch : table.added) added.push_back(pitch.value());
    EXPECT_EQ(added, c.added);
    EXPECT_TRUE(table.unplaced.empty());
    EXPECT_EQ(table.count, c.count);
    EXPECT_EQ(table.slots, c.slots);
    // Every note encodes at a slot that holds its pitch, and none as the byte 0x00.
    const NoteCodec codec(table.lut, game);
    for (const Note& note : c.songs.begin()->second.patterns()[0].notes(Pattern::kChannel0)) {
      const Byte b = codec.encode(note, Pattern::kChannel0);
      EXPECT_NE(b, Byte(0));
      EXPECT_EQ(codec.decode(b, Pattern::kChannel0), note);
    }
  }
}

// The noise channel's hits (of the game's own engine) never take slot 0, whatever their
// code; its rests stay at offset 0 and take no slot. TownTheme's channel 0 and channel 3
// play the notes.
TEST(StablePitchTableTest, NoiseHitsStayOffSlotZero) {
  const Engine game = Engine::game_main_engine();
  const uint16_t kG4 = 284, kF4 = 319;
  PitchLUT current;  // G4 r C4 E4 D4
  for (uint16_t period : {kG4, uint16_t{0}, uint16_t{427}, uint16_t{338}, uint16_t{380}}) {
    current.add_pitch(Pitch(period));
  }
  const Note c4(Pitch(427), Note::kFour);
  struct Case {
    const char* name;
    std::vector<Note> pulse, noise;
    std::vector<uint16_t> first_five;  // the rebuilt table's slots 0 to 4
  };
  const Case kCases[] = {
      // The hit F4 of a quarter would take slot 0, G4's, on a pulse channel.
      {"new hit", {c4}, {Note(Pitch(kF4), Note::kFour)}, {kG4, 0, 427, kF4, 380}},
      {"new hit of code 0x00", {c4}, {Note(Pitch(kF4), Note::kOne)}, {kG4, 0, 427, kF4, 380}},
      // G4, kept at slot 0, takes a second slot for its hits.
      {"kept hit", {c4}, {Note(Pitch(kG4), Note::kFour)}, {kG4, 0, 427, kG4, 380}},
      // Rests, of any code, need nothing: slot 0 goes to the new pulse note.
      {"rests", {c4, Note(Pitch(kF4), Note::kFour)},
       {Note(Pitch(), Note::kOne), Note(Pitch(), Note::kFour)}, {kF4, 0, 427, 338, 380}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Song song;
    song.add_pattern(Pattern(Byte(0x18), c.pulse, {}, {}, c.noise));
    SongMap songs;
    songs.emplace(SongTitle::kTownTheme, song);
    const StablePitchTable table = rebuild_stable_pitch_table(songs, game, current);
    std::vector<uint16_t> first_five;
    for (size_t i = 0; i < 5; ++i) first_five.push_back(table.lut.entries()[i].value());
    EXPECT_EQ(first_five, c.first_five);
    EXPECT_TRUE(table.unplaced.empty());
    // Every hit encodes at a slot that holds its pitch, never at offset 0.
    const NoteCodec codec(table.lut, game);
    for (const Note& note : c.noise) {
      const Byte b = codec.encode(note, Pattern::kChannel3);
      EXPECT_EQ((b.value() & kNotePitchBits) == 0, note.pitch().is_rest()) << note;
    }
  }
  // A table without a rest: the noise channel's rest may take slot 0, G4's.
  PitchLUT no_rest;
  for (uint16_t period : {kG4, uint16_t{427}}) no_rest.add_pitch(Pitch(period));
  Song song;
  song.add_pattern(Pattern(Byte(0x18), {c4}, {}, {}, {Note(Pitch(), Note::kFour)}));
  SongMap songs;
  songs.emplace(SongTitle::kTownTheme, song);
  const StablePitchTable table = rebuild_stable_pitch_table(songs, game, no_rest);
  EXPECT_EQ(table.lut.entries()[0], Pitch());
  EXPECT_EQ(table.lut.entries()[1], Pitch(427));
}

// On random songs, the stored pitches are the stored_pitch of every note of every song
// that the engine handles, as a set of each note's pitch finds them; those of the game's
// own engine include periods of a low byte 0, which it stores one higher.
TEST(StoredPitchesTest, RandomSongsGiveEveryNotesStoredPitch) {
  const uint16_t kPeriods[] = {0, 1, 63, 64, 65, 255, 256, 427, 512, 4095, 4096, 32768, 65535};
  const Note::Duration kCodes[] = {Note::kOne, Note::kTwo, Note::kSix, Note::kNoCode, Note::kTen};
  const SongTitle kTitles[] = {SongTitle::kTitleIntro, SongTitle::kTownTheme,
                               SongTitle::kOverworldTheme, SongTitle::kHouseTheme};
  std::mt19937 random(17);
  const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  for (int round = 0; round < 50; ++round) {
    SongMap songs;
    for (SongTitle title : kTitles) {
      Song song;
      for (size_t p = pick(3); p > 0; --p) {
        std::array<std::vector<Note>, 4> channels;
        for (std::vector<Note>& channel : channels) {
          for (size_t n = pick(12); n > 0; --n) {
            channel.emplace_back(Pitch(kPeriods[pick(std::size(kPeriods))]),
                                 kCodes[pick(std::size(kCodes))]);
          }
        }
        song.add_pattern(Pattern(Byte(0x18), channels[0], channels[1], channels[2], channels[3]));
      }
      songs.emplace(title, song);
    }
    for (Engine engine : {Engine::main_engine(), Engine::game_main_engine(),
                          Engine::title_engine()}) {
      std::set<Pitch> expected;
      for (const auto& entry : songs) {
        if (!engine.handles(entry.first)) continue;
        for (const Pattern& pattern : entry.second.patterns()) {
          for (Pattern::Channel channel : Pattern::kChannels) {
            for (const Note& note : pattern.notes(channel)) {
              expected.insert(engine.stored_pitch(note.pitch()));
            }
          }
        }
      }
      EXPECT_EQ(stored_pitches(songs, engine, /*log_notes=*/false), expected)
          << engine.describe() << ", round " << round;
    }
  }
}

// More new pitches than free slots: those past the last free slot are not placed.
TEST(StablePitchTableTest, NewPitchesPastTheFreeSlotsAreUnplaced) {
  PitchLUT current;
  std::vector<Note> channel;
  for (size_t i = 0; i < kPitchSlots; ++i) {
    current.add_pitch(i == 1 ? Pitch() : Pitch(static_cast<uint16_t>(1000 - 20 * i)));
    if (i != 1) channel.emplace_back(Pitch(static_cast<uint16_t>(1000 - 20 * i)), Note::kFour);
  }
  channel.emplace_back(Pitch(100), Note::kFour);
  channel.emplace_back(Pitch(90), Note::kFour);
  Song song;
  song.add_pattern(Pattern(Byte(0x18), channel, {}, {}, {}));
  SongMap songs;
  songs.emplace(SongTitle::kTownTheme, song);
  const StablePitchTable table =
      rebuild_stable_pitch_table(songs, Engine::game_main_engine(), current);
  EXPECT_THAT(table.added, ElementsAre(Pitch(100), Pitch(90)));
  EXPECT_THAT(table.unplaced, ElementsAre(Pitch(100), Pitch(90)));
  EXPECT_EQ(table.count, 33u);
  EXPECT_EQ(table.slots, 31u);
  EXPECT_EQ(table.lut.entries(), current.entries());
}

}  // namespace
}  // namespace ostinato

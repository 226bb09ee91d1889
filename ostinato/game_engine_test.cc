// Tests of reading and writing the music the game's own way (Engine::game_main_engine()),
// against the game-like image and small images built for one rule each.
#include <iostream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/layout/layout.h"
#include "ostinato/rom.h"
#include "testing/credits_builder.h"
#include "ostinato/music_text/title_note_text.h"
#include "testing/game_like_rom.h"
#include "testing/loaded_rom.h"
#include "testing/music_builder.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using SongTitle = Rom::SongTitle;
using test::GameLikeLayout;
using test::RomBuilder;
using test::TempDir;

constexpr Rom::Options kGameEngine{Engine::game_main_engine()};

// count image bytes from a.
std::vector<uint8_t> image_bytes(const Image& image, uint32_t a, uint32_t count) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; ++i) bytes.push_back(image.getc(Address(a + i)).value());
  return bytes;
}

// The same from a builder.
std::vector<uint8_t> builder_bytes(const RomBuilder& b, uint32_t a, uint32_t count) {
  std::vector<uint8_t> bytes;
  for (uint32_t i = 0; i < count; ++i) bytes.push_back(b.at(a + i));
  return bytes;
}

// count note bytes of channel 3 of the first pattern of the song in slot of the table of
// loader.
std::vector<uint8_t> channel3_bytes(const Rom& rom, Address loader, int slot, uint32_t count) {
  const Address table = rom.song_table(loader);
  const Address sequence = table + rom.image().getc(table + slot).value();
  const Address metadata = table + rom.image().getc(sequence).value();
  const uint32_t notes = rom.image().getw(metadata + 1).value() + Rom::kMusicBankBase;
  return image_bytes(rom.image(), notes + rom.image().getc(metadata + 5).value(), count);
}

class GameLikeTest : public ::testing::Test {
 protected:
  GameLikeTest() : builder_(test::game_like_rom(&layout_)), path_(dir_.file("game.nes")) {
    builder_.write(path_);
  }

  TempDir dir_;
  GameLikeLayout layout_;
  RomBuilder builder_;
  std::string path_;
};

TEST_F(GameLikeTest, ReadsAllSongsEachInItsEnginesFormatAndThirtyPitches) {
  const Rom rom = test::load_file(path_, kGameEngine);
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    const bool title_screen = info.loader == Rom::kTitleScreenLoader;
    EXPECT_TRUE(rom.has_song(info.title)) << info.name;
    EXPECT_TRUE(rom.engine(info.title).handles(info.title)) << info.name;
    EXPECT_EQ(rom.engine(info.title) == Engine::title_engine(), title_screen) << info.name;
  }
  // TitleIntro's one pattern as the title engine reads it: 0x83 C4 E4 G4 0x85 C5 0x00.
  const Pattern& intro = rom.song(SongTitle::kTitleIntro).patterns()[0];
  EXPECT_EQ(intro.dump_notes(Pattern::kChannel0), "C4.4 E4 G4 C5.8");
  EXPECT_EQ(intro.dump_notes(Pattern::kChannel2), "C3.10 C3.10");
  EXPECT_EQ(intro.voicing1(), Byte(0x30));
  // The title-screen songs use the title engine's periods, not the pitch table's.
  EXPECT_EQ(rom.pitch_count(), 30u);
  EXPECT_EQ(game_main_engine_pitch_count(rom.songs(), rom.pitch_lut()), 30u);
  EXPECT_EQ(rom.music_state().title_times_at_load.start, 400u);
  EXPECT_EQ(rom.music_state().title_times_at_load.loop, 240u + 2 * 128 + 192 + 176);
}

TEST_F(GameLikeTest, WithoutTheOptionReadsAllAsTheMainEngine) {
  const Rom rom = test::load_file(path_);
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    EXPECT_TRUE(rom.has_song(info.title)) << info.name;
    EXPECT_TRUE(rom.engine(info.title).handles(info.title)) << info.name;
  }
  EXPECT_EQ(rom.pitch_count(), static_cast<size_t>(test::kGameLikePlainPitches));
  // Without the title screen, channel 3's C7 (slot 0) as rests and its hits as one.
  EXPECT_EQ(game_main_engine_pitch_count(rom.songs(), rom.pitch_lut()), 30u);
  EXPECT_EQ(test::load_file(path_).commit().message(),
            "There are only slots for 30 unique pitches.");
}

TEST_F(GameLikeTest, ChannelThreeReadsRestsAndOneNoiseHit) {
  const Rom game = test::load_file(path_, kGameEngine);
  const Rom plain = test::load_file(path_);
  // OverworldIntro's one pattern: channel 3 holds 0x80 (offset 0), a hit of code 0x80 at
  // G#3's slot, 0x40, a hit of code 0x00 at that slot, then its end byte. (Hits at slots
  // that hold other pitches: NoiseNoteTest.)
  const Pattern& g = game.song(SongTitle::kOverworldIntro).patterns()[0];
  const Pattern& p = plain.song(SongTitle::kOverworldIntro).patterns()[0];
  EXPECT_EQ(g.dump_notes(Pattern::kChannel3), "r.2 G#3 r.3 G#3.1");
  EXPECT_EQ(p.dump_notes(Pattern::kChannel3), "C7.2 G#3 C7.3 G#3.1");
  // The other channels read alike, the rests of code 0x00 at slot 2 included.
  for (Pattern::Channel channel : {Pattern::kChannel0, Pattern::kChannel1, Pattern::kChannel2}) {
    EXPECT_EQ(g.dump_notes(channel), p.dump_notes(channel));
  }
  EXPECT_EQ(g.dump_notes(Pattern::kChannel0), "C4.2 D4.1 r E4.2 F4.4");
}

TEST_F(GameLikeTest, CommitKeepsTheTitleScreenAndFillsEachTableExactly) {
  Rom rom = test::load_file(path_, kGameEngine);
  const Rom loaded = rom;
  EXPECT_TRUE(rom.commit().ok());
  const uint32_t title_size = layout_.title_room_end - layout_.title_noise;
  EXPECT_EQ(image_bytes(rom.image(), layout_.title_noise, title_size),
            builder_bytes(builder_, layout_.title_noise, title_size));
  // The packed tables end where they ended: each next table's first byte, the 0x00 gap
  // and the first free 0xff byte stay.
  for (size_t t = 0; t < 4; ++t) {
    const uint32_t end = layout_.ends[t];
    EXPECT_EQ(rom.image().getc(Address(end)).value(), builder_.at(end)) << t;
    EXPECT_NE(rom.image().getc(Address(end - 1)).value(), 0xff) << t;
  }
  EXPECT_EQ(rom.image().getc(Address(layout_.ends[3])).value(), 0xff);

  const std::string saved = dir_.file("saved.nes");
  ASSERT_TRUE(rom.save(saved).ok());
  const Rom again = test::load_file(saved, kGameEngine);
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    if (!loaded.has_song(info.title)) continue;
    EXPECT_EQ(again.song(info.title), loaded.song(info.title)) << info.name;
  }
}

TEST_F(GameLikeTest, RebuiltTableHoldsNoSilentPeriod) {
  Rom rom = test::load_file(path_, kGameEngine);
  // F2 from the note text is 0x0500, which the game would play as silence.
  Song& song = rom.song(SongTitle::kTownIntro);
  song.clear();
  song.add_pattern(Pattern(Byte(0x18), Pattern::parse_notes("C4.4"), {},
                           Pattern::parse_notes("F2.4"), Pattern::parse_notes("r.2 x")));
  song.append_sequence(Byte(0));
  ASSERT_EQ(song.patterns()[0].notes(Pattern::kChannel2)[0].pitch(), Pitch(0x0500));
  EXPECT_TRUE(rom.commit().ok());
  for (const Pitch& pitch : rom.pitch_lut().entries()) {
    EXPECT_TRUE(pitch.is_rest() || (pitch.value() & 0xff) != 0) << pitch.value();
  }
  EXPECT_TRUE(rom.pitch_lut().has_pitch(Pitch(0x0501)));
  EXPECT_FALSE(rom.pitch_lut().has_pitch(Pitch(0x0500)));

  const std::string saved = dir_.file("saved.nes");
  ASSERT_TRUE(rom.save(saved).ok());
  const Rom again = test::load_file(saved, kGameEngine);
  const Pattern& p = again.song(SongTitle::kTownIntro).patterns()[0];
  EXPECT_EQ(p.dump_notes(Pattern::kChannel2), "F2.4");
  EXPECT_EQ(p.dump_notes(Pattern::kChannel3), "r.2 G#3");
  // The noise rest went to offset 0, its byte the code alone; the hit to G#3's slot.
  const uint8_t slot = rom.pitch_lut().index_for(noise_pitch()).value();
  const uint8_t hit = static_cast<uint8_t>(0x80 | slot);
  EXPECT_THAT(channel3_bytes(again, Rom::kTownLoader, 0, 2), ElementsAre(0x80, hit));
}

TEST_F(GameLikeTest, ChannelThreeRestOfOneUnitIsRefused) {
  Rom rom = test::load_file(path_, kGameEngine);
  Song& song = rom.song(SongTitle::kBossTheme);
  song.clear();
  song.add_pattern(Pattern(Byte(0x18), Pattern::parse_notes("C4.4"), {}, {},
                           Pattern::parse_notes("x.2 r.1")));
  song.append_sequence(Byte(0));
  EXPECT_EQ(rom.commit().message(),
            "Cannot write song BossTheme: pattern 1, channel 3: note 2 (r.1) of channel 3 "
            "is a rest of one unit, which the noise channel cannot store: it keeps its rests "
            "at pitch offset 0, and with the duration 1 that is the byte 0x00, which ends the "
            "channel");
}

TEST_F(GameLikeTest, TitleScreenSongsAreNotCountedAndAreWrittenInTheirFormat) {
  Rom rom = test::load_file(path_, kGameEngine);
  // Sixteen title-table notes that the pitch table does not hold neither count nor enlarge
  // it; the title table grows into the 0xff bytes behind it.
  Song& intro = rom.song(SongTitle::kTitleIntro);
  const TitleNotes notes = parse_title_notes("D2.2 D#2 E2 F#2 G2 G#2 A2 A#2 B2 C#3 D#3 F#3 "
                                             "G#3 A#3 C#4 D#4", Pattern::kChannel0,
                                             rom.title_tables());
  ASSERT_EQ(notes.refusal, "");
  intro.add_pattern(Pattern(Byte(0x00), Byte(0x18), notes.notes, {}, {}, {}));
  intro.append_sequence(Byte(1));
  EXPECT_EQ(rom.pitch_count(), 30u);
  EXPECT_TRUE(rom.commit().ok());
  EXPECT_EQ(rom.pitch_lut().size(), 32u);
  // 1 sequence byte, 8 of the record and 16 + 2 of note data more.
  const uint32_t end = layout_.title_end + 27;
  EXPECT_NE(rom.image().getc(Address(end - 1)).value(), 0xff);
  EXPECT_EQ(image_bytes(rom.image(), end, layout_.title_room_end - end),
            std::vector<uint8_t>(layout_.title_room_end - end, 0xff));
  // The title engine's tables and code before the song table are as loaded.
  const uint32_t code_size = layout_.title_table - layout_.title_noise;
  EXPECT_EQ(image_bytes(rom.image(), layout_.title_noise, code_size),
            builder_bytes(builder_, layout_.title_noise, code_size));
  const Rom again = test::from_bytes(rom.file_bytes(), kGameEngine);
  EXPECT_EQ(again.song(SongTitle::kTitleIntro), intro);
  EXPECT_EQ(again.song(SongTitle::kTitleThemeMain), rom.song(SongTitle::kTitleThemeMain));
}

// No tool changes the credits: the game's own image keeps every byte of them, though its
// entries share a title group and are not laid out in entry order, which writing them anew
// changes.
TEST_F(GameLikeTest, CommitLeavesTheCreditsAsLoaded) {
  const uint32_t begin = test::kCreditsTable;
  const uint32_t size = layout_.credits_end + 32 - begin;
  Rom game = test::load_file(path_, kGameEngine);
  EXPECT_TRUE(game.commit().ok());
  EXPECT_EQ(image_bytes(game.image(), begin, size), builder_bytes(builder_, begin, size));

  // Written anew (credits_codec.h), as the main engine's save writes them.
  const Rom plain = test::load_file(path_);
  Image image = plain.image();
  write_credits(image, plain.credits(), kCreditsTableAddress,
                credits_room_end(credits_room(image, kCreditsTableAddress),
                                 kCreditsTableAddress));
  const std::vector<uint8_t> written = image_bytes(image, begin, size);
  const std::vector<uint8_t> loaded = builder_bytes(builder_, begin, size);
  size_t changed = 0;
  for (size_t i = 0; i < size; ++i) changed += written[i] != loaded[i];
  std::cout << "credits written anew: " << changed << " of " << size << " bytes change\n";
  EXPECT_GT(changed, 0u);
  EXPECT_EQ(test::from_bytes(image.file_bytes()).credits(), plain.credits());
}

// A pitch kept at slot 0 whose note of code 0x00 cannot be stored there takes a second
// slot; when none is free, the check refuses the layout and names the pitch.
TEST(StablePitchLimitTest, ASecondSlotThatIsNotFreeIsRefused) {
  TempDir dir;
  std::vector<uint16_t> periods;  // slot 1 the rest, the others 31 distinct periods
  for (int i = 0; i < 32; ++i) {
    periods.push_back(i == 1 ? 0 : static_cast<uint16_t>(900 - 20 * i));
  }
  RomBuilder().standard_loaders().jumps_after_loaders().pitch_table(periods).write(
      dir.file("a.nes"));
  Rom rom = test::load_file(dir.file("a.nes"), kGameEngine);
  std::vector<Note> notes;
  for (int i = 0; i < 32; ++i) {
    if (i != 1) notes.emplace_back(Pitch(periods[i]), i == 0 ? Note::kOne : Note::kFour);
  }
  Song& song = rom.song(SongTitle::kTownTheme);
  song.clear();
  song.add_pattern(Pattern(Byte(0x18), notes, {}, {}, {}));
  song.append_sequence(Byte(0));
  const absl::StatusOr<LayoutCheck> check_or = check_commit(rom.music_state());
  ASSERT_TRUE(check_or.ok()) << check_or.status();
  const LayoutCheck& check = *check_or;
  ASSERT_FALSE(check.problems.empty());
  EXPECT_TRUE(check.problems[0].refuses);
  EXPECT_EQ(check.problems[0].message,
            "Found 31 unique pitches used, and the pitch table has slots for 30: no slot is "
            "free for a second slot of " + Pitch(900).to_string() +
                ", whose notes cannot be stored at slot 0 (first used by TownTheme pattern 1)");
  // With one period fewer in the songs, its slot takes the second one.
  notes.pop_back();
  song.clear();
  song.add_pattern(Pattern(Byte(0x18), notes, {}, {}, {}));
  song.append_sequence(Byte(0));
  // (The tables of this all-zero image do not fit; the pitches do.)
  const absl::StatusOr<LayoutCheck> fits_or = check_commit(rom.music_state());
  ASSERT_TRUE(fits_or.ok()) << fits_or.status();
  const LayoutCheck& fits = *fits_or;
  for (const LayoutProblem& problem : fits.problems) {
    EXPECT_EQ(problem.message.find("Found "), std::string::npos) << problem.message;
  }
  EXPECT_EQ(fits.pitch_table.entries()[31], Pitch(900));
}

}  // namespace
}  // namespace ostinato

// The rules in which the game's sound engines differ, each asked of the engine value.
#include "ostinato/formats/engine.h"

#include <array>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/formats/title_tables.h"
#include "ostinato/image/image.h"
#include "testing/pitches.h"

namespace ostinato {
namespace {

using ::ostinato::test::kC4;
using ::ostinato::test::kLowByteZero;
using ::ostinato::test::kRest;
using ::testing::HasSubstr;

// The constants are constexpr and an Engine carries nothing but its kind, so every test can share
// them in any order, and operator== between two engines compares just that kind.
constexpr Engine kMain = Engine::main_engine();
constexpr Engine kGame = Engine::game_main_engine();
constexpr Engine kTitle = Engine::title_engine();

// The flag chooses the engine once; each table is then read and written by its own.
TEST(EngineTest, TheFlagChoosesAndEachTableHasItsEngine) {
  struct Case {
    bool game_engine;
    SongTitle title;
    Engine engine;
    const char* described;
    Address length_table;
  };
  // The first and fourth rows ask for the same title and differ in the flag alone: without it the
  // title-screen table stays with the main engine, with it that table passes to the title engine.
  const Case kCases[] = {
      {false, SongTitle::kTitleIntro, kMain, "the main engine", kNoteLengthTableAddress},
      {false, SongTitle::kTownTheme, kMain, "the main engine", kNoteLengthTableAddress},
      {true, SongTitle::kTownTheme, kGame, "the game's main engine", kNoteLengthTableAddress},
      {true, SongTitle::kTitleIntro, kTitle, "the title engine", TitleTables::kLengthTable},
      {true, SongTitle::kTitleThemeMain, kTitle, "the title engine", TitleTables::kLengthTable},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(title_info(c.title).name);
    // chosen() can return the main engine or the game's main engine but not the title engine,
    // which is reached through for_title(); the two calls are chained here as a reader or writer
    // of a song needs them.
    const Engine engine = Engine::chosen(c.game_engine).for_title(c.title);
    EXPECT_EQ(engine, c.engine);
    EXPECT_EQ(engine.describe(), c.described);
    EXPECT_EQ(engine.length_table(), c.length_table);
    // handles() is asked of the engine that for_title() returned, not of the chosen one: the
    // game's main engine itself disowns the title-screen table, so asking it would fail on the
    // last two rows.
    EXPECT_TRUE(engine.handles(c.title));
    EXPECT_EQ(engine.uses_pitch_table(), engine != kTitle);
  }
}

// As the game plays, a save keeps the image's own choices: free space, pitch slots,
// credits, tables and their pieces as loaded.
TEST(EngineTest, WhatASaveKeeps) {
  EXPECT_FALSE(kMain.keeps_tables_as_loaded());
  EXPECT_TRUE(kGame.keeps_tables_as_loaded());
  EXPECT_TRUE(kTitle.keeps_tables_as_loaded());
  EXPECT_FALSE(kMain.keeps_pieces());
  EXPECT_TRUE(kGame.keeps_pieces());
  EXPECT_FALSE(kTitle.keeps_pieces());
  EXPECT_TRUE(kMain.limits_pitch_count());
  EXPECT_FALSE(kGame.limits_pitch_count());
  EXPECT_FALSE(kMain.keeps_credits());
  EXPECT_TRUE(kGame.keeps_credits());
  Image image;
  // The 0xff byte is written before the copy is made, so both images hold it when their engine is
  // asked to watch, and a difference in was_free() can come from the engine alone.
  image.putc(Address(0x18010), Byte(0xff));
  Image watched = image;
  kMain.watch_free_space(&image);
  kGame.watch_free_space(&watched);
  EXPECT_FALSE(image.was_free(Address(0x18010)));
  EXPECT_TRUE(watched.was_free(Address(0x18010)));
}

TEST(StoredPitchTest, MovesSilentPeriodsOnlyForTheGameEngine) {
  struct Case {
    uint16_t value;
    uint16_t plain;
    uint16_t game;
  };
  // The rule looks at the low byte: 0x0500 and 0x0100 have 0x00 there and move up by one, while
  // 0x00fd stays because it is the high byte that is zero. 0x0000 also has a zero low byte but is
  // exempt as the rest.
  const Case kCases[] = {
      {0x0500, 0x0500, 0x0501},  // F2 as the note text gives it
      {0x0502, 0x0502, 0x0502},  // F2 as the game stores it
      {0x0100, 0x0100, 0x0101},
      {0x0000, 0x0000, 0x0000},  // the rest stays the rest
      {0x00fd, 0x00fd, 0x00fd},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(kMain.stored_pitch(Pitch(c.value)).value(), c.plain) << c.value;
    EXPECT_EQ(kGame.stored_pitch(Pitch(c.value)).value(), c.game) << c.value;
    // Moving a period must not rename its note: 0x0500 is stored as 0x0501, and both have to print
    // alike or the music text would change after a save.
    EXPECT_EQ(kGame.stored_pitch(Pitch(c.value)).to_string(), Pitch(c.value).to_string());
  }
}

// What a transcription or a rendering asks of an engine: the rows a song may use, the
// one-unit rests of each channel, whether the image's sound code plays it, and the
// pitches a table leaves room for (a table of 2, of 3 and of no rest slots).
TEST(EngineTest, WhatAFitAndARenderingAsk) {
  PitchLUT two_rests;
  PitchLUT three_rests;
  PitchLUT no_rests;
  for (Pitch pitch : {kRest, kRest, kC4}) two_rests.add_pitch(pitch);
  // The third rest comes after C4, so the count has to cover rest slots anywhere in the table, not
  // just a run at its start.
  for (Pitch pitch : {kRest, kRest, kC4, kRest}) three_rests.add_pitch(pitch);
  for (Pitch pitch : {kC4, Pitch(0x150)}) no_rests.add_pitch(pitch);
  struct Case {
    Engine engine;
    int last_tempo_row;
    bool noise_rest_of_one;
    bool sound_code;
    int room_two, room_three, room_none;
  };
  // For the game's engine the room is 32 slots less the rest slots, counted as at least one: 32 -
  // 2 = 30, 32 - 3 = 29 and 32 - 1 = 31. The other two ignore the table they are given and answer
  // kMaxPitches - 1, which is 30 - 1 = 29.
  const Case kCases[] = {
      {kMain, 0x38, true, false, 29, 29, 29},
      {kGame, 0x28, false, true, 30, 29, 31},
      {kTitle, 0x38, true, true, 29, 29, 29},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.engine.describe());
    EXPECT_EQ(c.engine.last_tempo_row(), c.last_tempo_row);
    EXPECT_TRUE(c.engine.stores_one_unit_rest(Pattern::kChannel0));
    EXPECT_TRUE(c.engine.stores_one_unit_rest(Pattern::kChannel2));
    EXPECT_EQ(c.engine.stores_one_unit_rest(Pattern::kChannel3), c.noise_rest_of_one);
    EXPECT_EQ(c.engine.played_by_sound_code(), c.sound_code);
    EXPECT_EQ(c.engine.pitch_room(two_rests), c.room_two);
    EXPECT_EQ(c.engine.pitch_room(three_rests), c.room_three);
    EXPECT_EQ(c.engine.pitch_room(no_rests), c.room_none);
  }
}

// The game's engine keeps a pitch at its slot and names a note by the period the table
// holds for it; the main engine rebuilds the table lowest first.
TEST(EngineTest, PitchesKeepTheirSlotsAsTheGamePlays) {
  PitchLUT current;
  // Slots 0 and 1 hold rests, slot 2 holds 0x150 and slot 3 holds C4. The song below uses C4 but
  // not 0x150, which is what makes the two ways of rebuilding differ.
  for (Pitch pitch : {kRest, kRest, Pitch(0x150), kC4}) current.add_pitch(pitch);
  Song song;
  song.add_pattern(Pattern(Byte(0x18), {Note(kC4, Note::kOne)}, {}, {}, {}));
  song.set_sequence({Byte(0)});
  SongMap songs;
  songs[SongTitle::kTownTheme] = song;
  const absl::StatusOr<StablePitchTable> kept = kGame.rebuild_pitch_table(songs, current);
  // The assertion has to stop the test here, since reading through a StatusOr that holds an error
  // ends the whole program.
  ASSERT_TRUE(kept.ok()) << kept.status();
  EXPECT_EQ(kept->lut.entries()[3], kC4);
  EXPECT_TRUE(kept->unplaced.empty());
  const absl::StatusOr<StablePitchTable> rebuilt = kMain.rebuild_pitch_table(songs, current);
  ASSERT_TRUE(rebuilt.ok()) << rebuilt.status();
  // With 0x150 unused, C4 is the lowest pitch left and takes the first slot after the two rests,
  // so it moves from slot 3 to slot 2.
  EXPECT_EQ(rebuilt->lut.entries()[2], kC4);
  EXPECT_TRUE(rebuilt->unplaced.empty());
  // A period one above C4 still has the name C4, so the game's engine finds that name in slot 3
  // and answers with the period stored there; the main engine returns what it was given.
  const Pitch near_c4(static_cast<uint16_t>(kC4.value() + 1));
  EXPECT_EQ(kGame.tuned(near_c4, current), kC4);
  EXPECT_EQ(kMain.tuned(near_c4, current), near_c4);
}

TEST(EngineTest, TheGamesMainEngineDepartsFromTheFormat) {
  const SongTable& title = kSongTables[0];
  const SongTable& town = kSongTables[2];
  EXPECT_TRUE(kMain.handles(title));
  EXPECT_TRUE(kMain.handles(town));
  EXPECT_FALSE(kGame.handles(title));
  EXPECT_TRUE(kGame.handles(SongTitle::kTownTheme));
  EXPECT_FALSE(kGame.handles(SongTitle::kTitleThemeMain));
  for (Pattern::Channel channel : Pattern::kChannels) {
    EXPECT_FALSE(kMain.is_noise(channel));
    EXPECT_EQ(kGame.is_noise(channel), channel == Pattern::kChannel3);
  }
  EXPECT_EQ(kMain.stored_pitch(kLowByteZero), kLowByteZero);
  EXPECT_EQ(kGame.stored_pitch(kLowByteZero), Pitch(0x101));
  EXPECT_EQ(kGame.stored_pitch(kRest), kRest);
  EXPECT_EQ(kGame.stored_pitch(kC4), kC4);
  EXPECT_FALSE(kMain.grows_into_free_space_only());
  EXPECT_TRUE(kGame.grows_into_free_space_only());
}

TEST(EngineTest, OneRuleSaysWhichNotesAChannelCanStore) {
  struct Case {
    Engine engine;
    Note note;
    Pattern::Channel channel;
    bool storable;
  };
  // 100 is 0x64, which has bits outside kNoteDurationBits (0xc1), so no duration code equals it,
  // whatever the channel or engine.
  const Note no_code(kC4, 100);
  const Note short_rest(kRest, Note::kOne);
  // A one-unit rest has the code 0x00. On a plain channel the encoder can avoid the byte 0x00 by
  // using a second rest slot, but on the noise channel a rest must have offset 0. Either a longer
  // rest, whose code is not 0, or a hit, whose offset is not 0, is storable there.
  const Case kCases[] = {
      {kMain, no_code, Pattern::kChannel0, false},
      {kGame, no_code, Pattern::kChannel3, false},
      {kMain, short_rest, Pattern::kChannel3, true},
      {kGame, short_rest, Pattern::kChannel2, true},
      {kGame, short_rest, Pattern::kChannel3, false},
      {kGame, Note(kRest, Note::kTwo), Pattern::kChannel3, true},
      {kGame, Note(kC4, Note::kOne), Pattern::kChannel3, true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.engine.unstorable(c.note, c.channel).empty(), c.storable)
        << c.note << " channel " << c.channel;
  }
  // The texts are compared whole because a caller puts "note <k> (<note>) " in front of them, so
  // each must read on from those words.
  EXPECT_EQ(kMain.unstorable(no_code, Pattern::kChannel0),
            "has a duration that the game cannot store; the durations are 1, 2, 3, 4, 6, 8, t2 "
            "and t4");
  EXPECT_EQ(kGame.unstorable(short_rest, Pattern::kChannel3),
            "of channel 3 is a rest of one unit, which the noise channel cannot store: it keeps "
            "its rests at pitch offset 0, and with the duration 1 that is the byte 0x00, which "
            "ends the channel");
}

TEST(TempoProblemTest, TheGamesSixRowsOrMultiplesOfEight) {
  for (int tempo = 0; tempo < 256; ++tempo) {
    SCOPED_TRACE(tempo);
    const Byte byte(static_cast<uint8_t>(tempo));
    const bool row = tempo % 8 == 0;
    const TempoVerdict game = kGame.tempo_problem(byte);
    // Six rows of 8 bytes start at 0x00 to 0x28. Tempo 0x30 is a multiple of 8, so the main engine
    // takes it without a message while the game's engine refuses it.
    EXPECT_EQ(game.message.empty(), row && tempo <= 0x28);
    EXPECT_EQ(game.refused, !game.message.empty());  // as the game plays: refused
    const TempoVerdict main = kMain.tempo_problem(byte);
    EXPECT_EQ(main.message.empty(), row);
    EXPECT_FALSE(main.refused);  // as described: a warning
  }
  // Eight lengths read from 0x27 run to 0x2e, across the rows at 0x20 and 0x28; read from 0x29
  // they run to 0x30, one byte past the last row's end at 0x2f. The message tells these two cases
  // apart.
  EXPECT_THAT(kGame.tempo_problem(Byte(0x27)).message, HasSubstr("from two rows"));
  EXPECT_THAT(kGame.tempo_problem(Byte(0x29)).message,
              HasSubstr("from the bytes after the table"));
}

}  // namespace
}  // namespace ostinato

// End-to-end tests of the soundcheck program on builder images.
#include <cstdio>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/game_like_rom.h"
#include "testing/loaded_rom.h"
#include "testing/music_builder.h"
#include "testing/sample_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"
#include "tools/soundcheck/song_events.h"
#include "tools/soundcheck/test_image.h"
#include "tools/soundcheck/test_outputs.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using test::log_messages;
using test::note_byte;
using test::notes_of;
using test::read_file;
using test::read_wave;
using test::run;
using test::RunResult;

using test::kSlotA4;

class SoundcheckTest : public ::testing::Test {
 protected:
  // TownTheme is one A4 of 24 frames with one noise hit (test_image.h).
  void SetUp() override {
    rom_ = dir_.file("in.nes");
    test::one_note_image().write(rom_);
  }

  RunResult soundcheck(std::vector<std::string> args) {
    args.insert(args.begin(), TOOL_PATH);
    return run(args);
  }

  test::TempDir dir_;
  std::string rom_;
};

TEST_F(SoundcheckTest, OneNoteSongAsWavHasItsLengthAndFundamental) {
  const std::string wav = dir_.file("town.wav");
  const RunResult r = soundcheck({"--rom=" + rom_, "--song=TownTheme", "--wav=" + wav});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(log_messages(r.err, 'W'), IsEmpty());
  // The noise hit is over after 125 ms, 5513 samples; then A4's 440.4 Hz goes on to the
  // end, 241.6 half periods.
  const test::Wave wave = read_wave(wav, 5513);
  EXPECT_EQ(wave.samples, 17611);  // 24 frames at 60.0988 a second
  EXPECT_NEAR(wave.crossings, 241.6, 1.0);
}

TEST_F(SoundcheckTest, MidiOfTheSongReadsBack) {
  const std::string midi = dir_.file("town.mid");
  const RunResult r = soundcheck({"--rom=" + rom_, "--song=TownTheme", "--midi=" + midi});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string bytes = read_file(midi);
  EXPECT_THAT(notes_of(bytes, 1), ElementsAre("0 144 69", "96 128 69"));
  EXPECT_THAT(notes_of(bytes, 2), IsEmpty());
  EXPECT_THAT(notes_of(bytes, 4), ElementsAre("0 153 38", "96 137 38"));
}

TEST_F(SoundcheckTest, MusicTextIsAppliedFirstAndTheImageStaysAsItWas) {
  const std::string text = dir_.file("town.txt");
  // C4 of 48 ticks at tempo 0x20: 48 MIDI ticks, the music's own clock (the pattern's
  // tempo event makes them its 16 frames).
  const std::string music = "song TownTheme\npattern 0x20\nC4.2\n\n\n\nsequence 1\n";
  test::write_file(text, music);
  const std::string before = read_file(rom_);
  struct Way {
    std::string arg;
    std::string input;
  };
  const Way ways[] = {{text, ""}, {"--music=" + text, ""}, {"--music=-", music}};
  for (const Way& way : ways) {
    const std::string midi = dir_.file("changed.mid");
    const RunResult r = run(
        {TOOL_PATH, "--rom=" + rom_, "--song=TownTheme", "--midi=" + midi, way.arg},
        way.input);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(notes_of(read_file(midi), 1), ElementsAre("0 144 60", "48 128 60")) << way.arg;
  }
  EXPECT_EQ(read_file(rom_), before);
}

TEST_F(SoundcheckTest, Refusals) {
  const std::string wav = dir_.file("x.wav");
  const std::string text = dir_.file("t.txt");
  test::write_file(text, "song TownTheme\npattern 0x18\nC4.1\n\n\n\n");
  const std::string bad_entry = dir_.file("entry.txt");
  test::write_file(bad_entry, "song TownTheme\nsequence 1\n");  // names no pattern
  // 100 notes of 48 frames, played 200 times: 960000 frames.
  std::string long_song = "song TownTheme\npattern 0x18\nC4.8";
  for (int i = 1; i < 100; ++i) long_song += " C4";
  long_song += "\n\n\n\nsequence";
  for (int i = 0; i < 200; ++i) long_song += " 1";
  const std::string long_text = dir_.file("long.txt");
  test::write_file(long_text, long_song + "\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--rom=" + rom_, "--wav=" + wav},
       "--song is required: the name of one of the 25 songs, such as TownTheme"},
      {{"--song=TownTheme", "--wav=" + wav}, "soundcheck needs a ROM image: --rom FILE, or FILE as the first argument"},
      {{"--rom=" + rom_, "--song=TownTheme"},
       "Nothing to write: give --midi FILE, --wav FILE, --nsf FILE, --svg FILE, --site "
       "FOLDER or several"},
      {{"--rom=" + rom_, "--song=Towntheme", "--wav=" + wav}, "Unknown song name Towntheme; the nearest is TownTheme (scorelist --list lists all 25)"},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=" + wav, bad_entry},
       "Song TownTheme has no patterns: nothing to play"},
      {{"--rom=" + rom_, "--song=TownIntro", "--wav=" + wav},
       "Song TownIntro lasts no frame: the note length table at 0x01914d gives its notes 0 "
       "frames"},
      {{"--rom=" + rom_, "--song=TownTheme", "--midi=" + wav, long_text},
       "Song TownTheme lasts 15973.7 s: soundcheck renders songs of at most an hour"},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=" + dir_.file("no/x.wav")},
       "Cannot write " + dir_.file("no/x.wav") + ": No such file or directory"},
      {{"--rom=" + rom_, "--song=TownTheme", "--midi=" + dir_.path()},
       "Cannot write " + dir_.path() + ": Is a directory"},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=" + rom_},
       "--wav names the ROM image " + rom_ + ": soundcheck never writes the image"},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=" + wav, "--midi=" + wav},
       "--midi and --wav name the same file " + wav},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=" + wav, dir_.file("none.txt")},
       "Cannot open music text " + dir_.file("none.txt") + ": No such file or directory"},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=" + wav, "--music=" + text, text},
       "Give the music text either as the positional argument or with --music, not both"},
  };
  for (const Case& c : cases) {
    const RunResult r = soundcheck(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre(c.message)) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(test::file_exists(wav));
}

// A song without sequence entries plays nothing in the game; soundcheck says so, as modder
// does, and writes silence.
TEST_F(SoundcheckTest, SongWithoutSequenceIsSilent) {
  const std::string text = dir_.file("t.txt");
  test::write_file(text, "song TownTheme\npattern 0x18\nC4.1\n\n\n\n");  // no sequence
  const std::string midi = dir_.file("x.mid");
  const std::string wav = dir_.file("x.wav");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  };
  const std::string silent = "has no sequence entries, and the game plays nothing for it";
  const Case cases[] = {
      // HouseTheme has neither patterns nor sequence entries in the image.
      {{"--rom=" + rom_, "--song=HouseTheme", "--wav=" + wav, "--midi=" + midi},
       {"Song HouseTheme " + silent + ": the output is silent"}},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=" + wav, "--midi=" + midi, text},
       {text + ":1: Reached end of file with unsequenced song: TownTheme " + silent,
        "Song TownTheme " + silent + ": the output is silent"}},
  };
  for (const Case& c : cases) {
    std::remove(wav.c_str());
    std::remove(midi.c_str());
    const RunResult r = soundcheck(c.args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(log_messages(r.err, 'W'), ElementsAreArray(c.warnings));
    EXPECT_TRUE(test::file_exists(midi));
    EXPECT_EQ(read_file(wav).size(), 44u);  // the header alone: no samples
  }
}

TEST_F(SoundcheckTest, UnreadableImage) {
  const std::string missing = dir_.file("none.nes");
  const RunResult r = soundcheck({"--rom=" + missing, "--song=TownTheme",
                                  "--wav=" + dir_.file("x.wav")});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(log_messages(r.err, 'E'),
              ElementsAre("Cannot read ROM image " + missing + ": No such file or directory"));
}

TEST(SoundcheckHelpTest, HelpListsTheFlagsAndSaysTheSequencePlaysOnce) {
  const RunResult r = run({TOOL_PATH, "--help"});
  EXPECT_THAT(r.out, ::testing::HasSubstr(
                         "Renders one song of a Zelda 2 ROM as MIDI and/or WAV and draws it as "
                         "an SVG piano roll, playing its sequence once through, and writes its "
                         "soundtrack as an NSF file or as a page for a browser."));
  for (const char* flag : {"--rom", "--music", "--song", "--midi", "--wav", "--nsf",
                           "--game_engine", "--synth", "--seconds", "--svg", "--against",
                           "--site"}) {
    EXPECT_THAT(r.out, ::testing::HasSubstr(std::string("\n    ") + flag + " (")) << flag;
  }
}

TEST(SampleImageTest, SongsOfTheSampleImageRender) {
  test::TempDir dir;
  const std::string rom = dir.file("sample.nes");
  test::sample_rom().write(rom);
  // Its length table: row 0x18 is ticks / 4.
  const Rom loaded = test::load_file(rom);
  EXPECT_EQ(frame_length(loaded, Byte(0x18), Note::kOne), 6);
  EXPECT_EQ(frame_length(loaded, Byte(0x18), Note::kEight), 48);
  // A title-screen song plays without --game_engine; a town song with it, synthesized (the
  // sample image holds no sound code).
  const std::vector<std::string> songs[] = {{"--song=TitleIntro"},
                                            {"--song=TownTheme", "--game_engine", "--synth"}};
  for (const std::vector<std::string>& song : songs) {
    std::vector<std::string> args = {TOOL_PATH, "--rom=" + rom, "--wav=" + dir.file("s.wav"),
                                      "--midi=" + dir.file("s.mid")};
    args.insert(args.end(), song.begin(), song.end());
    const RunResult r = run(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_GT(read_wave(dir.file("s.wav")).samples, 44100) << song[0];
    EXPECT_THAT(notes_of(read_file(dir.file("s.mid")), 1), ::testing::Not(IsEmpty()));
  }
}

}  // namespace
}  // namespace ostinato

namespace ostinato {
namespace {

// Channel 3's note bytes of pitch offset 0 are the noise channel's rests in the game. When
// slot 0 holds a sounding pitch, only --game_engine reads them so: without it they decode
// to that pitch and play as hits.
TEST(SoundcheckGameEngineTest, NoiseOffsetZeroIsSilenceOnlyWithTheFlag) {
  test::TempDir dir;
  test::RomBuilder b = test::engine_image();
  b.word_be(0x1918f, 52);  // slot 0: C7, a sounding pitch
  test::TableBytes town;
  town.patterns = {
      {0x18, {note_byte(0xc0, kSlotA4), 0x00}, {}, {}, {note_byte(0xc0, 0)}},
  };
  town.sequences = {{}, {0}};
  town.slots = {0, 1, 0, 0, 0, 0, 0, 0};  // TownTheme plays the one pattern
  put_table(b, test::RomBuilder::kTownTable, town);
  const std::string rom = dir.file("in.nes");
  b.write(rom);

  const std::string plain = dir.file("plain.mid");
  const std::string game = dir.file("game.mid");
  ASSERT_EQ(run({TOOL_PATH, "--rom=" + rom, "--song=TownTheme", "--midi=" + plain}).exit_code,
            0);
  ASSERT_EQ(run({TOOL_PATH, "--rom=" + rom, "--song=TownTheme", "--midi=" + game,
                 "--game_engine"})
                .exit_code,
            0);
  // Track 4 is the noise channel, on the percussion channel (status 0x99 / 0x89).
  EXPECT_THAT(notes_of(read_file(plain), 4), ElementsAre("0 153 38", "96 137 38"));
  EXPECT_THAT(notes_of(read_file(game), 4), IsEmpty());
  EXPECT_EQ(notes_of(read_file(plain), 1), notes_of(read_file(game), 1));
}

}  // namespace
}  // namespace ostinato

namespace ostinato {
namespace {

// With --game_engine the title-screen songs' MIDI file and synthesized WAV play from the
// title engine's format: frames of 8 to a unit, the intro's pulse 1 following channel 0 by
// 8 frames, the noise looping.
TEST(SoundcheckGameEngineTest, TitleScreenSongsPlayAsTheTitleEngineDoes) {
  test::TempDir dir;
  const std::string rom = dir.file("game.nes");
  test::game_like_rom().write(rom);
  const std::string midi = dir.file("intro.mid");
  const RunResult r = run({TOOL_PATH, "--rom=" + rom, "--song=TitleIntro", "--midi=" + midi,
                           "--wav=" + dir.file("intro.wav"), "--game_engine", "--synth"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // TitleIntro: C4.4 E4 G4 C5.8 on channel 0 (160 frames, 4 MIDI ticks each), nothing of
  // its own on channel 1, which plays channel 0's notes 8 frames later, cut at the end.
  EXPECT_THAT(notes_of(read_file(midi), 1),
              ElementsAre("0 144 60", "128 128 60", "128 144 64", "256 128 64", "256 144 67",
                          "384 128 67", "384 144 72", "640 128 72"));
  EXPECT_THAT(notes_of(read_file(midi), 2),
              ElementsAre("32 145 60", "160 129 60", "160 145 64", "288 129 64", "288 145 67",
                          "416 129 67", "416 145 72", "640 129 72"));
  EXPECT_GT(read_wave(dir.file("intro.wav")).samples, 44100 * 160 / 61);

  // TitleThemeStart's first pattern loops its two noise sounds of 16 frames over 96.
  const std::string start = dir.file("start.mid");
  ASSERT_EQ(run({TOOL_PATH, "--rom=" + rom, "--song=TitleThemeStart", "--midi=" + start,
                 "--game_engine"})
                .exit_code,
            0);
  const std::vector<std::string> noise = notes_of(read_file(start), 4);
  ASSERT_GE(noise.size(), 12u);
  EXPECT_THAT(std::vector<std::string>(noise.begin(), noise.begin() + 4),
              ElementsAre("0 153 38", "64 137 38", "64 153 38", "128 137 38"));
}

}  // namespace
}  // namespace ostinato

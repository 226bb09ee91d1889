// Tests of the transcribe program on MIDI files that no code of ours wrote: abc2midi
// (Debian's abcmidi) makes them from short ABC tunes, csvmidi (Debian's midicsv) from
// event lists written here, for the odd cases: format 0, running status, tempo changes,
// overlapping notes, chords, drums on channel 10, SMPTE time. And the refusals.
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

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using test::RunResult;
using test::run;

constexpr char kAbc2midi[] = "/usr/bin/abc2midi";
constexpr char kCsvmidi[] = "/usr/bin/csvmidi";

class TranscribeTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "abc2midi and csvmidi are Debian's programs, not Windows ones";
#endif
    if (!test::file_exists(kAbc2midi) || !test::file_exists(kCsvmidi)) {
      GTEST_SKIP() << "abc2midi and csvmidi (Debian's abcmidi and midicsv, which "
                      "scripts/setup.sh installs) are needed to make the MIDI files";
    }
  }

  // The MIDI file that abc2midi makes of the tune.
  std::string from_abc(const std::string& abc) {
    const std::string source = dir_.file("tune.abc");
    const std::string midi = dir_.file("tune" + std::to_string(++count_) + ".mid");
    test::write_file(source, abc);
    const RunResult r = run({kAbc2midi, source, "-o", midi});
    EXPECT_TRUE(test::file_exists(midi)) << r.out << r.err;
    return midi;
  }

  // The MIDI file that csvmidi makes of the event lines (the End_of_file line added).
  std::string from_csv(const std::string& csv) {
    const std::string source = dir_.file("events.csv");
    const std::string midi = dir_.file("events" + std::to_string(++count_) + ".mid");
    test::write_file(source, csv + "0, 0, End_of_file\n");
    const RunResult r = run({kCsvmidi, "-z", source, midi});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return midi;
  }

  RunResult transcribe(std::vector<std::string> args) {
    args.insert(args.begin(), TOOL_PATH);
    return run(args);
  }

  // Checks that modder takes text as it is: a dry run on the sample image succeeds and
  // warns of no note.
  void expect_modder_takes(const std::string& text) {
    const std::string rom = dir_.file("sample.nes");
    if (!test::file_exists(rom)) test::sample_rom().write(rom);
    const std::string music = dir_.file("music.txt");
    test::write_file(music, text);
    const RunResult r = run({MODDER_PATH, music, "--rom=" + rom, "--dry_run"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.err, Not(HasSubstr(music + ":"))) << "a warning about a line";
  }

  // The warnings of a run: the report's items.
  static std::vector<std::string> report(const RunResult& r) {
    return test::log_messages(r.err, 'W');
  }

  test::TempDir dir_;
  int count_ = 0;
};

TEST_F(TranscribeTest, AbcTuneBecomesPatternsPerBarWithRepeatedBarsReused) {
  // Two voices in 4/4 at 120 quarters a minute: a sixteenth note is 125 ms, 7.5 frames,
  // row 0x20 of the standard length table. Bars 1 and 3 are the same.
  const std::string midi = from_abc(
      "X:1\nT:Reuse\nM:4/4\nL:1/8\nQ:1/4=120\nK:C\n"
      "V:1\nc2 e2 g2 e2 | f4 d4 | c2 e2 g2 e2 | c8 |\n"
      "V:2\nC,4 G,,4 | F,,4 G,,4 | C,4 G,,4 | C,8 |\n");
  const RunResult r = transcribe({midi, "--song=TownTheme"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "song TownTheme\n"
            "pattern 0x20\nC5.4 E5 G5 E5\nr.8 r\nC4.8 G3\n\n"
            "pattern 0x20\nF5.8 D5\nr.8 r\nF3.8 G3\n\n"
            "pattern 0x20\nC5.8 C5\nr.8 r\nC4.8 C4\n\n"
            "sequence 1 2 1 3\n\n");
  expect_modder_takes(r.out);
}

TEST_F(TranscribeTest, TripletsAndThreeFourTime) {
  const std::string midi = from_abc(
      "X:1\nT:Waltz\nM:3/4\nL:1/8\nQ:1/4=120\nK:C\n"
      "c2 e2 g2 | (3efg a2 b2 |\n");
  const RunResult r = transcribe({midi, "--song=TownTheme"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "song TownTheme\n"
            "pattern 0x20\nC5.4 E5 G5\nr.8 r.4\nr.8 r.4\n\n"
            "pattern 0x20\nE5.t2 F5 G5 A5.4 B5\nr.8 r.4\nr.8 r.4\n\n"
            "sequence 1 2\n\n");
  expect_modder_takes(r.out);
}

TEST_F(TranscribeTest, ChordsKeepTheHighestOrTheLowestNote) {
  const std::string midi = from_abc("X:1\nT:Chords\nM:4/4\nL:1/4\nQ:1/4=120\nK:C\n"
                                    "[CEG] [DFA] [EGc] [CEG] |\n");
  const RunResult highest = transcribe({midi, "--song=TownTheme"});
  ASSERT_EQ(highest.exit_code, 0) << highest.err;
  EXPECT_THAT(test::split_lines(highest.out)[2], "G4.4 A4 C5 G4");
  EXPECT_THAT(report(highest), ::testing::Contains("bar 1, beat 2: D4 dropped from a chord of "
                                                   "pulse 1 (kept A4)"));
  const RunResult lowest = transcribe({midi, "--song=TownTheme", "--chords=lowest"});
  ASSERT_EQ(lowest.exit_code, 0) << lowest.err;
  EXPECT_THAT(test::split_lines(lowest.out)[2], "C4.4 D4 E4 C4");
  int dropped = 0;
  for (const std::string& line : report(lowest)) {
    dropped += line.find("dropped from a chord of pulse 1") != std::string::npos;
  }
  EXPECT_EQ(dropped, 8) << lowest.err;
}

// A format-0 file of one track: csvmidi writes running status wherever it can.
const char kFormatZero[] =
    "0, 0, Header, 0, 1, 96\n"
    "1, 0, Start_track\n"
    "1, 0, Tempo, 400000\n"
    "1, 0, Note_on_c, 0, 72, 100\n"
    "1, 0, Note_on_c, 1, 48, 100\n"
    "1, 0, Note_on_c, 9, 38, 100\n"
    "1, 12, Note_off_c, 9, 38, 0\n"
    "1, 96, Note_off_c, 0, 72, 0\n"
    "1, 96, Note_on_c, 0, 74, 100\n"
    "1, 192, Note_on_c, 9, 38, 100\n"
    "1, 204, Note_off_c, 9, 38, 0\n"
    "1, 240, Note_on_c, 0, 76, 100\n"  // D5 still sounds: cut here
    "1, 288, Note_off_c, 0, 74, 0\n"
    "1, 384, Note_off_c, 0, 76, 0\n"
    "1, 384, Note_off_c, 1, 48, 0\n"
    "1, 384, End_track\n";

TEST_F(TranscribeTest, FormatZeroWithRunningStatusOverlapsAndDrums) {
  const std::string midi = from_csv(kFormatZero);
  // D5's note off (80 4a 00) and, by running status, E5's (delta 60, then 4c 00).
  const std::string bytes = test::read_file(midi);
  ASSERT_NE(bytes.find(std::string("\x80\x4a\x00\x60\x4c\x00", 6)), std::string::npos);
  const RunResult r = transcribe({midi, "--song=TownTheme"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // 400 ms a quarter: a sixteenth is 100 ms, 6 frames, row 0x18. Channel 2 (C3) is the
  // lower melodic voice, the triangle, written an octave up; each drum hit lasts to the
  // next.
  EXPECT_EQ(r.out,
            "song TownTheme\npattern 0x18\nC5.4 D5.6 E5\nr.8 r\nC4.8 C4\nG#3.8 G#3\n"
            "sequence 1\n\n");
  expect_modder_takes(r.out);
}

TEST_F(TranscribeTest, VoicesChosenByFlag) {
  const std::string midi = from_csv(kFormatZero);
  const RunResult r = transcribe({midi, "--song=TownTheme", "--voices=c2,-,c1,-"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "song TownTheme\npattern 0x18\nC3.8 C3\nr.8 r\nC6.4 D6.6 E6\n\nsequence 1\n\n");
}

TEST_F(TranscribeTest, TempoChangesGiveEachBarItsRow) {
  // Bar 1 at 400 ms a quarter (6 frames a unit: 0x18), bar 2 at 300 ms (4.5: 0x10).
  const std::string midi = from_csv(
      "0, 0, Header, 1, 2, 96\n"
      "1, 0, Start_track\n1, 0, Tempo, 400000\n1, 384, Tempo, 300000\n1, 384, End_track\n"
      "2, 0, Start_track\n2, 0, Note_on_c, 0, 69, 100\n2, 384, Note_off_c, 0, 69, 0\n"
      "2, 384, Note_on_c, 0, 69, 100\n2, 768, Note_off_c, 0, 69, 0\n2, 768, End_track\n");
  const RunResult r = transcribe({midi, "--song=TownTheme"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "song TownTheme\npattern 0x18\nA4.8 A4\nr.8 r\nr.8 r\n\n"
            "pattern 0x10\nA4.8 A4\nr.8 r\nr.8 r\n\nsequence 1 2\n\n");
  // 050 is octal, 0x28, as modder reads tempo bytes.
  const RunResult forced = transcribe({midi, "--song=TownTheme", "--tempo=050"});
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_THAT(test::split_lines(forced.out), ElementsAre("song TownTheme", "pattern 0x28",
                                                         "A4.8 A4", "r.8 r", "r.8 r", "",
                                                         "sequence 1 1", ""));
  expect_modder_takes(r.out);
}

TEST_F(TranscribeTest, SmpteTimeIsReadAsHalfSecondQuarters) {
  // 25 frames a second, 40 ticks a frame (division 0xe728): 1000 ticks a second, so a
  // quarter note (500 ms) is 500 ticks.
  const std::string midi = from_csv(
      "0, 0, Header, 0, 1, 59176\n1, 0, Start_track\n"
      "1, 0, Note_on_c, 0, 60, 100\n1, 500, Note_off_c, 0, 60, 0\n"
      "1, 500, Note_on_c, 0, 67, 100\n1, 2000, Note_off_c, 0, 67, 0\n1, 2000, End_track\n");
  const RunResult r = transcribe({midi, "--song=TownTheme"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "song TownTheme\npattern 0x20\nC4.4 G4.8 G4.4\nr.8 r\nr.8 r\n\nsequence 1\n\n");
  EXPECT_THAT(r.err, HasSubstr("SMPTE time (25 frames a second, 40 ticks a frame) read as "
                               "120 quarter notes a minute"));
  expect_modder_takes(r.out);
}

TEST_F(TranscribeTest, AnExactFileSaysNothingHadToChange) {
  const std::string midi = from_csv(
      "0, 0, Header, 0, 1, 96\n1, 0, Start_track\n1, 0, Tempo, 400000\n"
      "1, 0, Note_on_c, 0, 69, 100\n1, 384, Note_off_c, 0, 69, 0\n1, 384, End_track\n");
  const RunResult r = transcribe({midi, "--song=TownTheme"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(report(r), IsEmpty());
  EXPECT_THAT(test::log_messages(r.err, 'I'),
              ::testing::Contains("Nothing had to change: every note fell on the game's "
                                  "durations and pitches"));
}

TEST_F(TranscribeTest, WithTheImageThePitchesFitItsTable) {
  // Twelve semitones from C6 up, each once, then C6 again: more new pitches than the
  // sample image's table has room for beside its other songs.
  std::string csv = "0, 0, Header, 0, 1, 96\n1, 0, Start_track\n1, 0, Tempo, 400000\n";
  for (int k = 0; k <= 12; ++k) {
    const int key = k == 12 ? 84 : 84 + k;
    csv += "1, " + std::to_string(24 * k) + ", Note_on_c, 0, " + std::to_string(key) +
           ", 100\n1, " + std::to_string(24 * k + 24) + ", Note_off_c, 0, " +
           std::to_string(key) + ", 0\n";
  }
  csv += "1, 384, End_track\n";
  const std::string midi = from_csv(csv);
  const std::string rom = dir_.file("sample.nes");
  test::sample_rom().write(rom);
  const std::string fitted = dir_.file("fitted.txt");
  const RunResult with_rom = transcribe({midi, "--song=TownTheme", "--rom=" + rom});
  ASSERT_EQ(with_rom.exit_code, 0) << with_rom.err;
  int merged = 0;
  for (const std::string& line : report(with_rom)) {
    merged += line.find(" merged into ") != std::string::npos;
  }
  EXPECT_GT(merged, 0) << with_rom.err;
  test::write_file(fitted, with_rom.out);
  const RunResult fits = run({MODDER_PATH, fitted, "--rom=" + rom, "--dry_run"});
  EXPECT_EQ(fits.exit_code, 0) << fits.err;

  // Without the image the song keeps its twelve pitches, which this image cannot hold.
  const RunResult alone = transcribe({midi, "--song=TownTheme"});
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_THAT(report(alone), IsEmpty());
  test::write_file(fitted, alone.out);
  const RunResult refused = run({MODDER_PATH, fitted, "--rom=" + rom, "--dry_run"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.err, HasSubstr("There are only slots for 30 unique pitches."));
}

TEST_F(TranscribeTest, TheGamesNoiseChannelGetsNoOneUnitRest) {
  // A drum hit a sixteenth after the bar line: r.1 in channel 3, which the game's own
  // image cannot store; with --game_engine the rest takes a triplet unit instead. The hit
  // lasts to the bar's end as one hit and rests.
  const std::string midi = from_csv(
      "0, 0, Header, 0, 1, 96\n1, 0, Start_track\n1, 0, Tempo, 400000\n"
      "1, 0, Note_on_c, 0, 69, 100\n1, 24, Note_on_c, 9, 38, 100\n"
      "1, 30, Note_off_c, 9, 38, 0\n1, 384, Note_off_c, 0, 69, 0\n1, 384, End_track\n");
  const RunResult plain = transcribe({midi, "--song=TownTheme"});
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_EQ(test::split_lines(plain.out)[5], "r.1 G#3.8 r.6 r.1");
  const std::string rom = dir_.file("game-like.nes");
  test::game_like_rom().write(rom);
  const RunResult game = transcribe({midi, "--song=TownTheme", "--rom=" + rom, "--game_engine"});
  ASSERT_EQ(game.exit_code, 0) << game.err;
  EXPECT_EQ(test::split_lines(game.out)[5], "r.t2 x.8 r.4 r.t4");
  const std::string music = dir_.file("drums.txt");
  test::write_file(music, game.out);
  const RunResult saved =
      run({MODDER_PATH, music, "--rom=" + rom, "--game_engine", "--dry_run"});
  EXPECT_EQ(saved.exit_code, 0) << saved.err;
}

TEST_F(TranscribeTest, BadInputIsRefusedWithNothingOnStandardOutput) {
  const std::string good = test::read_file(from_csv(kFormatZero));
  const std::string no_notes = from_csv(
      "0, 0, Header, 0, 1, 96\n1, 0, Start_track\n1, 0, Tempo, 400000\n1, 96, End_track\n");
  struct Case {
    std::string name;
    std::string bytes;  // the file's contents; empty: use path
    std::string path;
    std::vector<std::string> flags;
    std::string message;
  };
  // A track whose first event is a data byte: running status with no status before it.
  std::string no_status = good;
  no_status.replace(22, 4, std::string("\x00\x3c\x64\x00", 4));
  std::string long_track = good;
  long_track[21] = '\x7f';  // the track's length claims 127 more bytes
  const Case cases[] = {
      {"text", "song TownTheme\n", "", {}, "not a Standard MIDI File"},
      {"header cut", good.substr(0, 10), "", {}, "the header chunk is cut short"},
      {"chunk cut", good.substr(0, 17), "", {}, "a chunk header cut short at byte 0xe"},
      {"no status", no_status, "", {}, "with no status byte before it"},
      {"long track", long_track, "", {},
       "track 1 (at byte 0xe) claims 127 bytes, and the file holds 58 more"},
      {"no notes", "", no_notes, {}, "the file has no notes for any voice"},
      {"song", good, "", {"--song=Nowhere"}, "Unknown song name Nowhere"},
      {"no song", good, "", {"--song="}, "--song is required"},
      {"title", good, "", {"--song=TitleIntro", "--game_engine"},
       "a title-screen song is read back only from a MIDI file that soundcheck "
       "--game_engine wrote of it, with its pattern markers; this file has none"},
      {"tempo", good, "", {"--tempo=0x19"}, "--tempo 25 is not the start of a row"},
      {"tempo text", good, "", {"--tempo=fast"}, "--tempo is a tempo byte"},
      {"voices", good, "", {"--voices=t1,t2"}, "--voices needs four sources"},
      {"chords", good, "", {"--chords=middle"}, "--chords is highest or lowest"},
      {"missing", "", dir_.file("none.mid"), {},
       "Cannot read MIDI file " + dir_.file("none.mid") + ": "},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    if (path.empty()) {
      path = dir_.file(c.name + ".mid");
      test::write_file(path, c.bytes);
    }
    std::vector<std::string> args = {path, "--song=TownTheme"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const RunResult r = transcribe(args);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.name;
  }
}

TEST_F(TranscribeTest, ReadsStandardInputAndShowsItsFlags) {
  const std::string bytes = test::read_file(from_csv(kFormatZero));
  const RunResult r = run({TOOL_PATH, "-", "--song=TownTheme"}, bytes);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("song TownTheme\npattern 0x18\n"));
  const RunResult help = transcribe({"--help"});
  for (const char* flag : {"--song", "--rom", "--game_engine", "--voices", "--chords", "--tempo"}) {
    EXPECT_THAT(help.out + help.err, HasSubstr(flag)) << flag;
  }
  const RunResult version = transcribe({"--version"});
  EXPECT_THAT(version.out, HasSubstr("transcribe (ostinato)"));
}

}  // namespace
}  // namespace ostinato

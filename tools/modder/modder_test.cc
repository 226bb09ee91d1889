// End-to-end tests of modder: the program run as a child process on the sample image.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "absl/log/globals.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/loaded_rom.h"
#include "testing/music_builder.h"
#include "testing/rom_builder.h"
#include "testing/sample_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using test::file_exists;
using test::log_messages;
using test::read_file;
using test::run;
using test::write_file;

const char kWorkedExample[] =
    "song TownTheme\n"
    "transpose -12\n"
    "pattern 0x18\n"
    "C5.4 E5 G5 C6\n"
    "E4.4 G4 C5 E5\n"
    "C3.8 C3\n"
    "r.8 r\n"
    "sequence 1 1\n";

// The messages from the first that begins with first up to the first that equals last.
std::vector<std::string> between(const std::vector<std::string>& messages,
                                 const std::string& first, const std::string& last) {
  std::vector<std::string> part;
  for (const std::string& m : messages) {
    if (part.empty() && m.rfind(first, 0) != 0) continue;
    part.push_back(m);
    if (m == last) break;
  }
  return part;
}

// A Rom loaded without its loading messages.
std::unique_ptr<Rom> load(const std::string& path) {
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kWarning);
  auto rom = std::make_unique<Rom>(test::load_file(path));
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  return rom;
}

class ModderTest : public ::testing::Test {
 protected:
  ModderTest() { test::sample_rom().write(rom_path_); }

  // Runs modder with the music text in a file, or on standard input when stdin is set.
  test::RunResult modder(const std::string& text, const std::string& output,
                            bool use_stdin = false) {
    if (use_stdin) return run({TOOL_PATH, "--rom", rom_path_, "--output", output}, text);
    write_file(music_path_, text);
    return run({TOOL_PATH, music_path_, "--rom", rom_path_, "--output", output});
  }

  // Whether every song of a and b is the same, but those named in except.
  void expect_same_songs(const Rom& a, const Rom& b, const std::vector<Rom::SongTitle>& except) {
    for (const Rom::TitleInfo& info : Rom::kTitles) {
      if (std::find(except.begin(), except.end(), info.title) != except.end()) continue;
      EXPECT_TRUE(a.song(info.title) == b.song(info.title)) << info.name;
    }
  }

  test::TempDir dir_;
  const std::string rom_path_ = dir_.file("sample.nes");
  const std::string music_path_ = dir_.file("music.txt");
  const std::string out_path_ = dir_.file("out.nes");
};

TEST_F(ModderTest, WorkedExample) {
  const test::RunResult r = modder(kWorkedExample, out_path_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(between(log_messages(r.err, 'I'), "Parsing data from", "Parsed 4 lines of music data"),
              ElementsAre("Parsing data from given filename: " + music_path_,
                          "Clearing song TownTheme", "Transpose set to -12", "Added pattern 1",
                          "Sequence set", "Parsed 4 lines of music data"));
  EXPECT_THAT(log_messages(r.err, 'W'), ElementsAre());

  const auto out = load(out_path_);
  const Song& town = out->song(Rom::SongTitle::kTownTheme);
  ASSERT_EQ(town.pattern_count(), 1u);
  const Pattern& p = town.patterns()[0];
  EXPECT_EQ(p.tempo(), Byte(0x18));
  EXPECT_EQ(p.dump_notes(Pattern::kChannel0), "C4.4 E4 G4 C5");
  EXPECT_EQ(p.dump_notes(Pattern::kChannel1), "E3.4 G3 C4 E4");
  EXPECT_EQ(p.dump_notes(Pattern::kChannel2), "C2.8 C2");
  EXPECT_EQ(p.dump_notes(Pattern::kChannel3), "r.8 r");
  EXPECT_EQ(town.sequence(), (std::vector<Byte>{Byte(0), Byte(0)}));
  expect_same_songs(*load(rom_path_), *out, {Rom::SongTitle::kTownTheme});
}

// Paths outside ASCII reach the program intact: UTF-8 on both systems (on Windows through
// the UTF-8 code page that the program's manifest selects).
TEST_F(ModderTest, PathsOutsideAscii) {
  const std::string music = dir_.file("Übung ✓ 音楽.txt");
  const std::string output = dir_.file("Ausgabe – é.nes");
  write_file(music, kWorkedExample);
  const test::RunResult r = run({TOOL_PATH, music, "--rom", rom_path_, "--output", output});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(log_messages(r.err, 'I'),
              ::testing::Contains("Parsing data from given filename: " + music));
  EXPECT_EQ(load(output)->song(Rom::SongTitle::kTownTheme).pattern_count(), 1u);
}

TEST_F(ModderTest, ReadsStandardInput) {
  const test::RunResult r = modder(kWorkedExample, out_path_, /*use_stdin=*/true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(between(log_messages(r.err, 'I'), "Parsing data from", "Clearing song TownTheme"),
              ElementsAre("Parsing data from STDIN", "Clearing song TownTheme"));
  EXPECT_EQ(load(out_path_)->song(Rom::SongTitle::kTownTheme).pattern_count(), 1u);
}

// The warnings of the parser's states and the error of a sequence number, in order; none
// of them stops the save (the bad sequence is replaced before the end).
TEST_F(ModderTest, WarningsDoNotStop) {
  const test::RunResult r = modder(
      "song TownIntro\npattern 0x18\nC4.4\n\n\n\n"
      "song TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 1\n"
      "pattern 0x18\nD4.4\n\n\n\nsequence 3\nsequence 2 1\nPattern\n"
      "song HouseTheme\n",
      out_path_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string at = music_path_ + ":";
  EXPECT_THAT(log_messages(r.err, 'W'),
              ElementsAre(at + "1: Song changed without setting sequence: TownIntro has no "
                               "sequence entries, and the game plays nothing for it",
                          at + "14:1: Song already sequenced", at + "19:1: Song already sequenced",
                          at + "20:1: Song already sequenced",
                          at + "21:1: Unknown keyword 'Pattern'",
                          at + "22: Reached end of file with unsequenced song: HouseTheme has no "
                               "sequence entries, and the game plays nothing for it"));
  EXPECT_THAT(log_messages(r.err, 'E'), ElementsAre(at + "19:10: No such pattern: 0x03 (2)"));
  const auto out = load(out_path_);
  // The image reaches patterns only through the sequence: TownIntro's is gone.
  EXPECT_EQ(out->song(Rom::SongTitle::kTownIntro).pattern_count(), 0u);
  const Song& town = out->song(Rom::SongTitle::kTownTheme);
  ASSERT_EQ(town.sequence().size(), 2u);
  EXPECT_EQ(town.at(Byte(0))->dump_notes(Pattern::kChannel0), "D4.4");
  EXPECT_EQ(town.at(Byte(1))->dump_notes(Pattern::kChannel0), "C4.4");
  EXPECT_EQ(out->song(Rom::SongTitle::kHouseTheme).pattern_count(), 0u);
}

// A song left without sequence entries plays nothing in the game: the save and the dry run
// both warn, naming it, and go ahead (soundcheck gives the same verdict).
TEST_F(ModderTest, SongWithoutSequenceSameVerdictInSaveAndDryRun) {
  const std::string text = "song TownTheme\npattern 0x18\nC4.4\n\n\n\n";
  const std::string warning = music_path_ + ":1: Reached end of file with unsequenced song: "
                              "TownTheme has no sequence entries, and the game plays nothing "
                              "for it";
  const test::RunResult saved = modder(text, out_path_);
  EXPECT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_THAT(log_messages(saved.err, 'W'), ElementsAre(warning));
  EXPECT_TRUE(file_exists(out_path_));
  const test::RunResult dry =
      run({TOOL_PATH, music_path_, "--rom", rom_path_, "--dry_run"});
  EXPECT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_THAT(log_messages(dry.err, 'W'), ElementsAre(warning));
  EXPECT_THAT(dry.out, ::testing::EndsWith("\nThe save would go ahead.\n"));
}

// Each FATAL stops the program before the save: no output file, an existing one kept.
TEST_F(ModderTest, FatalLeavesNoOutput) {
  struct Case {
    std::string text;
    std::string message;
  };
  // 31 pitches and a rest: more than the pitch table can hold.
  std::string many = "song TownTheme\npattern 0x18\n";
  for (int octave = 2; octave <= 4; ++octave) {
    for (const char* step : {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#"}) {
      many += std::string(step) + std::to_string(octave) + ".4 ";
    }
  }
  many += "\n\n\n\nsequence 1\n";
  const Case cases[] = {
      {"song TownTheme\nsong Nope\n", music_path_ + ":2:6: Unknown song name Nope; the nearest are TownTheme, "
                                         "BossTheme (scorelist --list lists all 25)"},
      {"pattern 0x18\n\n\n\n\n", music_path_ + ":1:1: Pattern set with no song"},
      {"song TownTheme\npattern 0x18\nC4.4 D4.5\n\n\n\nsequence 1\n",
       music_path_ + ":3:6: note 2 (D4.\?\?) has a duration that the game cannot store; the "
                     "durations are 1, 2, 3, 4, 6, 8, t2 and t4"},
      {many, "There are only slots for 30 unique pitches."},
      // A sequence number that names no pattern is an ERROR, and the save refuses it.
      {"song TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 2\n",
       "Cannot write song TownTheme: sequence entry 1 names pattern 2, but the song has 1 "
       "pattern"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test::RunResult r = modder(c.text, out_path_);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre(c.message));
    EXPECT_FALSE(file_exists(out_path_));

    write_file(out_path_, "earlier output");
    r = modder(c.text, out_path_);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file(out_path_), "earlier output");
    std::remove(out_path_.c_str());
  }
}

// A FATAL message after hundreds of INFO lines (more than 64 KiB of them, the buffer that
// standard error gets when it is a file of its own, as here): every line before it
// reaches standard error whole and in order, and the FATAL line comes last.
TEST_F(ModderTest, FatalComesAfterEveryInfoLine) {
  // TownTheme with 33 pitches, more than the pitch table can hold, in four patterns of
  // three channels that play all of them: 396 notes.
  std::string line;
  for (int octave = 2; octave <= 4; ++octave) {
    for (const char* step : {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#"}) {
      line += std::string(step) + std::to_string(octave) + ".4 ";
    }
  }
  std::string text = "song TownTheme\n";
  for (int p = 0; p < 4; ++p) {
    text += "pattern 0x18\n" + line + "\n" + line + "\n" + line + "\n\n";
  }
  text += "sequence 1 2 3 4\n";
  const test::RunResult r = modder(text, out_path_);
  EXPECT_EQ(r.exit_code, 1);
  ASSERT_GT(r.err.size(), 65536u);

  const std::vector<std::string> lines = test::split_lines(r.err);
  const std::vector<std::string> messages = log_messages(r.err);
  ASSERT_EQ(messages.size(), lines.size()) << "every line a whole log line";
  ASSERT_GE(messages.size(), 3u);
  EXPECT_EQ(messages.front(), "Got address 0x0184da, from LSA $84da,y at 0x0182fd");
  EXPECT_EQ(messages[messages.size() - 2], "Found 42 unique pitches used.");
  EXPECT_EQ(lines.back()[0], 'F');
  EXPECT_EQ(messages.back(), "There are only slots for 30 unique pitches.");
  EXPECT_EQ(log_messages(r.err, 'F').size(), 1u);

  // One "Found note" line per note of every song, the new TownTheme's 396 among them, all
  // between the rebuild's first line and its count.
  const auto rom = load(rom_path_);
  size_t notes = 4 * 3 * 33;
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    if (info.title == Rom::SongTitle::kTownTheme) continue;
    for (const Pattern& pattern : rom->song(info.title).patterns()) {
      for (Pattern::Channel channel : Pattern::kChannels) notes += pattern.notes(channel).size();
    }
  }
  const std::vector<std::string> rebuild =
      between(messages, "Rebuilding pitch LUT", "Found 42 unique pitches used.");
  ASSERT_EQ(rebuild.size(), notes + 2);
  for (size_t i = 1; i + 1 < rebuild.size(); ++i) {
    EXPECT_EQ(rebuild[i].rfind("Found note ", 0), 0u) << rebuild[i];
  }
}

TEST_F(ModderTest, MusicTextThatDoesNotOpen) {
  const std::string missing = dir_.file("missing.txt");
  const std::pair<std::string, std::string> cases[] = {
      {missing, "Cannot open music text " + missing + ": No such file or directory"},
      {dir_.path(), "Cannot open music text " + dir_.path() + ": Is a directory"},
  };
  for (const auto& [path, message] : cases) {
    const test::RunResult r = run({TOOL_PATH, path, "--rom", rom_path_, "--output", out_path_});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre(message));
    EXPECT_FALSE(file_exists(out_path_));
  }
}

// A missing flag is named in an ERROR, and the usage follows it.
TEST_F(ModderTest, MissingFlagsAreNamedBeforeTheUsage) {
  const std::string usage = std::string("Modifies the music in a Zelda 2 ROM.\nExample usage:\n") +
                            TOOL_PATH + " <musicfile> --rom <rom> --output <output>\n";
  write_file(music_path_, "");
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{TOOL_PATH, music_path_, "--output", out_path_}, "modder needs --rom FILE"},
      {{TOOL_PATH, music_path_, "--rom", rom_path_}, "modder needs --output FILE (or --patch FILE, or --dry_run)"},
      {{TOOL_PATH}, "modder needs --rom FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const test::RunResult r = run(c.argv);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(log_messages(r.err), ElementsAre(c.message));
    EXPECT_THAT(r.err, ::testing::EndsWith("] " + c.message + "\n" + usage));
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(file_exists(out_path_));
  }
}

// An image that does not open stops the program before the music text is read.
TEST_F(ModderTest, RomThatDoesNotOpen) {
  const std::string missing = dir_.file("missing.nes");
  write_file(music_path_, kWorkedExample);
  const test::RunResult r =
      run({TOOL_PATH, music_path_, "--rom", missing, "--output", out_path_});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(log_messages(r.err),
              ElementsAre("Cannot read ROM image " + missing + ": No such file or directory"));
  EXPECT_FALSE(file_exists(out_path_));
}

TEST_F(ModderTest, FailedSaveExitsWithOne) {
  const std::string output = dir_.file("no/such/folder/out.nes");
  const test::RunResult r = modder("", output);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(log_messages(r.err, 'E'),
              ElementsAre("Cannot write " + output + ": No such file or directory"));
}

// An empty music text rebuilds every song as it was.
TEST_F(ModderTest, EmptyTextKeepsEverySong) {
  const test::RunResult r = modder("", out_path_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(between(log_messages(r.err, 'I'), "Parsing data from", "Parsed 0 lines of music data"),
              ElementsAre("Parsing data from given filename: " + music_path_,
                          "Parsed 0 lines of music data"));
  // The sample's tunes use 25 of the 30 pitches that a save allows.
  EXPECT_THAT(log_messages(r.err, 'I'), ::testing::Contains("Found 25 unique pitches used."));
  const auto in = load(rom_path_);
  const auto out = load(out_path_);
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    EXPECT_NE(in->song(info.title).pattern_count(), 0u) << info.name;
    EXPECT_FALSE(in->song(info.title).sequence().empty()) << info.name;
  }
  expect_same_songs(*in, *out, {});
  EXPECT_TRUE(in->credits() == out->credits());
  EXPECT_EQ(read_file(out_path_).substr(0, 16), read_file(rom_path_).substr(0, 16));
}

// The image is read whole before the music text, so it may be its own output.
TEST_F(ModderTest, OutputMayBeTheRom) {
  const auto before = load(rom_path_);
  const test::RunResult r = modder(kWorkedExample, rom_path_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto after = load(rom_path_);
  EXPECT_EQ(after->song(Rom::SongTitle::kTownTheme).pattern_count(), 1u);
  expect_same_songs(*before, *after, {Rom::SongTitle::kTownTheme});
}

// A loader line moves a table: the loader reads the new place, and the songs are there.
TEST_F(ModderTest, LoaderLineMovesTable) {
  const test::RunResult r = modder("loader Town 0xb000\n", out_path_);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(between(log_messages(r.err, 'I'), "Found LDA", "Moving loader Town to 0x00b000"),
              ElementsAre("Found LDA, replacing 0xa3ca with 0xb000", "Found JMP, done moving table",
                          "Moving loader Town to 0x00b000"));
  const auto out = load(out_path_);
  EXPECT_EQ(out->song_table(Rom::kTownLoader), Address(0x1b000));
  expect_same_songs(*load(rom_path_), *out, {});
}

// The music text of an image, as scorelist prints it.
std::string scorelist(const std::string& rom) {
  const test::RunResult r = run({SCORELIST_PATH, "--rom", rom});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return r.out;
}

// A second builder image: every duration code, a voiced pattern, a short channel 3, one
// sequence played by two slots, patterns played out of order, and empty songs.
test::RomBuilder shared_sequence_image() {
  using test::note_byte;
  test::RomBuilder b;
  b.standard_loaders().jumps_after_loaders();
  b.pitch_table({0, 0, 427, 253, 1709, 126, 52});
  test::TableBytes overworld;
  overworld.patterns = {
      {0x18,
       {note_byte(0x00, 2), note_byte(0x80, 3), note_byte(0x40, 2), note_byte(0xc0, 3), 0x00},
       {note_byte(0x01, 4), note_byte(0x81, 5), note_byte(0xc1, 6)},
       {},
       {note_byte(0x41, 1), 0x00}},
      {0x00, {note_byte(0xc0, 1), 0x00}, {}, {}, {}, 0x8a, 0x05},
  };
  overworld.sequences = {{}, {1, 0, 1}, {0, 0}};
  overworld.slots = {1, 1, 2, 2, 0, 0, 0, 0};
  test::put_table(b, test::RomBuilder::kOverworldTable, overworld);
  return b;
}

// What scorelist prints of an image, given to modder with that image or with one without
// music, comes back unchanged from the saved image.
TEST_F(ModderTest, ScorelistRoundTrip) {
  const std::string other = dir_.file("other.nes");
  shared_sequence_image().write(other);
  const std::string blank = dir_.file("blank.nes");
  test::RomBuilder().standard_loaders().jumps_after_loaders().write(blank);
  for (const std::string& image : {rom_path_, other}) {
    for (const std::string& target : {image, blank}) {
      SCOPED_TRACE(image + " onto " + target);
      const std::string text = scorelist(image);
      write_file(music_path_, text);
      const test::RunResult r =
          run({TOOL_PATH, music_path_, "--rom", target, "--output", out_path_});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_EQ(scorelist(out_path_), text);
      // The text reads as written: no line gives a warning but for what the image itself
      // holds, songs without sequence entries and tempo bytes between the length rows.
      for (const std::string& warning : log_messages(r.err, 'W')) {
        if (warning.rfind(music_path_, 0) != 0) continue;
        EXPECT_THAT(warning, ::testing::AnyOf(
                                 ::testing::HasSubstr(" has no sequence entries, and the game "
                                                      "plays nothing for it"),
                                 ::testing::HasSubstr(" is not a multiple of 8: its notes take")));
      }
    }
  }
  // The second image's music, to see that the round trip has something to carry.
  EXPECT_THAT(scorelist(other), ::testing::StartsWith(
                                    "song TitleIntro\nsong TitleThemeStart\n"
                                    "song TitleThemeBuildup\nsong TitleThemeMain\n"
                                    "song TitleThemeBreakdown\nsong OverworldIntro\n"
                                    "pattern 0x8a 0x05\nr.4\n\n\n\n"
                                    "pattern 0x18\nC4.1 A4.2 C4.3 A4.4\nC2.6 A5.t2 C7.t4\n\nr.8\n"
                                    "sequence 1 2 1\n\n"
                                    "song OverworldTheme\n"));
}

// The example music text of the project applies cleanly to the sample image. Its waltz
// is longer than the town theme it replaces, which the save points out.
TEST_F(ModderTest, ExampleApplies) {
  const test::RunResult r =
      run({TOOL_PATH, EXAMPLE_PATH, "--rom", rom_path_, "--output", out_path_});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(log_messages(r.err, 'W'),
              ElementsAre("Song table Town at 0x01a3ca grows past its footprint: its songs took "
                          "the bytes up to 0x01a443 when the image was loaded, and now take them "
                          "up to 0x01a483, 64 bytes beyond, which may hold other data of the "
                          "game"));
  EXPECT_THAT(log_messages(r.err, 'E'), ElementsAre());
}

// A dry run writes nothing and prints each table's layout: where it lies, the bytes it
// takes, the bytes its songs took when loaded, and the room up to the next table.
TEST_F(ModderTest, DryRunReportOfTheSample) {
  write_file(out_path_, "earlier output");
  test::RunResult r =
      run({TOOL_PATH, "--rom", rom_path_, "--output", out_path_, "--dry_run"}, "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Song table   Address   Last byte     Used  Footprint  To next table\n"
            "Title        0x0184da  0x0185aa       209        209           6741\n"
            "Overworld    0x01a000  0x01a0bd       190        190            780\n"
            "Town         0x01a3ca  0x01a443       122        122            491\n"
            "Palace       0x01a62f  0x01a6e2       180        180            595\n"
            "GreatPalace  0x01a936  0x01aa77       322        322              -\n"
            "The save would go ahead.\n");
  EXPECT_EQ(read_file(out_path_), "earlier output");

  // The example's waltz makes the town table grow past its footprint, into free room.
  std::remove(out_path_.c_str());
  r = run({TOOL_PATH, EXAMPLE_PATH, "--rom", rom_path_, "--dry_run"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(test::split_lines(r.out),
              ElementsAre(::testing::_, ::testing::_, ::testing::_,
                          "Town         0x01a3ca  0x01a483       186        122            427",
                          ::testing::_, ::testing::_,
                          "Warning: Song table Town at 0x01a3ca grows past its footprint: its "
                          "songs took the bytes up to 0x01a443 when the image was loaded, and "
                          "now take them up to 0x01a483, 64 bytes beyond, which may hold other "
                          "data of the game",
                          "The save would go ahead."));
  EXPECT_FALSE(file_exists(out_path_));
}

// Music texts that meet a limit of the layout exactly, and that cross it by one byte, on
// an image without music: the five tables of empty songs take 14, 13, 13, 14 and 16
// bytes. Crossing is refused, by the save and by the dry run alike, and writes nothing.
TEST_F(ModderTest, LayoutLimitsMetAndCrossed) {
  const std::string blank = dir_.file("blank.nes");
  test::RomBuilder().standard_loaders().jumps_after_loaders().write(blank);
  // A song of one pattern whose channel 0 holds count notes of one unit, and channel 1 as
  // long in notes of eight units and one.
  auto long_pattern = [](const std::string& song, int count, bool channel1) {
    std::string notes;
    for (int i = 0; i < count; ++i) notes += "C4.1 ";
    std::string ones;
    for (int i = 0; i < count / 8; ++i) ones += "C4.8 ";
    for (int i = 0; i < count % 8; ++i) ones += "C4.1 ";
    return "song " + song + "\npattern 0x18\n" + notes + "\n" + (channel1 ? ones : "") +
           "\n\n\nsequence 1\n";
  };
  // TownTheme with forty patterns (240 bytes of metadata) and a sequence of entries.
  auto forty = [](const std::string& sequence) {
    std::string text = "song TownTheme\n";
    for (int i = 0; i < 40; ++i) text += "pattern 0x18\nC4.1\n\n\n\n";
    return text + "sequence " + sequence + "\n";
  };
  struct Case {
    std::string what;
    std::string fits;     // meets the limit
    std::string crosses;  // one byte over it
    std::string message;
  };
  const Case cases[] = {
      {"slots, sequences and metadata", forty("1 2"), forty("1 2 3"),
       "Song table Town at 0x01a3ca does not fit its one-byte offsets: its song table, "
       "sequences and metadata need 256 bytes, and 255 are available; the metadata of "
       "TownTheme pattern 40 is the first that does not fit"},
      {"channel 1's offset", long_pattern("TownTheme", 254, true),
       long_pattern("TownTheme", 255, true),
       "Song table Town at 0x01a3ca: TownTheme pattern 1 does not fit the one-byte offset of its "
       "channel 1: channel 0 needs 256 bytes, and 255 are available"},
      {"the music bank", "loader GreatPalace 0xff00\n" + long_pattern("FinalBossTheme", 232, false),
       "loader GreatPalace 0xff00\n" + long_pattern("FinalBossTheme", 233, false),
       "Song table GreatPalace at 0x01ff00 does not fit the music bank: it needs 257 bytes, and "
       "256 are available up to 0x01ffff, the last address a note-data pointer reaches; the "
       "note data of FinalBossTheme pattern 1 is the first that does not fit"},
      {"the next table", long_pattern("TownTheme", 592, false),
       long_pattern("TownTheme", 593, false),
       "Song table Town at 0x01a3ca runs into song table Palace (0x01a62f-0x01a63c), which is "
       "written after it: it needs 614 bytes, and 613 are available; the note data of "
       "TownTheme pattern 1 is the first that does not fit"},
      {"two tables moved", "loader Town 0xb000\nloader Palace 0xb00d\n",
       "loader Town 0xb000\nloader Palace 0xb00c\n",
       "Song table Town at 0x01b000 runs into song table Palace (0x01b00c-0x01b019), which is "
       "written after it: it needs 13 bytes, and 12 are available; the empty sequence is the "
       "first that does not fit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(music_path_, c.crosses);
    write_file(out_path_, "earlier output");
    test::RunResult r = run({TOOL_PATH, music_path_, "--rom", blank, "--output", out_path_});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre(c.message));
    EXPECT_THAT(log_messages(r.err, 'E'), ElementsAre());
    EXPECT_EQ(read_file(out_path_), "earlier output");
    std::remove(out_path_.c_str());
    r = run({TOOL_PATH, music_path_, "--rom", blank, "--output", out_path_});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(file_exists(out_path_));

    r = run({TOOL_PATH, music_path_, "--rom", blank, "--dry_run"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.out, ::testing::HasSubstr("\nRefused: " + c.message + "\n"));
    EXPECT_THAT(r.out, ::testing::EndsWith("\nThe save would be refused.\n"));
    EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre());

    write_file(music_path_, c.fits);
    r = run({TOOL_PATH, music_path_, "--rom", blank, "--dry_run"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_THAT(r.out, ::testing::EndsWith("\nThe save would go ahead.\n"));
    r = run({TOOL_PATH, music_path_, "--rom", blank, "--output", out_path_});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(out_path_).size(), Rom::kHeaderSize + Rom::kImageSize);
    std::remove(out_path_.c_str());
  }
}

}  // namespace
}  // namespace ostinato

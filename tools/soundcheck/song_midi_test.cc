#include "tools/soundcheck/song_midi.h"

#include <cstdio>
#include <string>
#include <vector>

#include "absl/base/log_severity.h"
#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/game_like_rom.h"
#include "testing/loaded_rom.h"
#include "testing/pitches.h"
#include "testing/temp_dir.h"
#include "tools/soundcheck/midi_reader.h"
#include "tools/soundcheck/midi_writer.h"
#include "tools/soundcheck/test_image.h"

namespace ostinato {
namespace {

using ::testing::_;
using ::testing::ElementsAre;
using test::MidiEvent;
using test::MidiFile;

using test::kRest;
using test::kA4;
using test::kC4;

// "tick status data" in hexadecimal data bytes; meta events as "tick ff<type> <data>"
// with text data for names.
std::string describe(const MidiEvent& e) {
  char head[32];
  if (e.status == 0xff) {
    std::snprintf(head, sizeof head, "%u ff%02x", e.tick, e.meta_type);
    std::string text = head;
    if (e.meta_type == 0x03) return text + " " + std::string(e.data.begin(), e.data.end());
    for (uint8_t b : e.data) {
      std::snprintf(head, sizeof head, " %02x", b);
      text += head;
    }
    return text;
  }
  std::snprintf(head, sizeof head, "%u %02x", e.tick, e.status);
  std::string text = head;
  for (uint8_t b : e.data) text += " " + std::to_string(b);
  return text;
}

std::vector<std::string> track(const MidiFile& file, size_t index) {
  std::vector<std::string> lines;
  for (const MidiEvent& e : file.tracks.at(index)) lines.push_back(describe(e));
  return lines;
}

TEST(SongMidiTest, EventsOfASmallPattern) {
  test::TempDir dir;
  const Rom rom = test::load_rom(test::engine_image(), dir);
  // Tempo 0x18: 24 ticks are 6 frames, 24 MIDI ticks.
  Song song;
  song.add_pattern(Pattern(Byte(0x18),
                           {Note(kA4, Note::kOne), Note(kRest, Note::kOne), Note(kC4, Note::kTwo)},
                           {Note(kC4, Note::kFour)},
                           {Note(kA4, Note::kTwo), Note(kRest, Note::kTwo)},
                           {Note(kC4, Note::kOne), Note(kRest, Note::kOne)}));
  song.set_sequence({Byte(0)});
  const std::string bytes = song_midi(song_events(rom, song), "TownTheme");

  MidiFile file;
  std::string error;
  ASSERT_TRUE(test::read_midi(bytes, &file, &error)) << error;
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.division, 96);
  ASSERT_EQ(file.tracks.size(), 5u);
  EXPECT_THAT(track(file, 0), ElementsAre("0 ff03 TownTheme", "0 ff51 06 17 ee",
                                          "0 ff58 04 02 18 08", "96 ff2f"));
  // Pulse 1: A4 is note 69, then a rest, then C4 (60) for 12 frames.
  EXPECT_THAT(track(file, 1), ElementsAre("0 ff03 Pulse 1", "0 c0 80", "0 90 69 100",
                                          "24 80 69 64", "48 90 60 100", "96 80 60 64",
                                          "96 ff2f"));
  EXPECT_THAT(track(file, 2), ElementsAre("0 ff03 Pulse 2", "0 c1 80", "0 91 60 100",
                                          "96 81 60 64", "96 ff2f"));
  // The triangle sounds an octave below a pulse: A4's period is note 57.
  EXPECT_THAT(track(file, 3), ElementsAre("0 ff03 Triangle", "0 c2 73", "0 92 57 100",
                                          "48 82 57 64", "96 ff2f"));
  // Noise on the percussion channel, its two notes played twice.
  EXPECT_THAT(track(file, 4), ElementsAre("0 ff03 Noise", "0 99 38 100", "24 89 38 64",
                                          "48 99 38 100", "72 89 38 64", "96 ff2f"));
}

TEST(SongMidiTest, MusicTimeWithPatternMarkersTemposRestsAndRepeats) {
  test::TempDir dir;
  const Rom rom = test::load_rom(test::engine_image(), dir);
  // Pattern 1 at tempo 0x20 (a unit is 8 frames in this image), pattern 2 at 0x18; the
  // noise channel of pattern 2 is half as long as channel 0.
  Song song;
  song.add_pattern(Pattern(Byte(0x20), {Note(kA4, Note::kTwo), Note(kRest, Note::kTwo)},
                           {Note(kC4, Note::kFour)}, {}, {}));
  song.add_pattern(Pattern(Byte(0x18), {Note(kC4, Note::kFour)}, {Note(kA4, Note::kFour)}, {},
                           {Note(kC4, Note::kOne), Note(kRest, Note::kOne)}));
  song.set_sequence({Byte(1), Byte(0)});
  MidiFile file;
  std::string error;
  ASSERT_TRUE(test::read_midi(song_midi(rom, song, "TownTheme"), &file, &error)) << error;
  EXPECT_EQ(file.division, 96);
  // 96 ticks of tempo 0x18 last 24 frames: 399342 us (06 17 ee) a quarter; 96 ticks of
  // tempo 0x20 last 32 frames: 532457 us (08 1f e9).
  EXPECT_THAT(track(file, 0),
              ElementsAre("0 ff03 TownTheme", "0 ff58 04 02 18 08",
                          "0 ff06 50 61 74 74 65 72 6e 20 32 2c 20 74 65 6d 70 6f 20 30 78 31 38",
                          "0 ff51 06 17 ee",
                          "96 ff06 50 61 74 74 65 72 6e 20 31 2c 20 74 65 6d 70 6f 20 30 78 32 30",
                          "96 ff51 08 1f e9", "192 ff2f"));
  EXPECT_THAT(track(file, 1), ElementsAre("0 ff03 Pulse 1", "0 c0 80", "0 90 60 100",
                                          "96 80 60 64", "96 90 69 100", "144 80 69 64",
                                          "144 ff01 72 65 73 74", "192 ff2f"));
  // The noise plays its two notes twice in pattern 2, the second time after "repeat";
  // its hit is C4, not G#3, and says so ("43 34").
  EXPECT_THAT(track(file, 4),
              ElementsAre("0 ff03 Noise", "0 ff01 43 34", "0 99 38 100", "24 89 38 64",
                          "24 ff01 72 65 73 74", "48 ff01 72 65 70 65 61 74", "48 ff01 43 34",
                          "48 99 38 100", "72 89 38 64", "72 ff01 72 65 73 74", "192 ff2f"));
}

// The events of a track as track() writes them, but text events (ff01) with their text.
std::vector<std::string> readable_track(const MidiFile& file, size_t index) {
  std::vector<std::string> lines;
  for (const MidiEvent& e : file.tracks.at(index)) {
    if (e.status == 0xff && e.meta_type == 0x01) {
      lines.push_back(std::to_string(e.tick) + " ff01 " +
                      std::string(e.data.begin(), e.data.end()));
    } else {
      lines.push_back(describe(e));
    }
  }
  return lines;
}

TEST(SongMidiTest, GameEngineChannelsThatRunPastTheTicksGoByTheirFrames) {
  // The game-like image's HouseTheme, pattern 1 at row 0x10 (24 ticks 5 frames, 48 ticks
  // 9): channel 0 "G4.2 A4.1 r B4.2 C5.4" lasts 240 ticks and 46 frames; channel 1
  // "C2.2 D2 E2 F2 G2" reaches 240 ticks at frame 45, so the game plays one more note,
  // A2.1, from frame 45, and the reader reads it.
  const Rom rom = test::from_bytes(test::game_like_rom().file_bytes(), {Engine::game_main_engine()});
  const Song& song = rom.song(Rom::SongTitle::kHouseTheme);
  ASSERT_EQ(song.patterns().at(0).dump_notes(Pattern::kChannel1), "C2.2 D2 E2 F2 G2 A2.1");
  MidiFile file;
  std::string error;
  ASSERT_TRUE(test::read_midi(song_midi(rom, song, "HouseTheme"), &file, &error)) << error;
  // Channel 1 at its frames times 240 / 46 ticks: 0, 9, 18, 27, 36 and 45 frames at ticks
  // 0, 47, 94, 141, 188 and 235, each note with its mark; A2 sounds to the pattern's end.
  const std::vector<std::string> pulse2 = readable_track(file, 2);
  ASSERT_GE(pulse2.size(), 20u);
  EXPECT_THAT(std::vector<std::string>(pulse2.begin(), pulse2.begin() + 20),
              ElementsAre("0 ff03 Pulse 2", "0 c1 80", "0 ff01 C2.2", "0 91 36 100",
                          "47 81 36 64", "47 ff01 D2.2", "47 91 38 100", "94 81 38 64",
                          "94 ff01 E2.2", "94 91 40 100", "141 81 40 64", "141 ff01 F2.2",
                          "141 91 41 100", "188 81 41 64", "188 ff01 G2.2", "188 91 43 100",
                          "235 81 43 64", "235 ff01 A2.1", "235 91 45 100", "240 81 45 64"));
  // Pattern 2's channel 1 lasts 240 ticks, no more than channel 0: it stays in ticks,
  // without marks.
  EXPECT_EQ(pulse2.at(20), "240 91 53 100");
  // Channel 0 always goes by its ticks: the rest after A4.1 starts at 72.
  const std::vector<std::string> pulse1 = readable_track(file, 1);
  ASSERT_GE(pulse1.size(), 7u);
  EXPECT_THAT(std::vector<std::string>(pulse1.begin() + 2, pulse1.begin() + 7),
              ElementsAre("0 90 67 100", "48 80 67 64", "48 90 69 100", "72 80 69 64",
                          "72 ff01 rest"));
  // Pattern 2's channel 2, "D2.2 E2 F2 G2 A2 B2.1", the same on the triangle from 240.
  const std::vector<std::string> triangle = readable_track(file, 3);
  EXPECT_THAT(triangle, ::testing::Contains("475 ff01 B2.1"));
  EXPECT_THAT(triangle, ::testing::Contains("475 92 35 100"));
}

TEST(SongMidiTest, ByItsFramesTheNoiseChannelRepeatsAndNothingPlaysPastThePattern) {
  // Row 0x28 as row 0x18 (24 ticks 6 frames), but t2 (32 ticks) lasts 4 frames.
  test::TempDir dir;
  test::RomBuilder b = test::engine_image();
  test::put_length_row(b, 0x28, {6, 18, 12, 24, 36, 48, 4, 16});
  const std::string path = dir.file("engine.nes");
  b.write(path);
  const Rom rom = test::load_file(path, {Engine::game_main_engine()});
  // Channel 0 lasts 96 ticks, 24 frames. Channel 1's C4 starts at frame 24, where the
  // pattern ends: the game never plays it. The noise channel's 128 ticks last 16 frames,
  // so the game plays it again from frame 16.
  Song song;
  const Note hit(test::kGs3, Note::kTripletTwo);
  song.add_pattern(Pattern(Byte(0x28), {Note(kC4, Note::kFour)},
                           {Note(kA4, Note::kFour), Note(kC4, Note::kTripletTwo)}, {},
                           {hit, hit, hit, hit}));
  song.set_sequence({Byte(0)});
  MidiFile file;
  std::string error;
  ASSERT_TRUE(test::read_midi(song_midi(rom, song, "TownTheme"), &file, &error)) << error;
  // 4 ticks a frame.
  EXPECT_THAT(readable_track(file, 2),
              ElementsAre("0 ff03 Pulse 2", "0 c1 80", "0 ff01 A4.4", "0 91 69 100",
                          "96 81 69 64", "96 ff2f"));
  EXPECT_THAT(readable_track(file, 4),
              ElementsAre("0 ff03 Noise", "0 ff01 x.t2", "0 99 38 100", "16 89 38 64",
                          "16 ff01 x.t2", "16 99 38 100", "32 89 38 64", "32 ff01 x.t2",
                          "32 99 38 100", "48 89 38 64", "48 ff01 x.t2", "48 99 38 100",
                          "64 89 38 64", "64 ff01 repeat", "64 99 38 100", "80 89 38 64",
                          "80 99 38 100", "96 89 38 64", "96 ff2f"));
}

TEST(SongMidiTest, TitleScreenSongsCarryTheMarksOfTheirText) {
  // Bases 0x00 0x18; channel 0 "C4.2 r" (16 frames each, C4 with its length command);
  // noise "n1.1" (8 frames), played four times.
  Song song;
  song.add_pattern(Pattern(Byte(0x00), Byte(0x18),
                           {Note::title(kC4, Note::kTwo, true),
                            Note::title(kRest, Note::kTwo, false)},
                           {}, {}, {Note::title_noise(0x06, Note::kOne, true)}));
  song.set_sequence({Byte(0)});
  MidiFile file;
  std::string error;
  ASSERT_TRUE(test::read_midi(title_song_midi(song, false, "TitleThemeStart"), &file, &error))
      << error;
  // "Pattern 1, voicing 0x00 0x18" at 0; 4 ticks a frame.
  EXPECT_THAT(track(file, 0),
              ElementsAre("0 ff03 TitleThemeStart", "0 ff51 06 17 ee", "0 ff58 04 02 18 08",
                          "0 ff06 50 61 74 74 65 72 6e 20 31 2c 20 76 6f 69 63 69 6e 67 20 30 "
                          "78 30 30 20 30 78 31 38",
                          "128 ff2f"));
  EXPECT_THAT(track(file, 1),
              ElementsAre("0 ff03 Pulse 1", "0 c0 80", "0 ff01 6c 65 6e 67 74 68", "0 90 60 100",
                          "64 80 60 64", "64 ff01 72 65 73 74", "128 ff2f"));
  // n1 ("6e 31") and its length command, then "repeat" three times.
  const std::vector<std::string> noise = track(file, 4);
  ASSERT_GE(noise.size(), 6u);
  EXPECT_THAT(std::vector<std::string>(noise.begin(), noise.begin() + 6),
              ElementsAre("0 ff03 Noise", "0 ff01 6c 65 6e 67 74 68", "0 ff01 6e 31",
                          "0 99 38 100", "32 89 38 64", "32 ff01 72 65 70 65 61 74"));
}

TEST(SongMidiTest, NotesOutsideTheMidiRangeAreLeftOutWithAWarning) {
  SongEvents events;
  events.length = 12;
  // Period 1 is about 56 kHz, note 153; period 0xffff is below note 0.
  events.channels[0] = {NoteEvent{0, 6, Pitch(1)}, NoteEvent{6, 6, kA4}};
  events.channels[2] = {NoteEvent{0, 12, Pitch(0xffff)}};
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kWarning, _,
                       "Left out of the MIDI file 1 note(s) of channel 0 whose note "
                       "numbers lie outside 0 to 127"));
  EXPECT_CALL(log, Log(absl::LogSeverity::kWarning, _,
                       "Left out of the MIDI file 1 note(s) of channel 2 whose note "
                       "numbers lie outside 0 to 127"));
  log.StartCapturingLogs();
  const std::string bytes = song_midi(events, "x");
  log.StopCapturingLogs();
  MidiFile file;
  std::string error;
  ASSERT_TRUE(test::read_midi(bytes, &file, &error)) << error;
  EXPECT_THAT(track(file, 1), ElementsAre("0 ff03 Pulse 1", "0 c0 80", "24 90 69 100",
                                          "48 80 69 64", "48 ff2f"));
  EXPECT_THAT(track(file, 3), ElementsAre("0 ff03 Triangle", "0 c2 73", "48 ff2f"));
}

TEST(MidiReaderTest, RefusesDamagedFiles) {
  MidiTrack t;
  t.add_note_on(0, 0, 60, 100);
  t.end(10);
  const std::string good = midi_file({t, t}, 96);
  struct Case {
    std::string bytes;
    std::string error;
  };
  std::string no_end = good;
  no_end[no_end.size() - 2] = 0x01;  // the last end of track becomes an empty text event
  const Case cases[] = {
      {good.substr(0, 10), "no header chunk"},
      {good + "x", "bytes after the last track"},
      {good.substr(0, good.size() - 1), "track 1: no track chunk"},  // chunk cut short
      {no_end, "track 1 has no end of track"},
  };
  for (const Case& c : cases) {
    MidiFile file;
    std::string error;
    EXPECT_FALSE(test::read_midi(c.bytes, &file, &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace ostinato

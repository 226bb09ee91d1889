// Tests of the title engine's tables and of reading a title-screen song's note line.
#include "ostinato/music_text/title_note_text.h"

#include <cmath>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostinato/formats/title_tables.h"
#include "testing/title_notes.h"

namespace ostinato {
namespace {

using test::frames_text;

// Equal-tempered periods from C2 on, byte n playing the note n / 2 semitones above C2,
// F2 moved to 0x0502 (its low byte 0 would be silent); the game's 11 lengths.
TitleTables game_like_tables() {
  TitleTables t;
  for (int n = 0; n < 62; ++n) {
    // 36 + n is the MIDI number, with 36 for C2 and 69 for A4 at 440 Hz. For n = 24 that is 60, C4
    // at about 261.6 Hz, which gives a period of 427 stored at byte 0x30.
    const double hz = 440.0 * std::pow(2.0, (36 + n - 69) / 12.0);
    // Inverts the NES pulse formula, frequency = CPU clock / (16 * (period + 1)), with the NTSC
    // clock of 1789773 Hz.
    long p = std::lround(1789773.0 / (16.0 * hz) - 1.0);
    if ((p & 0xff) == 0) p += 2;
    t.set_period(static_cast<uint8_t>(2 * n), Pitch(static_cast<uint16_t>(p)));
  }
  // The position decides the command byte, 0x80 plus the index: 32 frames at index 3 is 0x83, four
  // units of 8, and 80 frames at index 10 is 0x8a.
  const int frames[] = {8, 24, 16, 32, 48, 64, 96, 128, 11, 10, 80};
  for (int i = 0; i < 11; ++i) t.set_frames(i, static_cast<uint8_t>(frames[i]));
  return t;
}

TEST(TitleTablesTest, NoteBytesAndLengthCommands) {
  const TitleTables t = game_like_tables();
  EXPECT_EQ(t.period(0x30).to_string(), "C4");
  EXPECT_EQ(t.period(0x0a).value(), 0x0502);  // F2
  EXPECT_EQ(t.note_byte(t.period(0x30), Pattern::kChannel0), uint8_t{0x30});
  EXPECT_EQ(t.note_byte(Pitch(), Pattern::kChannel1), uint8_t{0x02});
  // C2 is the byte 0x00: on channels 1 and 2 only.
  EXPECT_EQ(t.note_byte(t.period(0x00), Pattern::kChannel2), uint8_t{0x00});
  EXPECT_EQ(t.note_byte(t.period(0x00), Pattern::kChannel0), std::nullopt);
  // C#2's entry is there, but its byte is the rest.
  EXPECT_EQ(t.note_byte(t.period(0x02), Pattern::kChannel1), std::nullopt);
  // The lookup wants the exact period: 0x0500 is only two away from F2's entry and still finds
  // nothing.
  EXPECT_EQ(t.note_byte(Pitch(0x0500), Pattern::kChannel0), std::nullopt);  // not F2's period
  // The range leaves out the two lowest entries, C2 for its channel limit and C#2 for the rest;
  // the top is n = 61, five octaves and a semitone above C2.
  EXPECT_EQ(t.range(), "D2 to C#7");

  struct Case {
    Note::Duration duration;
    std::optional<uint8_t> command;
  };
  const Case kCases[] = {
      {Note::kOne, 0x80},  {Note::kThree, 0x81}, {Note::kTwo, 0x82},
      {Note::kFour, 0x83}, {Note::kSix, 0x84},   {Note::kEight, 0x85},
      {Note::kTwelve, 0x86}, {Note::kSixteen, 0x87}, {Note::kTen, 0x8a},
      {Note::kTripletTwo, std::nullopt}, {Note::kNoCode, std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(t.length_byte(c.duration), c.command) << c.duration;
    if (c.command.has_value()) {
      EXPECT_EQ(t.duration(*c.command), c.duration);
    }
  }
  // 11 and 10 frames have no note text; the entries past the 11th are other data.
  EXPECT_EQ(t.duration(0x88), Note::kNoCode);
  EXPECT_EQ(t.duration(0x89), Note::kNoCode);
  EXPECT_EQ(t.frames(0x93), 32);  // 0x90 and above count their low 4 bits alone
}

TEST(TitleNoteTextTest, ReadsNotesRestsAndNoise) {
  const TitleTables t = game_like_tables();
  struct Case {
    const char* text;
    Pattern::Channel channel;
    int transpose;
    const char* notes;
  };
  // In the expected text the number is frames, 8 to the unit, and "!" marks a note whose duration
  // was written out. So "-3 r" gives r.24! and then r.24, the second rest taking over the 3 units
  // without a command of its own. Bb4 and As4 both come out as A#4, and the transpose of 5 leaves
  // the noise sounds as they are.
  const Case kCases[] = {
      {"C4.4 E4 G4.4 r.12", Pattern::kChannel0, 0, "C4.32! E4.32 G4.32! r.96!"},
      {"C5.10 B4.16 A4.1 Bb4.2 As4 -3 r", Pattern::kChannel1, 0,
       "C5.80! B4.128! A4.8! A#4.16! A#4.16 r.24! r.24"},
      {"  c2.8\tD2 | f2.6|F2  ", Pattern::kChannel2, 0, "C2.64! D2.64 F2.48! F2.48"},
      {"C4.4 D4", Pattern::kChannel0, 12, "C5.32! D5.32"},
      {"n0.2 n1 n4.6 n2", Pattern::kChannel3, 5, "n0.16! n1.16 n4.48! n2.48"},
      {"", Pattern::kChannel0, 0, ""},
  };
  for (const Case& c : kCases) {
    const TitleNotes read = parse_title_notes(c.text, c.channel, t, c.transpose);
    EXPECT_EQ(read.refusal, "") << c.text;
    EXPECT_EQ(frames_text(read.notes), c.notes) << c.text;
  }
  // The noise sounds are the bytes 2 + 4k.
  const TitleNotes noise = parse_title_notes("n0.1 n3", Pattern::kChannel3, t);
  // Stops the test here on a wrong count, since the lines below index the first two notes.
  ASSERT_EQ(noise.notes.size(), 2u);
  EXPECT_EQ(noise.notes[0].noise_byte(), 0x02);
  EXPECT_EQ(noise.notes[1].noise_byte(), 0x0e);
  // to_string shows the duration even though n3 took it over from n0.1 and has none written.
  EXPECT_EQ(noise.notes[1].to_string(), "n3.1");
}

TEST(TitleNoteTextTest, RefusesWhatTheTitleEngineCannotPlay) {
  const TitleTables t = game_like_tables();
  struct Case {
    const char* text;
    Pattern::Channel channel;
    int transpose;
    const char* refusal;
  };
  // The refusals come from three stages of parse_title_notes. split rejects tokens such as "x.2"
  // and "C4.4,"; the duration steps reject triplets, a missing first duration, "r.32", whose 256
  // frames match no duration, and "C4.012", which is too long to be looked up; title_unstorable
  // rejects the others. C7 up 2 is number 98, one past the table's top of 97, so it gets there as
  // period 0xffff; n5 gets there as byte 0x03.
  const Case kCases[] = {
      {"C4.4 C2.4", Pattern::kChannel0, 0,
       "note 2 (C2.4) of channel 0 is C2, which the title engine plays only on channels 1 "
       "and 2: on channel 0 its byte 0x00 ends the pattern"},
      {"C#2.4", Pattern::kChannel1, 0,
       "note 1 (C#2.4) of channel 1 is not a note of the title screen's period table, which "
       "holds D2 to C#7 (and C2 on channels 1 and 2)"},
      {"C4.4 D7", Pattern::kChannel2, 0,
       "note 2 (D7) of channel 2 is not a note of the title screen's period table, which "
       "holds D2 to C#7 (and C2 on channels 1 and 2)"},
      {"C7.4", Pattern::kChannel0, 2,
       "note 1 (C7.4, transposed by 2) of channel 0 is not a note of the title screen's "
       "period table, which holds D2 to C#7 (and C2 on channels 1 and 2)"},
      {"C4.t2", Pattern::kChannel0, 0,
       "note 1 (C4.t2) of channel 0 is a triplet, which the title engine cannot play; its "
       "durations are 1, 2, 3, 4, 6, 8, 10, 12 and 16 units of 8 frames"},
      {"C4.5", Pattern::kChannel0, 0,
       "note 1 (C4.5) of channel 0 has a duration that the title engine cannot store; its "
       "durations are 1, 2, 3, 4, 6, 8, 10, 12 and 16 units of 8 frames"},
      {"r.32", Pattern::kChannel0, 0,
       "note 1 (r.32) of channel 0 has a duration that the title engine cannot store; its "
       "durations are 1, 2, 3, 4, 6, 8, 10, 12 and 16 units of 8 frames"},
      {"C4.012", Pattern::kChannel0, 0,
       "note 1 (C4.012) of channel 0 has a duration that the title engine cannot store; its "
       "durations are 1, 2, 3, 4, 6, 8, 10, 12 and 16 units of 8 frames"},
      {"C4 D4.4", Pattern::kChannel0, 0,
       "note 1 (C4) of channel 0 has no duration, and the first note of a title-screen "
       "channel needs one"},
      {"C4.4,", Pattern::kChannel0, 0,
       "note 1 (C4.4,) of channel 0 is not note text: a title-screen note is a name (a note "
       "such as C4, r for the rest, n0 to n4 for the noise sounds), then \".\" and a "
       "duration when it has one"},
      {"x.2", Pattern::kChannel0, 0,
       "note 1 (x.2) of channel 0 is not note text: a title-screen note is a name (a note "
       "such as C4, r for the rest, n0 to n4 for the noise sounds), then \".\" and a "
       "duration when it has one"},
      {"n1.4", Pattern::kChannel1, 0, "note 1 (n1.4) of channel 1 is a noise sound, which only "
                                      "channel 3 plays"},
      {"n1.4 r", Pattern::kChannel3, 0,
       "note 2 (r) of channel 3 is not one of the noise channel's five sounds, n0 to n4: the "
       "title engine's noise channel plays no pitches and no rests"},
      {"n5.4", Pattern::kChannel3, 0,
       "note 1 (n5.4) of channel 3 is not one of the noise channel's five sounds, n0 to n4: "
       "the title engine's noise channel plays no pitches and no rests"},
      {"G#3.4", Pattern::kChannel3, 0,
       "note 1 (G#3.4) of channel 3 is not one of the noise channel's five sounds, n0 to n4: "
       "the title engine's noise channel plays no pitches and no rests"},
  };
  for (const Case& c : kCases) {
    const TitleNotes read = parse_title_notes(c.text, c.channel, t, c.transpose);
    EXPECT_EQ(read.refusal, c.refusal) << c.text;
    // The column is that of the note the refusal names.
    const std::string refused = read.refusal.substr(read.refusal.find('(') + 1);
    // Cutting at "," as well as ")" turns "C7.4, transposed by 2)" into C7.4, the note as it
    // stands in the text.
    const std::string token = refused.substr(0, refused.find_first_of(",)"));
    EXPECT_EQ(read.column, std::string(c.text).find(token + (token == "C4" ? " " : "")) + 1)
        << c.text;
  }
  // Two spaces put D4.5 at index 6, so column 7; reading stops there and E4 is not reached.
  EXPECT_EQ(parse_title_notes("C4.4  D4.5 E4", Pattern::kChannel0, t).column, 7u);
  EXPECT_EQ(parse_title_notes("C4.4", Pattern::kChannel0, t).column, 0u);
}

TEST(TitleNoteTextTest, PrintsWhatItReads) {
  const TitleTables t = game_like_tables();
  // A written duration is a length command, also where it changes nothing.
  for (const char* text : {"C4.4 E4 G4.4 r.12", "C5.10 B4.16 A4.1 A#4.2 A#4 r.3 r",
                           "C2.8 D2 F2.6 F2.6"}) {
    Pattern pattern;
    // Channel 1 is used because the third text has C2, which channel 0 refuses.
    pattern.add_notes(Pattern::kChannel1, parse_title_notes(text, Pattern::kChannel1, t).notes);
    // The texts are spelled as dump_notes prints them, A#4 rather than Bb4 and r rather than -, so
    // an exact match is possible. The second F2.6 keeps its duration because parse_title_notes
    // passes w.has_duration into the note.
    EXPECT_EQ(pattern.dump_notes(Pattern::kChannel1), text);
  }
  Pattern noise;
  noise.add_notes(Pattern::kChannel3,
                  parse_title_notes("n0.2 n1 n4.6 n2.6", Pattern::kChannel3, t).notes);
  // n2.6 repeats the 6 of n4.6 and is still printed with it, as noise notes carry the same flag.
  EXPECT_EQ(noise.dump_notes(Pattern::kChannel3), "n0.2 n1 n4.6 n2.6");
}

}  // namespace
}  // namespace ostinato

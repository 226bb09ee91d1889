// Tests of the checks against what the game's engine and the console play.
#include "ostinato/music_text/play_checks.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/image/image.h"
#include "ostinato/formats/note_length_table.h"
#include "ostinato/music/pattern.h"
#include "ostinato/formats/music_format.h"

namespace ostinato {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Pins down which notes and patterns the play checks pass, warn about or refuse, and the wording
// they use. Tables of cases run through one loop each, with rows on both sides of a limit.
// check_note is run under both engines, so the same note can be refused in one row and only warned
// about in another. Lengths are measured in ticks and also in frames, the latter from a length
// table row that the test writes into an image. Many messages are compared whole, so a change of
// wording in the checks must be made here too.
constexpr Engine kGame = Engine::game_main_engine();
constexpr Engine kMain = Engine::main_engine();

TEST(PeriodProblemTest, ElevenBitTimersAndSilentPulses) {
  struct Case {
    Pattern::Channel channel;
    uint16_t period;
    bool problem;
  };
  // The rows stand on both sides of each limit: 0x7ff passes and 0x800 does not, 8 passes and 7
  // does not. Channel 2 with period 1 and channel 3 with 0xd5b show which channels a limit leaves
  // alone.
  const Case cases[] = {
      {Pattern::kChannel0, 0x7ff, false}, {Pattern::kChannel0, 0x800, true},
      {Pattern::kChannel2, 0x800, true},  {Pattern::kChannel3, 0xd5b, false},
      {Pattern::kChannel1, 8, false},     {Pattern::kChannel1, 7, true},
      {Pattern::kChannel0, 1, true},      {Pattern::kChannel2, 1, false},
      {Pattern::kChannel0, 0, false},  // the rest
  };
  for (const Case& c : cases) {
    // The rows share one expectation line, so the trace is what tells a failing row from the
    // others.
    SCOPED_TRACE(std::to_string(c.channel) + " " + std::to_string(c.period));
    EXPECT_EQ(!period_problem(c.channel, Pitch(c.period)).empty(), c.problem);
  }
  // This compares the text of the lower limit; the text of the upper one is compared in
  // CheckNoteTest.
  EXPECT_EQ(period_problem(Pattern::kChannel1, Pitch(7)),
            "its period 0x7 is below 8, which the pulse channels (0 and 1) silence");
}

TEST(LengthProblemTest, ShorterRefusedLongerWarned) {
  // Builds a channel from lengths in ticks. The notes share one pitch, since these cases differ
  // only in length.
  const auto notes = [](std::initializer_list<int> ticks) {
    std::vector<Note> list;
    for (int t : ticks) list.push_back(Note(Pitch(427), t));
    return list;
  };
  // This is the channel under test in each row, and channel0 is what varies. Its second note
  // starts at tick 48, which decides the longer cases: a channel 0 of 72 ticks cuts that note
  // short, one of 48 or 32 ticks ends before it can start.
  const std::vector<Note> two = notes({48, 48});  // 96 ticks
  struct Case {
    Pattern::Channel channel;
    std::vector<Note> channel0;
    std::string problem;
    bool refused;
  };
  // The messages count in units of 24 ticks: 96 ticks are 4 units, 24 + 96 = 120 are 5, and 32 are
  // 1 1/3.
  const Case kCases[] = {
      {Pattern::kChannel1, notes({96}), "", false},
      {Pattern::kChannel2, notes({24, 96}),
       "channel 2 of TownTheme pattern 1 lasts 4 units, and channel 0 5 units: the game would "
       "read on past its last note into the notes stored after it; give channels 1 and 2 the "
       "length of channel 0",
       true},
      // Channel 3 ends with its 0 byte.
      {Pattern::kChannel3, notes({24, 96}), "", false},
      // The second note starts at channel 0's end; a last note that it cuts short is fine.
      {Pattern::kChannel3, notes({48}),
       "channel 3 of TownTheme pattern 1 lasts 4 units, and channel 0 2 units: its last note "
       "is never played, since the pattern ends with channel 0",
       false},
      {Pattern::kChannel1, notes({72}), "", false},
      // Triplets: thirds of a unit.
      {Pattern::kChannel1, notes({32}),
       "channel 1 of TownTheme pattern 1 lasts 4 units, and channel 0 1 1/3 units: its last "
       "note is never played, since the pattern ends with channel 0",
       false},
  };
  for (const Case& c : kCases) {
    // Starts as the opposite of the expected value, so a call that did not write the flag would
    // fail the row.
    bool refused = !c.refused;
    EXPECT_EQ(length_problem(c.channel, two, c.channel0, NoteClock::ticks(), "TownTheme", 1,
                             &refused),
              c.problem);
    EXPECT_EQ(refused, c.refused) << c.problem;
  }
  // Starts as true for the same reason: a channel without notes must still clear it.
  bool refused = true;
  EXPECT_THAT(length_problem(Pattern::kChannel1, {}, two, NoteClock::ticks(), "TownTheme", 1,
                             &refused),
              IsEmpty());
  EXPECT_FALSE(refused);
  // These are the two ends of the whole-part rule: thirds alone drop the leading 0, and a zero
  // length keeps it.
  EXPECT_EQ(units_text(8), "1/3");
  EXPECT_EQ(units_text(0), "0");
}

// In the game's own image channels end by frames: a row of the length table that gives 24
// ticks 5 frames and 48 ticks 9 makes two notes of 1 unit longer than one of 2.
TEST(LengthProblemTest, FramesDecideWhereTheGameCountsThem) {
  Image image;
  const Byte tempo(0x10);
  const uint8_t row[8] = {5, 14, 9, 18, 27, 36, 6, 12};
  // The tempo byte is an offset into the length table, so the row goes to that same offset, 0x10,
  // for the clock made below to find it.
  for (int i = 0; i < 8; ++i) image.putc(kNoteLengthTableAddress + 0x10 + i, Byte(row[i]));
  const NoteClock frames = NoteClock::frames(image, tempo);
  const std::vector<Note> half = {Note(Pitch(427), Note::kTwo)};              // 9 frames
  const std::vector<Note> ones = {Note(Pitch(427), 24), Note(Pitch(427), 24)};  // 10 frames
  bool refused = false;
  // As long in ticks, one frame short: the game reads on.
  EXPECT_EQ(length_problem(Pattern::kChannel1, half, ones, frames, "HouseTheme", 2, &refused),
            "channel 1 of HouseTheme pattern 2 lasts 2 units (9 frames), and channel 0 2 units "
            "(10 frames): the game would read on past its last note into the notes stored after "
            "it; give channels 1 and 2 the length of channel 0 in frames");
  EXPECT_TRUE(refused);
  // The same two channels are equal in ticks, 48 against 24 + 24, so the problem above comes from
  // the frames alone.
  EXPECT_THAT(length_problem(Pattern::kChannel1, half, ones, NoteClock::ticks(), "HouseTheme", 2,
                             &refused),
              IsEmpty());
  // A note that starts at 2 units, past channel 0's end in ticks but not in frames, plays.
  const std::vector<Note> on = {Note(Pitch(427), Note::kTwo), Note(Pitch(427), 24)};
  // In frames the second note starts at 9, before channel 0 ends at 5 + 5 = 10, so it plays, cut
  // short.
  EXPECT_THAT(length_problem(Pattern::kChannel2, on, ones, frames, "HouseTheme", 2, &refused),
              IsEmpty());
  // Reads the result of the last call alone, since length_problem clears the flag on entry.
  EXPECT_FALSE(refused);
  // In ticks the same note starts at 48, exactly where channel 0 ends, and a start at the end
  // already counts as never played.
  EXPECT_THAT(length_problem(Pattern::kChannel2, on, ones, NoteClock::ticks(), "HouseTheme", 2,
                             &refused),
              ::testing::HasSubstr("its last note is never played"));
}

TEST(CheckNoteTest, RefusalsAndWarnings) {
  NoteSource c4;
  c4.column = 1;
  c4.sounding = true;
  c4.number = 60;
  NoteSource c9 = c4;
  // Note numbers go by semitones: 60 is C4, and five octaves of 12 above it give 120, C9, which is
  // past the B8 limit.
  c9.number = 120;
  NoteSource low = c4;
  low.number = 24;  // C1, period 0xd5b
  NoteSource rest;
  struct Case {
    Pattern::Channel channel;
    Note note;
    NoteSource source;
    int32_t transpose;
    bool game_engine;
    bool refused;
    std::string message;
  };
  const Pitch kC4(427);
  const Pitch kC1(0xd5b);
  // The rows follow the order of the checks in check_note. Several come in pairs that differ
  // mainly in the engine: C1 on channel 2 is refused with the game's and a warning with the main
  // one, with the same text. The backslash in "?\?" keeps the two question marks and the bracket
  // after them from forming a trigraph, which would turn into "]".
  const Case cases[] = {
      {Pattern::kChannel0, Note(kC4, 96), c4, 0, true, false, ""},
      {Pattern::kChannel1, Note(kC4, 120), c4, 0, false, true,
       "note 1 (C4.?\?) has a duration that the game cannot store; the durations are 1, 2, 3, "
       "4, 6, 8, t2 and t4"},
      {Pattern::kChannel3, Note(Pitch(), 24), rest, 0, true, true,
       "note 1 (r.1) of channel 3 is a rest of one unit, which the noise channel cannot store: "
       "it keeps its rests at pitch offset 0, and with the duration 1 that is the byte 0x00, "
       "which ends the channel"},
      {Pattern::kChannel3, Note(Pitch(), 24), rest, 0, false, false, ""},
      {Pattern::kChannel0, Note(Pitch(12), 24), c9, 0, false, true,
       "note 1 is C9, outside the notes that the note text writes (C1 to B8): the save would "
       "not read back as written"},
      {Pattern::kChannel3, Note(Pitch(12), 24), c9, 12, true, true,
       "note 1 is C9 after transpose 12, outside the notes that the note text writes (C1 to "
       "B8): the save would not read back as written"},
      {Pattern::kChannel2, Note(kC1, 24), low, 0, true, true,
       "note 1 (C1.1): its period 0xd5b is more than the console's 11-bit timer holds (up to "
       "0x7ff): channel 2 cannot sound it; A1 is the lowest note it plays"},
      {Pattern::kChannel2, Note(kC1, 24), low, 0, false, false,
       "note 1 (C1.1): its period 0xd5b is more than the console's 11-bit timer holds (up to "
       "0x7ff): channel 2 cannot sound it; A1 is the lowest note it plays"},
      {Pattern::kChannel3, Note(kC1, 24), low, 0, false, false, ""},
      // With the game's engine channel 3 plays noise hits: other pitches read back as x.
      {Pattern::kChannel3, Note(kC1, 24), low, 0, true, false,
       "note 1 (C1.1): channel 3 plays noise hits, whatever the pitch: the note is saved as a "
       "hit and reads back as x (G#3)"},
      {Pattern::kChannel3, Note(noise_pitch(), 24), c4, 0, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The index passed is 0, which the messages show as "note 1".
    const NoteVerdict verdict =
        check_note(c.channel, 0, c.note, c.source, c.transpose,
                   c.game_engine ? Engine::game_main_engine() : Engine::main_engine());
    EXPECT_EQ(verdict.refused, c.refused);
    EXPECT_EQ(verdict.message, c.message);
  }
}

}  // namespace
}  // namespace ostinato

// Tests of the checks against what the game's engine and the console play.
#include "tools/modder/play_checks.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/pattern.h"
#include "ostinato/rom.h"

namespace ostinato {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs through all 256 byte values, since the rule is plain arithmetic: a tempo must be a multiple
// of 8, and with the flag set it must also be one of the six rows 0x00 to 0x28. So 0x30 passes
// only without the flag.
TEST(TempoProblemTest, TheGamesSixRowsOrMultiplesOfEight) {
  for (int tempo = 0; tempo < 256; ++tempo) {
    SCOPED_TRACE(tempo);
    const Byte byte(static_cast<uint8_t>(tempo));
    const bool row = tempo % 8 == 0;
    EXPECT_EQ(tempo_problem(byte, true).empty(), row && tempo <= 0x28);
    EXPECT_EQ(tempo_problem(byte, false).empty(), row);
  }
  // 0x27 lies between the row starts 0x20 and 0x28, so eight bytes from it span both rows. 0x29
  // lies past the last row's start, so eight bytes from it run beyond the table, and the message
  // differs.
  EXPECT_THAT(tempo_problem(Byte(0x27), true), HasSubstr("from two rows"));
  EXPECT_THAT(tempo_problem(Byte(0x29), true), HasSubstr("from the bytes after the table"));
}

// An empty string means that the period is playable. The upper limit of 0x7ff holds for channels 0
// to 2, the lower limit of 8 for channels 0 and 1 only.
TEST(PeriodProblemTest, ElevenBitTimersAndSilentPulses) {
  struct Case {
    Pattern::Channel channel;
    uint16_t period;
    bool problem;
  };
  // Pairs on either side of each limit: 0x7ff and 0x800, 8 and 7. Channel 3 takes 0xd5b and
  // channel 2 takes 1, which the pulse channels would not. Period 0 is below 8 too, but as the
  // rest it must pass.
  const Case cases[] = {
      {Pattern::kChannel0, 0x7ff, false}, {Pattern::kChannel0, 0x800, true},
      {Pattern::kChannel2, 0x800, true},  {Pattern::kChannel3, 0xd5b, false},
      {Pattern::kChannel1, 8, false},     {Pattern::kChannel1, 7, true},
      {Pattern::kChannel0, 1, true},      {Pattern::kChannel2, 1, false},
      {Pattern::kChannel0, 0, false},  // the rest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + " " + std::to_string(c.period));
    EXPECT_EQ(!period_problem(c.channel, Pitch(c.period)).empty(), c.problem);
  }
  EXPECT_EQ(period_problem(Pattern::kChannel1, Pitch(7)),
            "its period 0x7 is below 8, which the pulse channels (0 and 1) silence");
}

// The returned text says what is wrong, and refused tells an error from a warning: a text with
// refused false is only a warning.
TEST(LengthProblemTest, ShorterRefusedLongerWarned) {
  const std::vector<Note> two = {Note(Pitch(427), 48), Note(Pitch(427), 48)};  // 96 ticks
  bool refused = false;
  EXPECT_THAT(length_problem(Pattern::kChannel1, two, 96, "TownTheme", 1, &refused), IsEmpty());
  // A channel without notes is accepted, although its 0 ticks are fewer than channel 0's 96.
  EXPECT_THAT(length_problem(Pattern::kChannel1, {}, 96, "TownTheme", 1, &refused), IsEmpty());
  EXPECT_EQ(length_problem(Pattern::kChannel2, two, 120, "TownTheme", 2, &refused),
            "channel 2 of TownTheme pattern 2 lasts 96 ticks, and channel 0 120: the game would "
            "read on past its last note into the notes stored after it; give channels 1 and 2 "
            "the length of channel 0");
  EXPECT_TRUE(refused);
  // Channel 3 ends with its 0 byte.
  EXPECT_THAT(length_problem(Pattern::kChannel3, two, 120, "TownTheme", 2, &refused), IsEmpty());
  // refused was true after the call before, so this call must have cleared it: length_problem sets
  // the flag also when it finds nothing.
  EXPECT_FALSE(refused);
  // The second note starts at channel 0's end; a last note that it cuts short is fine.
  EXPECT_EQ(length_problem(Pattern::kChannel3, two, 48, "TownTheme", 1, &refused),
            "channel 3 of TownTheme pattern 1 lasts 96 ticks, and channel 0 48: its last note is "
            "never played, since the pattern ends with channel 0");
  EXPECT_FALSE(refused);
  // Channel 0 ends at tick 72, within the second note, which runs from 48 to 96. Part of it still
  // sounds, so there is no warning, unlike at 48 above.
  EXPECT_THAT(length_problem(Pattern::kChannel1, two, 72, "TownTheme", 1, &refused), IsEmpty());
}

TEST(CheckNoteTest, RefusalsAndWarnings) {
  // Note numbers count semitones with C4 at 60, so 120 is C9 and 24 is C1.
  NoteSource c4;
  c4.column = 1;
  c4.sounding = true;
  c4.number = 60;
  NoteSource c9 = c4;
  c9.number = 120;
  NoteSource low = c4;
  low.number = 24;  // C1, period 0xd5b
  // Left at its defaults, this is the source given with the notes whose pitch is the empty
  // Pitch().
  NoteSource rest;
  struct Case {
    Pattern::Channel channel;
    Note note;
    NoteSource source;
    int32_t transpose;
    // Picks the dialect that check_note is given. The same note can be refused in one and only
    // warned about, or accepted, in the other.
    bool game_engine;
    bool refused;
    std::string message;
  };
  const Pitch kC4(427);
  const Pitch kC1(0xd5b);
  // Durations are in ticks, 24 to a unit: 96 is the storable 4, while 120 would be 5, which is not
  // in the list. The C9 source has number 120 with transpose 0 and with 12, so number already
  // includes the transpose, which only changes the wording. C1 on channel 2 gives one message in
  // both dialects, and only refused differs. The backslash in the first message keeps its question
  // marks and the bracket from forming a trigraph.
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
      {Pattern::kChannel3, Note(Rom::noise_pitch(), 24), c4, 0, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The index passed is 0 and the messages say note 1: check_note counts from zero and its texts
    // from one.
    const NoteVerdict verdict =
        check_note(c.channel, 0, c.note, c.source, c.transpose,
                   c.game_engine ? Dialect::game_main_engine() : Dialect::main_engine());
    EXPECT_EQ(verdict.refused, c.refused);
    EXPECT_EQ(verdict.message, c.message);
  }
}

}  // namespace
}  // namespace ostinato

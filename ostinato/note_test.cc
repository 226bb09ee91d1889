// Tests of notes: the duration codes, their lengths and texts.
#include "ostinato/note.h"

#include <sstream>

#include "gtest/gtest.h"
#include "testing/pitches.h"

namespace ostinato {
namespace {

using test::kA4;
using test::kC4;

// Builds a note from each length and reads everything back, so a wrong row in the duration table
// shows in the code, the length or the text.
TEST(NoteTest, LengthsMapToCodes) {
  struct Case {
    int length;
    Note::Duration code;
    int length_back;  // Note::length() of the note built
    const char* text;
  };
  const Case cases[] = {
      {24, Note::kOne, 24, "1"},
      {32, Note::kTripletTwo, 32, "t2"},
      {48, Note::kTwo, 48, "2"},
      {64, Note::kTripletFour, 64, "t4"},
      {72, Note::kThree, 72, "3"},
      {96, Note::kFour, 96, "4"},
      {144, Note::kSix, 144, "6"},
      {192, Note::kEight, 192, "8"},
      // No code and no rounding to the nearest one.
      {120, Note::kNoCode, 0, "??"},
      {16, Note::kNoCode, 0, "??"},
      {25, Note::kNoCode, 0, "??"},
      {0, Note::kNoCode, 0, "??"},
      {-24, Note::kNoCode, 0, "??"},
  };
  for (const Case& c : cases) {
    // Adds the length to failure messages, since all cases share the same expectations.
    SCOPED_TRACE(c.length);
    const Note note(kA4, c.length);
    EXPECT_EQ(note.duration(), c.code);
    EXPECT_EQ(note.length(), c.length_back);
    EXPECT_EQ(note.duration_string(), c.text);
    EXPECT_EQ(note.pitch(), kA4);
  }
}

// The constructor that takes a code does no look-up; length() finds the row later, so kTripletFour
// reads back as 64 ticks.
TEST(NoteTest, CodeIsTakenUnchanged) {
  const Note note(kC4, Note::kTripletFour);
  EXPECT_EQ(note.duration(), Note::kTripletFour);
  EXPECT_EQ(note.length(), 64);
  EXPECT_TRUE(note.has_duration_code());
  // 120 ticks falls between the rows for 96 and 144, so the constructor stores kNoCode.
  EXPECT_FALSE(Note(kC4, 120).has_duration_code());
  // A value that is no code at all counts as none.
  const Note odd(kC4, static_cast<Note::Duration>(0x02));
  EXPECT_EQ(odd.length(), 0);
  EXPECT_EQ(odd.duration_string(), "??");
}

TEST(NoteTest, Text) {
  EXPECT_EQ(Note(kA4, 96).to_string(), "A4.4");
  EXPECT_EQ(Note(Pitch(201), 32).to_string(), "C#5.t2");
  EXPECT_EQ(Note(Pitch(), Note::kTwo).to_string(), "r.2");
  EXPECT_EQ(Note(Pitch(), 96).to_string(), "r.4");
  EXPECT_EQ(Note(kC4, 120).to_string(), "C4.??");

  // The bar after the note arrives only if operator<< returns the stream it wrote to.
  std::ostringstream out;
  out << Note(kA4, 96) << "|";
  EXPECT_EQ(out.str(), "A4.4|");
}

TEST(NoteTest, Equality) {
  // Equality compares pitch and duration code, and 96 ticks becomes kFour in the constructor, so
  // both ways of building give equal notes.
  EXPECT_EQ(Note(kA4, 96), Note(kA4, Note::kFour));
  EXPECT_NE(Note(kA4, 96), Note(kA4, 48));
  EXPECT_NE(Note(kA4, 96), Note(kC4, 96));
}

}  // namespace
}  // namespace ostinato

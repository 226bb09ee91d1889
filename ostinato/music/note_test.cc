// Tests of notes: the duration codes, their lengths and texts.
#include "ostinato/music/note.h"

#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/pitches.h"

namespace ostinato {
namespace {

using test::kA4;
using test::kC4;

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
    SCOPED_TRACE(c.length);
    const Note note(kA4, c.length);
    EXPECT_EQ(note.duration(), c.code);
    EXPECT_EQ(note.length(), c.length_back);
    EXPECT_EQ(note.duration_string(), c.text);
    EXPECT_EQ(note.pitch(), kA4);
  }
}

TEST(NoteTest, CodeIsTakenUnchanged) {
  const Note note(kC4, Note::kTripletFour);
  EXPECT_EQ(note.duration(), Note::kTripletFour);
  EXPECT_EQ(note.length(), 64);
  EXPECT_TRUE(note.has_duration_code());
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

  std::ostringstream out;
  out << Note(kA4, 96) << "|";
  EXPECT_EQ(out.str(), "A4.4|");
}

TEST(NoteTest, TitleEngineDurations) {
  struct Case {
    int frames;
    Note::Duration code;
    const char* text;
    bool main_engine;  // whether the main engine has the code too
  };
  const Case kCases[] = {
      {8, Note::kOne, "1", true},       {16, Note::kTwo, "2", true},
      {24, Note::kThree, "3", true},    {32, Note::kFour, "4", true},
      {48, Note::kSix, "6", true},      {64, Note::kEight, "8", true},
      {80, Note::kTen, "10", false},    {96, Note::kTwelve, "12", false},
      {128, Note::kSixteen, "16", false}, {11, Note::kNoCode, "??", false},
      {10, Note::kNoCode, "??", false}, {0, Note::kNoCode, "??", false},
      {256, Note::kNoCode, "??", false},
      // A length whose ticks would not fit an int is no duration either.
      {1056194744, Note::kNoCode, "??", false}, {-8, Note::kNoCode, "??", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frames);
    const Note note = Note::title(kA4, Note::title_duration(c.frames), true);
    EXPECT_EQ(note.duration(), c.code);
    EXPECT_EQ(note.duration_string(), c.text);
    EXPECT_EQ(note.has_title_duration(), c.code != Note::kNoCode);
    EXPECT_EQ(note.title_frames(), c.code != Note::kNoCode ? c.frames : 0);
    EXPECT_EQ(note.has_duration_code(), c.main_engine);
  }
  // A triplet is the main engine's alone; 240 ticks is no main-engine length.
  EXPECT_FALSE(Note(kA4, Note::kTripletTwo).has_title_duration());
  EXPECT_EQ(Note(kA4, 240).duration(), Note::kNoCode);
}

TEST(NoteTest, TitleEngineNoiseAndLengthCommands) {
  EXPECT_EQ(Note::title_noise(0x02, Note::kTwo, true).to_string(), "n0.2");
  EXPECT_EQ(Note::title_noise(0x12, Note::kTen, false).to_string(), "n4.10");
  EXPECT_EQ(Note::title_noise(0x16, Note::kOne, false).name(), "n?");  // past the five
  EXPECT_EQ(Note::title_noise(0x04, Note::kOne, false).name(), "n?");  // not 2 + 4k
  EXPECT_TRUE(Note::title_noise(0x06, Note::kOne, false).is_noise_sound());
  EXPECT_FALSE(Note::title(kA4, Note::kOne, false).is_noise_sound());
  // A length command of its own makes a different note: its bytes differ.
  EXPECT_NE(Note::title(kA4, Note::kFour, true), Note::title(kA4, Note::kFour, false));
  EXPECT_EQ(Note::title(kA4, Note::kFour, false), Note(kA4, Note::kFour));
  EXPECT_NE(Note::title_noise(0x02, Note::kOne, false), Note::title(Pitch(), Note::kOne, false));
}

// The text of a printer's word, checking that the bytes past its size are 0.
std::string text_of(const Note::Text& t) {
  std::string text;
  for (uint64_t i = 0; i < 8; ++i) {
    const auto c = static_cast<char>(t.bytes >> 8 * i);
    if (i < t.size) {
      text += c;
    } else if (c != '\0') {
      return "(a byte past the size)";
    }
  }
  return text;
}

// The rows are found by a slot of a code's bits: every 16-bit value finds its own row or
// none, and a note's spaced text writes the same duration text where it follows another
// code, and none after its own.
TEST(NoteTest, EveryValueFindsItsOwnDurationOrNone) {
  const struct {
    Note::Duration code;
    int length;
    const char* text;
  } kCodes[] = {
      {Note::kOne, 24, "1"},          {Note::kTwo, 48, "2"},          {Note::kThree, 72, "3"},
      {Note::kFour, 96, "4"},         {Note::kSix, 144, "6"},         {Note::kEight, 192, "8"},
      {Note::kTripletTwo, 32, "t2"},  {Note::kTripletFour, 64, "t4"}, {Note::kTen, 240, "10"},
      {Note::kTwelve, 288, "12"},     {Note::kSixteen, 384, "16"},
  };
  for (uint32_t value = 0; value <= 0xffff; ++value) {
    const auto code = static_cast<Note::Duration>(value);
    int length = 0;
    std::string text = "??";
    for (const auto& c : kCodes) {
      if (c.code == code) {
        length = c.length;
        text = c.text;
      }
    }
    const Note note(kA4, code);
    ASSERT_EQ(note.length(), length) << value;
    ASSERT_EQ(note.duration_string(), text) << value;
    ASSERT_EQ(text_of(note.spaced_text(value ^ 0x8001)), "A4." + text + " ") << value;
    ASSERT_EQ(text_of(note.spaced_text(value)), "A4 ") << value;
  }
}

// A note's spaced text is its name, its duration where it is written, and a space, asked
// again or after notes that share its slot, for pitches, the rest and the noise sounds,
// with and without a length command of their own.
TEST(NoteTest, SpacedTextsAreTheNoteTexts) {
  std::vector<Note> notes;
  for (uint32_t v = 0; v <= 0xffff; v += 0x0101) {
    notes.emplace_back(Pitch(static_cast<uint16_t>(v)), Note::kOne);
    notes.push_back(Note::title(Pitch(static_cast<uint16_t>(v)), Note::kTen, true));
  }
  for (uint8_t noise : {0x01, 0x02, 0x06, 0x12, 0x16}) {
    notes.push_back(Note::title_noise(noise, Note::kTwo, false));
    notes.push_back(Note::title_noise(noise, Note::kTwelve, true));
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (const Note& note : notes) {
      SCOPED_TRACE(note.to_string());
      const std::string written = note.to_string() + " ";
      const std::string plain = note.explicit_length() ? written : note.name() + " ";
      EXPECT_EQ(text_of(note.spaced_text(Note::kOne)),
                note.duration() == Note::kOne ? plain : written);
      EXPECT_EQ(text_of(note.spaced_text(Note::kSixteen)),
                note.duration() == Note::kSixteen ? plain : written);
      EXPECT_EQ(text_of(note.spaced_text(Note::kNoCode)), written);
    }
  }
}

TEST(NoteTest, Equality) {
  EXPECT_EQ(Note(kA4, 96), Note(kA4, Note::kFour));
  EXPECT_NE(Note(kA4, 96), Note(kA4, 48));
  EXPECT_NE(Note(kA4, 96), Note(kC4, 96));
}

}  // namespace
}  // namespace ostinato

// Tests of patterns: the note text both ways, the queries, and the note data lengths.
#include "ostinato/music/pattern.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "absl/base/log_severity.h"
#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/log_capture.h"
#include "testing/pitches.h"

namespace ostinato {
namespace {

using test::logged;
using ::testing::_;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// Periods of the equal-tempered notes, as the note text computes them.
using test::kRest;
using test::kCs3;
using test::kGs3;
using test::kAs3;
using test::kB3;
using test::kC4;
using test::kCs4;
using test::kD4;
using test::kE4;
using test::kA4;
using test::kC5;

TEST(ParseNotesTest, Cases) {
  struct Case {
    std::string text;
    int transpose;
    std::vector<Note> notes;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"", 0, {}, {}},
      {"   ", 0, {}, {}},
      {"C4.4 D4 E4.2 r", 0,
       {Note(kC4, 96), Note(kD4, 96), Note(kE4, 48), Note(kRest, 48)}, {}},
      // The triplet flag carries over to D4 and the "." of E4 clears it.
      {"C4.t2 D4 E4.2", 0, {Note(kC4, 32), Note(kD4, 32), Note(kE4, 48)}, {}},
      // The "." after the "t" clears the flag again.
      {"C4t.2", 0, {Note(kC4, 48)}, {}},
      {"r.4", 0, {Note(kRest, 96)}, {}},
      {"-4", 0, {Note(kRest, 96)}, {}},
      {"x.2", 0, {Note(kGs3, 48)}, {}},
      // "b" is a flat after a step and the note B otherwise; "B" is always B.
      {"Bb3.1 bb3 b3 A#3 c#3", 0,
       {Note(kAs3, 24), Note(kAs3, 24), Note(kB3, 24), Note(kAs3, 24), Note(kCs3, 24)},
       {}},
      {"Cs4.1", 0, {Note(kCs4, 24)}, {}},  // "s" is a sharp
      // C4 has no duration yet: nothing is emitted and the D replaces the C.
      {"C4 D4.2", 0, {Note(kD4, 48)}, {}},
      {"C4.4,D4", 0, {Note(kD4, 96)}, {"W Unknown char ',' when parsing notes"}},
      // "9" is unknown, so the "4" becomes the octave and no duration follows.
      {"C9.4", 0, {}, {"W Unknown char '9' when parsing notes"}},
      {"C0.4 A4.1\t\r\n", 0, {Note(kA4, 24)},
       {"W Unknown char '0' when parsing notes", "W Unknown char '\t' when parsing notes",
        "W Unknown char '\r' when parsing notes",
        "W Unknown char '\n' when parsing notes"}},
      {"A4.1 \xe9", 0, {Note(kA4, 24)}, {"W Unknown char '\xe9' when parsing notes"}},
      {"C4.4", 12, {Note(kC5, 96)}, {}},
      {"r.4", 12, {Note(kRest, 96)}, {}},
      {"x.2", 13, {Note(kA4, 48)}, {}},
      {"C1.4", -24, {Note(kRest, 96)}, {}},  // note number 0
      // Note number -100: the exponent, rounded to single precision, gives 22057 where
      // an exponent in double precision would give 22058.
      {"C1.4", -124, {Note(Pitch(22057), 96)}, {}},
      // A flat of C leaves no step: the note is dropped.
      {"Cb4.4 D4", 0, {Note(kD4, 96)}, {}},
      // Digits without a code give notes of no code; "t3" is 48 ticks, a "2".
      {"C4.5 D4.t1 E4.t3 C4.7", 0,
       {Note(kC4, 120), Note(kD4, 16), Note(kE4, Note::kTwo), Note(kC4, 168)}, {}},
      {"C4.t4 D4.t6", 0, {Note(kC4, Note::kTripletFour), Note(kD4, Note::kFour)}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" transposed by " + std::to_string(c.transpose));
    std::vector<Note> notes;
    const std::vector<std::string> log =
        logged([&] { notes = Pattern::parse_notes(c.text, c.transpose); });
    EXPECT_EQ(notes, c.notes);
    EXPECT_EQ(log, c.log);
  }
}

// The name of note number n, C1 being 24: the step name and the octave.
std::string note_name(int n) {
  return std::string(Pitch::kStepNames[n % 12]) + std::to_string(n / 12 - 1);
}

TEST(ParseNotesTest, EveryNoteNumberPrintsAsItsName) {
  for (int n = 1; n <= 120; ++n) {
    SCOPED_TRACE(n);
    const std::vector<Note> notes = Pattern::parse_notes("C1.1", n - 24);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].pitch().to_string(), note_name(n));
  }
}

// The pitch that the note text reads for note number n.
Pitch parsed_pitch(int n) { return Pattern::parse_notes("C1.1", n - 24).at(0).pitch(); }

TEST(NoteTextTest, RoundTripOfEveryNoteAndDuration) {
  const Note::Duration codes[] = {Note::kOne,  Note::kTwo,         Note::kThree,
                                  Note::kFour, Note::kSix,         Note::kEight,
                                  Note::kTripletTwo, Note::kTripletFour};
  std::vector<Pitch> pitches = {kRest};
  for (int n = 24; n <= 119; ++n) pitches.push_back(parsed_pitch(n));

  // Runs of one duration (printed once, then carried over), and a duration that changes
  // at every note.
  std::vector<std::vector<Note>> channels;
  for (Note::Duration code : codes) {
    channels.emplace_back();
    for (Pitch pitch : pitches) channels.back().push_back(Note(pitch, code));
  }
  channels.emplace_back();
  for (size_t i = 0; i < pitches.size() * 8; ++i) {
    channels.back().push_back(Note(pitches[i % pitches.size()], codes[(i * 3) % 8]));
  }

  for (const std::vector<Note>& notes : channels) {
    Pattern pattern;
    pattern.add_notes(Pattern::kChannel2, notes);
    const std::string text = pattern.dump_notes(Pattern::kChannel2);
    SCOPED_TRACE(text);
    EXPECT_EQ(Pattern::parse_notes(text, 0), notes);  // same pitch values too
  }
}

TEST(NoteTextTest, RoundTripKeepsTextsOfEveryPeriod) {
  // Every period whose name has an octave from 1 to 8 reads back as its name's period.
  std::vector<Note> notes;
  for (uint32_t value = 1; value <= 14081; ++value) {
    const Pitch pitch(static_cast<uint16_t>(value));
    if (pitch.note_number() >= 24 && pitch.note_number() <= 119) {
      notes.push_back(Note(pitch, Note::kFour));
    }
  }
  ASSERT_GT(notes.size(), 3000u);
  Pattern pattern;
  pattern.add_notes(Pattern::kChannel0, notes);
  const std::vector<Note> back =
      Pattern::parse_notes(pattern.dump_notes(Pattern::kChannel0), 0);
  ASSERT_EQ(back.size(), notes.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    SCOPED_TRACE(notes[i].pitch().value());
    EXPECT_EQ(back[i].pitch().to_string(), notes[i].pitch().to_string());
    EXPECT_EQ(back[i].pitch(), parsed_pitch(notes[i].pitch().note_number()));
    EXPECT_EQ(back[i].duration(), Note::kFour);
  }
}

TEST(NoteTextTest, DumpNotes) {
  struct Case {
    std::vector<Note> notes;
    std::string text;
  };
  const Case cases[] = {
      {{}, ""},
      {{Note(kRest, 24)}, "r.1"},
      {{Note(kC4, 96), Note(kD4, 96), Note(kE4, 48), Note(kRest, 48)}, "C4.4 D4 E4.2 r"},
      {{Note(kCs4, 32), Note(kA4, 64), Note(kA4, 64)}, "C#4.t2 A4.t4 A4"},
      // A first note without a code prints no duration; a later one prints "??".
      {{Note(kC4, 120), Note(kD4, 96), Note(kE4, 120), Note(kE4, 120)}, "C4 D4.4 E4.?? E4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Pattern pattern;
    pattern.add_notes(Pattern::kChannel1, c.notes);
    EXPECT_EQ(pattern.dump_notes(Pattern::kChannel1), c.text);
    EXPECT_EQ(pattern.dump_notes(Pattern::kChannel0), "");
  }
}

TEST(PatternTest, Constructors) {
  const Pattern plain;
  EXPECT_EQ(plain.tempo(), Byte(0x18));
  EXPECT_EQ(plain.voicing1(), Byte(0));
  EXPECT_EQ(plain.voicing2(), Byte(0));
  for (Pattern::Channel channel : Pattern::kChannels) {
    EXPECT_THAT(plain.notes(channel), IsEmpty());
  }

  const Pattern tempo(Byte(0x20), {Note(kC4, 24)}, {Note(kD4, 24)}, {Note(kE4, 24)},
                      {Note(kA4, 24)});
  EXPECT_EQ(tempo.tempo(), Byte(0x20));
  EXPECT_EQ(tempo.voicing1(), Byte(0));
  EXPECT_EQ(tempo.voicing2(), Byte(0));
  EXPECT_THAT(tempo.notes(Pattern::kChannel0), ElementsAre(Note(kC4, 24)));
  EXPECT_THAT(tempo.notes(Pattern::kChannel1), ElementsAre(Note(kD4, 24)));
  EXPECT_THAT(tempo.notes(Pattern::kChannel2), ElementsAre(Note(kE4, 24)));
  EXPECT_THAT(tempo.notes(Pattern::kChannel3), ElementsAre(Note(kA4, 24)));

  const Pattern voiced(Byte(0x30), Byte(0x40), {}, {Note(kD4, 24)}, {}, {Note(kA4, 48)});
  EXPECT_EQ(voiced.tempo(), Byte(0));
  EXPECT_EQ(voiced.voicing1(), Byte(0x30));
  EXPECT_EQ(voiced.voicing2(), Byte(0x40));
  EXPECT_THAT(voiced.notes(Pattern::kChannel0), IsEmpty());
  EXPECT_THAT(voiced.notes(Pattern::kChannel1), ElementsAre(Note(kD4, 24)));
  EXPECT_THAT(voiced.notes(Pattern::kChannel2), IsEmpty());
  EXPECT_THAT(voiced.notes(Pattern::kChannel3), ElementsAre(Note(kA4, 48)));
}

// Two patterns are equal when every byte and every field of every note is: the channels
// compare as bytes, so each field of a note is changed once.
TEST(PatternTest, EqualityLooksAtEveryFieldOfEveryNote) {
  const std::vector<Note> notes = {Note(kC4, 24), Note(kD4, 48), Note(Pitch(), 96)};
  const Pattern base(Byte(0x18), notes, notes, notes, notes);
  // Channel k of base with its notes changed by change.
  const auto with = [&](int channel, const std::function<void(std::vector<Note>*)>& change) {
    std::array<std::vector<Note>, 4> channels = {notes, notes, notes, notes};
    change(&channels[channel]);
    return Pattern(Byte(0x18), channels[0], channels[1], channels[2], channels[3]);
  };
  struct Case {
    const char* what;
    Pattern pattern;
    bool equal;
  };
  const Case kCases[] = {
      {"the same notes", with(0, [](std::vector<Note>*) {}), true},
      {"another pitch", with(1, [](std::vector<Note>* n) { (*n)[2] = Note(kE4, 96); }), false},
      {"another duration",
       with(2, [](std::vector<Note>* n) { (*n)[0] = Note(kC4, Note::kTripletTwo); }), false},
      {"a length command",
       with(3, [](std::vector<Note>* n) { (*n)[1] = Note::title(kD4, Note::kTwo, true); }),
       false},
      {"the same title note", with(3, [](std::vector<Note>* n) {
         (*n)[1] = Note::title(kD4, Note::kTwo, false);
       }), true},
      {"a noise sound",
       with(0, [](std::vector<Note>* n) { (*n)[2] = Note::title_noise(2, Note::kFour, false); }),
       false},
      {"a note more", with(1, [](std::vector<Note>* n) { n->push_back(Note(kC4, 24)); }), false},
      {"a note less", with(2, [](std::vector<Note>* n) { n->pop_back(); }), false},
      {"no notes", with(3, [](std::vector<Note>* n) { n->clear(); }), false},
      {"another tempo", Pattern(Byte(0x20), notes, notes, notes, notes), false},
      {"voicing bytes", Pattern(Byte(0), Byte(0), notes, notes, notes, notes), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.pattern == base, c.equal);
    EXPECT_EQ(base == c.pattern, c.equal);
    EXPECT_EQ(c.pattern != base, !c.equal);
  }
  // Channels without notes on both sides.
  EXPECT_EQ(Pattern(), Pattern());
}

TEST(PatternTest, ChangingBytesAndNotes) {
  Pattern pattern;
  pattern.set_voicing(Byte(0x12), Byte(0x34));
  EXPECT_EQ(pattern.tempo(), Byte(0));
  EXPECT_EQ(pattern.voicing1(), Byte(0x12));
  EXPECT_EQ(pattern.voicing2(), Byte(0x34));
  pattern.set_tempo(Byte(0x22));
  EXPECT_EQ(pattern.tempo(), Byte(0x22));
  EXPECT_EQ(pattern.voicing1(), Byte(0x12));

  pattern.add_notes(Pattern::kChannel3, {Note(kC4, 24), Note(kD4, 48)});
  pattern.add_notes(Pattern::kChannel3, {Note(kE4, 96)});
  pattern.add_notes(Pattern::kChannel0, {Note(kA4, 120)});
  EXPECT_THAT(pattern.notes(Pattern::kChannel3),
              ElementsAre(Note(kC4, 24), Note(kD4, 48), Note(kE4, 96)));
  EXPECT_EQ(pattern.length(Pattern::kChannel3), 168u);
  EXPECT_EQ(pattern.length(Pattern::kChannel0), 0u);  // a note without a code adds 0
  EXPECT_EQ(pattern.length(Pattern::kChannel1), 0u);

  pattern.clear();
  for (Pattern::Channel channel : Pattern::kChannels) {
    EXPECT_THAT(pattern.notes(channel), IsEmpty());
  }
  EXPECT_EQ(pattern.tempo(), Byte(0x22));
  EXPECT_EQ(pattern.voicing2(), Byte(0x34));
}

TEST(PatternTest, PitchesUsedLogsEveryNote) {
  const Pattern pattern(Byte(0x18), {Note(kA4, 24), Note(kRest, 48), Note(kA4, 24)},
                        {Note(kC4, 96)}, {}, {Note(kC5, 120), Note(kA4, 32)});
  std::set<Pitch> pitches;
  const std::vector<std::string> log = logged([&] { pitches = pattern.pitches_used(); });
  EXPECT_THAT(pitches, ElementsAre(kC4, kA4, kC5, kRest));  // lowest note first
  EXPECT_THAT(log, UnorderedElementsAreArray(
                       {"I Found note A4.1", "I Found note r.2", "I Found note A4.1",
                        "I Found note C4.4", "I Found note C5.??", "I Found note A4.t2"}));

  EXPECT_THAT(logged([&] { EXPECT_THAT(Pattern().pitches_used(), IsEmpty()); }),
              IsEmpty());
}

TEST(PatternLayoutTest, PadNoteData) {
  const std::vector<Note> ch0 = {Note(kC4, 96), Note(kD4, 48)};  // 144 ticks
  struct Case {
    const char* name;
    std::vector<Note> ch3;
    bool pad3;
    uint64_t length3;  // note_data_length(kChannel3)
  };
  const Case cases[] = {
      {"empty", {}, false, 0},
      {"shorter", {Note(kRest, 96)}, true, 2},
      {"as long", {Note(kRest, 144)}, false, 1},
      {"longer", {Note(kRest, 96), Note(kRest, 96)}, false, 2},
      // Notes without a code count 0 ticks: the channel has notes but no length.
      {"no length", {Note(kRest, 120)}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pattern pattern(Byte(0x18), ch0, {Note(kA4, 24)}, {Note(kA4, 24)}, c.ch3);
    EXPECT_TRUE(pattern.pad_note_data(Pattern::kChannel0));
    EXPECT_FALSE(pattern.pad_note_data(Pattern::kChannel1));
    EXPECT_FALSE(pattern.pad_note_data(Pattern::kChannel2));
    EXPECT_EQ(pattern.pad_note_data(Pattern::kChannel3), c.pad3);
    EXPECT_EQ(pattern.note_data_length(Pattern::kChannel3), c.length3);
    EXPECT_EQ(pattern.note_data_length(), 3 + 1 + 1 + c.length3);
  }
}

}  // namespace
}  // namespace ostinato

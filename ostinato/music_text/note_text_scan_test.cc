// Tests of the note text scan: the notes of Pattern::parse_notes, with a finding at the
// place of every token that does not read as written.
#include "ostinato/music_text/note_text_scan.h"

#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/music/pattern.h"
#include "testing/log_capture.h"

namespace ostinato {
namespace {

using test::logged;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A finding as the tests write it: column and message.
using Finding = std::pair<size_t, std::string>;

const char kDurations[] = ": the durations are 1, 2, 3, 4, 6, 8, t2 and t4";

TEST(ScanNotesTest, NoteLines) {
  struct Case {
    std::string text;
    int transpose;
    std::string notes;  // the notes expected, in note text that reads as written untransposed
    std::vector<Finding> findings;
  };
  const Case cases[] = {
      // Spellings that read as written.
      {"", 0, "", {}},
      {"C4.4 D4 E4.2 r", 0, "C4.4 D4 E4.2 r", {}},
      {"C4.t2 D4 E4.2 C4t2", 0, "C4.t2 D4 E4.2 C4.t2", {}},
      {"r.4 -4 r4 x.2 x x2 xt2 r.t4", 0, "r.4 r r x.2 x x x.t2 r.t4", {}},
      {"Bb3.1 bb3 b3 A#3 c#3 Cs4 E#4 B#3", 0, "A#3.1 A#3 B3 A#3 C#3 C#4 F4 C4", {}},
      {"C4.t3 D4.t6", 0, "C4.2 D4.4", {}},  // a t3 is a 2, a t6 a 4
      {"C4.4", 12, "C5.4", {}},
      {"x.2", 1, "A3.2", {}},
      // A duration without a code reads as written: the reader refuses it afterwards.
      {"C4.5", 0, "C4.5", {}},
      // Bar lines between notes, and at either end of a note.
      {"| C4.4 | D4 E4 || F4 |", 0, "C4.4 D4 E4 F4", {}},
      {"|C4.4 D4|", 0, "C4.4 D4", {}},
      // Durations of more than one digit: the last digit counts.
      {"C4.12", 0, "C4.2", {{1, std::string("'C4.12' reads as C4.2") + kDurations}}},
      {"C4.16", 0, "C4.6", {{1, std::string("'C4.16' reads as C4.6") + kDurations}}},
      {"C4.32", 0, "C4.2", {{1, std::string("'C4.32' reads as C4.2") + kDurations}}},
      {"C4.4.", 0, "C4.4",
       {{1, "'C4.4.' reads as C4.4: the note text has no dotted notes (that would be .6)"}}},
      {"C4.8.", 0, "C4.8",
       {{1, "'C4.8.' reads as C4.8: the note text has no dotted notes (that would be a "
            "length the game cannot store)"}}},
      // Dropped: a flat of C, upper-case R and X, a note without an octave.
      {"Cb4.4 D4", 0, "D4.4", {{1, "'Cb4.4' is dropped: the note text has no flat of C: write B3"}}},
      // The B below C1 is no note of the text either: no hint at it.
      {"Cb1.4", 0, "",
       {{1, "'Cb1.4' is dropped: the note text has no flat of C, and no note below C1"}}},
      {"R.4", 0, "",
       {{1, "Unknown char 'R' when parsing notes: 'R.4' is dropped: a rest is written r or -"}}},
      {"X.4", 0, "",
       {{1, "Unknown char 'X' when parsing notes: 'X.4' is dropped: the percussion note is "
            "written x"}}},
      {"C4.4 E G", 0, "C4.4",
       {{6, "'E' is dropped: a note needs an octave, 1 to 8"},
        {8, "'G' is dropped: a note needs an octave, 1 to 8"}}},
      // Octaves outside 1 to 8: '9' and '0' are not note text, "44" is two digits.
      {"C9.4", 0, "",
       {{2, "Unknown char '9' when parsing notes: 'C9.4' is dropped: the octaves are 1 to 8"}}},
      {"D4.4 C9.4", 0, "D4.4 C4.4",
       {{7, "Unknown char '9' when parsing notes: 'C9.4' reads as C4.4: the octaves are 1 to "
            "8"}}},
      {"D4.4 C0.4", 0, "D4.4 C4.4",
       {{7, "Unknown char '0' when parsing notes: 'C0.4' reads as C4.4: the octaves are 1 to "
            "8"}}},
      {"C44", 0, "C4.4", {{1, "'C44' reads as C4.4: the octaves are 1 to 8"}}},
      // The first note without a duration: dropped, and its octave carries over.
      {"C5 D4.4", 0, "D5.4",
       {{1, "'C5' is dropped: a note needs a duration, and no note before it on the line "
            "gives one"},
        {4, "'D4.4' reads as D5.4: it continues the unfinished note before it"}}},
      // A tab or a comma between notes: the note before it is lost.
      {"C4.4\tD4", 0, "D4.4",
       {{5, "Unknown char '\\t' when parsing notes: 'C4.4\\tD4' reads as D4.4: separate "
            "notes with spaces"}}},
      {"C4.4,D4 E4", 0, "D4.4 E4",
       {{5, "Unknown char ',' when parsing notes: 'C4.4,D4' reads as D4.4: separate notes "
            "with spaces"}}},
      {"C4.4|D4.2", 0, "D4.2", {{1, "'C4.4|D4.2' reads as D4.2: put spaces around a bar line"}}},
      {"A4.1 \xe9", 0, "A4.1",
       {{6, "Unknown char '\\xe9' when parsing notes: '\\xe9' is dropped: a note is written "
            "like C#4.2, r.4 or x.t2"}}},
      {"C4.4 D4.", 0, "C4.4 D4",
       {{6, "'D4.' has no duration that can be read: a duration needs a number: the "
            "durations are 1, 2, 3, 4, 6, 8, t2 and t4"}}},
      {"C4.-1", 0, "r.1",
       {{1, "'C4.-1' has no duration that can be read: a duration cannot be negative: the "
            "durations are 1, 2, 3, 4, 6, 8, t2 and t4"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" transposed by " + std::to_string(c.transpose));
    const ScannedNotes scan = scan_notes(c.text, c.transpose);
    EXPECT_EQ(scan.notes, Pattern::parse_notes(c.notes, 0));
    EXPECT_EQ(scan.notes, Pattern::parse_notes(c.text, c.transpose));
    EXPECT_THAT(scan_notes(c.notes, 0).findings, IsEmpty());
    std::vector<Finding> findings;
    for (const NoteTextFinding& f : scan.findings) findings.emplace_back(f.column, f.message);
    EXPECT_EQ(findings, c.findings);
    EXPECT_EQ(scan.sources.size(), scan.notes.size());
  }
}

// A duration that cannot be read leaves no safe guess: the finding is a refusal. Other
// findings are warnings.
TEST(ScanNotesTest, OnlyUnreadableDurationsAreRefused) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"C4.-1", true}, {"C4.4 D4.", true}, {"E4.x", true}, {"F4t-2", true}, {"r.-4", true},
      {"C44", false},  {"C4.12", false},   {"C4.0", false}, {"R.4", false},
  };
  for (const auto& [text, refused] : cases) {
    SCOPED_TRACE(text);
    const ScannedNotes scan = scan_notes(text, 0);
    ASSERT_EQ(scan.findings.size(), 1u);
    EXPECT_EQ(scan.findings[0].refused, refused);
  }
}

TEST(ScanNotesTest, SourcesGiveColumnsAndNoteNumbers) {
  const ScannedNotes scan = scan_notes("C4.4  r.2 B#8 x", -12);
  ASSERT_EQ(scan.sources.size(), 4u);
  EXPECT_EQ(scan.sources[0].column, 1u);
  EXPECT_TRUE(scan.sources[0].sounding);
  EXPECT_EQ(scan.sources[0].number, 48);  // C3
  EXPECT_EQ(scan.sources[1].column, 7u);
  EXPECT_FALSE(scan.sources[1].sounding);
  EXPECT_EQ(scan.sources[2].column, 11u);
  EXPECT_EQ(scan.sources[2].number, 108);  // B#8 is C9, an octave down C8
  EXPECT_EQ(scan.sources[3].number, 44);   // x is G#3
}

// Tokens that read as written take a shorter way through the scan than the others. A bar
// line before a token sends it the longer way and changes nothing else of what it gives:
// every token of a small alphabet, after notes that leave the reader in different states,
// reads the same both ways.
TEST(ScanNotesTest, EveryWayOfReadingATokenGivesTheSame) {
  const std::string alphabet = "Cb#s48.t";
  std::vector<std::string> tokens = {""};
  for (size_t first = 0, length = 0; length < 4; ++length) {
    const size_t last = tokens.size();
    for (size_t i = first; i < last; ++i) {
      for (char c : alphabet) tokens.push_back(tokens[i] + c);
    }
    first = last;
  }
  for (const char* before : {"", "C4.4 ", "r.t2 ", "E ", "G5 ", "C4t4 "}) {
    for (const std::string& token : tokens) {
      const std::string text = before + token + " D5";
      SCOPED_TRACE(text);
      const ScannedNotes plain = scan_notes(text, 3);
      const ScannedNotes barred = scan_notes(before + ("|" + token) + " D5", 3);
      EXPECT_EQ(plain.notes, barred.notes);
      ASSERT_EQ(plain.sources.size(), barred.sources.size());
      for (size_t k = 0; k < plain.sources.size(); ++k) {
        EXPECT_EQ(plain.sources[k].number, barred.sources[k].number);
        EXPECT_EQ(plain.sources[k].sounding, barred.sources[k].sounding);
      }
      ASSERT_EQ(plain.findings.size(), barred.findings.size());
      for (size_t k = 0; k < plain.findings.size(); ++k) {
        EXPECT_EQ(plain.findings[k].message, barred.findings[k].message);
        EXPECT_EQ(plain.findings[k].refused, barred.findings[k].refused);
      }
      EXPECT_EQ(plain.unknown.size(), barred.unknown.size());
    }
  }
}

// A sink takes the sources that the scan would keep, in the same order, and the scan then
// keeps none.
TEST(ScanNotesTest, ASinkTakesEverySourceInOrder) {
  struct Sink : NoteSourceSink {
    void take(size_t k, const Note& note, const NoteSource& source) override {
      EXPECT_EQ(k, notes.size());
      notes.push_back(note);
      sources.push_back(source);
    }
    std::vector<Note> notes;
    std::vector<NoteSource> sources;
  };
  const std::string text = "C4.4 r.2 |B#8| C44 x D5,E5 Cb4.1 c#4";
  const ScannedNotes kept = scan_notes(text, -12);
  Sink sink;
  const ScannedNotes taken = scan_notes(text, -12, true, &sink);
  EXPECT_THAT(taken.sources, IsEmpty());
  EXPECT_EQ(taken.notes, kept.notes);
  EXPECT_EQ(sink.notes, kept.notes);
  ASSERT_EQ(sink.sources.size(), kept.sources.size());
  ASSERT_EQ(kept.sources.size(), 7u);  // "Cb4.1" leaves its octave to "c#4"
  for (size_t k = 0; k < kept.sources.size(); ++k) {
    EXPECT_EQ(sink.sources[k].column, kept.sources[k].column);
    EXPECT_EQ(sink.sources[k].number, kept.sources[k].number);
    EXPECT_EQ(sink.sources[k].sounding, kept.sources[k].sounding);
  }
  EXPECT_EQ(taken.findings.size(), kept.findings.size());
}

// Pattern::parse_notes logs each unknown byte as it always has, and a bar line not at all.
TEST(ScanNotesTest, ParseNotesLogsUnknownBytesButNotBarLines) {
  EXPECT_THAT(logged([] { Pattern::parse_notes("C4.4 | D4,"); }),
              ElementsAre("W Unknown char ',' when parsing notes"));
  EXPECT_THAT(logged([] { Pattern::parse_notes("| C4.4 |"); }), IsEmpty());
}

TEST(ScanNotesTest, EveryNoteOfTheRangeReadsBackAsItsName) {
  for (int64_t n = kLowestNoteText; n <= kHighestNoteText; ++n) {
    const ScannedNotes scan = scan_notes("C1.1", static_cast<int>(n - 24));
    ASSERT_EQ(scan.notes.size(), 1u);
    const std::string name = scan.notes[0].pitch().to_string();
    EXPECT_EQ(scan_notes(name + ".1", 0).notes, scan.notes) << name;
    EXPECT_THAT(scan_notes(name + ".1", 0).findings, IsEmpty()) << name;
  }
}

TEST(NoteNumberNameTest, CountsOctavesDownwardBelowZero) {
  EXPECT_EQ(note_number_name(59), "B3");
  EXPECT_EQ(note_number_name(120), "C9");
  EXPECT_EQ(note_number_name(0), "C-1");
  EXPECT_EQ(note_number_name(-1), "B-2");
  EXPECT_EQ(note_number_name(-12), "C-2");
}

TEST(PrintableTest, EscapesWhatDoesNotPrint) {
  EXPECT_EQ(printable("C4.4"), "C4.4");
  EXPECT_EQ(printable("a\tb\r\x01\xff"), "a\\tb\\r\\x01\\xff");
}

}  // namespace
}  // namespace ostinato

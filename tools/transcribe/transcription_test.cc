// Tests of transcribe's parts: the MIDI file reader, the game's lengths, and the report of
// a transcription, on files built event by event with soundcheck's MIDI writer.
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/music_text/writer.h"
#include "tools/soundcheck/midi_writer.h"
#include "tools/soundcheck/pattern_marker.h"
#include "tools/transcribe/durations.h"
#include "tools/transcribe/midi_file.h"
#include "tools/transcribe/transcription.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// A track of notes (start, length, key) on channel.
struct N {
  // Both are in ticks; the note off falls at start + length, so {96, 48, 72} sounds from tick 96
  // to tick 144.
  uint32_t start, length;
  int key;
};
// Turns each note into an on event and an off event, sorts the events by tick and writes them in
// that order, so the notes may be given in any order and may overlap, as the chord case of
// ReportTable needs.
MidiTrack notes_track(const std::vector<N>& notes, int channel = 0) {
  std::vector<std::pair<uint32_t, std::pair<bool, int>>> events;
  for (const N& n : notes) {
    events.push_back({n.start, {true, n.key}});
    events.push_back({n.start + n.length, {false, n.key}});
  }
  // At equal ticks an off sorts before an on. With {0, 96, 60} and {96, 96, 60} the first note is
  // thus closed at tick 96 before the same key starts again. The sort is stable, so the notes of a
  // chord stay in the order given.
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : !a.second.first && b.second.first;
  });
  MidiTrack track;
  uint32_t last = 0;
  for (const auto& [tick, on_key] : events) {
    if (on_key.first) track.add_note_on(tick, channel, on_key.second, 100);
    else track.add_note_off(tick, channel, on_key.second, 0);
    last = tick;
  }
  // The track ends on its last event, or at tick 0 when there are no notes.
  track.end(last);
  return track;
}

// A tempo track of 400 ms a quarter (a sixteenth is 6 frames: row 0x18).
MidiTrack tempo_track() {
  MidiTrack track;
  track.add_tempo(0, 400000);
  track.end(0);
  return track;
}

// Reads bytes that the test expects to be a good file. A function that returns a value cannot use
// ASSERT, so a failure is recorded with EXPECT and an empty MidiFile comes back instead of a
// dereferenced error; callers therefore check sizes before they index.
MidiFile read(const std::string& bytes) {
  absl::StatusOr<MidiFile> file = read_midi_file(bytes);
  EXPECT_TRUE(file.ok()) << file.status();
  return file.ok() ? *file : MidiFile();
}

TEST(MidiFileTest, RefusesWhatIsNoStandardMidiFileWithWhereAndWhy) {
  // The byte offsets patched below follow from this layout: the header chunk takes bytes 0 to 13
  // (format at 8, track count at 10, division at 12), the first track's chunk header takes 14 to
  // 21, and its first delta time is at 22, or 0x16.
  const std::string good = midi_file({tempo_track(), notes_track({{0, 96, 60}})}, 96);
  std::string bad_delta = good;
  // A set top bit says that another byte of the delta time follows, so five bytes of 0xff run past
  // the four that a delta time may have.
  bad_delta.replace(22, 1, "\xff\xff\xff\xff\xff", 5);  // the first delta time
  struct Case {
    std::string bytes;
    std::string message;
  };
  std::string running = midi_file({notes_track({{0, 96, 60}})}, 96);
  // The note starts at tick 0, so its delta time is the single byte at 22 and its status byte is
  // at 23 (0x17). 0x3c has a clear top bit, which marks data, and as the track's first event it
  // has no earlier status to run on from.
  running[23] = 0x3c;  // the first status byte becomes a data byte
  std::string smpte = good;
  // The division's high byte is negative for SMPTE time: 0xe9 is 233, and 233 - 256 = -23.
  smpte[12] = '\xe9';  // -23 frames a second
  std::string format = good;
  format[9] = 3;
  // Cutting at 12 bytes loses the division, the header's last field; cutting at 14 keeps the whole
  // header but no track; dropping the final byte leaves track 2 shorter than its chunk says.
  const Case cases[] = {
      {"RIFF....WAVE", "not a Standard MIDI File"},
      {good.substr(0, 12), "the header chunk is cut short"},
      {good.substr(0, 14), "the header says 2 tracks, and the file ends after 0"},
      {good.substr(0, good.size() - 1), "track 2 (at byte 0x"},
      {running, "track 1, byte 0x17: data byte 0x3c with no status byte before it"},
      {bad_delta, "track 1, byte 0x16: a delta time of more than four bytes"},
      {smpte, "is SMPTE time of 23 frames a second"},
      {format, "format 3 is none of the file formats 0, 1 and 2"},
  };
  for (const Case& c : cases) {
    const absl::StatusOr<MidiFile> file = read_midi_file(c.bytes);
    ASSERT_FALSE(file.ok()) << c.message;
    // The messages are matched in part, so a case need not spell out the wording around the piece
    // it is about.
    EXPECT_THAT(std::string(file.status().message()), HasSubstr(c.message));
  }
}

TEST(MidiFileTest, ReadsNotesTextsAndSkipsSystemExclusive) {
  MidiTrack meta;
  meta.add_name(0, "Song");
  meta.add_marker(0, "Pattern 1, tempo 0x18");
  meta.add_time_signature(96, 3, 2);
  meta.add_tempo(96, 300000);
  meta.end(96);
  MidiTrack voice;
  voice.add_name(0, "Lead");
  voice.add_text(0, "rest");
  voice.add_note_on(10, 2, 64, 90);
  voice.add_note_on(20, 2, 64, 0);  // a note on of velocity 0 ends it
  voice.end(30);
  std::string bytes = midi_file({meta, voice}, 480);
  const MidiFile file = read(bytes);
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.division, 480);
  ASSERT_EQ(file.tracks.size(), 2u);
  EXPECT_EQ(file.tracks[1].name, "Lead");
  ASSERT_EQ(file.tracks[1].notes.size(), 1u);
  EXPECT_EQ(file.tracks[1].notes[0].start, 10);
  EXPECT_EQ(file.tracks[1].notes[0].end, 20);
  EXPECT_EQ(file.tracks[1].notes[0].channel, 2);
  // The "rest" text on the voice's track is not counted here: a text event is no marker.
  ASSERT_EQ(file.markers.size(), 1u);
  EXPECT_EQ(file.markers[0].text, "Pattern 1, tempo 0x18");
  ASSERT_EQ(file.tempos.size(), 1u);
  EXPECT_EQ(file.tempos[0].microseconds_per_quarter, 300000);
  ASSERT_EQ(file.time_signatures.size(), 1u);
  EXPECT_EQ(file.time_signatures[0].numerator, 3);
  // The first track ends at 96 and the voice at 30; the file's end is the later of the two.
  EXPECT_EQ(file.end, 96);
}

TEST(DurationsTest, LengthsSplitIntoTheFewestDurations) {
  struct Case {
    int64_t ticks;
    std::vector<Note::Duration> durations;
  };
  // One unit is 24 ticks, so kEight is 192 and kTripletTwo is 32. 600 is 3 * 192 + 24 and 56 is 32
  // + 24, while 16, 40 and 25 are no sum of durations and give an empty list.
  const Case cases[] = {
      {24, {Note::kOne}},
      {32, {Note::kTripletTwo}},
      {240, {Note::kEight, Note::kTwo}},
      {56, {Note::kTripletTwo, Note::kOne}},
      {600, {Note::kEight, Note::kEight, Note::kEight, Note::kOne}},
      {16, {}},
      {40, {}},
      {25, {}},
  };
  for (const Case& c : cases) {
    std::vector<Note::Duration> got = split_length(c.ticks);
    // Both lists are sorted because these cases are about which durations are chosen, not their
    // order.
    std::sort(got.begin(), got.end());
    std::vector<Note::Duration> want = c.durations;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.ticks;
  }
  // 16 cannot be written and moves up to 24. 40 lies 8 ticks from both 32 and 48, and the tie goes
  // to the longer. 8 is below the shortest length and becomes 24.
  EXPECT_EQ(nearest_length(16), 24);
  EXPECT_EQ(nearest_length(40), 48);
  EXPECT_EQ(nearest_length(8), 24);
  // Without one-unit pieces: 24 alone cannot be written, 216 is 6 + 3 units.
  EXPECT_THAT(split_length(24, false), ::testing::IsEmpty());
  EXPECT_THAT(split_length(216, false), ElementsAre(Note::kSix, Note::kThree));
  EXPECT_EQ(nearest_length(24, false), 32);
}

TEST(DurationsTest, StandardRowsAndTheNearestRow) {
  const LengthTable table = LengthTable::standard();
  // The last rows the main engine and the game's own image may use.
  const int kMain = Engine::main_engine().last_tempo_row();
  const int kGame = Engine::game_main_engine().last_tempo_row();
  // Row 0x18 plays a unit in 6 frames, so four units take 24. Row 0x20 plays eight units in 60, or
  // 7.5 a unit, which makes it the nearest row to 7.4 below.
  EXPECT_EQ(table.frames(0x18, Note::kFour), 24);
  EXPECT_EQ(table.frames(0x20, Note::kEight), 60);
  EXPECT_DOUBLE_EQ(table.frames_per_unit(0x18), 6.0);
  EXPECT_EQ(table.nearest_row(7.4, kMain), 0x20);
  // The second argument is the last row that may be chosen: the same 20 frames give 0x38 for the
  // main engine and 0x28 for the game's own image. At the other end, 0.5 frames give the first
  // row, 0x08.
  EXPECT_EQ(table.nearest_row(20.0, kMain), 0x38);
  EXPECT_EQ(table.nearest_row(20.0, kGame), 0x28);
  EXPECT_EQ(table.nearest_row(0.5, kMain), 0x08);
}

// The report of each kind of change, at its bar and beat.
TEST(TranscriptionTest, ReportTable) {
  struct Case {
    std::string name;
    std::vector<MidiTrack> tracks;
    // The report's lines in full and in order; one extra line fails the case as well as a missing
    // one.
    std::vector<std::string> report;
  };
  // 31 different pitches on one voice, C2 up to F#4, the highest heard once.
  std::vector<N> many;
  // Keys 36 to 66, each a sixteenth of 24 ticks. With the rest they need 32 entries where the
  // table holds 30, hence the two merges expected below. F#4 starts at tick 720, which is 336
  // ticks into bar 2: beat 4.50.
  for (int k = 0; k < 31; ++k) many.push_back({static_cast<uint32_t>(24 * k), 24, 36 + k});
  many.push_back({24 * 31, 24, 36});
  // A quarter is 96 ticks and lasts 400 ms. In the "late" case the second note starts at tick 100,
  // shown as beat 2.04, and moves to 96: 4 / 96 of 400 ms is 16.7 ms. In "ignored" the tempo track
  // has no notes and takes no voice, so track 5 is the fourth melodic source.
  const Case cases[] = {
      {"octave up",
       {tempo_track(), notes_track({{0, 96, 60}, {96, 96, 12}})},
       {"bar 1, beat 2: C0 of pulse 1 moved up 2 octaves to C2"}},
      {"octave down",
       {tempo_track(), notes_track({{0, 96, 60}, {96, 96, 127}})},
       {"bar 1, beat 2: G9 of pulse 1 moved down an octave to G8"}},
      {"chord",
       {tempo_track(), notes_track({{0, 96, 60}, {0, 96, 64}, {96, 96, 62}})},
       {"bar 1, beat 1: C4 dropped from a chord of pulse 1 (kept E4)"}},
      {"merged",
       {tempo_track(), notes_track(many)},
       {"bar 2, beat 4.50: F#4 merged into F4 (1 note): the pitch table holds 30 pitches, "
        "the rest counted as one, and the song needs more",
        "bar 2, beat 4: E4 merged into D#4 (1 note): the pitch table holds 30 pitches, "
        "the rest counted as one, and the song needs more"}},
      {"ignored",
       {tempo_track(), notes_track({{0, 384, 72}}), notes_track({{0, 384, 67}}),
        notes_track({{0, 384, 60}}), notes_track({{0, 96, 48}, {96, 96, 50}})},
       {"track 5 ignored (2 notes): only three melodic voices, and the first three sources "
        "with notes take them (--voices chooses others)"}},
      {"late",
       {tempo_track(), notes_track({{0, 100, 60}, {100, 92, 62}})},
       {"bar 1, beat 2.04: the largest timing error, 4 ticks (16.7 ms), moving notes onto "
        "the game's durations"}},
  };
  for (const Case& c : cases) {
    const MidiFile file = read(midi_file(c.tracks, 96));
    TranscribeOptions options;
    options.song = "TownTheme";
    const absl::StatusOr<Transcription> t = transcribe_midi(file, options, nullptr);
    ASSERT_TRUE(t.ok()) << c.name << ": " << t.status();
    EXPECT_THAT(t->report.lines(file), ElementsAreArray(c.report)) << c.name;
  }
}

TEST(TranscriptionTest, MarkersGiveThePatternsTheirNumbersAndTempo) {
  MidiTrack meta;
  // The markers stand a quarter note apart, so each pattern is four units long. Pattern 2 is
  // marked twice with the same notes and must come out once, named twice in the sequence.
  meta.add_marker(0, "Pattern 2, tempo 0x20");
  meta.add_marker(96, "Pattern 1, voicing 0x90 0x04");
  meta.add_marker(192, "Pattern 2, tempo 0x20");
  meta.end(288);
  // This is the file's one source with notes, so it becomes pulse 1. The 48 ticks of key 72 are
  // half of its pattern: C5.2 and a rest of two units.
  MidiTrack pulse = notes_track({{0, 96, 69}, {96, 48, 72}, {192, 96, 69}});
  const MidiFile file = read(midi_file({meta, pulse}, 96));
  TranscribeOptions options;
  options.song = "TownTheme";
  const absl::StatusOr<Transcription> t = transcribe_midi(file, options, nullptr);
  ASSERT_TRUE(t.ok()) << t.status();
  std::ostringstream text;
  dump_song("TownTheme", t->song, text);
  // Without soundcheck's track names and rest marks, rests fill every silent voice.
  EXPECT_EQ(text.str(),
            "song TownTheme\npattern 0x90 0x04\nC5.2 r\nr.4\nr.4\n\n"
            "pattern 0x20\nA4.4\nr.4\nr.4\n\nsequence 2 1 2\n\n");
  // --tempo overrides the markers' tempo bytes, and voicing bytes with them.
  options.tempo = 0x28;
  const absl::StatusOr<Transcription> forced = transcribe_midi(file, options, nullptr);
  ASSERT_TRUE(forced.ok()) << forced.status();
  // Index 0 is pattern 1, whose marker gave voicing bytes and no tempo.
  EXPECT_EQ(forced->song.patterns().at(0).tempo().value(), 0x28);
  EXPECT_EQ(forced->song.patterns().at(1).tempo().value(), 0x28);
}

TEST(NoteMarkTest, OnlyOneNoteWithItsDurationIsANoteMark) {
  // "rest" and "repeat" are text events with meanings of their own on a voice's track, so they
  // must not pass for notes. "G#3" is refused for its missing duration and "C4.12" for a duration
  // that does not exist.
  const struct {
    const char* text;
    bool read;
    const char* note;  // as Note::to_string writes what was read
  } cases[] = {
      {"A2.1", true, "A2.1"},    {"r.t2", true, "r.t2"},   {"C#4.8", true, "C#4.8"},
      {"rest", false, ""},       {"repeat", false, ""},    {"G#3", false, ""},
      {"C4.12", false, ""},      {"A2.1 B2", false, ""},   {"A2.", false, ""},
      {"Pattern 1, tempo 0x18", false, ""},
  };
  for (const auto& c : cases) {
    Note note(Pitch(), Note::kOne);
    EXPECT_EQ(parse_note_mark(c.text, &note), c.read) << c.text;
    if (c.read) {
      // Writing the note back shows that both pitch and duration were read.
      EXPECT_EQ(note.to_string(), c.note) << c.text;
    }
  }
  const std::vector<Note> notes = Pattern::parse_notes("D#5.t4");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(note_mark(notes[0], false), "D#5.t4");
  // With true the note is written as a hit of the noise channel, x in place of its pitch; a rest
  // stays r, as the next check shows.
  EXPECT_EQ(note_mark(notes[0], true), "x.t4");
  EXPECT_EQ(note_mark(Note(Pitch(), Note::kSix), true), "r.6");
  // x is the noise hit's G#3.
  Note hit(Pitch(), Note::kOne);
  ASSERT_TRUE(parse_note_mark("x.t2", &hit));
  EXPECT_EQ(hit.to_string(), "G#3.t2");
}

TEST(TranscriptionTest, NoteMarksGiveAChannelItsNotesInTheirPattern) {
  // Two patterns of one C4.4 on pulse 1. In pattern 1 pulse 2 lies at the game's frames,
  // off the music's ticks, each note with its mark; its last note starts where channel 0
  // ends in ticks, 96. In pattern 2 it is in ticks again, without marks.
  MidiTrack meta;
  meta.add_marker(0, "Pattern 1, tempo 0x18");
  meta.add_marker(96, "Pattern 2, tempo 0x18");
  meta.end(192);
  MidiTrack pulse1;
  pulse1.add_name(0, "Pulse 1");
  pulse1.add_note_on(0, 0, 60, 100);
  pulse1.add_note_off(96, 0, 60, 64);
  pulse1.add_note_on(96, 0, 60, 100);
  pulse1.add_note_off(192, 0, 60, 64);
  pulse1.end(192);
  MidiTrack pulse2;
  pulse2.add_name(0, "Pulse 2");
  // The marks' durations add up to 48 + 24 + 24 + 32 = 128 ticks, more than the 96 of the
  // pattern's C4.4, and the notes must still come out as marked.
  const struct {
    uint32_t at, stop;
    const char* mark;
    int key;  // -1 for a rest
  } framed[] = {{0, 37, "E4.2", 64}, {37, 59, "r.1", -1}, {59, 81, "G4.1", 67},
                {81, 96, "A4.t2", 69}};
  for (const auto& n : framed) {
    pulse2.add_text(n.at, n.mark);
    // A rest has its mark and no MIDI note.
    if (n.key < 0) continue;
    pulse2.add_note_on(n.at, 1, n.key, 100);
    pulse2.add_note_off(n.stop, 1, n.key, 64);
  }
  pulse2.add_note_on(96, 1, 62, 100);
  pulse2.add_note_off(144, 1, 62, 64);
  // Here the rest comes from the text event; the triangle and noise tracks have none, so their
  // lines in the expected text stay empty.
  pulse2.add_text(144, "rest");
  pulse2.end(192);
  // The two silent tracks are needed for their names: tracks are read by name when the four names
  // are present.
  MidiTrack triangle, noise;
  triangle.add_name(0, "Triangle");
  triangle.end(0);
  noise.add_name(0, "Noise");
  noise.end(0);
  const MidiFile file = read(midi_file({meta, pulse1, pulse2, triangle, noise}, 96));
  TranscribeOptions options;
  options.song = "TownTheme";
  const absl::StatusOr<Transcription> t = transcribe_midi(file, options, nullptr);
  ASSERT_TRUE(t.ok()) << t.status();
  std::ostringstream text;
  dump_song("TownTheme", t->song, text);
  EXPECT_EQ(text.str(),
            "song TownTheme\npattern 0x18\nC4.4\nE4.2 r.1 G4 A4.t2\n\n\n"
            "pattern 0x18\nC4.4\nD4.2 r\n\n\nsequence 1 2\n\n");
  // The marked notes' MIDI times are no timing error: nothing had to change.
  EXPECT_THAT(t->report.lines(file), ElementsAre());

  // More note marks in a pattern than a channel holds notes are refused.
  MidiTrack crowded;
  crowded.add_name(0, "Pulse 2");
  // Four marks to a tick put the 256 marks on ticks 0 to 63, before the second marker at 96. They
  // thus fall in one pattern, one more than its channel can hold.
  for (uint32_t k = 0; k < 256; ++k) crowded.add_text(k / 4, "C4.1");
  crowded.end(96);
  const absl::StatusOr<Transcription> refused = transcribe_midi(
      read(midi_file({meta, pulse1, crowded, triangle, noise}, 96)), options, nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().message(),
            "the pattern at bar 1, beat 1 carries 256 note marks for pulse 2, and a "
            "pattern's channel holds at most 255 notes");
}

}  // namespace
}  // namespace ostinato

// The music text reader's pattern lines: a "pattern" line and the note lines after it,
// read into the current song with each note checked (parser.h).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ostinato/formats/song_tables.h"
#include "ostinato/formats/title_format.h"
#include "ostinato/music_text/note_text_scan.h"
#include "ostinato/music_text/parser.h"
#include "ostinato/music_text/play_checks.h"
#include "ostinato/music_text/title_note_text.h"

namespace ostinato {
namespace text_reader {

bool Parser::pattern(std::istream& words) {
  const Place where = next_word(words);
  if (song_ == nullptr) return refuse(keyword_, "Pattern set with no song");
  if (sequenced_) warn(keyword_, "Song already sequenced");
  Byte first;
  Byte second;
  bool has_first = false;
  bool voicing = false;
  if (!byte_word(words, where, "Pattern requires tempo", true, &first, &has_first)) return false;
  const Place second_place = next_word(words);
  if (!byte_word(words, second_place, "Pattern requires voicing bytes", false, &second,
                 &voicing)) {
    return false;
  }
  if (!engine().uses_pitch_table()) {
    return title_pattern(where, voicing ? Pattern(first, second, {}, {}, {}, {})
                                        : Pattern(first, {}, {}, {}, {}));
  }
  const TempoVerdict tempo = engine().tempo_problem(voicing ? Byte(0) : first);
  if (tempo.refused) return refuse(where, tempo.message);
  if (!tempo.message.empty()) warn(where, tempo.message);

  std::array<std::vector<Note>, 4> channels;
  std::array<uint64_t, 4> lines = {};
  for (Pattern::Channel channel : Pattern::kChannels) {
    if (!note_line(channel, &channels[channel], &lines[channel])) return false;
  }
  // Channels end as the game counts: in the frames of the pattern's row of the length
  // table for the game's own image.
  const NoteClock clock = engine().clock(target_.image, voicing ? Byte(0) : first);
  for (Pattern::Channel channel : {Pattern::kChannel1, Pattern::kChannel2, Pattern::kChannel3}) {
    bool refused = false;
    const std::string problem = length_problem(channel, channels[channel], channels[0], clock,
                                               song_name_, pattern_count_ + 1, &refused);
    if (refused) return refuse(place(lines[channel]), problem + title_screen_hint());
    if (!problem.empty()) warn(place(lines[channel]), problem);
  }
  // The notes move into the song: a long text's patterns are kept once, not twice.
  if (voicing) {
    song_->add_pattern(Pattern(first, second, std::move(channels[0]), std::move(channels[1]),
                               std::move(channels[2]), std::move(channels[3])));
  } else {
    song_->add_pattern(Pattern(first, std::move(channels[0]), std::move(channels[1]),
                               std::move(channels[2]), std::move(channels[3])));
  }
  // Where each channel's notes were given, for refusals of the layout.
  for (Pattern::Channel channel : Pattern::kChannels) {
    result_.text_lines.set(title_, song_->patterns().size() - 1, channel, lines[channel]);
  }
  ++pattern_count_;
  progress("Added pattern " + std::to_string(pattern_count_));
  return true;
}

namespace {

// check_note on every note of a note line as the scan reads it, keeping the verdicts that
// say something, in note order. A line names few notes again and again: each note found
// to play as written is kept, one per slot of a small table, and not checked again.
class NoteChecks : public NoteSourceSink {
 public:
  // A verdict with a message, on note k, whose token starts at column.
  struct Checked {
    size_t k;
    size_t column;
    NoteVerdict verdict;
  };

  NoteChecks(Pattern::Channel channel, int32_t transpose, Engine engine)
      : channel_(channel), transpose_(transpose), engine_(engine) {}

  void take(size_t k, const Note& note, const NoteSource& source) override {
    const uint32_t key = (uint32_t{note.pitch().value()} << 9) ^ note.duration();
    Clean& slot = clean_[(key * 0x9e3779b1u) >> 26];  // the top 6 bits: 64 slots
    if (slot.known && slot.note == note && slot.sounding == source.sounding &&
        slot.number == source.number) {
      return;
    }
    NoteVerdict verdict = check_note(channel_, k, note, source, transpose_, engine_);
    if (verdict.message.empty()) {
      slot = Clean{true, note, source.sounding != 0, source.number};
      return;
    }
    checked_.push_back({k, source.column, std::move(verdict)});
  }

  // The verdicts with a message.
  std::vector<Checked>& checked() { return checked_; }

 private:
  // A note that check_note passed, with what it was given of its source.
  struct Clean {
    bool known = false;
    Note note{Pitch(), Note::kNoCode};
    bool sounding = false;
    int64_t number = 0;
  };

  Pattern::Channel channel_;
  int32_t transpose_;
  Engine engine_;
  std::array<Clean, 64> clean_;
  std::vector<Checked> checked_;
};

// Engine::tuned of the pitches of a line, kept once worked out, one per slot of a small
// table: each costs a search of the pitch table.
class Tuning {
 public:
  Tuning(Engine engine, const PitchLUT& lut) : engine_(engine), lut_(lut) {}

  Pitch tuned(Pitch pitch) {
    Slot& slot = slots_[(pitch.value() * 0x9e3779b1u) >> 26];  // the top 6 bits: 64 slots
    if (!slot.known || slot.pitch != pitch) slot = Slot{true, pitch, engine_.tuned(pitch, lut_)};
    return slot.tuned;
  }

 private:
  struct Slot {
    bool known = false;
    Pitch pitch;
    Pitch tuned;
  };

  Engine engine_;
  const PitchLUT& lut_;
  std::array<Slot, 64> slots_;
};

}  // namespace

bool Parser::note_line(Pattern::Channel channel, std::vector<Note>* notes,
                       uint64_t* line_number) {
  // A view of the text in memory: a long line is not copied.
  std::string storage;
  absl::string_view line;
  *line_number = 0;
  do {
    if (!next_line(&line, &storage)) return !refused();  // missing note lines are empty channels
  } while (is_comment(line));
  *line_number = line_number_;
  // The game's noise channel plays a hit whatever its pitch: transposing it would only
  // spend pitch slots.
  const Engine engine = this->engine();
  const int transpose = engine.is_noise(channel) ? 0 : transpose_;
  // Each note is checked as it is read: the line keeps no source per note.
  NoteChecks checks(channel, transpose, engine);
  ScannedNotes scan = scan_notes(line, transpose, /*judge_tokens=*/true, &checks);
  for (const NoteTextFinding& finding : scan.findings) {
    if (finding.refused) return refuse(place(line_number_, finding.column), finding.message);
    warn(place(line_number_, finding.column), finding.message);
  }
  for (NoteChecks::Checked& checked : checks.checked()) {
    NoteVerdict& verdict = checked.verdict;
    const Place where = place(line_number_, checked.column);
    if (verdict.refused) return refuse(where, verdict.message);
    warn(where, std::move(verdict.message));
    if (verdict.saved_as) scan.notes[checked.k] = *verdict.saved_as;
  }
  // The game's own image keeps its tuning: a name takes the period its table holds.
  Tuning tuning(target_.engine, target_.pitch_lut);
  for (Note& note : scan.notes) note = Note(tuning.tuned(note.pitch()), note.duration());
  *notes = std::move(scan.notes);
  return true;
}

bool Parser::title_pattern(const Place& where, Pattern pattern) {
  const std::string envelope = title_envelope_problem(pattern);
  if (!envelope.empty()) return refuse(where, envelope);
  std::array<uint64_t, 4> lines = {};
  for (Pattern::Channel channel : Pattern::kChannels) {
    std::string line;
    do {
      if (!next_line(&line)) break;  // missing note lines are empty channels
    } while (is_comment(line));
    if (refused()) return false;
    if (input_.fail()) break;
    lines[channel] = line_number_;
    TitleNotes read = parse_title_notes(line, channel, target_.title_tables, transpose_);
    if (!read.refusal.empty()) return refuse(place(line_number_, read.column), read.refusal);
    pattern.add_notes(channel, std::move(read.notes));
  }
  for (Pattern::Channel channel : Pattern::kChannels) {
    const std::string length = title_length_problem(pattern, channel);
    if (!length.empty()) return refuse(place(lines[channel]), length);
  }
  if (title_ == SongTitle::kTitleIntro && !pattern.notes(Pattern::kChannel1).empty()) {
    warn(place(lines[Pattern::kChannel1]),
         "TitleIntro's channel 1 is never played: the title screen plays its intro with "
         "pulse 1 repeating channel 0's notes 8 frames later");
  }
  song_->add_pattern(std::move(pattern));
  ++pattern_count_;
  progress("Added pattern " + std::to_string(pattern_count_));
  return true;
}

std::string Parser::title_screen_hint() const {
  // A title-screen song gets here only when a main engine's layout reads it: the title
  // engine's patterns are read by title_pattern.
  if (title_info(title_).loader != kSongTables[0].loader) return "";
  return "; the title screen plays its songs with a sound engine of its own: for the game's "
         "own image, run scorelist and modder with --game_engine";
}

}  // namespace text_reader
}  // namespace ostinato

// The note text scan: the state machine of note_text_state.h run over a line, and the
// reading of each token as it is written, which the findings compare it with.
#include "ostinato/music_text/note_text_scan.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "absl/strings/string_view.h"
#include "ostinato/music/pitch.h"
#include "ostinato/music_text/note_text_state.h"

namespace ostinato {
namespace {

using note_text::feed;
using note_text::make_note;
using note_text::note_number;
using note_text::pitch_of_note_number;
using note_text::NoteTextState;

constexpr char kDurations[] = "the durations are 1, 2, 3, 4, 6, 8, t2 and t4";

// A token read the way it is written.
struct Intent {
  bool note = false;         // whether the token is one note as written
  bool rest = false;         // a rest
  int64_t number = 0;        // otherwise its note number, transposed
  Note::Duration duration = Note::kNoCode;
  std::string reason;        // why it is no note, or what else to know about it
  bool refused = false;      // a duration that cannot be read: no guess is safe
};

// Reads the digits at token[*i], if any, into *value (capped at a million).
bool read_digits(absl::string_view token, size_t* i, int64_t* value) {
  const size_t start = *i;
  *value = 0;
  while (*i < token.size() && token[*i] >= '0' && token[*i] <= '9') {
    *value = std::min<int64_t>(*value * 10 + (token[*i] - '0'), 1000000);
    ++*i;
  }
  return *i > start;
}

// How token (without bar lines) reads as written; state is the reader's at its start.
Intent intend(absl::string_view token, const NoteTextState& state, int transpose) {
  Intent intent;
  const char first = token[0];
  const bool pitched = note_letter_step(first) != 0;
  size_t i = 1;
  int64_t number = 0;
  bool rest = false;
  if (pitched) {
    int step = note_letter_step(first);
    while (i < token.size() && (token[i] == '#' || token[i] == 's' || token[i] == 'b')) {
      step += token[i] == 'b' ? -1 : 1;
      ++i;
    }
    int64_t octave = 0;
    if (!read_digits(token, &i, &octave)) {
      intent.reason = "a note needs an octave, 1 to 8";
      return intent;
    }
    if (octave < 1 || octave > 8) {
      intent.reason = "the octaves are 1 to 8";
      return intent;
    }
    number = step + 12 * octave + 11;
    // The B below is the note meant, unless it is below the note text's range itself.
    if (step == 0) {
      intent.reason = number >= kLowestNoteText
                          ? "the note text has no flat of C: write " + note_number_name(number)
                          : "the note text has no flat of C, and no note below " +
                                note_number_name(kLowestNoteText);
    }
  } else if (first == 'r' || first == '-') {
    rest = true;
  } else if (first == 'x') {
    number = note_number(9, 3, 0);
  } else {
    intent.reason = first == 'R'   ? "a rest is written r or -"
                    : first == 'X' ? "the percussion note is written x"
                                   : "a note is written like C#4.2, r.4 or x.t2";
    return intent;
  }
  bool has_duration = false;
  bool triplet = false;
  if (i < token.size() && token[i] == '.') ++i, has_duration = true;
  if (i < token.size() && token[i] == 't') ++i, has_duration = true, triplet = true;
  int64_t units = 0;
  if (has_duration || !pitched) {
    if (read_digits(token, &i, &units)) {
      has_duration = true;
    } else if (has_duration) {
      intent.reason = i < token.size() && token[i] == '-'
                          ? std::string("a duration cannot be negative: ") + kDurations
                          : std::string("a duration needs a number: ") + kDurations;
      intent.refused = true;
      return intent;
    }
  }
  const int64_t ticks = has_duration ? units * (triplet ? 16 : 24)
                                     : int64_t{state.digit} * (state.triplet ? 16 : 24);
  const int length = static_cast<int>(std::min<int64_t>(ticks, 1 << 30));
  if (has_duration && i < token.size() && token[i] == '.') {
    const Note dotted(Pitch(), length * 3 / 2);
    intent.reason = "the note text has no dotted notes (that would be " +
                    (dotted.has_duration_code() ? "." + dotted.duration_string()
                                                : std::string("a length the game cannot store")) +
                    ")";
    return intent;
  }
  if (i < token.size()) {
    intent.reason = token.find_first_of("\t,") != token.npos ? "separate notes with spaces"
                    : token.find('|') != token.npos ? "put spaces around a bar line"
                                                           : "a note is written like C#4.2, r.4 or x.t2";
    return intent;
  }
  if (!has_duration && state.digit == 0) {
    intent.reason = "a note needs a duration, and no note before it on the line gives one";
    return intent;
  }
  if (has_duration && units > 9) intent.reason = kDurations;
  if (!has_duration || units != 0) {
    intent.note = true;
    intent.rest = rest;
    intent.number = number + transpose;
    intent.duration = Note(Pitch(), length).duration();
  } else {
    intent.reason = kDurations;
  }
  return intent;
}

// The finding for one token, or nothing when it reads as written; unknown is the place of
// its first byte that the state machine does not know (std::string::npos for none).
std::optional<NoteTextFinding> judge(absl::string_view text, size_t start, size_t end,
                                     size_t unknown, const NoteTextState& before,
                                     int transpose, const Note* emitted,
                                     const NoteSource* source) {
  size_t first = start;
  size_t last = end;
  while (first < last && text[first] == '|') ++first;
  while (last > first && text[last - 1] == '|') --last;
  if (first == last) return std::nullopt;  // bar lines
  // A view: most tokens read as written, and need no copy.
  const absl::string_view token = text.substr(first, last - first);
  const Intent intent = intend(token, before, transpose);
  if (unknown == std::string::npos && intent.note && emitted != nullptr &&
      emitted->duration() == intent.duration && source->sounding == !intent.rest &&
      (intent.rest || source->number == intent.number)) {
    return std::nullopt;
  }
  NoteTextFinding finding;
  finding.token = printable(std::string(token));
  if (intent.refused) {
    finding.column = first + 1;
    finding.refused = true;
    finding.message = "'" + finding.token + "' has no duration that can be read: " +
                      intent.reason;
    return finding;
  }
  finding.column = (unknown != std::string::npos ? unknown : first) + 1;
  if (unknown != std::string::npos) {
    finding.message =
        "Unknown char '" + printable(std::string(1, text[unknown])) + "' when parsing notes: ";
  }
  finding.message += "'" + finding.token + "' " +
                     (emitted != nullptr ? "reads as " + emitted->to_string()
                                         : std::string("is dropped"));
  std::string reason = intent.reason;
  if (intent.note && before.unfinished()) reason = "it continues the unfinished note before it";
  if (!reason.empty()) finding.message += ": " + reason;
  return finding;
}

// The tokens of text: the bytes other than a space that follow a space or start the text.
// Eight bytes at a time: a long line is counted before it is read.
size_t count_tokens(absl::string_view text) {
  constexpr uint64_t kHigh = 0x8080808080808080u;
  constexpr uint64_t kLow = 0x7f7f7f7f7f7f7f7fu;
  constexpr uint64_t kSpaces = 0x2020202020202020u;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  size_t tokens = 0;
  bool after_space = true;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word = 0;  // byte k of the text at bits 8k to 8k + 7
    for (int k = 0; k < 8; ++k) word |= uint64_t{bytes[i + k]} << (8 * k);
    const uint64_t x = word ^ kSpaces;  // a space is a zero byte
    const uint64_t other = (((x & kLow) + kLow) | x) & kHigh;  // the top bit of each non-space
    const uint64_t space = ~other & kHigh;
    const uint64_t space_before = (space << 8) | (after_space ? 0x80u : 0u);
    // The top bits of the bytes that start a token, summed as bytes of 0 or 1 by a product.
    tokens += static_cast<size_t>((((other & space_before) >> 7) * 0x0101010101010101u) >> 56);
    after_space = (space >> 63) != 0;
  }
  for (; i < text.size(); ++i) {
    tokens += text[i] != ' ' && after_space;
    after_space = text[i] == ' ';
  }
  return tokens;
}

// The tokens that read as written, read at the least cost: a note letter, at most one
// sharp or flat, an octave 1 to 8, and at most a duration of one digit 1 to 8 (".4", "t2",
// ".t2"), after a token that left no note unfinished. Such a token is fed to the state
// machine exactly as feed would, and its note is the one make_note gives; any other
// token is left to them.
class PlainNotes {
 public:
  explicit PlainNotes(int transpose) : transpose_(transpose) {}

  // When the token at *end (its first byte) is plain, feeds it to *s, sets *end to the
  // token's end and returns its pitch (valid until the next call); null, nothing changed,
  // for any other token.
  const Pitch* read(absl::string_view text, size_t* end, NoteTextState* s) {
    if (s->step != 0 || s->octave != 0) return nullptr;
    const size_t start = *end;
    const char* p = text.data() + start;
    const size_t n = text.size() - start;
    const auto at = [p, n](size_t i) { return i < n ? p[i] : ' '; };  // a space past the end
    int step = note_text::kNoteLetterSteps[static_cast<unsigned char>(at(0))];
    if (step == 0) return nullptr;
    size_t i = 1;
    char c = at(i);
    if (c == '#' || c == 's') {
      ++step;
      c = at(++i);
    } else if (c == 'b') {
      --step;
      c = at(++i);
    }
    if (step == 0 || c < '1' || c > '8') return nullptr;  // no flat of C, no octave
    const int octave = c - '0';
    c = at(++i);
    int digit = s->digit;
    bool triplet = s->triplet;
    if (c != ' ') {
      if (c == '.') {
        triplet = false;
        c = at(++i);
      } else if (c != 't') {
        return nullptr;
      }
      if (c == 't') {
        triplet = true;
        c = at(++i);
      }
      if (c < '1' || c > '8') return nullptr;
      digit = c - '0';
      if (at(++i) != ' ') return nullptr;
    }
    if (digit == 0) return nullptr;  // no duration yet
    s->digit = digit;
    s->triplet = triplet;
    if (digit != digit_ || triplet != triplet_) {
      digit_ = digit;
      triplet_ = triplet;
      duration_ = Note(Pitch(), digit * (triplet ? 16 : 24)).duration();
    }
    const int base = step + 12 * octave + 11;  // 24 (C1) to 120 (B#8)
    number_ = base + int64_t{transpose_};
    if (!known_[base]) {
      pitches_[base] = pitch_of_note_number(number_);
      known_[base] = true;
    }
    *end = start + i;
    return &pitches_[base];
  }

  // The note number of the last note read, transposed, and its duration.
  int64_t number() const { return number_; }
  Note::Duration duration() const { return duration_; }

 private:
  int transpose_;
  int64_t number_ = 0;
  int digit_ = 0;  // the duration digit and triplet that duration_ is of
  bool triplet_ = false;
  Note::Duration duration_ = Note::kNoCode;
  std::array<Pitch, 128> pitches_;  // by note number before the transposition
  std::array<bool, 128> known_ = {};
};
}  // namespace

ScannedNotes scan_notes(absl::string_view text, int transpose, bool judge_tokens) {
  return scan_notes(text, transpose, judge_tokens, nullptr);
}

ScannedNotes scan_notes(absl::string_view text, int transpose, bool judge_tokens,
                        NoteSourceSink* sink) {
  ScannedNotes scan;
  // At most one note per token: room for them all at once, so that a long line is not
  // copied again and again as it grows, nor left with twice the room it needs (room that
  // tokens without a note leave untouched costs address space, not memory).
  const size_t tokens = count_tokens(text);
  scan.notes.reserve(tokens);
  if (sink == nullptr) scan.sources.reserve(tokens);
  PlainNotes plain(transpose);
  NoteTextState s;
  size_t start = 0;
  const auto emit = [&](const Note& note, const NoteSource& source) {
    if (sink != nullptr) {
      sink->take(scan.notes.size(), note, source);
    } else {
      scan.sources.push_back(source);
    }
    scan.notes.push_back(note);
  };
  while (start <= text.size()) {
    // Most tokens are plain notes, which read as written: no finding to look for.
    size_t end = start;
    if (const Pitch* pitch = plain.read(text, &end, &s)) {
      NoteSource source;
      source.column = start + 1;
      source.sounding = 1;
      source.number = plain.number();
      emit(Note(*pitch, plain.duration()), source);
      start = end + 1;
      continue;
    }
    const char* space =
        static_cast<const char*>(std::memchr(text.data() + start, ' ', text.size() - start));
    end = space == nullptr ? text.size() : static_cast<size_t>(space - text.data());
    const NoteTextState before = s;
    const size_t unknown_before = scan.unknown.size();
    for (size_t i = start; i < end; ++i) {
      if (!feed(s, text[i])) scan.unknown.emplace_back(i + 1, text[i]);
    }
    const bool emits = s.complete();
    Note note(Pitch(), Note::kNoCode);
    NoteSource source;
    if (emits) {
      source.column = start + 1;
      source.sounding = s.step >= 1;
      if (source.sounding) source.number = note_number(s.step, s.octave, transpose);
      note = make_note(s, transpose);
      s.step = 0;
      s.octave = 0;
    }
    if (judge_tokens && end > start) {
      std::optional<NoteTextFinding> finding =
          judge(text, start, end,
                scan.unknown.size() > unknown_before ? scan.unknown[unknown_before].first - 1
                                                     : std::string::npos,
                before, transpose, emits ? &note : nullptr, emits ? &source : nullptr);
      if (finding) scan.findings.push_back(std::move(*finding));
    }
    if (emits) emit(note, source);
    start = end + 1;
  }
  return scan;
}

std::string note_number_name(int64_t n) {
  const int64_t octave = (n >= 0 ? n / 12 : -((11 - n) / 12)) - 1;
  return std::string(Pitch::kStepNames[((n % 12) + 12) % 12]) + std::to_string(octave);
}

std::string printable(const std::string& bytes) {
  std::string text;
  for (const char c : bytes) {
    if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      text += hex;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace ostinato

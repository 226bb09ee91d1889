// The note text scan: the state machine of note_text_state.h run over a line, and the
// reading of each token as it is written, which the findings compare it with.
#include "ostinato/music_text/note_text_scan.h"

#include <algorithm>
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
std::optional<NoteTextFinding> judge(const std::string& text, size_t start, size_t end,
                                     size_t unknown, const NoteTextState& before,
                                     int transpose, const Note* emitted,
                                     const NoteSource* source) {
  size_t first = start;
  size_t last = end;
  while (first < last && text[first] == '|') ++first;
  while (last > first && text[last - 1] == '|') --last;
  if (first == last) return std::nullopt;  // bar lines
  // A view: most tokens read as written, and need no copy.
  const absl::string_view token = absl::string_view(text).substr(first, last - first);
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

}  // namespace

ScannedNotes scan_notes(const std::string& text, int transpose, bool judge_tokens) {
  ScannedNotes scan;
  // At most one note per token: room for them all at once, so that a long line is not
  // copied again and again as it grows, nor left with twice the room it needs (room that
  // tokens without a note leave untouched costs address space, not memory).
  size_t tokens = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    tokens += text[i] != ' ' && (i == 0 || text[i - 1] == ' ');
  }
  scan.notes.reserve(tokens);
  scan.sources.reserve(tokens);
  NoteTextState s;
  size_t start = 0;
  while (start <= text.size()) {
    const char* space =
        static_cast<const char*>(std::memchr(text.data() + start, ' ', text.size() - start));
    const size_t end = space == nullptr ? text.size() : static_cast<size_t>(space - text.data());
    const NoteTextState before = s;
    const size_t unknown_before = scan.unknown.size();
    for (size_t i = start; i < end; ++i) {
      if (!feed(s, text[i])) scan.unknown.emplace_back(i + 1, text[i]);
    }
    const bool emits = s.complete();
    if (emits) {
      NoteSource source;
      source.column = start + 1;
      source.sounding = s.step >= 1;
      if (source.sounding) source.number = note_number(s.step, s.octave, transpose);
      scan.notes.push_back(make_note(s, transpose));
      scan.sources.push_back(source);
      s.step = 0;
      s.octave = 0;
    }
    if (judge_tokens && end > start) {
      std::optional<NoteTextFinding> finding =
          judge(text, start, end,
                scan.unknown.size() > unknown_before ? scan.unknown[unknown_before].first - 1
                                                     : std::string::npos,
                before, transpose, emits ? &scan.notes.back() : nullptr,
                emits ? &scan.sources.back() : nullptr);
      if (finding) scan.findings.push_back(std::move(*finding));
    }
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

// Pattern markers: writing and reading their text.
#include "tools/soundcheck/pattern_marker.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "absl/strings/ascii.h"
#include "absl/strings/match.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_split.h"
#include "absl/strings/string_view.h"
#include "ostinato/music_text/note_text_scan.h"

namespace ostinato {

const char kRestText[] = "rest";
const char kRepeatText[] = "repeat";
const char kLengthText[] = "length";

namespace {

// The mask leaves two hex digits at most, so the text fits the buffer: 24 gives "0x18".
std::string hex_byte(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", value & 0xff);
  return text;
}

// Without the 0x prefix the digits are decimal, so "18" is 18 and not 0x18. The value may be
// written even on failure, so callers must check the result.
bool parse_byte(absl::string_view text, int* value) {
  const bool ok = absl::StartsWithIgnoreCase(text, "0x")
                      ? absl::SimpleHexAtoi(text.substr(2), value)
                      : absl::SimpleAtoi(text, value);
  return ok && *value >= 0 && *value <= 0xff;
}

}  // namespace

std::string pattern_marker(int number, int tempo, int voicing1, int voicing2) {
  std::string text = "Pattern " + std::to_string(number);
  // A tempo of 0 is the sign that the pattern carries voicing bytes, here and in the parser.
  if (tempo == 0) return text + ", voicing " + hex_byte(voicing1) + " " + hex_byte(voicing2);
  return text + ", tempo " + hex_byte(tempo);
}

bool parse_pattern_marker(const std::string& text, PatternMarker* out) {
  // Splitting gives at least one part even for an empty text, so parts[0] exists.
  const std::vector<absl::string_view> parts = absl::StrSplit(text, ',');
  const std::vector<absl::string_view> head =
      absl::StrSplit(parts[0], ' ', absl::SkipWhitespace());
  // Fields are read into a local, so *out stays untouched when the text is refused. A marker
  // without a comma keeps the defaults: "Pattern 2" gives number 2 and tempo 0x18.
  PatternMarker m;
  if (head.size() != 2 || !absl::EqualsIgnoreCase(head[0], "pattern") ||
      !absl::SimpleAtoi(head[1], &m.number) || m.number < 1 || parts.size() > 2) {
    return false;
  }
  if (parts.size() == 2) {
    const std::vector<absl::string_view> words =
        absl::StrSplit(parts[1], ' ', absl::SkipWhitespace());
    if (words.size() == 2 && absl::EqualsIgnoreCase(words[0], "tempo")) {
      // A written tempo of 0 is refused, because it would read as a pattern with voicing bytes.
      if (!parse_byte(words[1], &m.tempo) || m.tempo == 0) return false;
    } else if (words.size() == 3 && absl::EqualsIgnoreCase(words[0], "voicing")) {
      m.tempo = 0;
      if (!parse_byte(words[1], &m.voicing1) || !parse_byte(words[2], &m.voicing2)) return false;
    } else {
      return false;
    }
  }
  *out = m;
  return true;
}

std::string note_mark(const Note& note, bool noise) {
  // The pitch is dropped but the duration kept; a rest goes through to_string below, even on the
  // noise channel.
  if (noise && !note.pitch().is_rest()) return "x." + note.duration_string();
  return note.to_string();
}

bool parse_note_mark(const std::string& text, Note* out) {
  // A duration follows a dot, so words such as "rest" and bare pitches are turned away before the
  // scan.
  if (text.find('.') == std::string::npos) return false;
  const ScannedNotes scan = scan_notes(text, 0);
  // One note alone is not enough: findings or unknown text beside it also refuse the mark.
  if (scan.notes.size() != 1 || !scan.findings.empty() || !scan.unknown.empty() ||
      !scan.notes[0].has_duration_code()) {
    return false;
  }
  *out = scan.notes[0];
  return true;
}

}  // namespace ostinato

// Reading a title-screen song's note line (parse_title_notes). Printing it is
// Pattern::dump_notes, which writes a duration wherever a note has a length command.
#include "ostinato/music_text/title_note_text.h"

#include <cstdint>
#include <optional>

#include "ostinato/music_text/note_text_scan.h"
#include "ostinato/formats/title_format.h"

namespace ostinato {
namespace {

constexpr char kDurations[] = "1, 2, 3, 4, 6, 8, 10, 12 and 16 units of 8 frames";

// One note as written: its name's kind and value, and its duration when it has one.
struct Written {
  enum Kind { kPitch, kRest, kNoise } kind = kPitch;
  int64_t number = 0;  // MIDI note number, or the noise sound
  std::string duration;
  bool has_duration = false;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Splits token into name and duration; false when it is not note text.
bool split(const std::string& token, Written* w) {
  size_t i = 0;
  const char c = token[0];
  if (c == 'r' || c == '-') {
    w->kind = Written::kRest;
    i = 1;
    if (i < token.size() && is_digit(token[i])) {  // "-4", "r4": a rest of 4
      w->has_duration = true;
      w->duration = token.substr(i);
      return token.find_first_not_of("0123456789", i) == std::string::npos;
    }
  } else if (c == 'n') {
    w->kind = Written::kNoise;
    for (i = 1; i < token.size() && is_digit(token[i]) && i < 4; ++i) {
      w->number = 10 * w->number + (token[i] - '0');
    }
    if (i == 1) return false;
  } else {
    const int step = note_letter_step(c);
    if (step == 0) return false;
    w->number = step - 1;
    i = 1;
    if (i < token.size() && (token[i] == '#' || token[i] == 's')) {
      ++w->number;
      ++i;
    } else if (i < token.size() && token[i] == 'b') {
      --w->number;
      ++i;
    }
    if (i >= token.size() || token[i] < '1' || token[i] > '8') return false;
    w->number += 12 * (token[i] - '0' + 1);
    ++i;
  }
  if (i == token.size()) return true;
  if (token[i] != '.') return false;
  w->has_duration = true;
  w->duration = token.substr(i + 1);
  const size_t digits = !w->duration.empty() && w->duration[0] == 't' ? 1 : 0;
  return w->duration.size() > digits &&
         w->duration.find_first_not_of("0123456789", digits) == std::string::npos;
}

// The duration that text writes; kNoCode when the title engine has none such.
Note::Duration duration_of(const std::string& text) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) {
    return Note::kNoCode;
  }
  if (text[0] == '0') return Note::kNoCode;
  return Note::title_duration(std::stoi(text) * Note::kTitleFramesPerUnit);
}

}  // namespace

TitleNotes parse_title_notes(const std::string& text, Pattern::Channel channel,
                             const TitleTables& tables, int transpose) {
  TitleNotes read;
  Note::Duration previous = Note::kNoCode;
  size_t start = 0;
  while (start < text.size()) {
    if (text[start] == ' ' || text[start] == '\t' || text[start] == '|') {
      ++start;
      continue;
    }
    size_t end = text.find_first_of(" \t|", start);
    if (end == std::string::npos) end = text.size();
    const std::string token = text.substr(start, end - start);
    start = end;

    const std::string place = "note " + std::to_string(read.notes.size() + 1) + " (" +
                              token + ") of channel " + std::to_string(channel) + " ";
    const size_t column = start - token.size() + 1;
    const auto refuse = [&](const std::string& why) {
      read.refusal = place + why;
      read.column = column;
      return read;
    };
    Written w;
    if (!split(token, &w)) {
      return refuse("is not note text: a title-screen note is a name (a note such as C4, r "
                    "for the rest, n0 to n4 for the noise sounds), then \".\" and a "
                    "duration when it has one");
    }
    Note::Duration duration = previous;
    if (w.has_duration) {
      if (!w.duration.empty() && w.duration[0] == 't') {
        return refuse(std::string("is a triplet, which the title engine cannot play; its "
                                  "durations are ") + kDurations);
      }
      duration = duration_of(w.duration);
      if (duration == Note::kNoCode) {
        return refuse(std::string("has a duration that the title engine cannot store; its "
                                  "durations are ") + kDurations);
      }
    } else if (previous == Note::kNoCode) {
      return refuse("has no duration, and the first note of a title-screen channel needs one");
    }
    previous = duration;

    Note note = Note::title(Pitch(), duration, w.has_duration);
    if (w.kind == Written::kNoise) {
      // A sound past the five gets a byte that plays none of them.
      const uint8_t b = w.number < Note::kTitleNoiseSounds ? static_cast<uint8_t>(2 + 4 * w.number) : 0x03;
      note = Note::title_noise(b, duration, w.has_duration);
    } else if (w.kind == Written::kPitch) {
      // A name that the table does not hold gets a period that no table holds.
      const int64_t n = w.number + transpose;
      const int number = n < -1000 || n > 1000 ? 1000 : static_cast<int>(n);
      const std::optional<Pitch> pitch = tables.pitch_of_note_number(number, Pattern::kChannel1);
      note = Note::title(pitch.value_or(Pitch(0xffff)), duration, w.has_duration);
    }
    const std::string why = title_unstorable(note, channel, tables);
    if (!why.empty()) {
      if (transpose != 0 && w.kind == Written::kPitch) {
        read.refusal = "note " + std::to_string(read.notes.size() + 1) + " (" + token +
                       ", transposed by " + std::to_string(transpose) + ") of channel " +
                       std::to_string(channel) + " " + why;
        read.column = column;
        return read;
      }
      return refuse(why);
    }
    read.notes.push_back(note);
  }
  return read;
}

}  // namespace ostinato

// The note text of a channel: reading it (Pattern::parse_notes) and printing it
// (Pattern::dump_notes).
//
// A note is a step letter with an optional flat or sharp, an octave digit and a duration:
// "C#4.t2" is C#4 of two triplet units (32 ticks); "r.4" a rest of four units (96 ticks).
// A note without a duration of its own takes the duration of the note before it. The
// reading itself is scan_notes (note_text_scan.h).
#include <utility>

#include "absl/log/log.h"
#include "ostinato/music_text/note_text_scan.h"
#include "ostinato/music/pattern.h"

namespace ostinato {

std::vector<Note> Pattern::parse_notes(const std::string& text, int transpose) {
  ScannedNotes scan = scan_notes(text, transpose, /*judge=*/false);
  for (const auto& [column, c] : scan.unknown) {
    LOG(WARNING) << "Unknown char '" << c << "' when parsing notes";
  }
  return std::move(scan.notes);
}

std::string Pattern::dump_notes(Channel channel) const {
  std::string text;
  text.reserve(channels_[channel].size() * 6);  // "C#4.t2 ", the longest usual note
  Note::Duration previous = Note::kNoCode;
  for (const Note& note : channels_[channel]) {
    if (!text.empty()) text += ' ';
    note.append_name(&text);
    if (note.duration() != previous || note.explicit_length()) {
      text += '.';
      text += note.duration_text();
    }
    previous = note.duration();
  }
  return text;
}

}  // namespace ostinato

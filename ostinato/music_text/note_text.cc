// The note text of a channel: reading it (Pattern::parse_notes) and printing it
// (Pattern::dump_notes).
//
// A note is a step letter with an optional flat or sharp, an octave digit and a duration:
// "C#4.t2" is C#4 of two triplet units (32 ticks); "r.4" a rest of four units (96 ticks).
// A note without a duration of its own takes the duration of the note before it. The
// reading itself is scan_notes (note_text_scan.h).
#include <cstring>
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
  append_notes(channel, &text);
  return text;
}

void Pattern::append_notes(Channel channel, std::string* text, bool hits) const {
  const std::vector<Note>& notes = channels_[channel];
  if (notes.empty()) return;
  // Each note's text with its space is one word (Note::spaced_text), stored whole into
  // room for the longest notes; the string is cut to the text at the end. So a note costs
  // a few operations, without a test of the room or a string call (each a call in the
  // instrumented builds).
  const size_t start = text->size();
  text->resize(start + notes.size() * Note::kMaxTextSize);
  char* const out = &(*text)[start];
  constexpr uint64_t kHit = 'G' | '#' << 8 | '3' << 16;  // which hits write as x
  size_t size = 0;
  uint32_t previous = Note::kNoCode;
  for (const Note& note : notes) {
    Note::Text token = note.spaced_text(previous);
    // No other name starts with G#3: "G#3 " or "G#3.4 " becomes "x " or "x.4 ".
    if (hits && (token.bytes & 0xffffff) == kHit) {
      token = Note::Text{'x' | token.bytes >> 24 << 8, token.size - 2};
    }
    std::memcpy(out + size, &token.bytes, sizeof token.bytes);
    size += token.size;
    previous = note.duration();
  }
  text->resize(start + size - 1);  // without the last space
}

}  // namespace ostinato

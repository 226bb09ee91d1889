// Fuzz target: arbitrary bytes as the note text of one channel. The first four bytes are
// the transpose (little-endian, signed 32 bits, any value a "transpose" line can give);
// the rest is the text. Parsing never stops the program, so there is nothing to skip.
//
// Besides surviving, the notes must print and read back: when every note has a duration
// code and a pitch whose name has an octave from 1 to 8 (or is a rest), the text that
// dump_notes prints reads back, with transpose 0, into notes that print the same text.
// scan_notes reads the same notes, places each finding inside the text, and finds nothing
// in the printed text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "ostinato/music/note.h"
#include "ostinato/music_text/note_text_scan.h"
#include "ostinato/music/pattern.h"

namespace ostinato {
namespace {

// Whether the note's text reads back as itself: a coded duration, and a rest or a pitch
// whose name is a step name and one octave digit from 1 to 8.
bool reads_back(const Note& note) {
  if (!note.has_duration_code()) return false;
  const std::string name = note.pitch().to_string();
  if (name == "r") return true;
  const char octave = name.back();
  if (octave < '1' || octave > '8') return false;
  const std::string step = name.substr(0, name.size() - 1);
  for (const char* step_name : Pitch::kStepNames) {
    if (step == step_name) return true;
  }
  return false;
}

// The notes in one channel, printed as note text.
std::string dump(const std::vector<Note>& notes) {
  Pattern pattern;
  pattern.add_notes(Pattern::kChannel0, notes);
  return pattern.dump_notes(Pattern::kChannel0);
}

}  // namespace
}  // namespace ostinato

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostinato;
  fuzz::install_fatal_trap();
  int32_t transpose = 0;
  if (size >= 4) {
    uint32_t raw = 0;
    for (int i = 0; i < 4; ++i) raw |= static_cast<uint32_t>(data[i]) << (8 * i);
    std::memcpy(&transpose, &raw, sizeof transpose);
    data += 4;
    size -= 4;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<Note> notes = Pattern::parse_notes(text, transpose);
  const ScannedNotes scan = scan_notes(text, transpose);
  fuzz::check(scan.notes == notes, "scan_notes reads other notes than parse_notes");
  fuzz::check(scan.sources.size() == notes.size(), "a note without its source");
  for (const NoteTextFinding& finding : scan.findings) {
    fuzz::check(finding.column >= 1 && finding.column <= text.size(), "a finding off the text");
  }

  for (const Note& note : notes) {
    if (!reads_back(note)) return 0;
  }
  const std::string printed = dump(notes);
  const std::vector<Note> again = Pattern::parse_notes(printed, 0);
  if (again.size() != notes.size()) fuzz::fail("note count changed reading back: " + printed);
  if (dump(again) != printed) fuzz::fail("text changed reading back: " + printed);
  if (!scan_notes(printed, 0).findings.empty()) {
    fuzz::fail("a finding in printed text: " + printed);
  }
  return 0;
}

// Fuzz target: arbitrary bytes as a music text, applied by process_modfile to a copy of
// the sample image (decoded once) and saved in memory; the saved bytes are then decoded
// again.
//
// FATAL reactions by design are skipped before they happen: would_be_fatal() walks the
// lines as the reader does and refuses the input at the first line that the reader stops
// at (a song line without a known name, a loader line without a known name and an
// address, a transpose line without a number, a pattern or sequence line before any song,
// a pattern line without a tempo, a note of a length the game cannot store); after the
// text is applied, fuzz::save_would_be_fatal() covers what saving refuses (the pitch
// count and the layout check).
#include <array>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ostinato/pattern.h"
#include "ostinato/rom.h"
#include "testing/sample_rom.h"
#include "tools/modder/modfile.h"

namespace ostinato {
namespace {

// Whether note_line, parsed with transpose, holds a note that the reader refuses.
bool note_line_is_fatal(std::string line, int32_t transpose) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  for (const Note& note : Pattern::parse_notes(line, transpose)) {
    if (!note.has_duration_code()) return true;
  }
  return false;
}

// Whether process_modfile would stop with a FATAL message on text.
bool would_be_fatal(const Rom& rom, const std::string& text) {
  std::istringstream input(text);
  bool has_song = false;
  int32_t transpose = 0;
  std::string line;
  while (std::getline(input, line)) {
    rtrim(line);
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword)) return true;
    if (keyword == "song") {
      std::string name;
      if (!(words >> name) || Rom::title_by_name(name) == Rom::SongTitle::kNone) return true;
      has_song = true;
      transpose = 0;
    } else if (keyword == "loader") {
      std::string name;
      Address address;
      if (!(words >> name) || !(words >> address)) return true;
      if (get_loader_by_name(rom, name) == Address(0)) return true;
    } else if (keyword == "transpose") {
      if (!(words >> std::dec >> transpose)) return true;
    } else if (keyword == "pattern") {
      Byte tempo;
      if (!has_song || !(words >> tempo)) return true;
      for (int i = 0; i < 4; ++i) {
        std::string notes;
        if (!std::getline(input, notes)) break;  // missing note lines are empty
        if (note_line_is_fatal(notes, transpose)) return true;
      }
    } else if (keyword == "sequence") {
      if (!has_song) return true;
    }
  }
  return false;
}

// The sample image, decoded once.
const Rom& sample() {
  static const Rom* const rom = new Rom(Rom::from_file_bytes(test::sample_rom().file_bytes()));
  return *rom;
}

}  // namespace
}  // namespace ostinato

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostinato;
  fuzz::install_fatal_trap();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (would_be_fatal(sample(), text)) return 0;

  Rom rom = sample();
  std::istringstream input(text);
  process_modfile(rom, input);
  if (fuzz::save_would_be_fatal(rom)) return 0;

  const Rom saved = Rom::from_file_bytes(fuzz::saved_file_bytes(rom));
  fuzz::check(saved.loaded(), "cannot decode the saved image");
  return 0;
}

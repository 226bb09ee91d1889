// The pitch limit of a stable pitch table (pitch_table.h) as a layout refusal, with the
// first use of each pitch that the table did not hold.
//
// Example: three new pitches in TownTheme with two free slots give
//   Found 33 unique pitches used, and the pitch table has slots for 32: the image's pitch
//   table does not hold C#4 (first used by TownTheme pattern 1, line 3), D#4 (first used
//   by TownTheme pattern 1, line 3) and F#4 (first used by TownTheme pattern 2, line 9)
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "ostinato/layout/layout.h"

namespace ostinato {

namespace {

// " (first used by TownTheme pattern 2, line 9)": the first note of the songs, in title
// order, whose stored period is pitch; empty when none is.
std::string first_use(const MusicState& state, Pitch pitch) {
  std::vector<SongTitle> titles;
  titles.reserve(state.songs.size());
  for (const auto& entry : state.songs) {
    if (state.engine.handles(entry.first)) titles.push_back(entry.first);
  }
  std::sort(titles.begin(), titles.end());
  for (SongTitle title : titles) {
    const std::vector<Pattern>& patterns = state.songs.at(title).patterns();
    for (size_t p = 0; p < patterns.size(); ++p) {
      for (Pattern::Channel channel : Pattern::kChannels) {
        for (const Note& note : patterns[p].notes(channel)) {
          if (state.engine.stored_pitch(note.pitch()) != pitch) continue;
          std::ostringstream out;
          out << " (first used by " << title << " pattern " << p + 1;
          const uint64_t line = state.text_lines.line(title, p, channel);
          if (line != 0) out << ", line " << line;
          out << ")";
          return out.str();
        }
      }
    }
  }
  return "";
}

}  // namespace

std::string pitch_limit_refusal(const MusicState& state, const StablePitchTable& table) {
  if (table.unplaced.empty()) return "";
  std::ostringstream out;
  out << "Found " << table.count << " unique pitches used, and the pitch table has slots for "
      << table.slots;
  if (table.added.empty()) {
    // Only pitches kept at slot 0 whose note bytes need a second slot found none.
    out << ": no slot is free for a second slot of " << table.unplaced.front()
        << ", whose notes cannot be stored at slot 0"
        << first_use(state, table.unplaced.front());
    return out.str();
  }
  out << ": the image's pitch table does not hold ";
  for (size_t i = 0; i < table.added.size(); ++i) {
    if (i != 0) out << (i + 1 == table.added.size() ? " and " : ", ");
    out << table.added[i] << first_use(state, table.added[i]);
  }
  return out.str();
}

}  // namespace ostinato

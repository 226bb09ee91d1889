// Where a music text gave the notes of the songs: the line of the note line of each
// channel of each pattern, so that a refusal about a note can name the line to change.
//
// Example:
//   TextLines lines;
//   lines.set(SongTitle::kTownTheme, 0, Pattern::kChannel0, 3);
//   lines.line(SongTitle::kTownTheme, 0, Pattern::kChannel0)   // 3
//   lines.line(SongTitle::kTownTheme, 1, Pattern::kChannel0)   // 0: not from a text
#ifndef OSTINATO_MUSIC_TEXT_TEXT_LINES_H_
#define OSTINATO_MUSIC_TEXT_TEXT_LINES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "ostinato/music/pattern.h"
#include "ostinato/formats/song_tables.h"

namespace ostinato {

class TextLines {
 public:
  // Records line (from 1) as where channel of pattern (from 0) of title was given.
  void set(SongTitle title, size_t pattern, Pattern::Channel channel, uint64_t line) {
    std::vector<PatternLines>& patterns = lines_[title];
    if (patterns.size() <= pattern) patterns.resize(pattern + 1, PatternLines{});
    patterns[pattern][channel] = line;
  }
  // The line recorded for channel of pattern of title; 0 when there is none.
  uint64_t line(SongTitle title, size_t pattern, Pattern::Channel channel) const {
    const auto found = lines_.find(title);
    if (found == lines_.end() || found->second.size() <= pattern) return 0;
    return found->second[pattern][channel];
  }
  // Forgets every line of title, whose song the text empties.
  void forget(SongTitle title) { lines_.erase(title); }
  // Takes the lines of title from other in place of this one's; other has none of title
  // after.
  void take(SongTitle title, TextLines& other) {
    const auto found = other.lines_.find(title);
    if (found == other.lines_.end()) {
      forget(title);
      return;
    }
    lines_[title] = std::move(found->second);
    other.lines_.erase(found);
  }

 private:
  // The lines of one pattern's four channels, 0 for none. A text names its patterns in
  // order, so one array per pattern (not a tree node per channel) keeps this small next
  // to the text.
  using PatternLines = std::array<uint64_t, 4>;
  std::map<SongTitle, std::vector<PatternLines>> lines_;
};

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_TEXT_LINES_H_

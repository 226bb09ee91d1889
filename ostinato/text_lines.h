// Where a music text gave the notes of the songs: the line of the note line of each
// channel of each pattern, so that a refusal about a note can name the line to change.
//
// Example:
//   TextLines lines;
//   lines.set(SongTitle::kTownTheme, 0, Pattern::kChannel0, 3);
//   lines.line(SongTitle::kTownTheme, 0, Pattern::kChannel0)   // 3
//   lines.line(SongTitle::kTownTheme, 1, Pattern::kChannel0)   // 0: not from a text
#ifndef OSTINATO_TEXT_LINES_H_
#define OSTINATO_TEXT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <tuple>

#include "ostinato/pattern.h"
#include "ostinato/song_tables.h"

namespace ostinato {

class TextLines {
 public:
  // Records line (from 1) as where channel of pattern (from 0) of title was given.
  void set(SongTitle title, size_t pattern, Pattern::Channel channel, uint64_t line) {
    lines_[Key(title, pattern, channel)] = line;
  }
  // The line recorded for channel of pattern of title; 0 when there is none.
  uint64_t line(SongTitle title, size_t pattern, Pattern::Channel channel) const {
    const auto found = lines_.find(Key(title, pattern, channel));
    return found == lines_.end() ? 0 : found->second;
  }
  // Forgets every line of title, whose song the text empties.
  void forget(SongTitle title) {
    lines_.erase(lines_.lower_bound(Key(title, 0, Pattern::kChannel0)),
                 lines_.lower_bound(Key(static_cast<SongTitle>(static_cast<int>(title) + 1), 0,
                                        Pattern::kChannel0)));
  }

 private:
  using Key = std::tuple<SongTitle, size_t, Pattern::Channel>;
  std::map<Key, uint64_t> lines_;
};

}  // namespace ostinato

#endif  // OSTINATO_TEXT_LINES_H_

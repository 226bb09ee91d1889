// Printing songs as music text.
#include "ostinato/music_text/writer.h"

#include <algorithm>

#include "absl/strings/match.h"
#include "absl/strings/string_view.h"

namespace ostinato {

std::string noise_hit_text(const std::string& note_text) {
  // Token by token into one string, as the text is split at its spaces, without a string
  // per token.
  const absl::string_view text = note_text;
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (true) {
    const size_t space = std::min(text.find(' ', start), text.size());
    const absl::string_view token = text.substr(start, space - start);
    if (absl::StartsWith(token, "G#3")) {
      out += 'x';
      out.append(token.data() + 3, token.size() - 3);
    } else {
      out.append(token.data(), token.size());
    }
    if (space == text.size()) return out;
    out += ' ';
    start = space + 1;
  }
}

void dump_song(const std::string& name, const Song& song, std::ostream& out, bool noise_hits) {
  out << "song " << name << std::endl;
  std::string notes;
  for (const Pattern& pattern : song.patterns()) {
    if (pattern.tempo().value() != 0) {
      out << "pattern " << pattern.tempo() << std::endl;
    } else {
      out << "pattern " << pattern.voicing1() << " " << pattern.voicing2() << std::endl;
    }
    for (Pattern::Channel channel : Pattern::kChannels) {
      // One string for every channel of the song, which keeps its room from line to line.
      notes.clear();
      pattern.append_notes(channel, &notes, noise_hits && channel == Pattern::kChannel3);
      out << notes << std::endl;
    }
  }
  if (song.patterns().empty()) return;
  out << "sequence";
  for (Byte entry : song.sequence()) out << " " << entry.value() + 1;
  out << std::endl;
  out << std::endl;
}

}  // namespace ostinato

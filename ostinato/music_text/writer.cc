// Printing songs as music text.
#include "ostinato/music_text/writer.h"

#include <vector>

#include "absl/strings/match.h"
#include "absl/strings/str_join.h"
#include "absl/strings/str_split.h"

namespace ostinato {

std::string noise_hit_text(const std::string& note_text) {
  std::vector<std::string> tokens = absl::StrSplit(note_text, ' ');
  for (std::string& token : tokens) {
    if (absl::StartsWith(token, "G#3")) token.replace(0, 3, "x");
  }
  return absl::StrJoin(tokens, " ");
}

void dump_song(const std::string& name, const Song& song, std::ostream& out, bool noise_hits) {
  out << "song " << name << std::endl;
  for (const Pattern& pattern : song.patterns()) {
    if (pattern.tempo().value() != 0) {
      out << "pattern " << pattern.tempo() << std::endl;
    } else {
      out << "pattern " << pattern.voicing1() << " " << pattern.voicing2() << std::endl;
    }
    for (Pattern::Channel channel : Pattern::kChannels) {
      const std::string notes = pattern.dump_notes(channel);
      out << (noise_hits && channel == Pattern::kChannel3 ? noise_hit_text(notes) : notes)
          << std::endl;
    }
  }
  if (song.patterns().empty()) return;
  out << "sequence";
  for (Byte entry : song.sequence()) out << " " << entry.value() + 1;
  out << std::endl;
  out << std::endl;
}

}  // namespace ostinato

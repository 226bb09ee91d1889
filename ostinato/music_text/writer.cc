// Printing songs as music text.
#include "ostinato/music_text/writer.h"

namespace ostinato {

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

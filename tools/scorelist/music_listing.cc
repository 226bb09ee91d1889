// Printing songs as music text.
#include "tools/scorelist/music_listing.h"

#include "absl/log/log.h"
#include "ostinato/note_text_scan.h"

namespace ostinato {

void dump_song(const std::string& name, const Song& song, std::ostream& out) {
  out << "song " << name << std::endl;
  for (const Pattern& pattern : song.patterns()) {
    // Tempo 0 marks a pattern that is headed by its two voicing bytes instead, as in "pattern 0x8a
    // 0x05".
    if (pattern.tempo().value() != 0) {
      out << "pattern " << pattern.tempo() << std::endl;
    } else {
      out << "pattern " << pattern.voicing1() << " " << pattern.voicing2() << std::endl;
    }
    // An empty channel still gets its line, so a line's position tells its channel.
    for (Pattern::Channel channel : Pattern::kChannels) {
      out << pattern.dump_notes(channel) << std::endl;
    }
  }
  // Without patterns the title line stands alone, even if a sequence is set.
  if (song.patterns().empty()) return;
  out << "sequence";
  // Entries count patterns from 0, the text from 1: 0, 1, 0 prints as "1 2 1".
  for (Byte entry : song.sequence()) out << " " << entry.value() + 1;
  out << std::endl;
  out << std::endl;
}

void dump_songs(const Rom& rom, const std::optional<std::string>& song_name, std::ostream& out) {
  if (song_name.has_value() && !song_name->empty()) {
    const Rom::SongTitle title = Rom::title_by_name(*song_name);
    // QFATAL ends the process, so kNone never reaches rom.song.
    if (title == Rom::SongTitle::kNone) LOG(QFATAL) << "Unknown song title: " << printable(*song_name);
    dump_song(*song_name, rom.song(title), out);
    return;
  }
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    dump_song(info.name, rom.song(info.title), out);
  }
}

}  // namespace ostinato

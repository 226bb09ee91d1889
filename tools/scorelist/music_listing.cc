// Printing songs as music text.
#include "tools/scorelist/music_listing.h"

#include "absl/log/log.h"
#include "absl/strings/str_cat.h"
#include "tools/common/song_names.h"
#include "tools/common/summary.h"

namespace ostinato {

void dump_song(const std::string& name, const Song& song, std::ostream& out) {
  out << "song " << name << std::endl;
  for (const Pattern& pattern : song.patterns()) {
    if (pattern.tempo().value() != 0) {
      out << "pattern " << pattern.tempo() << std::endl;
    } else {
      out << "pattern " << pattern.voicing1() << " " << pattern.voicing2() << std::endl;
    }
    for (Pattern::Channel channel : Pattern::kChannels) {
      out << pattern.dump_notes(channel) << std::endl;
    }
  }
  if (song.patterns().empty()) return;
  out << "sequence";
  for (Byte entry : song.sequence()) out << " " << entry.value() + 1;
  out << std::endl;
  out << std::endl;
}

size_t dump_songs(const Rom& rom, const std::optional<std::string>& song_name,
                  std::ostream& out) {
  if (song_name.has_value() && !song_name->empty()) {
    const Rom::SongTitle title = Rom::title_by_name(*song_name);
    if (title == Rom::SongTitle::kNone) {
      LOG(QFATAL) << "Unknown song title: " << *song_name << nearest_titles_hint(*song_name);
    }
    dump_song(*song_name, rom.song(title), out);
    return 1;
  }
  size_t printed = 0;
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    dump_song(info.name, rom.song(info.title), out);
    ++printed;
  }
  return printed;
}

void list_titles(std::ostream& out) {
  for (const Rom::TitleInfo& info : Rom::kTitles) out << info.name << "\n";
}

std::string listing_summary(const std::string& path,
                            const std::optional<std::string>& song_name, size_t songs) {
  const std::string image = path == "-" ? "standard input" : path;
  if (song_name.has_value() && !song_name->empty()) {
    return absl::StrCat("Listed ", *song_name, " of ", image);
  }
  return absl::StrCat("Listed ", count_of(songs, "song"), " of ", image);
}

}  // namespace ostinato

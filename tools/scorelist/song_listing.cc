// The songs of an image as scorelist lists them.
#include "tools/scorelist/song_listing.h"

#include "absl/log/log.h"
#include "absl/strings/str_cat.h"
#include "ostinato/music_text/note_text_scan.h"
#include "ostinato/music_text/song_names.h"
#include "tools/common/summary.h"

namespace ostinato {
namespace {

// Whether rom reads channel 3 of title as the game's noise channel.
bool noise_channel(const Rom& rom, Rom::SongTitle title) {
  return rom.engine(title).is_noise(Pattern::kChannel3);
}

}  // namespace

size_t dump_songs(const Rom& rom, const std::optional<std::string>& song_name,
                  std::ostream& out) {
  if (song_name.has_value() && !song_name->empty()) {
    const Rom::SongTitle title = Rom::title_by_name(*song_name);
    // LOG(QFATAL) ends the process, so kNone never reaches rom.song below, and an unknown name
    // leaves out untouched.
    if (title == Rom::SongTitle::kNone) {
      LOG(QFATAL) << "Unknown song title: " << printable(*song_name)
                  << nearest_titles_hint(*song_name);
    }
    // The noise question is asked for each title because rom.engine answers by title, so one image
    // can give different answers for two songs.
    dump_song(*song_name, rom.song(title), out, noise_channel(rom, title));
    return 1;
  }
  size_t printed = 0;
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    dump_song(info.name, rom.song(info.title), out, noise_channel(rom, info.title));
    ++printed;
  }
  // The count is taken from the loop, so it follows kTitles if that table changes.
  return printed;
}

void list_titles(std::ostream& out) {
  for (const Rom::TitleInfo& info : Rom::kTitles) out << info.name << "\n";
}

std::string listing_summary(const std::string& path,
                            const std::optional<std::string>& song_name, size_t songs) {
  // A path of - gives "Listed 25 songs of standard input" instead of a bare dash.
  const std::string image = path == "-" ? "standard input" : path;
  // This is the same test as in dump_songs, so an empty name gets the counted wording; with a
  // name, songs is not read.
  if (song_name.has_value() && !song_name->empty()) {
    return absl::StrCat("Listed ", *song_name, " of ", image);
  }
  return absl::StrCat("Listed ", count_of(songs, "song"), " of ", image);
}

}  // namespace ostinato

// Finding a song table or a title.
#include "ostinato/formats/song_tables.h"

namespace ostinato {
absl::Span<const SongTitle> SongTable::titles() const {
  // Titles count from 1 and the array from 0: the town's first title is 10, so its view starts at
  // entry 9 and covers 4 titles.
  return absl::Span<const SongTitle>(kTitleOrder.data() + (static_cast<int>(first_title) - 1),
                                     static_cast<size_t>(title_count));
}

// The value 0 of kNone would ask for entry -1, hence the precondition.
const TitleInfo& title_info(SongTitle title) { return kTitles[static_cast<int>(title) - 1]; }

SongTitle title_by_name(const std::string& name) {
  for (const TitleInfo& info : kTitles) {
    if (name == info.name) return info.title;
  }
  return SongTitle::kNone;
}

int song_table_index(Address loader) {
  for (int i = 0; i < kSongTableCount; ++i) {
    if (kSongTables[i].loader == loader) return i;
  }
  return -1;
}

const SongTable* song_table_at(Address loader) {
  const int i = song_table_index(loader);
  return i < 0 ? nullptr : &kSongTables[i];
}

const SongTable* song_table_named(const std::string& name) {
  for (const SongTable& table : kSongTables) {
    if (name == table.name) return &table;
  }
  return nullptr;
}

// The lookup cannot give null for a real title, as titles_of() copied the loader from a row of
// kSongTables.
const SongTable& song_table_of(SongTitle title) { return *song_table_at(title_info(title).loader); }

std::ostream& operator<<(std::ostream& out, SongTitle title) {
  // kNone has no entry in kTitles, so it must return before title_info() is asked.
  if (title == SongTitle::kNone) return out;
  return out << title_info(title).name;
}

}  // namespace ostinato

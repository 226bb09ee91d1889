/*
 * Compares a snapshot of a Rom with the same Rom after a save and puts the differences into one
 * line of text. The snapshot has to be taken before the music text is applied, because the old
 * addresses cannot be worked out afterwards. Bytes are compared in the raw files, songs in their
 * decoded form, and the tables are derived from the changed songs, the moved table addresses and
 * the pitch table's byte range. Snapshot and comparison share array positions, so both must walk
 * kTitles and kLoaders in the same order.
 */
#include "tools/modder/save_summary.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_join.h"
#include "absl/strings/string_view.h"
#include "tools/common/summary.h"

namespace ostinato {
namespace {

// The song of title in songs, or an empty song when there is none.
Song song_in(const SongMap& songs, Rom::SongTitle title) {
  // A title missing from the map compares equal to one whose song is empty, so neither counts as a
  // change.
  const auto found = songs.find(title);
  return found == songs.end() ? Song() : found->second;
}

}  // namespace

Address song_address(const Rom& rom, Rom::SongTitle title) {
  const Rom::TitleInfo& info = Rom::title_info(title);
  const Address table = rom.song_table(info.loader);
  // For example, a slot byte of 20 in a table at 0x0184da gives 0x0184ee.
  return table + rom.image().getc(table + info.slot).value();
}

ImageBefore image_before(const Rom& rom) {
  ImageBefore before;
  before.image = rom.image();
  before.songs = rom.songs();
  for (size_t i = 0; i < Rom::kTitles.size(); ++i) {
    before.song_addresses[i] = song_address(rom, Rom::kTitles[i].title);
  }
  for (size_t i = 0; i < Rom::kLoaders.size(); ++i) {
    before.table_addresses[i] = rom.song_table(Rom::kLoaders[i]);
  }
  return before;
}

std::string change_summary(const ImageBefore& before, const Rom& after) {
  const absl::string_view bytes = after.image().file_view();
  const absl::string_view before_bytes = before.image.file_view();
  size_t changed_bytes = 0;
  bool pitch_table_changed = false;
  // file_view includes the file's header, which image addresses leave out, so the header size is
  // added before comparing with i.
  const uint32_t pitch_begin = kPitchTableAddress.value() + Rom::kHeaderSize;
  const uint32_t pitch_end = pitch_begin + 2 * kPitchTableEntries;
  // Block by block: a save changes few bytes, and memcmp passes over the rest quickly.
  constexpr size_t kBlock = 4096;
  const size_t common = std::min(bytes.size(), before_bytes.size());
  for (size_t block = 0; block < common; block += kBlock) {
    const size_t end = std::min(common, block + kBlock);
    if (std::memcmp(&bytes[block], &before_bytes[block], end - block) == 0) continue;
    for (size_t i = block; i < end; ++i) {
      if (bytes[i] == before_bytes[i]) continue;
      ++changed_bytes;
      if (i >= pitch_begin && i < pitch_end) pitch_table_changed = true;
    }
  }
  changed_bytes += bytes.size() - common;

  size_t changed_songs = 0;
  // A set, so that two changed songs of one loader, or a changed song in a moved table, count as
  // one table.
  std::set<Address> tables;  // by loader
  std::vector<std::string> moves;
  for (size_t i = 0; i < Rom::kTitles.size(); ++i) {
    const Rom::TitleInfo& info = Rom::kTitles[i];
    // Skips the move check too: a song that only starts elsewhere is not named, but its moved
    // table is still counted below.
    if (song_in(before.songs, info.title) == song_in(after.songs(), info.title)) continue;
    ++changed_songs;
    tables.insert(info.loader);
    const Address now = song_address(after, info.title);
    if (now != before.song_addresses[i]) {
      std::ostringstream move;
      move << info.name << " moved to " << now;
      moves.push_back(move.str());
    }
  }
  for (size_t i = 0; i < Rom::kLoaders.size(); ++i) {
    if (after.song_table(Rom::kLoaders[i]) != before.table_addresses[i]) {
      tables.insert(Rom::kLoaders[i]);
    }
  }
  // The pitch table belongs to no loader, so it is added here. Changed songs of two loaders with
  // new pitches make 3 tables.
  const size_t table_count = tables.size() + (pitch_table_changed ? 1 : 0);

  std::string text = changed_songs == 0 ? "no song changed"
                                        : count_of(changed_songs, "song") + " changed";
  if (changed_bytes == 0) {
    absl::StrAppend(&text, ", no byte changed");
  } else if (table_count == 0) {
    absl::StrAppend(&text, ", ", count_of(changed_bytes, "byte"));
  } else {
    absl::StrAppend(&text, ", ", count_of(changed_bytes, "byte"), " in ",
                    count_of(table_count, "table"));
  }
  if (!moves.empty()) absl::StrAppend(&text, "; ", absl::StrJoin(moves, ", "));
  return text;
}

}  // namespace ostinato

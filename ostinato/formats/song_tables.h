// The game's five song tables and the 25 songs they hold, as one table of facts: for each
// song table its loader (the LDA song_table,Y that names it), the table address that a Rom
// without an image starts from, its names in the music text and in messages, the sound
// engine that plays it in the game, its titles in writing order, and which title each of
// its eight slots plays. Everything else that knows a table or a title asks here.
//
// Example:
//   const SongTable* town = song_table_of(SongTitle::kTownTheme);   // town->name "Town"
//   title_info(SongTitle::kTownTheme).slot                           // 1
#ifndef OSTINATO_FORMATS_SONG_TABLES_H_
#define OSTINATO_FORMATS_SONG_TABLES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "absl/types/span.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The 25 songs, by the names the music text uses; kNone is no title.
enum class SongTitle : int {
  kNone = 0,
  kTitleIntro,
  kTitleThemeStart,
  kTitleThemeBuildup,
  kTitleThemeMain,
  kTitleThemeBreakdown,
  kOverworldIntro,
  kOverworldTheme,
  kBattleTheme,
  kCaveItemFanfare,
  kTownIntro,
  kTownTheme,
  kHouseTheme,
  kTownItemFanfare,
  kPalaceIntro,
  kPalaceTheme,
  kBossTheme,
  kPalaceItemFanfare,
  kCrystalFanfare,
  kGreatPalaceIntro,
  kGreatPalaceTheme,
  kZeldaTheme,
  kCreditsTheme,
  kGreatPalaceItemFanfare,
  kTriforceFanfare,
  kFinalBossTheme,
};
// The number of titles, kNone not counted.
constexpr int kSongCount = 25;

// The game's two sound engines (sound_code.h says how each is started), and so the engine
// that plays a song table.
enum class SoundEngine {
  kTitleScreen,  // the title screen's own engine, with a note format of its own
  kMain,         // the main sound engine, whose format music_format.h describes
};

// One song table.
struct SongTable {
  // A slot that plays no title: the empty sequence.
  static constexpr int kEmptySlot = -1;
  // The most titles of one table.
  static constexpr size_t kMaxTitles = 7;

  Address loader;           // the image address of its LDA song_table,Y
  Address initial_address;  // its table address in a Rom that has read no image
  const char* name;         // "Overworld": the music text's loader name, and messages'
  const char* loader_text;  // "overworld loader": how messages name the loader
  SoundEngine engine;       // the engine that plays it in the game
  uint8_t world;            // the main engine's world byte (RAM $0707) that picks it; 0 for
                            // the title screen's
  SongTitle first_title;    // its titles are consecutive values from this one on
  int title_count;
  std::array<const char*, kMaxTitles> title_names;  // in writing order; null past the end
  // For slots 0 to 7, the position in the title list of the title it plays, or kEmptySlot.
  std::array<int, 8> slots;

  // The titles, in writing order: a view of static data (kTitleOrder), which makes no
  // list.
  absl::Span<const SongTitle> titles() const;
};

// The five tables in the order they are read and written (title screen, overworld, town,
// palace, great palace), which is also the order in which a table address picks its slot
// map when two loaders share one table.
constexpr int kSongTableCount = 5;
inline constexpr std::array<SongTable, kSongTableCount> kSongTables = {{
    {Address(0x182fd), Address(0x184da), "Title", "title screen loader",
     SoundEngine::kTitleScreen, 0, SongTitle::kTitleIntro, 5,
     {"TitleIntro", "TitleThemeStart", "TitleThemeBuildup", "TitleThemeMain",
      "TitleThemeBreakdown"},
     {0, 1, 2, 3, 4, SongTable::kEmptySlot, SongTable::kEmptySlot, SongTable::kEmptySlot}},
    {Address(0x19b90), Address(0x1a000), "Overworld", "overworld loader", SoundEngine::kMain,
     0, SongTitle::kOverworldIntro, 4,
     {"OverworldIntro", "OverworldTheme", "BattleTheme", "CaveItemFanfare"},
     {0, 1, 2, 2, 3, SongTable::kEmptySlot, SongTable::kEmptySlot, SongTable::kEmptySlot}},
    {Address(0x19bcf), Address(0x1a3ca), "Town", "town loader", SoundEngine::kMain, 1,
     SongTitle::kTownIntro, 4, {"TownIntro", "TownTheme", "HouseTheme", "TownItemFanfare"},
     {0, 1, 2, 2, 3, SongTable::kEmptySlot, SongTable::kEmptySlot, SongTable::kEmptySlot}},
    {Address(0x19c0e), Address(0x1a62f), "Palace", "palace loader", SoundEngine::kMain, 3,
     SongTitle::kPalaceIntro, 5,
     {"PalaceIntro", "PalaceTheme", "BossTheme", "PalaceItemFanfare", "CrystalFanfare"},
     {0, 1, 1, 2, 3, SongTable::kEmptySlot, 4, SongTable::kEmptySlot}},
    {Address(0x19c4b), Address(0x1a936), "GreatPalace", "great palace loader",
     SoundEngine::kMain, 5, SongTitle::kGreatPalaceIntro, 7,
     {"GreatPalaceIntro", "GreatPalaceTheme", "ZeldaTheme", "CreditsTheme",
      "GreatPalaceItemFanfare", "TriforceFanfare", "FinalBossTheme"},
     {0, 1, 2, 3, 4, 5, 6, SongTable::kEmptySlot}},
}};

// Where a title lives: its name, the loader of its song table and its slot there (the first
// slot that plays it).
struct TitleInfo {
  SongTitle title;
  const char* name;
  Address loader;
  int slot;
};
namespace song_tables_internal {
// One TitleInfo per title of every row, its slot the first that plays it (-1 if none does,
// which the self-check test refuses).
constexpr std::array<TitleInfo, kSongCount> titles_of(
    const std::array<SongTable, kSongTableCount>& rows) {
  std::array<TitleInfo, kSongCount> titles{};
  for (const SongTable& row : rows) {
    for (int position = 0; position < row.title_count; ++position) {
      const int value = static_cast<int>(row.first_title) + position;
      int slot = -1;
      for (int k = 7; k >= 0; --k) {
        if (row.slots[k] == position) slot = k;
      }
      titles[value - 1] = {static_cast<SongTitle>(value), row.title_names[position], row.loader,
                           slot};
    }
  }
  return titles;
}
}  // namespace song_tables_internal
// The 25 titles in the order of their values, drawn from kSongTables.
inline constexpr std::array<TitleInfo, kSongCount> kTitles =
    song_tables_internal::titles_of(kSongTables);
namespace song_tables_internal {
// The titles of kTitles alone, in the same order.
constexpr std::array<SongTitle, kSongCount> title_order(
    const std::array<TitleInfo, kSongCount>& titles) {
  std::array<SongTitle, kSongCount> order{};
  for (int i = 0; i < kSongCount; ++i) order[i] = titles[i].title;
  return order;
}
}  // namespace song_tables_internal
// Every title in the order of its value: a table's titles are consecutive values, and so a
// run of this array (SongTable::titles).
inline constexpr std::array<SongTitle, kSongCount> kTitleOrder =
    song_tables_internal::title_order(kTitles);

// The title's entry in kTitles; title must not be kNone.
const TitleInfo& title_info(SongTitle title);
// The title named exactly name (case matters); kNone when there is none.
SongTitle title_by_name(const std::string& name);
// The position in kSongTables of the table whose loader is at loader; -1 for any other
// address.
int song_table_index(Address loader);
// The table whose loader is at loader; null for any other address.
const SongTable* song_table_at(Address loader);
// The table whose loader the music text calls name ("Town"); null when none is.
const SongTable* song_table_named(const std::string& name);
// The table that holds title, which must not be kNone.
const SongTable& song_table_of(SongTitle title);

// The name of title ("TownTheme"); "" for kNone.
std::ostream& operator<<(std::ostream& out, SongTitle title);

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_SONG_TABLES_H_

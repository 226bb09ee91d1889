// The song tables checked against themselves: every title has a slot in its own table that
// plays it, the titles run through the tables in order, and the lookups agree with the rows.
#include "ostinato/formats/song_tables.h"

#include <set>
#include <sstream>
#include <string>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace ostinato {
namespace {

// Goes from each entry of kTitles, which titles_of() derives, back to the row it came from, and
// checks that name, position and slot agree there.
TEST(SongTablesTest, EveryTitlesSlotPlaysItInItsOwnTable) {
  for (const TitleInfo& info : kTitles) {
    SCOPED_TRACE(info.name);
    const SongTable* table = song_table_at(info.loader);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, &song_table_of(info.title));
    // For kTownTheme this is 11 - 10 = 1, the position that the town's slot 1 must hold.
    const int position = static_cast<int>(info.title) - static_cast<int>(table->first_title);
    ASSERT_GE(position, 0);
    ASSERT_LT(position, table->title_count);
    EXPECT_STREQ(table->title_names[position], info.name);
    // titles_of() leaves -1 for a title that no slot plays. The range is asserted, not just
    // expected, because the slot is an index below.
    ASSERT_GE(info.slot, 0);
    ASSERT_LT(info.slot, 8);
    EXPECT_EQ(table->slots[info.slot], position);
    // The slot is the first that plays the title.
    for (int k = 0; k < info.slot; ++k) EXPECT_NE(table->slots[k], position) << "slot " << k;
  }
}

TEST(SongTablesTest, RowsHoldTheTitlesInOrderAndEverySlotNamesOneOfThem) {
  // The value that the next row must start with. It begins at 1, past kNone, and runs 1, 6, 10,
  // 14, 19 as the rows add 5, 4, 4, 5 and 7 titles, ending at 26.
  int next = 1;
  std::set<Address> loaders;
  for (const SongTable& table : kSongTables) {
    SCOPED_TRACE(table.name);
    EXPECT_EQ(static_cast<int>(table.first_title), next);
    next += table.title_count;
    // Loaders must differ, since song_table_index() stops at the first match and a second row with
    // the same loader could not be found.
    EXPECT_TRUE(loaders.insert(table.loader).second);
    EXPECT_EQ(song_table_at(table.loader), &table);
    EXPECT_EQ(song_table_named(table.name), &table);
    EXPECT_EQ(kSongTables[song_table_index(table.loader)].loader, table.loader);
    ASSERT_LE(static_cast<size_t>(table.title_count), SongTable::kMaxTitles);
    for (size_t i = 0; i < SongTable::kMaxTitles; ++i) {
      // Names must fill the front of the array without a gap, with null in the places after them.
      EXPECT_EQ(table.title_names[i] != nullptr, static_cast<int>(i) < table.title_count);
    }
    for (int position : table.slots) {
      if (position == SongTable::kEmptySlot) continue;
      EXPECT_GE(position, 0);
      EXPECT_LT(position, table.title_count);
    }
    EXPECT_EQ(table.titles().size(), static_cast<size_t>(table.title_count));
  }
  EXPECT_EQ(next, kSongCount + 1);
  // This is the overworld row's initial table address, not its loader: the lookups go by loader
  // alone.
  EXPECT_EQ(song_table_at(Address(0x1a000)), nullptr);
  EXPECT_EQ(song_table_index(Address(0x1a000)), -1);
  EXPECT_EQ(song_table_named("town"), nullptr);
}

TEST(SongTablesTest, NamesAreUniqueAndFindTheirTitles) {
  std::set<std::string> names;
  for (int value = 1; value <= kSongCount; ++value) {
    const TitleInfo& info = kTitles[value - 1];
    EXPECT_EQ(static_cast<int>(info.title), value);
    // title_by_name() returns the first match, so a repeated name would hide the later title.
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
    EXPECT_EQ(title_by_name(info.name), info.title);
    // Compares addresses: title_info() must hand out the entry in kTitles itself and not one that
    // merely looks the same.
    EXPECT_EQ(&title_info(info.title), &info);
    std::ostringstream text;
    text << info.title;
    EXPECT_EQ(text.str(), info.name);
  }
  EXPECT_EQ(title_by_name("towntheme"), SongTitle::kNone);
  std::ostringstream none;
  none << SongTitle::kNone;
  EXPECT_EQ(none.str(), "");
}

// The slots of the game's tables: a song that two slots play is found at the first, and the
// title screen's table is the one of the title screen's engine.
TEST(SongTablesTest, TheGamesSlotsAndEngines) {
  struct Case {
    SongTitle title;
    Address loader;
    int slot;
  };
  // The rows worth noting are those after a repeated slot. The overworld's slots 2 and 3 both play
  // the battle theme, so it is found at 2 and the cave fanfare at 4. In the palace, slot 5 is
  // empty and so the crystal fanfare sits at 6.
  const Case kCases[] = {
      {SongTitle::kTitleIntro, Address(0x182fd), 0},
      {SongTitle::kTitleThemeBreakdown, Address(0x182fd), 4},
      {SongTitle::kBattleTheme, Address(0x19b90), 2},
      {SongTitle::kCaveItemFanfare, Address(0x19b90), 4},
      {SongTitle::kHouseTheme, Address(0x19bcf), 2},
      {SongTitle::kTownItemFanfare, Address(0x19bcf), 4},
      {SongTitle::kPalaceTheme, Address(0x19c0e), 1},
      {SongTitle::kBossTheme, Address(0x19c0e), 3},
      {SongTitle::kPalaceItemFanfare, Address(0x19c0e), 4},
      {SongTitle::kCrystalFanfare, Address(0x19c0e), 6},
      {SongTitle::kZeldaTheme, Address(0x19c4b), 2},
      {SongTitle::kFinalBossTheme, Address(0x19c4b), 6},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(title_info(c.title).loader, c.loader) << c.title;
    EXPECT_EQ(title_info(c.title).slot, c.slot) << c.title;
  }
  for (const SongTable& table : kSongTables) {
    // Comparing the two truths checks both directions: this loader has the title screen's engine,
    // and no other loader has it.
    EXPECT_EQ(table.engine == SoundEngine::kTitleScreen, table.loader == Address(0x182fd))
        << table.name;
  }
}

}  // namespace
}  // namespace ostinato

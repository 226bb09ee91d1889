/*
 * Checks SongMap twice over: by a fixed script of calls, and by random steps applied side by side
 * to a SongMap and to a std::map that serves as the model. Both entries() overloads flatten a map
 * into the same kind of list, so one comparison covers titles, songs and walking order. The songs
 * come from song_of(), which makes them differ in a single sequence byte.
 */
#include "ostinato/formats/song_map.h"

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace ostinato {
namespace {

// A song told apart from others by its sequence.
Song song_of(int mark) {
  Song song;
  song.set_sequence({Byte(static_cast<uint8_t>(mark))});
  return song;
}

// The map's entries in its walking order, as the model holds them.
std::vector<std::pair<SongTitle, Song>> entries(const SongMap& songs) {
  std::vector<std::pair<SongTitle, Song>> list;
  for (const auto& entry : songs) list.emplace_back(entry.first, entry.second);
  return list;
}

// A std::map sorts by the enum's value, which is also the slot number, so both lists must come out
// in the same order.
std::vector<std::pair<SongTitle, Song>> entries(const std::map<SongTitle, Song>& songs) {
  return std::vector<std::pair<SongTitle, Song>>(songs.begin(), songs.end());
}

TEST(SongMapTest, AnswersAsAMapDoes) {
  SongMap songs;
  EXPECT_TRUE(songs.empty());
  EXPECT_EQ(songs.find(SongTitle::kTownTheme), songs.end());
  songs[SongTitle::kTownTheme] = song_of(1);
  EXPECT_FALSE(songs.emplace(SongTitle::kTownTheme, song_of(2)).second);  // keeps the first
  EXPECT_TRUE(songs.emplace(SongTitle::kTitleIntro, song_of(3)).second);
  EXPECT_EQ(songs.size(), 2u);
  EXPECT_EQ(songs.at(SongTitle::kTownTheme), song_of(1));
  EXPECT_EQ(songs.count(SongTitle::kTitleIntro), 1u);
  // Walked in title order, whatever the order of insertion.
  ASSERT_EQ(entries(songs).size(), 2u);
  EXPECT_EQ(entries(songs)[0].first, SongTitle::kTitleIntro);
  EXPECT_EQ(entries(songs)[1].first, SongTitle::kTownTheme);
  // A copy is equal and apart; a moved-from map is empty.
  SongMap copy = songs;
  EXPECT_EQ(copy, songs);
  // The entry stays held with a cleared song, so the maps now differ in a song and not in their
  // titles.
  copy[SongTitle::kTownTheme].clear();
  EXPECT_NE(copy, songs);
  SongMap moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // as the move leaves it
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_EQ(songs.erase(SongTitle::kTownTheme), 1u);
  EXPECT_EQ(songs.erase(SongTitle::kTownTheme), 0u);
  EXPECT_EQ(songs.size(), 1u);
}

TEST(SongMapTest, AgreesWithAStandardMap) {
  // The fixed seed gives the same steps on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int trial = 0; trial < 100; ++trial) {
    SongMap songs;
    std::map<SongTitle, Song> model;
    for (int step = 0; step < 40; ++step) {
      // Values 0 to 25: kNone has a slot too and is tried like the titles.
      const SongTitle title = static_cast<SongTitle>(random() % (kSongCount + 1));
      const int mark = static_cast<int>(random() % 5);
      switch (random() % 5) {
        case 0:
          songs[title] = song_of(mark);
          model[title] = song_of(mark);
          break;
        case 1:
          ASSERT_EQ(songs.emplace(title, song_of(mark)).second,
                    model.emplace(title, song_of(mark)).second);
          break;
        case 2:
          ASSERT_EQ(songs.erase(title), model.erase(title));
          break;
        case 3: {
          // The model is left alone here and in the move below, because a round trip through
          // another map must change nothing.
          const SongMap copy = songs;
          songs = copy;
          break;
        }
        default: {
          SongMap moved = std::move(songs);
          songs = std::move(moved);
          break;
        }
      }
      ASSERT_EQ(songs.size(), model.size());
      ASSERT_EQ(songs.count(title), model.count(title));
      ASSERT_EQ(entries(songs), entries(model));
    }
  }
}

}  // namespace
}  // namespace ostinato

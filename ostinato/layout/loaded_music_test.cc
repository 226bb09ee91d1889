// Tests of the music's state after a commit of the game's own image: a commit that leaves
// the bytes as the last read found them skips reading them again, and must leave the state
// that the read would have left.
#include "ostinato/layout/loaded_music.h"

#include <functional>
#include <string>

#include "absl/strings/string_view.h"
#include "gtest/gtest.h"
#include "ostinato/formats/engine.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/image/image.h"
#include "testing/decoded_image.h"
#include "testing/game_like_rom.h"

namespace ostinato {
namespace {

const Region kWholeImage{Address(0), Address(static_cast<uint32_t>(Image::kSize))};

// Expects committed's music to be what reading its image again gives (LoadedMusic::reread,
// which reads whatever changed): footprints, songs as loaded, title times, no table placed
// by the user, and the free space.
void expect_as_read_again(const test::DecodedImage& committed, const std::string& what) {
  test::DecodedImage read = committed;
  read.music.reread(&read.image);
  for (int i = 0; i < kSongTableCount; ++i) {
    EXPECT_EQ(committed.music.footprints[i].table, read.music.footprints[i].table) << what << i;
    EXPECT_EQ(committed.music.footprints[i].bytes, read.music.footprints[i].bytes) << what << i;
    EXPECT_EQ(committed.music.footprints[i].pieces.records.size(),
              read.music.footprints[i].pieces.records.size())
        << what << i;
  }
  EXPECT_TRUE(committed.music.songs_at_load == read.music.songs_at_load) << what;
  EXPECT_EQ(committed.music.title_times_at_load.start, read.music.title_times_at_load.start)
      << what;
  EXPECT_EQ(committed.music.title_times_at_load.loop, read.music.title_times_at_load.loop)
      << what;
  EXPECT_EQ(committed.music.placed_by_user, read.music.placed_by_user) << what;
  EXPECT_EQ(committed.image.free_space_in(kWholeImage), read.image.free_space_in(kWholeImage))
      << what;
}

TEST(LoadedMusicTest, ACommitLeavesTheStateThatReadingTheImageAgainGives) {
  struct Case {
    const char* what;
    std::function<void(LoadedMusic*)> edit;  // before the first commit
    bool same_bytes;                         // whether that commit changes no byte
  };
  const Case cases[] = {
      {"unchanged", [](LoadedMusic*) {}, true},
      {"TownTheme emptied", [](LoadedMusic* m) { m->songs[SongTitle::kTownTheme] = Song(); },
       false},
      {"OverworldTheme as BattleTheme",
       [](LoadedMusic* m) {
         m->songs[SongTitle::kOverworldTheme] = m->songs[SongTitle::kBattleTheme];
       },
       false},
  };
  const std::string file = test::game_like_rom().file_bytes();
  for (const Case& c : cases) {
    test::DecodedImage rom = test::decoded(file, Engine::game_main_engine());
    c.edit(&rom.music);
    ASSERT_TRUE(rom.commit().ok()) << c.what;
    EXPECT_EQ(rom.image.file_view() == absl::string_view(file), c.same_bytes) << c.what;
    expect_as_read_again(rom, c.what);
    // A second commit of the same music writes the same bytes again.
    const std::string first(rom.image.file_view());
    ASSERT_TRUE(rom.commit().ok()) << c.what;
    EXPECT_EQ(rom.image.file_view(), first) << c.what;
    expect_as_read_again(rom, std::string(c.what) + ", committed twice");
  }
}

}  // namespace
}  // namespace ostinato

// Rom::from_file_bytes against the file constructor, Rom::from_image of a view against
// from_file_bytes, and Rom::file_bytes against save.
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/game_like_rom.h"
#include "testing/loaded_rom.h"
#include "testing/sample_rom.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

TEST(RomFileBytesTest, DecodesWhatTheFileConstructorDecodes) {
  const std::string bytes = test::sample_rom().file_bytes();
  test::TempDir dir;
  test::write_file(dir.file("sample.nes"), bytes);
  const Rom from_file = test::load_file(dir.file("sample.nes"));
  const Rom from_bytes = test::from_bytes(bytes);

  ASSERT_TRUE(from_bytes.loaded());
  EXPECT_EQ(from_bytes.image().header(), from_file.image().header());
  for (uint32_t a = 0; a < Rom::kImageSize; ++a) {
    ASSERT_EQ(from_bytes.image().getc(Address(a)), from_file.image().getc(Address(a))) << a;
  }
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    EXPECT_EQ(from_bytes.song(info.title), from_file.song(info.title)) << info.name;
  }
  EXPECT_EQ(from_bytes.pitch_lut().entries(), from_file.pitch_lut().entries());
  EXPECT_EQ(from_bytes.credits(), from_file.credits());
  EXPECT_EQ(credits_room_end(from_bytes.music_state().credits_room, kCreditsTableAddress),
            credits_room_end(from_file.music_state().credits_room, kCreditsTableAddress));
}

// Bytes past the header and the image are never read; missing ones stay zero.
TEST(RomFileBytesTest, ShortAndLongInputs) {
  std::string bytes = test::sample_rom().file_bytes();
  bytes.replace(bytes.size() - 3, 3, "\x11\x22\x33");  // the image's last three bytes
  const Rom longer = test::from_bytes(bytes + "\x44");
  EXPECT_EQ(longer.image().getc(Address(Rom::kImageSize - 1)), Byte(0x33));
  bytes.resize(bytes.size() - 2);
  const Rom shorter = test::from_bytes(bytes);
  EXPECT_EQ(shorter.image().getc(Address(Rom::kImageSize - 3)), Byte(0x11));
  EXPECT_EQ(shorter.image().getc(Address(Rom::kImageSize - 2)), Byte(0));
  EXPECT_EQ(shorter.image().getc(Address(Rom::kImageSize - 1)), Byte(0));
}

// After a save (which commits), file_bytes holds exactly the file written; the header is
// kept as read.
TEST(RomFileBytesTest, FileBytesAreWhatSaveWrites) {
  std::string bytes = test::sample_rom().file_bytes();
  bytes[5] = '\x7e';
  Rom rom = test::from_bytes(bytes);
  test::TempDir dir;
  ASSERT_TRUE(rom.save(dir.file("out.nes")).ok());
  std::ifstream in(dir.file("out.nes"), std::ios::binary);
  std::ostringstream written;
  written << in.rdbuf();
  EXPECT_EQ(rom.file_bytes().size(), Rom::kHeaderSize + Rom::kImageSize);
  EXPECT_EQ(rom.file_bytes()[5], '\x7e');
  EXPECT_TRUE(rom.file_bytes() == written.str());
}

// A Rom over a view of the file decodes and commits as one over a copy, in either engine,
// and never writes into the bytes that it views.
TEST(RomFileBytesTest, AViewDecodesAndCommitsAsACopy) {
  const std::string sample = test::sample_rom().file_bytes();
  const std::string game_like = test::game_like_rom().file_bytes();
  // The game-like image's 32 pitches are more than the main engine's table holds.
  const std::pair<const std::string*, bool> cases[] = {
      {&sample, false}, {&sample, true}, {&game_like, true}};
  for (const auto& [file, game_engine] : cases) {
    const Rom::Options options{Engine::chosen(game_engine)};
    const std::string viewed = *file;
    absl::StatusOr<Rom> view = Rom::from_image(Image::view_of(viewed), options);
    absl::StatusOr<Rom> copy = Rom::from_file_bytes(*file, options);
    ASSERT_TRUE(view.ok() && copy.ok()) << game_engine;
    for (const Rom::TitleInfo& info : Rom::kTitles) {
      EXPECT_EQ(view->song(info.title), copy->song(info.title)) << info.name;
    }
    view->song(SongTitle::kTownTheme).clear();
    copy->song(SongTitle::kTownTheme).clear();
    ASSERT_TRUE(view->commit().ok()) << game_engine;
    ASSERT_TRUE(copy->commit().ok()) << game_engine;
    EXPECT_FALSE(view->file_bytes() == *file) << game_engine;  // the commit wrote
    EXPECT_TRUE(view->file_bytes() == copy->file_bytes()) << game_engine;
    EXPECT_TRUE(viewed == *file) << game_engine;
  }
}

}  // namespace
}  // namespace ostinato

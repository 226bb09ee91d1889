// Tests of the room rule against the game-like image: packed tables, a gap that is not
// free, the 0xff bytes right after the last table and the larger run further behind.
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/image/image.h"
#include "ostinato/layout/room.h"
#include "testing/game_like_rom.h"

namespace ostinato {
namespace {

// The game-like image, its free space kept in mind as a load for the game's own image
// keeps it; *l is set to its layout.
Image game_like_image(test::GameLikeLayout* l) {
  Image image = Image::from_file_bytes(test::game_like_rom(l).file_bytes());
  image.keep_free_space();
  return image;
}

TEST(RoomTest, GrowsOnlyIntoFreeBytesThatNothingUses) {
  test::GameLikeLayout l;
  const Image image = game_like_image(&l);
  ASSERT_EQ(l.tables[0], 0x1a000u);
  const std::vector<UsedBytes> none;
  const std::vector<UsedBytes> data = {
      {Address(l.ends[3] + 50), Address(l.ends[3] + 60), "the test's data"}};
  const auto a = [](uint32_t value) { return Address(value); };
  const std::string overworld = "Song table Overworld at 0x01a000";
  const std::string great = "Song table GreatPalace at " + [&] {
    std::ostringstream out;
    out << a(l.tables[3]);
    return out.str();
  }();

  struct Case {
    std::string table;
    uint32_t begin, end, footprint_begin, footprint_end;
    const std::vector<UsedBytes>* used;
    std::string refusal;
  };
  std::ostringstream expected[5];
  expected[0] << overworld << " grows past the bytes that its songs took when the image was "
              << "loaded (0x01a000-" << a(l.ends[0] - 1) << ") into bytes that are not free: "
              << "it needs " << l.ends[0] + 1 - l.tables[0] << " bytes, and "
              << l.ends[0] - l.tables[0] << " are available; " << a(l.ends[0])
              << " held 0x08 when the image was loaded";
  // The palace table runs into the 0x00 bytes before the great-palace table.
  expected[1] << "Song table Palace grows past the bytes that its songs took when the image "
              << "was loaded (" << a(l.tables[2]) << "-" << a(l.ends[2] - 1) << ") into bytes "
              << "that are not free: it needs " << l.ends[2] + 1 - l.tables[2] << " bytes, and "
              << l.ends[2] - l.tables[2] << " are available; " << a(l.ends[2])
              << " held 0x00 when the image was loaded";
  expected[2] << great << " grows past the bytes that its songs took when the image was "
              << "loaded (" << a(l.tables[3]) << "-" << a(l.ends[3] - 1) << ") into bytes that "
              << "are not free: it needs " << l.ends[3] + 100 - l.tables[3] << " bytes, and "
              << l.ends[3] + 50 - l.tables[3] << " are available; " << a(l.ends[3] + 50)
              << " is used by the test's data";
  // Moved onto the title-screen table, none of whose bytes were free.
  expected[3] << overworld << " grows past the bytes that its songs took when the image was "
              << "loaded (0x01a000-" << a(l.ends[0] - 1) << ") into bytes that are not free: "
              << "it needs 16 bytes, and 0 are available; 0x0184da held 0x08 when the image "
              << "was loaded";
  // Past the free bytes right behind the great-palace table lies other data.
  expected[4] << great << " grows past the bytes that its songs took when the image was "
              << "loaded (" << a(l.tables[3]) << "-" << a(l.ends[3] - 1) << ") into bytes that "
              << "are not free: it needs " << l.free_end + 1 - l.tables[3] << " bytes, and "
              << l.free_end - l.tables[3] << " are available; " << a(l.free_end)
              << " held 0xea when the image was loaded";
  const Case kCases[] = {
      {overworld, l.tables[0], l.ends[0], l.tables[0], l.ends[0], &none, ""},  // as loaded
      {overworld, l.tables[0], l.ends[0] - 40, l.tables[0], l.ends[0], &none, ""},  // shorter
      {overworld, l.tables[0], l.ends[0] + 1, l.tables[0], l.ends[0], &none, expected[0].str()},
      {"Song table Palace", l.tables[2], l.ends[2] + 1, l.tables[2], l.ends[2], &none,
       expected[1].str()},
      {great, l.tables[3], l.ends[3] + 100, l.tables[3], l.ends[3], &none, ""},  // into 0xff
      {great, l.tables[3], l.ends[3] + 100, l.tables[3], l.ends[3], &data, expected[2].str()},
      {great, l.tables[3], l.free_end + 1, l.tables[3], l.ends[3], &none, expected[4].str()},
      {overworld, l.title_table, l.title_table + 16, l.tables[0], l.ends[0], &none,
       expected[3].str()},
      // Moved into the free space: every byte is room.
      {overworld, l.room_begin + 8, l.room_begin + 1000, l.tables[0], l.ends[0], &none, ""},
      {overworld, l.ends[3], l.free_end, l.tables[0], l.ends[0], &none, ""},
  };
  for (const Case& c : kCases) {
    ByteSet footprint;
    footprint.add(Region{a(c.footprint_begin), a(c.footprint_end)});
    EXPECT_EQ(room_refusal(image, c.table, Region{a(c.begin), a(c.end)}, footprint,
                           *c.used),
              c.refusal)
        << c.table << " " << c.begin << "-" << c.end;
  }
}

// A footprint is the bytes that were read: the bytes between two of its runs are not the
// table's own, however near.
TEST(RoomTest, OnlyTheBytesOfAFootprintAreATablesOwn) {
  test::GameLikeLayout l;
  const Image image = game_like_image(&l);
  ByteSet footprint;
  footprint.add(Address(l.tables[0]), 16);
  footprint.add(Address(l.tables[0] + 32), 16);
  const Region written{Address(l.tables[0]), Address(l.tables[0] + 48)};
  std::ostringstream expected;
  expected << "Song table Overworld at 0x01a000 grows past the bytes that its songs took when "
           << "the image was loaded (0x01a000-0x01a00f, 0x01a020-0x01a02f) into bytes that "
           << "are not free: it needs 48 bytes, and 16 are available; 0x01a010 held "
           << image.getc(Address(l.tables[0] + 16)) << " when the image was loaded";
  EXPECT_EQ(room_refusal(image, "Song table Overworld at 0x01a000", written, footprint, {}),
            expected.str());
  footprint.add(Address(l.tables[0] + 16), 16);
  EXPECT_EQ(room_refusal(image, "Song table Overworld at 0x01a000", written, footprint, {}),
            "");
  // Of more than three runs, the span and their number.
  ByteSet scattered;
  for (uint32_t k = 0; k < 4; ++k) scattered.add(Address(l.tables[0] + 32 * k), 16);
  EXPECT_THAT(room_refusal(image, "Song table Overworld at 0x01a000", written, scattered,
                           {}),
              ::testing::HasSubstr("(0x01a000-0x01a06f in 4 runs)"));
}

// The free runs of the game-like image's music bank: 0xff at load, used by nothing, or the
// table's own; the smallest that holds a size, and the largest.
TEST(RoomTest, FreeRunsOfTheMusicBank) {
  test::GameLikeLayout l;
  const Image image = game_like_image(&l);
  const auto a = [](uint32_t value) { return Address(value); };
  const std::vector<UsedBytes> used = {
      {a(l.room_begin + 0x200), a(l.room_begin + 0x210), "the test's data"}};
  ByteSet own;
  own.add(Region{a(l.tables[3]), a(l.ends[3])});
  // The runs of at least 16 bytes (a lone 0xff byte of code is free space too).
  std::vector<Region> runs;
  for (const Region& run :
       free_bytes(image.free_space_in(kMusicBank), kMusicBank, taken_bytes(used), own).runs()) {
    if (run.size() >= 16) runs.push_back(run);
  }
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].begin, a(l.title_end));
  EXPECT_EQ(runs[0].end, a(0x19000));
  EXPECT_EQ(runs[1].begin, a(l.tables[3]));  // its own bytes and the free ones behind
  EXPECT_EQ(runs[1].end, a(l.free_end));
  EXPECT_EQ(runs[2].begin, a(l.room_begin));
  EXPECT_EQ(runs[2].end, a(l.room_begin + 0x200));
  EXPECT_EQ(runs[3].begin, a(l.room_begin + 0x210));
  EXPECT_EQ(runs[3].end, a(l.room_end));

  EXPECT_EQ(smallest_run(runs, 1)->begin, runs[1].begin);
  EXPECT_EQ(smallest_run(runs, runs[1].size() + 1)->begin, runs[2].begin);
  EXPECT_EQ(smallest_run(runs, runs[3].size())->begin, runs[3].begin);
  EXPECT_FALSE(smallest_run(runs, runs[3].size() + 1));
  EXPECT_EQ(largest_run(runs).begin, runs[3].begin);
  EXPECT_TRUE(largest_run({}).empty());
  // Of two runs of one size, the lower.
  const std::vector<Region> equal = {{a(0x18200), a(0x18210)}, {a(0x18100), a(0x18110)}};
  EXPECT_EQ(smallest_run(equal, 16)->begin, a(0x18100));
  EXPECT_EQ(largest_run(equal).begin, a(0x18100));
}

// A file that did not load leaves an image whose free space was never kept.
TEST(RoomTest, NothingIsFreeWhenTheFileDidNotLoad) {
  const Image image;
  EXPECT_FALSE(image.was_free(Address(0x1b000)));
  EXPECT_EQ(room_refusal(image, "Song table Town at 0x01b000",
                         Region{Address(0x1b000), Address(0x1b001)}, ByteSet(), {}),
            "Song table Town at 0x01b000 grows past the bytes that its songs took when the "
            "image was loaded into bytes that are not free: it needs 1 bytes, and 0 are "
            "available; 0x01b000 held 0x00 when the image was loaded");
}

}  // namespace
}  // namespace ostinato

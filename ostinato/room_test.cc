// Tests of the room rule against the game-like image: packed tables, a gap that is not
// free, and the 0xff bytes after the last table.
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "ostinato/room.h"
#include "testing/game_like_rom.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

// Checks room_refusal on its own, with hand-made used lists, against one image that loads and one
// that does not. The first test writes a game-like image to a temporary file, loads it, and builds
// the expected messages from the addresses that the builder reported. A table of cases then
// compares whole strings, where an empty one means that the move is allowed. The second test
// covers a Rom whose file is missing.
TEST(RoomTest, GrowsOnlyIntoFreeBytesThatNothingUses) {
  test::TempDir dir;
  test::GameLikeLayout l;
  test::game_like_rom(&l).write(dir.file("game.nes"));
  const Rom rom(dir.file("game.nes"), Rom::Options{true});
  // The expected texts spell out 0x01a000, so another start address must stop the test here.
  ASSERT_EQ(l.tables[0], 0x1a000u);
  const std::vector<UsedBytes> none;
  // Ten bytes that lie 50 bytes past the last table. They were free at load, so only this list can
  // make them a refusal.
  const std::vector<UsedBytes> data = {
      {Address(l.ends[3] + 50), Address(l.ends[3] + 60), "the test's data"}};
  const auto a = [](uint32_t value) { return Address(value); };
  const std::string overworld = "Song table Overworld at 0x01a000";
  // This address comes from the builder, so it is printed through Address's own stream output, the
  // same form that room_refusal uses.
  const std::string great = "Song table GreatPalace at " + [&] {
    std::ostringstream out;
    out << a(l.tables[3]);
    return out.str();
  }();

  struct Case {
    std::string table;
    uint32_t begin, end, footprint_begin, footprint_end;
    // Points at none or data above, which outlive the cases.
    const std::vector<UsedBytes>* used;
    std::string refusal;
  };
  std::ostringstream expected[4];
  // One byte too many: the table needs its old size plus 1, and exactly its old size is available,
  // because the first byte after the footprint is the one refused.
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
  // The table asks for 100 bytes past its old end, but the claimed range starts at 50, so the old
  // size plus 50 is available.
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
  // The two GreatPalace cases differ only in their used list, which shows that the claim alone
  // turns an allowed growth into a refusal. The move onto the title-screen table fails at its
  // first byte, hence 0 available, while the message still names the old footprint. The last case
  // needs 992 bytes, none of them in the footprint.
  const Case kCases[] = {
      {overworld, l.tables[0], l.ends[0], l.tables[0], l.ends[0], &none, ""},  // as loaded
      {overworld, l.tables[0], l.ends[0] - 40, l.tables[0], l.ends[0], &none, ""},  // shorter
      {overworld, l.tables[0], l.ends[0] + 1, l.tables[0], l.ends[0], &none, expected[0].str()},
      {"Song table Palace", l.tables[2], l.ends[2] + 1, l.tables[2], l.ends[2], &none,
       expected[1].str()},
      {great, l.tables[3], l.ends[3] + 100, l.tables[3], l.ends[3], &none, ""},  // into 0xff
      {great, l.tables[3], l.ends[3] + 100, l.tables[3], l.ends[3], &data, expected[2].str()},
      {overworld, l.title_table, l.title_table + 16, l.tables[0], l.ends[0], &none,
       expected[3].str()},
      // Moved into the free space: every byte is room.
      {overworld, l.ends[3] + 8, l.ends[3] + 1000, l.tables[0], l.ends[0], &none, ""},
  };
  for (const Case& c : kCases) {
    // The range in the failure message is printed in decimal, since begin and end are plain
    // integers here.
    EXPECT_EQ(room_refusal(rom.image(), c.table, a(c.begin), a(c.end), a(c.footprint_begin),
                           a(c.footprint_end), *c.used),
              c.refusal)
        << c.table << " " << c.begin << "-" << c.end;
  }
}

TEST(RoomTest, NothingIsFreeWhenTheFileDidNotLoad) {
  const Rom rom("/nonexistent/game.nes");
  // An address whose bytes could be free in a loaded image; without a file, was_free must answer
  // false.
  EXPECT_FALSE(rom.was_free(Address(0x1b000)));
  // The footprint from 0 to 0 is empty, so the expected text has no range in parentheses. The one
  // byte asked for is refused at once, which gives 1 needed and 0 available.
  EXPECT_EQ(room_refusal(rom.image(), "Song table Town at 0x01b000", Address(0x1b000),
                         Address(0x1b001), Address(0), Address(0), {}),
            "Song table Town at 0x01b000 grows past the bytes that its songs took when the "
            "image was loaded into bytes that are not free: it needs 1 bytes, and 0 are "
            "available; 0x01b000 held 0x00 when the image was loaded");
}

}  // namespace
}  // namespace ostinato

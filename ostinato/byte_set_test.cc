/*
 * Checks ByteSet mostly through its printed runs, whose ends are both inclusive, while the regions
 * passed in and the span returned exclude their end. The tests build small sets with add(), then
 * query, cut or join them.
 */
#include "ostinato/byte_set.h"

#include <vector>

#include "gtest/gtest.h"

namespace ostinato {
namespace {

Region region(uint32_t begin, uint32_t end) { return Region{Address(begin), Address(end)}; }

TEST(ByteSetTest, AddsMergesAndAnswers) {
  ByteSet s;
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(s.span().empty());
  s.add(Address(0x100), 8);
  s.add(Address(0x200), 2);
  s.add(Address(0x108), 1);  // touches the first run
  s.add(Address(0x0fe), 3);  // overlaps its start
  s.add(Address(0x300), 0);  // nothing
  EXPECT_EQ(s.to_string(), "0x0000fe-0x000108, 0x000200-0x000201");
  // 0x0fe-0x108 is 11 bytes and 0x200-0x201 is 2; the byte at 0x100, added twice, counts once.
  EXPECT_EQ(s.size(), 13u);
  EXPECT_TRUE(s.contains(Address(0x0fe)));
  EXPECT_TRUE(s.contains(Address(0x108)));
  EXPECT_FALSE(s.contains(Address(0x109)));
  EXPECT_FALSE(s.contains(Address(0x1ff)));
  EXPECT_TRUE(s.contains(Address(0x201)));
  EXPECT_EQ(s.span().begin, Address(0x0fe));
  EXPECT_EQ(s.span().end, Address(0x202));
  EXPECT_TRUE(s.overlaps(region(0x108, 0x200)));
  EXPECT_FALSE(s.overlaps(region(0x109, 0x200)));
  EXPECT_TRUE(s.overlaps(region(0x150, 0x201)));
  EXPECT_FALSE(s.overlaps(region(0x202, 0x300)));

  // One run that swallows both.
  ByteSet t = s;
  // Starts inside the first run, and its last byte, 0x1ff, touches 0x200, so all three join.
  t.add(region(0x105, 0x200));
  EXPECT_EQ(t.to_string(), "0x0000fe-0x000201");
  EXPECT_NE(t, s);
}

TEST(ByteSetTest, MissingBytesOfARegion) {
  ByteSet s;
  s.add(Address(0x100), 4);
  s.add(Address(0x110), 4);
  struct Case {
    uint32_t begin, end;
    const char* missing;
  };
  // The rows cover gaps before, between and after the runs, ends that fall inside runs, and an
  // empty region.
  const Case kCases[] = {
      {0x100, 0x104, ""},
      {0x100, 0x114, "0x000104-0x00010f"},
      {0x0f0, 0x120, "0x0000f0-0x0000ff, 0x000104-0x00010f, 0x000114-0x00011f"},
      {0x102, 0x112, "0x000104-0x00010f"},
      {0x120, 0x130, "0x000120-0x00012f"},
      {0x105, 0x105, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(s.missing_from(region(c.begin, c.end)).to_string(), c.missing) << c.begin;
  }
}

TEST(ByteSetTest, ClipsAndJoins) {
  ByteSet s;
  s.add(Address(0x100), 0x10);
  s.add(Address(0x200), 0x10);
  ByteSet clipped = s;
  // The limit is exclusive: 0x108 itself goes, and the run at 0x200 is dropped whole.
  clipped.clip(Address(0x108));
  EXPECT_EQ(clipped.to_string(), "0x000100-0x000107");
  clipped = s;
  clipped.clip(Address(0x200));
  EXPECT_EQ(clipped.to_string(), "0x000100-0x00010f");
  ByteSet other;
  // 0x110 + 0xf0 = 0x200, so this exactly fills the gap in s.
  other.add(Address(0x110), 0xf0);
  other.add(s);
  EXPECT_EQ(other.to_string(), "0x000100-0x00020f");
}

}  // namespace
}  // namespace ostinato

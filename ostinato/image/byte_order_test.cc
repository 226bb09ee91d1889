// Tests of the byte order of the patch and NSF files' numbers: each width both ways.
#include "ostinato/image/byte_order.h"

#include <string>

#include "gtest/gtest.h"

namespace ostinato {
namespace {

TEST(ByteOrderTest, NumbersSurviveBothOrdersAtEachWidth) {
  struct Case {
    uint32_t value;
    int count;
    std::string big;
    std::string little;
  };
  const Case kCases[] = {
      {0xab, 1, "\xab", "\xab"},
      {0x1234, 2, "\x12\x34", "\x34\x12"},
      {0x454f46, 3, "EOF", "FOE"},
      {0xdeadbeef, 4, "\xde\xad\xbe\xef", "\xef\xbe\xad\xde"},
      {0x123456, 2, "\x34\x56", "\x56\x34"},  // only the low bytes
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    std::string big = "<";
    std::string little = "<";
    append_big_endian(&big, c.value, c.count);
    append_little_endian(&little, c.value, c.count);
    EXPECT_EQ(big, "<" + c.big);
    EXPECT_EQ(little, "<" + c.little);
    const uint32_t low = c.count == 4 ? c.value : c.value & ((1u << (8 * c.count)) - 1);
    EXPECT_EQ(read_big_endian(big, 1, c.count), low);
    EXPECT_EQ(read_little_endian(little, 1, c.count), low);
  }
}

}  // namespace
}  // namespace ostinato

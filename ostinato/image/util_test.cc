#include "ostinato/image/util.h"

#include <sstream>
#include <string>
#include <unordered_map>

#include "absl/strings/str_cat.h"
#include "gtest/gtest.h"

namespace ostinato {
namespace {

template <typename T>
std::string text(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

TEST(TypedIntegerTest, TextForms) {
  EXPECT_EQ(text(Byte(5)), "0x05");
  EXPECT_EQ(text(Byte(0xff)), "0xff");
  EXPECT_EQ(text(Address(0x1a000)), "0x01a000");
  EXPECT_EQ(text(Address(0)), "0x000000");
  EXPECT_EQ(text(Address(0x1234567)), "0x1234567");  // more digits when needed
  EXPECT_EQ(text(LittleEndianWord(0xa000)), "0xa000");
  EXPECT_EQ(text(BigEndianWord(0x12)), "0x0012");
}

// LOG and absl::StrCat take the same text as the stream, without one (AbslStringify).
TEST(TypedIntegerTest, StringifiedTextIsTheStreamsText) {
  for (const uint32_t value : {0u, 5u, 0xabu, 0xffu, 0x100u, 0x1234u, 0xffffu, 0x10000u,
                               0x1a2b3cu, 0xffffffu, 0x1000000u, 0xffffffffu}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(absl::StrCat(Address(value)), text(Address(value)));
    EXPECT_EQ(absl::StrCat(Byte(static_cast<uint8_t>(value))),
              text(Byte(static_cast<uint8_t>(value))));
    EXPECT_EQ(absl::StrCat(LittleEndianWord(static_cast<uint16_t>(value))),
              text(LittleEndianWord(static_cast<uint16_t>(value))));
    EXPECT_EQ(absl::StrCat(BigEndianWord(static_cast<uint16_t>(value))),
              text(BigEndianWord(static_cast<uint16_t>(value))));
  }
}

TEST(TypedIntegerTest, TextFormLeavesStreamStateAlone) {
  std::ostringstream out;
  out << std::dec;
  out.fill('*');
  out << Byte(0xab) << " " << 171;
  EXPECT_EQ(out.str(), "0xab 171");
  EXPECT_EQ(out.fill(), '*');
  EXPECT_FALSE(out.flags() & std::ios_base::showbase);

  // Octal with its prefix and upper-case digits set before: the text forms still give
  // "0x" and lower-case hexadecimal, and the settings hold for what follows.
  std::ostringstream octal;
  octal << std::oct << std::showbase << std::uppercase;
  octal << Address(0x1a000) << " " << LittleEndianWord(0xabcd) << " " << 8;
  EXPECT_EQ(octal.str(), "0x01a000 0xabcd 010");
}

TEST(TypedIntegerTest, ReadingForms) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t address;  // the Address read
    uint8_t byte;      // the Byte read
  };
  const Case cases[] = {
      {"26", true, 26, 26},
      {"0x1a", true, 26, 26},
      {"0X1A", true, 26, 26},
      {"032", true, 26, 26},  // a leading 0 is octal
      {"0x1ff", true, 0x1ff, 0xff},  // a Byte keeps the low 8 bits
      {"0", true, 0, 0},
      {"0xa3ca", true, 0xa3ca, 0xca},
      {"x", false, 0, 0},
      {"", false, 0, 0},
      {"0x100000000", false, 0, 0},  // beyond 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in1(c.text);
    in1 >> std::dec;
    Address a(77);
    in1 >> a;
    EXPECT_EQ(!in1.fail(), c.ok);
    EXPECT_EQ(a.value(), c.address);
    EXPECT_EQ(in1.flags() & std::ios_base::basefield, std::ios_base::dec);

    std::istringstream in2(c.text);
    in2 >> std::hex;  // the literal's own prefix decides, not the stream's base
    Byte b(77);
    in2 >> b;
    EXPECT_EQ(!in2.fail(), c.ok);
    EXPECT_EQ(b.value(), c.byte);
    EXPECT_EQ(in2.flags() & std::ios_base::basefield, std::ios_base::hex);
  }
}

TEST(TypedIntegerTest, ArithmeticAndHashing) {
  EXPECT_EQ(Address(0x1a000) + 8, Address(0x1a008));
  EXPECT_EQ(Address(0x19b90) - 11, Address(0x19b85));
  EXPECT_EQ(Byte(0xfe) + 3, Byte(0x01));  // wraps modulo 256
  EXPECT_NE(Byte(1), Byte(2));
  std::unordered_map<Byte, int> map;
  map[Byte(0x10)] = 1;
  map[Byte(0x20)] = 2;
  EXPECT_EQ(map.at(Byte(0x10)), 1);
  EXPECT_EQ(map.at(Byte(0x20)), 2);
}

}  // namespace
}  // namespace ostinato

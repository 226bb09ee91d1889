// Typed integers for the ROM image: addresses, bytes and 16-bit words, kept apart by the
// type system so that an address cannot be passed where a byte is expected, with their
// text forms for log lines and the music text file.
//
// Example:
//   Address a(0x1a000);      // prints as 0x01a000
//   Byte b(5);               // prints as 0x05
//   Byte c = Byte(0xff) + 2; // wraps to 0x01
//   BigEndianWord w(0xa000); // prints as 0xa000
#ifndef OSTINATO_IMAGE_UTIL_H_
#define OSTINATO_IMAGE_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <string>
#include <utility>

namespace ostinato {

// An integer of type T that only converts to and from T explicitly. Tag makes each
// instantiation a distinct type; it has no members.
template <typename T, typename Tag>
class StrongInt {
 public:
  using ValueType = T;

  constexpr StrongInt() : value_(0) {}
  constexpr explicit StrongInt(T value) : value_(value) {}

  // The raw integer.
  constexpr T value() const { return value_; }

  friend constexpr bool operator==(StrongInt a, StrongInt b) { return a.value_ == b.value_; }
  friend constexpr bool operator!=(StrongInt a, StrongInt b) { return a.value_ != b.value_; }
  friend constexpr bool operator<(StrongInt a, StrongInt b) { return a.value_ < b.value_; }
  friend constexpr bool operator<=(StrongInt a, StrongInt b) { return a.value_ <= b.value_; }
  friend constexpr bool operator>(StrongInt a, StrongInt b) { return a.value_ > b.value_; }
  friend constexpr bool operator>=(StrongInt a, StrongInt b) { return a.value_ >= b.value_; }

 private:
  T value_;
};

struct AddressTag {};
struct ByteTag {};
struct LittleEndianWordTag {};
struct BigEndianWordTag {};

// An offset into the image, which is the ROM file without its 16-byte header: Address 0
// is file offset 16. A 16-bit pointer of the music bank becomes an Address by adding
// 0x10000.
using Address = StrongInt<uint32_t, AddressTag>;
// One byte of the image. Arithmetic on it wraps modulo 256.
using Byte = StrongInt<uint8_t, ByteTag>;
// A 16-bit value that the image stores low byte first.
using LittleEndianWord = StrongInt<uint16_t, LittleEndianWordTag>;
// A 16-bit value that the image stores high byte first.
using BigEndianWord = StrongInt<uint16_t, BigEndianWordTag>;

// The address n bytes after (or, for negative n, before) a; 32-bit arithmetic.
constexpr Address operator+(Address a, int64_t n) {
  return Address(static_cast<uint32_t>(a.value() + n));
}
constexpr Address operator-(Address a, int64_t n) {
  return Address(static_cast<uint32_t>(a.value() - n));
}
// The byte n above b, modulo 256.
constexpr Byte operator+(Byte b, int64_t n) {
  return Byte(static_cast<uint8_t>(b.value() + n));
}

// Text forms: "0x" and 6 (Address), 2 (Byte) or 4 (words) lower-case hexadecimal digits,
// more when the value needs them. The stream's formatting state is left as it was.
std::ostream& operator<<(std::ostream& out, const Address& a);
std::ostream& operator<<(std::ostream& out, const Byte& b);
std::ostream& operator<<(std::ostream& out, const LittleEndianWord& w);
std::ostream& operator<<(std::ostream& out, const BigEndianWord& w);

// The least number of hexadecimal digits in the text of each: 6 for an Address, 2 for a
// Byte, 4 for a word.
constexpr int hex_digits(const Address&) { return 6; }
constexpr int hex_digits(const Byte&) { return 2; }
constexpr int hex_digits(const LittleEndianWord&) { return 4; }
constexpr int hex_digits(const BigEndianWord&) { return 4; }

// The same text for LOG and absl::StrCat, which then need no stream.
// "0x" and value in lower-case hexadecimal, zero-filled to digits.
std::string hex_text(uint32_t value, int digits);
template <typename Sink, typename T, typename = decltype(hex_digits(std::declval<const T&>()))>
void AbslStringify(Sink& sink, const T& value) {
  sink.Append(hex_text(value.value(), hex_digits(value)));
}

// Reading forms: one unsigned 32-bit number in literal notation ("0x1a" hexadecimal,
// "032" octal, "26" decimal), whatever the stream's base setting. A Byte keeps the low 8
// bits (0x1ff reads as 0xff). When no number can be read the stream fails and the target
// becomes 0.
std::istream& operator>>(std::istream& in, Address& a);
std::istream& operator>>(std::istream& in, Byte& b);

}  // namespace ostinato

namespace std {
template <typename T, typename Tag>
struct hash<ostinato::StrongInt<T, Tag>> {
  size_t operator()(const ostinato::StrongInt<T, Tag>& v) const {
    return std::hash<T>()(v.value());
  }
};
}  // namespace std

#endif  // OSTINATO_IMAGE_UTIL_H_

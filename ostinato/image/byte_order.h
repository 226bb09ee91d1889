// The byte order of the numbers in the files the tools write and read besides the image:
// patches (IPS big-endian, BPS little-endian) and NSF files (little-endian).
//
// Example:
//   std::string out;
//   append_big_endian(&out, 0x012345, 3);      // "\x01\x23\x45"
//   read_little_endian("\x45\x23\x01", 0, 3)   // 0x012345
#ifndef OSTINATO_IMAGE_BYTE_ORDER_H_
#define OSTINATO_IMAGE_BYTE_ORDER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "absl/strings/string_view.h"

namespace ostinato {

// Appends the low count bytes of value to *out (count 1 to 4), the most significant first.
inline void append_big_endian(std::string* out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out->push_back(static_cast<char>(value >> (8 * i)));
}
// The same, the least significant first.
inline void append_little_endian(std::string* out, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}
// The number of the count bytes of bytes from at on (count 1 to 4, all within bytes), the
// most significant first.
inline uint32_t read_big_endian(absl::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}
// The same, the least significant first.
inline uint32_t read_little_endian(absl::string_view bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace ostinato

#endif  // OSTINATO_IMAGE_BYTE_ORDER_H_

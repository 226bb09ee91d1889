#include "ostinato/image/util.h"

#include <ios>
#include <limits>

namespace ostinato {
namespace {

// Writes "0x" and value in lower-case hexadecimal, zero-filled to width digits. The width
// covers the digits only; the stream's fill, base and show-base settings are restored.
void print_hex(std::ostream& out, uint32_t value, int width) {
  const std::ios_base::fmtflags flags = out.flags();
  const char fill = out.fill();
  out << "0x";
  out << std::hex << std::noshowbase << std::nouppercase;
  out.fill('0');
  out.width(width);
  out << value;
  out.flags(flags);
  out.fill(fill);
}

// Reads one unsigned number in literal notation into *value; false when none is there.
bool read_literal(std::istream& in, uint32_t* value) {
  const std::ios_base::fmtflags flags = in.flags();
  in.unsetf(std::ios_base::basefield);  // base 0: prefix decides, like a C literal
  uint32_t raw = 0;  // a number beyond 32 bits fails the stream
  in >> raw;
  in.flags(flags);
  if (in.fail()) {
    *value = 0;
    return false;
  }
  *value = raw;
  return true;
}

}  // namespace

std::string hex_text(uint32_t value, int digits) {
  int needed = 1;
  while (needed < 8 && (value >> (4 * needed)) != 0) ++needed;
  const int n = needed > digits ? needed : digits;
  std::string text(2 + static_cast<size_t>(n), '0');
  text[1] = 'x';
  for (int i = 0; i < n && i < 8; ++i) {
    const uint32_t digit = (value >> (4 * i)) & 0xf;
    text[text.size() - 1 - static_cast<size_t>(i)] = "0123456789abcdef"[digit];
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, const Address& a) {
  print_hex(out, a.value(), hex_digits(a));
  return out;
}

std::ostream& operator<<(std::ostream& out, const Byte& b) {
  print_hex(out, b.value(), hex_digits(b));
  return out;
}

std::ostream& operator<<(std::ostream& out, const LittleEndianWord& w) {
  print_hex(out, w.value(), hex_digits(w));
  return out;
}

std::ostream& operator<<(std::ostream& out, const BigEndianWord& w) {
  print_hex(out, w.value(), hex_digits(w));
  return out;
}

std::istream& operator>>(std::istream& in, Address& a) {
  uint32_t value;
  read_literal(in, &value);
  a = Address(value);
  return in;
}

std::istream& operator>>(std::istream& in, Byte& b) {
  uint32_t value;
  read_literal(in, &value);
  b = Byte(static_cast<uint8_t>(value));
  return in;
}

}  // namespace ostinato

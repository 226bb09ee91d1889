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

std::ostream& operator<<(std::ostream& out, const Address& a) {
  print_hex(out, a.value(), 6);
  return out;
}

std::ostream& operator<<(std::ostream& out, const Byte& b) {
  print_hex(out, b.value(), 2);
  return out;
}

std::ostream& operator<<(std::ostream& out, const LittleEndianWord& w) {
  print_hex(out, w.value(), 4);
  return out;
}

std::ostream& operator<<(std::ostream& out, const BigEndianWord& w) {
  print_hex(out, w.value(), 4);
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

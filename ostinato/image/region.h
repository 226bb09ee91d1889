// A run of image addresses, from begin up to but not including end: the bytes that a
// piece of data takes in the image.
//
// Example:
//   Region r{Address(0x1a000), Address(0x1a008)};   // the 8 bytes 0x1a000 to 0x1a007
//   r.add(Address(0x1a010), 2);                       // now 0x1a000 to 0x1a011
//   r.size()                                          // 0x12
#ifndef OSTINATO_IMAGE_REGION_H_
#define OSTINATO_IMAGE_REGION_H_

#include <cstdint>

#include "ostinato/image/util.h"

namespace ostinato {

struct Region {
  Address begin;
  Address end;  // the first address after the region; equal to begin when it is empty

  // Whether the region holds no byte.
  bool empty() const { return end <= begin; }
  // The number of bytes from begin to end; 0 when empty.
  uint64_t size() const { return empty() ? 0 : end.value() - begin.value(); }
  // Whether a lies in the region.
  bool contains(Address a) const { return begin <= a && a < end; }
  // Whether the two regions have a byte in common.
  bool overlaps(const Region& other) const {
    return !empty() && !other.empty() && begin < other.end && other.begin < end;
  }
  // Grows the region to take in the count bytes from a on (nothing when count is 0).
  void add(Address a, uint64_t count = 1) {
    if (count == 0) return;
    const Address last_end(static_cast<uint32_t>(a.value() + count));
    if (empty()) {
      begin = a;
      end = last_end;
      return;
    }
    if (a < begin) begin = a;
    if (last_end > end) end = last_end;
  }
};

}  // namespace ostinato

#endif  // OSTINATO_IMAGE_REGION_H_

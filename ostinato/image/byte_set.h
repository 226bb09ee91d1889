// A set of image addresses, kept as runs: the bytes that reading a piece of data touched,
// wherever they lie, without the bytes between them.
//
// Example:
//   ByteSet s;
//   s.add(Address(0x1a000), 8);                  // 0x1a000 to 0x1a007
//   s.add(Address(0x1a400), 2);                  // and 0x1a400, 0x1a401
//   s.size()                                     // 10
//   s.contains(Address(0x1a100))                 // false
//   s.span()                                     // 0x1a000 up to 0x1a402
//
// The runs are kept sorted in one vector, so that every question is a binary search over
// the runs and every set operation a walk along them, whatever the number of bytes.
#ifndef OSTINATO_IMAGE_BYTE_SET_H_
#define OSTINATO_IMAGE_BYTE_SET_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ostinato/image/region.h"
#include "ostinato/image/util.h"

namespace ostinato {

class ByteSet {
 public:
  // The empty set.
  ByteSet() = default;

  // Adds the count bytes from a on (nothing when count is 0), and a region's bytes.
  void add(Address a, uint64_t count = 1);
  void add(const Region& region) { add(region.begin, region.size()); }
  // Adds every byte of other.
  void add(const ByteSet& other);
  // Makes room for runs runs without a new heap block: for a set that reading grows run
  // by run, such as a footprint. Changes no byte of the set.
  void reserve(size_t runs) { runs_.reserve(runs); }
  // Removes every byte at or past end.
  void clip(Address end);
  // Removes the count bytes from a on, a region's bytes, and every byte of other.
  void remove(Address a, uint64_t count = 1);
  void remove(const Region& region) { remove(region.begin, region.size()); }
  void remove(const ByteSet& other);

  // Whether the set holds no byte.
  bool empty() const { return runs_.empty(); }
  // The number of bytes.
  uint64_t size() const;
  // Whether a is in the set.
  bool contains(Address a) const {
    // Asked byte after byte over a bank, mostly of bytes outside the set's span.
    const uint64_t at = a.value();
    if (runs_.empty() || at < runs_.front().begin || at >= runs_.back().end) return false;
    const size_t i = first_ending_after(at);
    return runs_[i].begin <= at;
  }
  // Whether some byte of region is in the set.
  bool overlaps(const Region& region) const;
  // Whether every byte of region is in the set (true for an empty region).
  bool covers(const Region& region) const;
  // The bytes of region that are not in the set.
  ByteSet missing_from(const Region& region) const;
  // The first byte of region that is not in the set; region.end when there is none.
  Address first_missing(const Region& region) const;
  // The bytes in both sets.
  ByteSet intersection(const ByteSet& other) const;
  // The lowest byte up to the byte after the highest; empty for the empty set.
  Region span() const;
  // The runs of consecutive bytes, lowest first.
  std::vector<Region> runs() const;
  // "0x01a000-0x01a007, 0x01a400-0x01a401": each run's first and last address.
  std::string to_string() const;

  friend bool operator==(const ByteSet& a, const ByteSet& b) { return a.runs_ == b.runs_; }
  friend bool operator!=(const ByteSet& a, const ByteSet& b) { return !(a == b); }

 private:
  // Bytes begin up to end (exclusive); 64-bit so that a run may end past Address 0xffffffff.
  struct Run {
    uint64_t begin;
    uint64_t end;
    friend bool operator==(const Run& a, const Run& b) {
      return a.begin == b.begin && a.end == b.end;
    }
  };
  // The index of the first run that ends after at: the run holding at, or else the first
  // run above it; runs_.size() when there is none.
  size_t first_ending_after(uint64_t at) const;

  // Sorted by begin, none empty, no two touching or overlapping.
  std::vector<Run> runs_;
};

}  // namespace ostinato

#endif  // OSTINATO_IMAGE_BYTE_SET_H_

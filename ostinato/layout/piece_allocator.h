// Handing out the bytes of a song table's room piece by piece, such that the table's span
// stays one that the next load reads as its own: every byte between the span and a new
// piece must be room or another structure's.
//
// Example:
//   PieceAllocator allocator(available, room, taken, own.span());
//   allocator.take_at(table + 0x20, 6);             // the record where it was, if free
//   allocator.take_best(40, kMusicBank);            // else the smallest run that holds it
#ifndef OSTINATO_LAYOUT_PIECE_ALLOCATOR_H_
#define OSTINATO_LAYOUT_PIECE_ALLOCATOR_H_

#include <cstdint>
#include <optional>

#include "ostinato/image/byte_set.h"
#include "ostinato/image/region.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The size bytes from at on.
Region piece_at(Address at, uint64_t size);

// Hands out the bytes of a table's room, piece by piece (see the top of this file). A
// small value: a copy is a snapshot to return to.
class PieceAllocator {
 public:
  // available: the bytes that pieces may take; room: the bytes the table may take at all
  // (its own and free room); taken: other structures' bytes; span: the table's span now.
  // room and taken must outlive the allocator, unchanged.
  PieceAllocator(ByteSet available, const ByteSet& room, const ByteSet& taken, Region span);

  // Takes the size bytes from at on when each of them is available and the table may
  // reach them; true then.
  bool take_at(Address at, uint64_t size);
  // Takes the size bytes at the start of the smallest run of available bytes within limit
  // that holds them (the lowest of equal ones) and that the table may reach; the runs
  // within the table's span come first. None when no run does.
  std::optional<Address> take_best(uint64_t size, const Region& limit);
  // Makes bytes available again (a reserved piece that turned out not to be kept).
  void release(const Region& bytes) { available_.add(bytes); }

 private:
  // Whether the table may take piece: it lies within the span, or every byte between the
  // span and it is room or another structure's.
  bool reachable(const Region& piece) const;
  void take(const Region& piece);

  ByteSet available_;
  const ByteSet* room_;
  const ByteSet* taken_;
  Region span_;
};

}  // namespace ostinato

#endif  // OSTINATO_LAYOUT_PIECE_ALLOCATOR_H_

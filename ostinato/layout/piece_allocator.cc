// Handing out a song table's room piece by piece.
#include "ostinato/layout/piece_allocator.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ostinato {

namespace {

// The bytes of a within limit.
ByteSet within(const ByteSet& a, const Region& limit) {
  ByteSet bounds;
  bounds.add(limit);
  return a.intersection(bounds);
}

}  // namespace

Region piece_at(Address at, uint64_t size) {
  // The end is exclusive: 6 bytes at 0x1a020 end at 0x1a026.
  return Region{at, at + static_cast<int64_t>(size)};
}

PieceAllocator::PieceAllocator(ByteSet available, const ByteSet& room, const ByteSet& taken,
                               Region span)
    : available_(std::move(available)), room_(&room), taken_(&taken), span_(span) {}

bool PieceAllocator::take_at(Address at, uint64_t size) {
  const Region piece = piece_at(at, size);
  // Both tests come before any change, so a refusal leaves the allocator as it was.
  if (!available_.missing_from(piece).empty() || !reachable(piece)) return false;
  take(piece);
  return true;
}

std::optional<Address> PieceAllocator::take_best(uint64_t size, const Region& limit) {
  const Region inside{std::max(limit.begin, span_.begin), std::min(limit.end, span_.end)};
  // The second pass is not just for runs outside the span: a run that crosses the span's edge is
  // cut there in the first pass and may be long enough only uncut.
  for (const Region& bounds : {inside, limit}) {
    std::vector<Region> runs = within(available_, bounds).runs();
    // Stable, so runs of equal size keep the order in which runs() lists them.
    std::stable_sort(runs.begin(), runs.end(), [](const Region& a, const Region& b) {
      return a.size() < b.size();
    });
    for (const Region& run : runs) {
      if (run.size() < size) continue;
      const Region piece = piece_at(run.begin, size);
      if (!reachable(piece)) continue;
      take(piece);
      return run.begin;
    }
  }
  return std::nullopt;
}

bool PieceAllocator::reachable(const Region& piece) const {
  // With no span yet, the first piece may lie anywhere.
  if (span_.empty() || (span_.begin <= piece.begin && piece.end <= span_.end)) return true;
  const Region gap = piece.end <= span_.begin ? Region{piece.end, span_.begin}
                                              : Region{span_.end, piece.begin};
  // Takes the room out of the gap first; whatever is left must be wholly in taken_, and one stray
  // byte refuses the piece.
  for (const Region& run : room_->missing_from(gap).runs()) {
    if (!taken_->missing_from(run).empty()) return false;
  }
  return true;
}

void PieceAllocator::take(const Region& piece) {
  available_.remove(piece);
  // The span takes in the new piece and later tests measure from it; release() does not shrink it
  // again, only returning to a copy does.
  span_.add(piece.begin, piece.size());
}

}  // namespace ostinato

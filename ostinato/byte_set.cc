/*
 * Keeps a set of byte addresses as runs in an ordered map, each run's first address mapped to the
 * address just past its last byte. The add methods keep the runs non-empty, disjoint and apart by
 * at least one byte. The queries rely on that order: a lookup needs to check only the last run
 * that starts before a point, since earlier ones end sooner.
 */
#include "ostinato/byte_set.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace ostinato {

void ByteSet::add(Address a, uint64_t count) {
  if (count == 0) return;
  const uint64_t begin = a.value();
  const uint64_t end = begin + count;
  auto next = runs_.upper_bound(begin);  // the first run that starts after begin
  // A run that the bytes overlap or touch from its end grows in place (reading adds byte
  // after byte, so this is the usual case); the runs it then reaches merge into it.
  if (next != runs_.begin() && std::prev(next)->second >= begin) {
    const auto run = std::prev(next);
    if (run->second >= end) return;
    run->second = end;
    // A run that merely touches is merged too: with runs 10 to 20 and 30 to 40 (ends exclusive),
    // adding 15 bytes at 15 leaves the single run 10 to 40.
    while (next != runs_.end() && next->first <= run->second) {
      run->second = std::max(run->second, next->second);
      next = runs_.erase(next);
    }
    return;
  }
  // No earlier run reaches begin here, so only later runs can be absorbed into the new one.
  uint64_t run_end = end;
  while (next != runs_.end() && next->first <= run_end) {
    run_end = std::max(run_end, next->second);
    next = runs_.erase(next);
  }
  runs_.emplace_hint(next, begin, run_end);
}

void ByteSet::add(const ByteSet& other) {
  for (const auto& run : other.runs_) {
    add(Address(static_cast<uint32_t>(run.first)), run.second - run.first);
  }
}

void ByteSet::clip(Address end) {
  const uint64_t limit = end.value();
  // Runs that start at or past the limit go whole; of those left, only the last can cross it and
  // be cut.
  auto it = runs_.lower_bound(limit);
  runs_.erase(it, runs_.end());
  if (!runs_.empty() && runs_.rbegin()->second > limit) runs_.rbegin()->second = limit;
}

uint64_t ByteSet::size() const {
  uint64_t total = 0;
  for (const auto& run : runs_) total += run.second - run.first;
  return total;
}

bool ByteSet::contains(Address a) const {
  auto it = runs_.upper_bound(a.value());
  return it != runs_.begin() && std::prev(it)->second > a.value();
}

bool ByteSet::overlaps(const Region& region) const {
  if (region.empty()) return false;
  // Region ends are exclusive, so a run that starts exactly at region.end does not overlap.
  auto it = runs_.lower_bound(region.end.value());
  return it != runs_.begin() && std::prev(it)->second > region.begin.value();
}

ByteSet ByteSet::missing_from(const Region& region) const {
  ByteSet missing;
  if (region.empty()) return missing;
  uint64_t at = region.begin.value();
  const uint64_t end = region.end.value();
  auto it = runs_.upper_bound(at);
  // Step back when the preceding run covers at, so that its bytes are not reported missing.
  if (it != runs_.begin() && std::prev(it)->second > at) --it;
  for (; at < end; ++it) {
    // Each pass reports the gap before the next run, then jumps past that run: region 0 to 10 with
    // runs 2 to 4 and 8 to 12 gives 0 to 2 and 4 to 8.
    const uint64_t next = it == runs_.end() ? end : std::min<uint64_t>(it->first, end);
    if (next > at) missing.add(Address(static_cast<uint32_t>(at)), next - at);
    if (it == runs_.end()) break;
    if (it->second > at) at = it->second;
  }
  return missing;
}

Region ByteSet::span() const {
  if (runs_.empty()) return Region();
  return Region{Address(static_cast<uint32_t>(runs_.begin()->first)),
                Address(static_cast<uint32_t>(runs_.rbegin()->second))};
}

std::vector<Region> ByteSet::runs() const {
  std::vector<Region> list;
  list.reserve(runs_.size());
  for (const auto& run : runs_) {
    list.push_back(Region{Address(static_cast<uint32_t>(run.first)),
                          Address(static_cast<uint32_t>(run.second))});
  }
  return list;
}

std::string ByteSet::to_string() const {
  std::ostringstream out;
  for (auto it = runs_.begin(); it != runs_.end(); ++it) {
    if (it != runs_.begin()) out << ", ";
    // The printed end is the run's last byte, unlike the exclusive end stored.
    out << Address(static_cast<uint32_t>(it->first)) << "-"
        << Address(static_cast<uint32_t>(it->second - 1));
  }
  return out.str();
}

}  // namespace ostinato

/*
 * Holds a set of addresses as half-open runs and edits or compares them run by run. Queries about
 * one region, and most edits of one range, start from first_ending_after and look at the runs from
 * there on, while operations on two sets walk both sorted lists side by side. Each edit must leave
 * the runs sorted, non-empty and separated by at least one absent byte. The binary search,
 * first_missing and the run-by-run equality all depend on that.
 */
#include "ostinato/image/byte_set.h"

#include <algorithm>
#include <sstream>

namespace ostinato {

// Searching by end works because runs that do not overlap have ascending ends too. With runs [10,
// 20) and [30, 40), 19 gives 0, 20 gives 1 since the end is exclusive, and 40 gives 2, the size.
size_t ByteSet::first_ending_after(uint64_t at) const {
  const auto it = std::upper_bound(runs_.begin(), runs_.end(), at,
                                   [](uint64_t value, const Run& run) { return value < run.end; });
  return static_cast<size_t>(it - runs_.begin());
}

void ByteSet::add(Address a, uint64_t count) {
  if (count == 0) return;
  const uint64_t begin = a.value();
  const uint64_t end = begin + count;
  // Reading adds byte after byte, so growing or following the last run is the usual case.
  if (runs_.empty() || runs_.back().end < begin) {
    runs_.push_back(Run{begin, end});
    return;
  }
  // The last run reaches at least to begin here, and the runs before it end below its own begin,
  // so only its end can need to change.
  if (runs_.back().begin <= begin) {
    runs_.back().end = std::max(runs_.back().end, end);
    return;
  }
  // The runs that the bytes overlap or touch, [first, last), merge with them into one.
  size_t first = begin == 0 ? 0 : first_ending_after(begin - 1);
  // Searching from begin - 1 also finds a run that ends exactly at begin. With [10, 20) and [30,
  // 40), adding 10 bytes from 20 touches both: first is 0, last becomes 2, and one run [10, 40)
  // remains.
  size_t last = first;
  while (last < runs_.size() && runs_[last].begin <= end) ++last;
  if (first == last) {
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first), Run{begin, end});
    return;
  }
  Run& merged = runs_[first];
  merged.begin = std::min(merged.begin, begin);
  // Read before the erase below; the last run touched has the highest end of them.
  merged.end = std::max(runs_[last - 1].end, end);
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
              runs_.begin() + static_cast<std::ptrdiff_t>(last));
}

void ByteSet::add(const ByteSet& other) {
  if (other.runs_.empty() || &other == this) return;
  if (runs_.empty()) {
    runs_ = other.runs_;
    return;
  }
  // One merge of the two sorted lists, in place from the back (no list of their own),
  // then the runs that touch joined.
  size_t mine = runs_.size();
  // Filling from the back never overwrites an own run still to be read, since k stays at or above
  // mine. Once theirs is 0, the own runs left are already in place.
  size_t theirs = other.runs_.size();
  runs_.resize(mine + theirs);
  for (size_t k = mine + theirs; theirs > 0;) {
    if (mine > 0 && runs_[mine - 1].begin > other.runs_[theirs - 1].begin) {
      runs_[--k] = runs_[--mine];
    } else {
      runs_[--k] = other.runs_[--theirs];
    }
  }
  size_t last = 0;
  for (size_t k = 1; k < runs_.size(); ++k) {
    if (runs_[last].end >= runs_[k].begin) {
      // The max matters when a run lies inside the one before: [10, 40) and [20, 30) join to [10,
      // 40).
      runs_[last].end = std::max(runs_[last].end, runs_[k].end);
    } else {
      runs_[++last] = runs_[k];
    }
  }
  runs_.resize(last + 1);
}

// Whole runs go first, after which only the new last run can still cross the limit.
void ByteSet::clip(Address end) {
  const uint64_t limit = end.value();
  while (!runs_.empty() && runs_.back().begin >= limit) runs_.pop_back();
  if (!runs_.empty() && runs_.back().end > limit) runs_.back().end = limit;
}

void ByteSet::remove(Address a, uint64_t count) {
  if (count == 0) return;
  const uint64_t begin = a.value();
  const uint64_t end = begin + count;
  // Searched from begin itself, unlike in add: a run that merely ends at begin loses nothing.
  const size_t first = first_ending_after(begin);
  if (first == runs_.size() || runs_[first].begin >= end) return;
  // A run that holds the bytes with some to spare on both sides splits in two.
  if (runs_[first].begin < begin && runs_[first].end > end) {
    // Saved before the end is cut: taking 20 to 29 out of [10, 40) leaves [10, 20) and [30, 40).
    const Run tail{end, runs_[first].end};
    runs_[first].end = begin;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(first) + 1, tail);
    return;
  }
  size_t keep_from = first;  // runs [keep_from, drop_to) go
  if (runs_[first].begin < begin) {
    runs_[first].end = begin;
    ++keep_from;
  }
  size_t drop_to = keep_from;
  while (drop_to < runs_.size() && runs_[drop_to].end <= end) ++drop_to;
  // The run after the dropped ones may be covered only in part; it keeps its upper bytes.
  if (drop_to < runs_.size() && runs_[drop_to].begin < end) runs_[drop_to].begin = end;
  runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(keep_from),
              runs_.begin() + static_cast<std::ptrdiff_t>(drop_to));
}

// The result is built in kept while both lists stay unchanged, so removing a set from itself also
// works and leaves it empty.
void ByteSet::remove(const ByteSet& other) {
  if (runs_.empty() || other.runs_.empty()) return;
  std::vector<Run> kept;
  kept.reserve(runs_.size() + other.runs_.size());
  size_t j = 0;
  for (Run run : runs_) {
    while (j < other.runs_.size() && other.runs_[j].end <= run.begin) ++j;
    // j only moves past holes that end before this run, while k scans ahead, because one hole can
    // reach into several runs.
    size_t k = j;
    while (k < other.runs_.size() && other.runs_[k].begin < run.end) {
      const Run& hole = other.runs_[k];
      if (hole.begin > run.begin) kept.push_back(Run{run.begin, hole.begin});
      // run is a copy that shrinks from the front; when the hole reaches its end, nothing is left
      // to push after the loop.
      run.begin = std::max(run.begin, hole.end);
      if (hole.end >= run.end) break;
      ++k;
    }
    if (run.begin < run.end) kept.push_back(run);
  }
  runs_ = std::move(kept);
}

uint64_t ByteSet::size() const {
  uint64_t total = 0;
  for (const Run& run : runs_) total += run.end - run.begin;
  return total;
}

bool ByteSet::overlaps(const Region& region) const {
  if (region.empty()) return false;
  // One run decides: if the first that ends after region.begin starts at or past region.end, so do
  // all later ones.
  const size_t i = first_ending_after(region.begin.value());
  return i < runs_.size() && runs_[i].begin < region.end.value();
}

bool ByteSet::covers(const Region& region) const {
  return first_missing(region) == region.end;
}

Address ByteSet::first_missing(const Region& region) const {
  if (region.empty()) return region.end;
  const size_t i = first_ending_after(region.begin.value());
  if (i == runs_.size() || runs_[i].begin > region.begin.value()) return region.begin;
  // Runs never touch, so the byte after the run holding region.begin is missing.
  return runs_[i].end >= region.end.value() ? region.end
                                            : Address(static_cast<uint32_t>(runs_[i].end));
}

ByteSet ByteSet::missing_from(const Region& region) const {
  ByteSet missing;
  if (region.empty()) return missing;
  uint64_t at = region.begin.value();
  const uint64_t end = region.end.value();
  // Walks the gaps. For [10, 20) and [30, 40) and the region 15 up to 35, at goes from 15 to 20,
  // the gap [20, 30) is stored, and at 40 the loop ends.
  for (size_t i = first_ending_after(at); at < end; ++i) {
    const uint64_t next = i == runs_.size() ? end : std::min(runs_[i].begin, end);
    if (next > at) missing.runs_.push_back(Run{at, next});
    if (i == runs_.size()) break;
    at = std::max(at, runs_[i].end);
  }
  return missing;
}

ByteSet ByteSet::intersection(const ByteSet& other) const {
  ByteSet both;
  size_t i = 0;
  size_t j = 0;
  while (i < runs_.size() && j < other.runs_.size()) {
    const Run& a = runs_[i];
    const Run& b = other.runs_[j];
    const uint64_t begin = std::max(a.begin, b.begin);
    const uint64_t end = std::min(a.end, b.end);
    if (begin < end) both.runs_.push_back(Run{begin, end});
    // The run that ends first can meet nothing further in the other set, so it is the one to
    // leave.
    if (a.end < b.end) {
      ++i;
    } else {
      ++j;
    }
  }
  return both;
}

Region ByteSet::span() const {
  if (runs_.empty()) return Region();
  return Region{Address(static_cast<uint32_t>(runs_.front().begin)),
                Address(static_cast<uint32_t>(runs_.back().end))};
}

std::vector<Region> ByteSet::runs() const {
  std::vector<Region> list;
  list.reserve(runs_.size());
  for (const Run& run : runs_) {
    list.push_back(Region{Address(static_cast<uint32_t>(run.begin)),
                          Address(static_cast<uint32_t>(run.end))});
  }
  return list;
}

std::string ByteSet::to_string() const {
  std::ostringstream out;
  for (size_t i = 0; i < runs_.size(); ++i) {
    if (i != 0) out << ", ";
    // The stored end is exclusive, hence the - 1 for the last address; no run is empty, so it
    // never falls below begin.
    out << Address(static_cast<uint32_t>(runs_[i].begin)) << "-"
        << Address(static_cast<uint32_t>(runs_[i].end - 1));
  }
  return out.str();
}

}  // namespace ostinato

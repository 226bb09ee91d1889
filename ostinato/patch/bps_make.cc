// BPS patches: the writer, which finds moved and repeated data through an index of the
// 8-byte windows of the source and of the target written so far.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ostinato/image/byte_order.h"
#include "ostinato/patch/bps.h"

namespace ostinato {
namespace {

void put_number(std::string* out, uint64_t value) {
  while (true) {
    const uint8_t bits = value & 0x7f;
    value >>= 7;
    if (value == 0) {
      out->push_back(static_cast<char>(0x80 | bits));
      return;
    }
    out->push_back(static_cast<char>(bits));
    --value;
  }
}

void put_action(std::string* out, BpsAction action, uint64_t length) {
  put_number(out, (length - 1) << 2 | action);
}

// A relative place: the distance from `from` to `to`, its sign in the low bit.
void put_relative(std::string* out, uint64_t from, uint64_t to) {
  put_number(out, to >= from ? (to - from) << 1 : (from - to) << 1 | 1);
}

// Matches are found through windows of this many bytes; a copy shorter than one is not
// worth its offset.
constexpr size_t kWindow = 8;
// Positions kept per bucket of the index: the first ones, so that a long run of one byte
// (free space) does not make every look-up walk all of it.
constexpr size_t kPositionsPerBucket = 4;
constexpr uint32_t kNoPosition = 0xffffffff;
// A run that SourceRead covers from here on is taken without looking for copies.
constexpr size_t kLongRead = 32;

uint64_t window_at(absl::string_view bytes, size_t at) {
  uint64_t key = 0;
  std::memcpy(&key, bytes.data() + at, kWindow);
  return key;
}

// The window index: for each bucket of a hash of the 8-byte windows, the first positions
// of the windows that fall into it. Windows that share a bucket without being equal only
// cost a comparison: every candidate is measured against the bytes themselves.
class WindowIndex {
 public:
  // An index for about count windows: a bucket for each, in a power of two.
  explicit WindowIndex(size_t count) {
    size_t buckets = 1024;
    while (buckets < count) buckets <<= 1;
    mask_ = buckets - 1;
    positions_.assign(buckets * kPositionsPerBucket, kNoPosition);
  }
  void add(absl::string_view bytes, size_t at) {
    uint32_t* slots = bucket(window_at(bytes, at));
    for (size_t i = 0; i < kPositionsPerBucket; ++i) {
      if (slots[i] == kNoPosition) {
        slots[i] = static_cast<uint32_t>(at);
        return;
      }
    }
  }
  // The positions of the bucket of key (kNoPosition for an empty slot).
  const uint32_t* find(uint64_t key) { return bucket(key); }

 private:
  uint32_t* bucket(uint64_t key) {
    const uint64_t hash = (key * 0x9e3779b97f4a7c15ull) >> 29;
    return &positions_[(hash & mask_) * kPositionsPerBucket];
  }

  size_t mask_;
  std::vector<uint32_t> positions_;
};

// How many bytes from a[from] on equal those of target from at on (a may be target).
size_t match_length(absl::string_view a, size_t from, absl::string_view target, size_t at) {
  size_t n = 0;
  while (from + n < a.size() && at + n < target.size() && a[from + n] == target[at + n]) ++n;
  return n;
}

}  // namespace

uint32_t crc32_of(absl::string_view bytes) {
  return static_cast<uint32_t>(
      crc32_z(0L, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string make_bps(absl::string_view source, absl::string_view target) {
  std::string out(kBpsMagic);
  put_number(&out, source.size());
  put_number(&out, target.size());
  put_number(&out, 0);  // no metadata

  WindowIndex source_index(source.size());
  for (size_t i = 0; i + kWindow <= source.size(); ++i) source_index.add(source, i);
  WindowIndex target_index(target.size());
  size_t indexed = 0;  // target windows before this are in target_index

  uint64_t source_relative = 0;  // where the last SourceCopy ended
  uint64_t target_relative = 0;  // where the last TargetCopy ended
  size_t literal_start = 0;
  size_t pos = 0;
  auto flush_literal = [&] {
    if (literal_start == pos) return;
    put_action(&out, kTargetRead, pos - literal_start);
    out.append(target.data() + literal_start, pos - literal_start);
  };
  while (pos < target.size()) {
    const size_t read = match_length(source, pos, target, pos);
    size_t best = 0;
    BpsAction kind = kTargetRead;
    size_t from = 0;
    // A run of the byte before: a TargetCopy that overlaps what it writes.
    if (read < kLongRead && pos > 0) {
      best = match_length(target, pos - 1, target, pos);
      kind = kTargetCopy;
      from = pos - 1;
    }
    if (read < kLongRead && pos + kWindow <= target.size()) {
      const uint64_t key = window_at(target, pos);
      // The longest match among the positions that an index holds for this window.
      const auto try_copies = [&](WindowIndex& index, absl::string_view bytes,
                                  BpsAction action) {
        const uint32_t* found = index.find(key);
        for (size_t i = 0; i < kPositionsPerBucket && found[i] != kNoPosition; ++i) {
          const size_t length = match_length(bytes, found[i], target, pos);
          if (length > best) {
            best = length;
            kind = action;
            from = found[i];
          }
        }
      };
      try_copies(source_index, source, kSourceCopy);
      try_copies(target_index, target, kTargetCopy);
    }
    // A copy pays for its offset; a short SourceRead in the middle of new bytes pays
    // for the TargetRead that follows it.
    size_t length = 0;
    if (read > 0 && read + 4 >= best && (read >= 2 || literal_start == pos)) {
      length = read;
      kind = kSourceRead;
    } else if (best >= kWindow) {
      length = best;
    }
    if (length == 0) {
      ++pos;
    } else {
      flush_literal();
      put_action(&out, kind, length);
      if (kind == kSourceCopy) {
        put_relative(&out, source_relative, from);
        source_relative = from + length;
      } else if (kind == kTargetCopy) {
        put_relative(&out, target_relative, from);
        target_relative = from + length;
      }
      pos += length;
      literal_start = pos;
    }
    // Windows that lie wholly in what is written are copyable from.
    for (; indexed + kWindow <= pos; ++indexed) target_index.add(target, indexed);
  }
  flush_literal();
  append_little_endian(&out, crc32_of(source), 4);
  append_little_endian(&out, crc32_of(target), 4);
  append_little_endian(&out, crc32_of(out), 4);
  return out;
}

}  // namespace ostinato

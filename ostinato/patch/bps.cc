// BPS patches: the writer, which finds moved and repeated data through an index of the
// 8-byte windows of the source and of the target written so far, and the reader.
#include "ostinato/patch/bps.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "absl/status/status.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"

namespace ostinato {
namespace {

enum Action : uint64_t { kSourceRead = 0, kTargetRead = 1, kSourceCopy = 2, kTargetCopy = 3 };
constexpr size_t kFooterSize = 12;

// ---- Writing ----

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

void put_action(std::string* out, Action action, uint64_t length) {
  put_number(out, (length - 1) << 2 | action);
}

// A relative place: the distance from `from` to `to`, its sign in the low bit.
void put_relative(std::string* out, uint64_t from, uint64_t to) {
  put_number(out, to >= from ? (to - from) << 1 : (from - to) << 1 | 1);
}

void put_le32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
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
    Action kind = kTargetRead;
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
                                  Action action) {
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
  put_le32(&out, crc32_of(source));
  put_le32(&out, crc32_of(target));
  put_le32(&out, crc32_of(out));
  return out;
}

// ---- Reading ----

namespace {

std::string hex32(uint32_t value) { return absl::StrFormat("0x%08x", value); }

uint32_t get_le32(absl::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// Reads the patch's numbers and data, up to its footer.
class PatchReader {
 public:
  // body: the patch's bytes from base up to its footer.
  PatchReader(absl::string_view body, size_t base, const std::string& name)
      : body_(body), base_(base), name_(name) {}

  // The place in the whole patch of the next byte.
  size_t pos() const { return base_ + pos_; }
  bool done() const { return pos_ == body_.size(); }

  // The number at the current place; an error when the patch ends inside it or it does
  // not fit in 64 bits.
  absl::StatusOr<uint64_t> number() {
    const size_t start = pos();
    uint64_t value = 0;
    uint64_t shift = 1;
    while (true) {
      if (pos_ == body_.size()) {
        return error(absl::StrCat("the number at byte ", start,
                                  " runs into the checksums (truncated)"));
      }
      const uint8_t byte = static_cast<uint8_t>(body_[pos_++]);
      const uint64_t bits = byte & 0x7f;
      constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
      if (bits > (kMax - value) / shift) return overflow(start);
      value += bits * shift;
      if (byte & 0x80) return value;
      if (shift > (kMax >> 7)) return overflow(start);
      shift <<= 7;
      if (value > kMax - shift) return overflow(start);
      value += shift;
    }
  }

  // The next count bytes; an error when the patch holds fewer before its footer.
  absl::StatusOr<absl::string_view> bytes(uint64_t count, size_t action) {
    if (count > body_.size() - pos_) {
      return error(absl::StrCat("the TargetRead at byte ", action, " needs ", count,
                                " bytes and the patch has ", body_.size() - pos_,
                                " before its checksums (truncated)"));
    }
    const absl::string_view data = body_.substr(pos_, count);
    pos_ += count;
    return data;
  }

  absl::Status error(const std::string& what) const {
    return absl::InvalidArgumentError(absl::StrCat(name_, " is not a valid BPS patch: ", what));
  }

 private:
  absl::Status overflow(size_t start) const {
    return error(absl::StrCat("the number at byte ", start, " does not fit in 64 bits"));
  }

  absl::string_view body_;
  size_t base_;
  const std::string& name_;
  size_t pos_ = 0;
};

// Moves a relative place by the signed distance in encoded; an error when it leaves
// [0, limit].
bool move_relative(uint64_t encoded, uint64_t limit, uint64_t* place) {
  const uint64_t distance = encoded >> 1;
  if (encoded & 1) {
    if (distance > *place) return false;
    *place -= distance;
  } else {
    if (distance > limit - *place) return false;
    *place += distance;
  }
  return true;
}

}  // namespace

absl::StatusOr<std::string> apply_bps(absl::string_view source, absl::string_view patch,
                                      const BpsNames& names) {
  if (patch.substr(0, kBpsMagic.size()) != kBpsMagic) {
    return absl::InvalidArgumentError(
        absl::StrCat(names.patch, " is not a BPS patch: it does not start with \"BPS1\""));
  }
  if (patch.size() < kBpsMagic.size() + 3 + kFooterSize) {
    return absl::InvalidArgumentError(
        absl::StrCat(names.patch, " is not a valid BPS patch: its ", patch.size(),
                     " bytes cannot hold the sizes and checksums (truncated)"));
  }
  const size_t footer = patch.size() - kFooterSize;
  const uint32_t source_crc = get_le32(patch, footer);
  const uint32_t target_crc = get_le32(patch, footer + 4);
  const uint32_t patch_crc = get_le32(patch, footer + 8);
  const uint32_t actual_patch_crc = crc32_of(patch.substr(0, footer + 8));
  if (actual_patch_crc != patch_crc) {
    return absl::InvalidArgumentError(absl::StrCat(
        names.patch, " is damaged or truncated: it says its CRC32 is ", hex32(patch_crc),
        ", and its bytes have ", hex32(actual_patch_crc)));
  }
  const uint32_t actual_source_crc = crc32_of(source);
  if (actual_source_crc != source_crc) {
    return absl::InvalidArgumentError(absl::StrCat(
        names.patch, " was made for an image with CRC32 ", hex32(source_crc), ", and ",
        names.source, " has ", hex32(actual_source_crc)));
  }

  PatchReader reader(patch.substr(kBpsMagic.size(), footer - kBpsMagic.size()),
                     kBpsMagic.size(), names.patch);
  absl::StatusOr<uint64_t> source_size = reader.number();
  if (!source_size.ok()) return source_size.status();
  absl::StatusOr<uint64_t> target_size = reader.number();
  if (!target_size.ok()) return target_size.status();
  absl::StatusOr<uint64_t> metadata_size = reader.number();
  if (!metadata_size.ok()) return metadata_size.status();
  if (*source_size != source.size()) {
    return absl::InvalidArgumentError(absl::StrCat(
        names.patch, " was made for an image of ", *source_size, " bytes, and ",
        names.source, " has ", source.size()));
  }
  if (*target_size > kBpsMaxSize) {
    return reader.error(absl::StrCat("it would make a file of ", *target_size,
                                     " bytes, more than the ", kBpsMaxSize, " it may"));
  }
  absl::StatusOr<absl::string_view> metadata = reader.bytes(*metadata_size, reader.pos());
  if (!metadata.ok()) return reader.error("its metadata runs past its end");

  std::string out;
  out.reserve(static_cast<size_t>(std::min<uint64_t>(*target_size, source.size() * 2 + 4096)));
  uint64_t source_relative = 0;
  uint64_t target_relative = 0;
  while (!reader.done()) {
    const size_t action = reader.pos();
    absl::StatusOr<uint64_t> word = reader.number();
    if (!word.ok()) return word.status();
    const uint64_t kind = *word & 3;
    const uint64_t length = (*word >> 2) + 1;
    static const char* const kNames[] = {"SourceRead", "TargetRead", "SourceCopy",
                                         "TargetCopy"};
    const std::string what = absl::StrCat("the ", kNames[kind], " at byte ", action);
    if (length > *target_size - out.size()) {
      return reader.error(absl::StrCat(what, " writes ", length, " bytes at ", out.size(),
                                       ", past the end of the ", *target_size,
                                       "-byte patched file"));
    }
    switch (kind) {
      case kSourceRead:
        if (out.size() + length > source.size()) {
          return reader.error(absl::StrCat(what, " reads past the end of the ",
                                           source.size(), "-byte image"));
        }
        out.append(source.data() + out.size(), length);
        break;
      case kTargetRead: {
        absl::StatusOr<absl::string_view> data = reader.bytes(length, action);
        if (!data.ok()) return data.status();
        out.append(data->data(), data->size());
        break;
      }
      case kSourceCopy: {
        absl::StatusOr<uint64_t> offset = reader.number();
        if (!offset.ok()) return offset.status();
        if (!move_relative(*offset, source.size(), &source_relative) ||
            length > source.size() - source_relative) {
          return reader.error(absl::StrCat(what, " copies from outside the ",
                                           source.size(), "-byte image"));
        }
        out.append(source.data() + source_relative, length);
        source_relative += length;
        break;
      }
      case kTargetCopy: {
        absl::StatusOr<uint64_t> offset = reader.number();
        if (!offset.ok()) return offset.status();
        if (!move_relative(*offset, out.size(), &target_relative) ||
            target_relative >= out.size()) {
          return reader.error(absl::StrCat(what, " copies from a byte not written yet"));
        }
        // The copy may reach into what it writes, repeating the bytes from its start: in
        // pieces of at most what lies between its start and the end, each piece reading
        // only bytes already there (and no reallocation while it is read).
        out.reserve(out.size() + length);
        for (uint64_t left = length; left > 0;) {
          const size_t piece =
              static_cast<size_t>(std::min<uint64_t>(left, out.size() - target_relative));
          out.append(out.data() + target_relative, piece);
          target_relative += piece;
          left -= piece;
        }
        break;
      }
    }
  }
  if (out.size() != *target_size) {
    return reader.error(absl::StrCat("its actions write ", out.size(), " of the ",
                                     *target_size, " bytes of the patched file (truncated)"));
  }
  const uint32_t actual_target_crc = crc32_of(out);
  if (actual_target_crc != target_crc) {
    return absl::InvalidArgumentError(absl::StrCat(
        names.patch, " should make a file with CRC32 ", hex32(target_crc),
        ", and applied to ", names.source, " it made one with ", hex32(actual_target_crc)));
  }
  return out;
}

}  // namespace ostinato

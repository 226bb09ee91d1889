// BPS patches: the reader, which applies a patch to its source; the writer is in
// bps_make.cc.
#include "ostinato/patch/bps.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "absl/status/status.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"
#include "ostinato/image/byte_order.h"

namespace ostinato {
namespace {

std::string hex32(uint32_t value) { return absl::StrFormat("0x%08x", value); }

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
    // Kept before any byte is consumed, so that messages name the number's first byte and not the
    // place where reading stopped.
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
      // Dividing instead of multiplying keeps the test itself from overflowing: bits * shift fits
      // on top of value exactly when bits is at most this quotient.
      if (bits > (kMax - value) / shift) return overflow(start);
      value += bits * shift;
      if (byte & 0x80) return value;
      // Another shift by 7 would push the set bit out of 64 bits. The shift can reach 2^63 at the
      // tenth byte, so a number that goes on after ten bytes is refused.
      if (shift > (kMax >> 7)) return overflow(start);
      shift <<= 7;
      if (value > kMax - shift) return overflow(start);
      // Each continuation adds one unit of the next place. The bytes 0x00 0x80 give 0, then 0 +
      // 128 from this step, then 0 * 128 more: 128, where 0x80 alone is 0.
      value += shift;
    }
  }

  // The next count bytes; an error when the patch holds fewer before its footer.
  absl::StatusOr<absl::string_view> bytes(uint64_t count, size_t action) {
    // Compared with what is left rather than by adding count to pos_, which could wrap for a huge
    // count.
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
  // A reference, as body_ is a view: the name and the patch's bytes must outlive the reader.
  const std::string& name_;
  size_t pos_ = 0;
};

// Moves a relative place by the signed distance in encoded; an error when it leaves
// [0, limit].
bool move_relative(uint64_t encoded, uint64_t limit, uint64_t* place) {
  // An encoded 5 is binary 101: distance 2, sign bit set, so a place of 10 becomes 8. On failure
  // the place is left as it was.
  const uint64_t distance = encoded >> 1;
  if (encoded & 1) {
    if (distance > *place) return false;
    *place -= distance;
  } else {
    // The subtraction relies on the caller's place being within the limit already; otherwise it
    // would wrap and let the move through.
    if (distance > limit - *place) return false;
    *place += distance;
  }
  return true;
}

}  // namespace

// The checksums of the patch and the source are compared before any number is read; then the sizes
// are checked, the actions append to the output in order, and the result's checksum decides
// whether it is returned.
absl::StatusOr<std::string> apply_bps(absl::string_view source, absl::string_view patch,
                                      const BpsNames& names) {
  if (patch.substr(0, kBpsMagic.size()) != kBpsMagic) {
    return absl::InvalidArgumentError(
        absl::StrCat(names.patch, " is not a BPS patch: it does not start with \"BPS1\""));
  }
  // Each of the three sizes takes at least one byte, so the shortest patch is 4 + 3 + 12 = 19
  // bytes. This also keeps the footer's position below from wrapping.
  if (patch.size() < kBpsMagic.size() + 3 + kBpsFooterSize) {
    return absl::InvalidArgumentError(
        absl::StrCat(names.patch, " is not a valid BPS patch: its ", patch.size(),
                     " bytes cannot hold the sizes and checksums (truncated)"));
  }
  const size_t footer = patch.size() - kBpsFooterSize;
  const uint32_t source_crc = read_little_endian(patch, footer, 4);
  const uint32_t target_crc = read_little_endian(patch, footer + 4, 4);
  const uint32_t patch_crc = read_little_endian(patch, footer + 8, 4);
  // The patch's checksum covers all but its own last 4 bytes, so it includes the two checksums
  // stored before it.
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

  // The reader sees neither magic nor footer, so an action cannot take checksum bytes as data; the
  // base of 4 makes its positions count from the patch's start.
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
  // Refused before the output takes any memory.
  if (*target_size > kBpsMaxSize) {
    return reader.error(absl::StrCat("it would make a file of ", *target_size,
                                     " bytes, more than the ", kBpsMaxSize, " it may"));
  }
  // The metadata is read only to step over it. The error is replaced because the one from bytes()
  // speaks of a TargetRead.
  absl::StatusOr<absl::string_view> metadata = reader.bytes(*metadata_size, reader.pos());
  if (!metadata.ok()) return reader.error("its metadata runs past its end");

  std::string out;
  // Only a first guess, tied to the source so that a large claimed size alone reserves little: for
  // a 1000-byte source at most 6096 bytes. The string grows if more is written.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(*target_size, source.size() * 2 + 4096)));
  // Both places start at 0 and carry over from one copy to the next of the same kind; the other
  // actions leave them alone.
  uint64_t source_relative = 0;
  uint64_t target_relative = 0;
  while (!reader.done()) {
    const size_t action = reader.pos();
    absl::StatusOr<uint64_t> word = reader.number();
    if (!word.ok()) return word.status();
    // A word of 13 is binary 1101: kind 1, TargetRead, and length 3 + 1 = 4. The added one means
    // that no action is empty.
    const uint64_t kind = *word & 3;
    const uint64_t length = (*word >> 2) + 1;
    static const char* const kNames[] = {"SourceRead", "TargetRead", "SourceCopy",
                                         "TargetCopy"};
    const std::string what = absl::StrCat("the ", kNames[kind], " at byte ", action);
    // The output never exceeds the target size, so the subtraction cannot wrap. Passing this test
    // also bounds length by kBpsMaxSize, which keeps the later sums with it small.
    if (length > *target_size - out.size()) {
      return reader.error(absl::StrCat(what, " writes ", length, " bytes at ", out.size(),
                                       ", past the end of the ", *target_size,
                                       "-byte patched file"));
    }
    switch (kind) {
      case kSourceRead:
        // SourceRead has no offset of its own: the output's current size is the place in the
        // source.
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
        // The move is tested first, since only a place inside the source makes the subtraction
        // after it valid.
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
        // The move may land on the output's end, but no byte is there yet, so the second test
        // refuses it. A TargetCopy as the first action fails here too.
        if (!move_relative(*offset, out.size(), &target_relative) ||
            target_relative >= out.size()) {
          return reader.error(absl::StrCat(what, " copies from a byte not written yet"));
        }
        // The copy may reach into what it writes, repeating the bytes from its start: in
        // pieces of at most what lies between its start and the end, each piece reading
        // only bytes already there (and no reallocation while it is read).
        out.reserve(out.size() + length);
        // With "ab" written, a place of 0 and a length of 5, the pieces are "ab", "ab" and "a",
        // giving "abababa". The gap between place and end stays the same after a full piece, so a
        // piece is never empty.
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
  // Only a shortfall can get here, as an action that would write too much was refused above.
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

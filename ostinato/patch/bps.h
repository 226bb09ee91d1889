// BPS patches: "BPS1", the source size, the target size and the metadata size as
// variable-length numbers, the metadata, then actions that write the target from its
// start, and the CRC32s of the source, of the target and of the patch before them, each
// 4 bytes little-endian. An action is a number whose two low bits are its kind and whose
// other bits its length less one:
//   SourceRead  (0)  the source's bytes at the same place as the output
//   TargetRead  (1)  the bytes that follow in the patch
//   SourceCopy  (2)  source bytes from a place given relative to the end of the last one
//   TargetCopy  (3)  output bytes already written, the same way (a copy may overlap
//                    what it writes: it repeats bytes)
// A number is 7 bits per byte, lowest first, the last byte's high bit set, each byte but
// the first standing for one more than its bits say, so that every number has one form.
// The relative places are numbers whose low bit is the sign.
//
// Example:
//   const std::string patch = make_bps(original, changed);
//   absl::StatusOr<std::string> again = apply_bps(original, patch);  // == changed
#ifndef OSTINATO_PATCH_BPS_H_
#define OSTINATO_PATCH_BPS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "absl/status/statusor.h"
#include "absl/strings/string_view.h"

namespace ostinato {

// The magic that starts a BPS patch.
inline constexpr absl::string_view kBpsMagic = "BPS1";
// The kinds of action, in an action number's two low bits.
enum BpsAction : uint64_t {
  kSourceRead = 0,
  kTargetRead = 1,
  kSourceCopy = 2,
  kTargetCopy = 3
};
// The footer's size: the three CRC32s.
inline constexpr size_t kBpsFooterSize = 12;

// The largest patched file that apply_bps makes (64 MiB): a patch may name any size.
inline constexpr uint64_t kBpsMaxSize = uint64_t{64} << 20;

// zlib's CRC32 of bytes, the checksum that BPS patches carry.
uint32_t crc32_of(absl::string_view bytes);

// The BPS patch that turns source into target, without metadata: runs of target that lie
// where they are in source are SourceRead actions, runs found elsewhere in source (a moved
// table) SourceCopy actions, repeats of what target already holds TargetCopy actions, and
// the rest TargetRead actions.
std::string make_bps(absl::string_view source, absl::string_view target);

// How apply_bps names the patch and the file it is applied to in its messages.
struct BpsNames {
  std::string patch = "the patch";
  std::string source = "the image";
};

// Source with patch applied. InvalidArgument, with a message naming the patch as names
// says, when patch is no BPS patch, its CRC32 is not the one it carries ("<patch> is
// damaged: ..."), source is not the file it was made for ("<patch> was made for an image
// with CRC32 0x<8 hex digits>, and <source> has 0x<8 hex digits>"), an action reads or
// writes past the end of a file or of the patch, a number does not fit in 64 bits, the
// actions do not write the whole target, the target would be larger than kBpsMaxSize,
// or the result's CRC32 is not the one the patch carries.
absl::StatusOr<std::string> apply_bps(absl::string_view source, absl::string_view patch,
                                      const BpsNames& names = BpsNames());

}  // namespace ostinato

#endif  // OSTINATO_PATCH_BPS_H_

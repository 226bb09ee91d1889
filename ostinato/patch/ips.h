// IPS patches: "PATCH", then records of a 3-byte big-endian file offset and a 2-byte
// size followed by that many bytes (a size of 0: an RLE record, a 2-byte count and the
// one byte to repeat), then "EOF". A record may write past the end of the file, which
// grows it; nothing in the format names the file it was made for, nor checks the result.
// Some patchers add a 3-byte size after "EOF" to which the file is cut: make_ips never
// writes one (a file that shrinks is refused), apply_ips reads it.
//
// An offset of 0x454f46 reads as "EOF": no record of make_ips starts there.
//
// Example:
//   absl::StatusOr<std::string> patch = make_ips(original, changed);
//   if (!patch.ok()) ...                        // patch.status().message() says why
//   absl::StatusOr<std::string> again = apply_ips(original, *patch);  // == changed
#ifndef OSTINATO_PATCH_IPS_H_
#define OSTINATO_PATCH_IPS_H_

#include <cstddef>
#include <string>

#include "absl/status/statusor.h"
#include "absl/strings/string_view.h"

namespace ostinato {

// The magic that starts an IPS patch, and the marker that ends its records.
inline constexpr absl::string_view kIpsMagic = "PATCH";
inline constexpr absl::string_view kIpsEnd = "EOF";
// The largest file an IPS patch can describe: records start below 2^24 and hold at most
// 0xffff bytes.
inline constexpr size_t kIpsMaxSize = 0xffffff + 0xffff;

// The IPS patch that turns source into target: the changed bytes in records, a run of
// nine or more of one byte as an RLE record. InvalidArgument, saying why, when IPS cannot
// express the change: target shorter than source, or larger than kIpsMaxSize.
absl::StatusOr<std::string> make_ips(absl::string_view source, absl::string_view target);

// Source with patch applied. InvalidArgument when the patch does not start with the
// magic, ends inside a record or before "EOF" (truncated), has bytes after it other than
// a 3-byte size, or that size is past the end of the file; the message starts with name
// and gives the place in the patch.
absl::StatusOr<std::string> apply_ips(absl::string_view source, absl::string_view patch,
                                      absl::string_view name = "the patch");

}  // namespace ostinato

#endif  // OSTINATO_PATCH_IPS_H_

// Fuzz target: arbitrary bytes as an IPS or BPS patch of a fixed 1 KiB image. With the
// first byte odd, a patch that starts with "BPS1" gets the checksums a patcher would
// write for that image before it is read, so that the reader goes on past them into the
// actions; the rest of the input is the patch. The readers never stop the program.
//
// Besides surviving, a patch that applies gives a file that our own writers turn back
// into patches of both formats (IPS: unless the file shrank) that apply to that file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ostinato/patch/bps.h"
#include "ostinato/patch/ips.h"
#include "ostinato/patch/patch.h"

namespace ostinato {
namespace {

// The image patched: bytes that repeat nowhere near, so that copies find their place.
std::string fixed_image() {
  std::string image(1024, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 37) ^ (i >> 3));
  return image;
}

void put_le32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>(value >> (8 * i));
}

// The largest result whose patches are made again: the writers' cost grows with it.
constexpr size_t kMaxRoundTrip = 1 << 13;

}  // namespace
}  // namespace ostinato

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostinato;
  fuzz::install_fatal_trap();
  if (size == 0) return 0;
  static const std::string* const source = new std::string(fixed_image());
  const bool seal = data[0] & 1;
  std::string patch(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (seal && patch.size() >= 16 && patch.compare(0, 4, kBpsMagic.data(), 4) == 0) {
    put_le32(&patch, patch.size() - 12, crc32_of(*source));
    const absl::string_view sealed(patch.data(), patch.size() - 4);
    put_le32(&patch, patch.size() - 4, crc32_of(sealed));
  }
  const absl::StatusOr<std::string> result = apply_patch(*source, patch);
  if (!result.ok()) {
    fuzz::check(!result.status().message().empty(), "a refusal without a reason");
    return 0;
  }
  if (result->size() > kMaxRoundTrip) return 0;
  const absl::StatusOr<std::string> bps = apply_bps(*source, make_bps(*source, *result));
  fuzz::check(bps.ok() && *bps == *result, "our BPS patch does not make the patched file");
  if (result->size() >= source->size()) {
    const absl::StatusOr<std::string> ips_patch = make_ips(*source, *result);
    fuzz::check(ips_patch.ok(), "IPS refuses a file that does not shrink");
    const absl::StatusOr<std::string> ips = apply_ips(*source, *ips_patch);
    fuzz::check(ips.ok() && *ips == *result, "our IPS patch does not make the patched file");
  }
  return 0;
}

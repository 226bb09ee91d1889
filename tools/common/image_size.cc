/*
 * Warns about a loaded but short ROM file, turning file sizes into image addresses by taking off
 * the header.
 */
#include "tools/common/image_size.h"

#include "absl/log/log.h"

namespace ostinato {

void warn_short_file(const Rom& rom, const std::string& path) {
  constexpr size_t kFull = Rom::kHeaderSize + Rom::kImageSize;
  const size_t loaded = rom.loaded_size();
  if (!rom.loaded() || loaded >= kFull) return;
  // A 10-byte file ends inside the header, where the unsigned subtraction would wrap around, so
  // the first missing address is 0.
  const Address first_missing(
      static_cast<uint32_t>(loaded > Rom::kHeaderSize ? loaded - Rom::kHeaderSize : 0));
  LOG(WARNING) << "ROM image " << path << " has " << loaded << " bytes, " << kFull - loaded
               << " fewer than a full ROM file (" << kFull << "): "
               << (loaded < Rom::kHeaderSize ? "part of the header and " : "")
               << "image bytes " << first_missing << "-" << Address(Rom::kImageSize - 1)
               << " are missing and read as 0";
}

}  // namespace ostinato

// The ROM fuzz targets' input preparation and printing.
#include "fuzz/rom_input.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "tools/rollcall/credits_listing.h"
#include "tools/scorelist/music_listing.h"
#include "tools/tonelist/pitch_grid.h"

namespace ostinato {
namespace fuzz {

std::string rom_file_with_loaders(const uint8_t* data, size_t size) {
  // One memcpy: an element-wise copy, instrumented for coverage, took most of the time.
  std::string file(reinterpret_cast<const char*>(data), size);
  file.resize(std::max(size, Rom::kHeaderSize + Rom::kImageSize), '\0');
  for (const Address loader : Rom::kLoaders) file[Rom::kHeaderSize + loader.value()] = '\xb9';
  return file;
}

void print_all(const Rom& rom) {
  std::ostringstream out;
  dump_songs(rom, std::nullopt, out);
  print_pitch_grid(out, rom.pitch_lut());
  print_credits(out, rom.credits());
}

}  // namespace fuzz
}  // namespace ostinato

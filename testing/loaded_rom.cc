// Loads that a test means to succeed.
#include "testing/loaded_rom.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace ostinato {
namespace test {

// Taking the StatusOr by value lets both loaders below pass their temporary result straight in.
Rom loaded(absl::StatusOr<Rom> rom) {
  if (!rom.ok()) {
    // The status message is a string_view, which need not end in a zero byte as %s requires.
    const std::string reason(rom.status().message());
    std::fprintf(stderr, "test image refused: %s\n", reason.c_str());
    std::abort();
  }
  return *std::move(rom);
}

Rom load_file(const std::string& path, Rom::Options options) {
  return loaded(Rom::load(path, options));
}

Rom from_bytes(const std::string& file_bytes, Rom::Options options) {
  return loaded(Rom::from_file_bytes(file_bytes, options));
}

}  // namespace test
}  // namespace ostinato

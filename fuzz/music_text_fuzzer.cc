// Fuzz target: arbitrary bytes as a music text, applied by apply_music_text to a copy of
// the sample image (decoded once) and committed; the image it would save is then decoded
// again.
//
// The reader's refusals are by design: apply_music_text returns the first one as a value
// instead of stopping the program, and the target ends there. After the text is applied,
// the commit's refusal (the pitch count and the layout check) ends it too; it leaves the
// Rom as it was and logs no FATAL.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ostinato/rom.h"
#include "testing/loaded_rom.h"
#include "testing/sample_rom.h"
#include "tools/common/music_text_apply.h"

namespace ostinato {
namespace {

// The sample image, decoded once.
const Rom& sample() {
  static const Rom* const rom = new Rom(test::from_bytes(test::sample_rom().file_bytes()));
  return *rom;
}

}  // namespace
}  // namespace ostinato

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostinato;
  fuzz::install_fatal_trap();
  const std::string text(reinterpret_cast<const char*>(data), size);
  Rom rom = sample();
  std::istringstream input(text);
  if (!apply_music_text(rom, input, kStdinName).empty()) return 0;
  if (!rom.commit().ok()) return 0;
  fuzz::reloaded(rom);
  return 0;
}

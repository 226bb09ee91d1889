// Builder images for the soundcheck tests.
#include "tools/soundcheck/test_image.h"

#include <vector>

namespace ostinato {
namespace test {

void put_length_row(RomBuilder& b, uint8_t tempo, const std::array<uint8_t, 8>& frames) {
  b.bytes(0x1914d + tempo, std::vector<uint8_t>(frames.begin(), frames.end()));
}

RomBuilder engine_image() {
  RomBuilder b;
  b.standard_loaders();
  b.pitch_table(std::vector<uint16_t>(std::begin(kPitchTable), std::end(kPitchTable)));
  put_length_row(b, 0x18, kTempo18Frames);
  put_length_row(b, 0x20, kTempo20Frames);
  return b;
}

Rom load_rom(const RomBuilder& b, const TempDir& dir) {
  const std::string path = dir.file("engine.nes");
  b.write(path);
  return Rom(path);
}

}  // namespace test
}  // namespace ostinato

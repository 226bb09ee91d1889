#include "testing/sample_rom.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ostinato {
namespace testing {

RomBuilder sample_rom() {
  RomBuilder b;
  b.standard_loaders();
  // An equal-tempered scale from A1 up: 61 periods, as the game's table holds.
  std::vector<uint16_t> periods;
  for (int n = 33; n < 33 + 61; ++n) {
    const double hz = 440.0 * std::pow(2.0, (n - 69) / 12.0);
    periods.push_back(static_cast<uint16_t>(std::lround(1789773.0 / (16.0 * hz) - 1.0)));
  }
  b.pitch_table(periods);
  return b;
}

}  // namespace testing
}  // namespace ostinato

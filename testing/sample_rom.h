// The built-in sample image: a synthetic ROM laid out like the game's, with original
// short tunes written for this project. It holds no data of the game.
#ifndef TESTING_SAMPLE_ROM_H_
#define TESTING_SAMPLE_ROM_H_

#include "testing/rom_builder.h"

namespace ostinato {
namespace test {

// The sample image.
RomBuilder sample_rom();

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_SAMPLE_ROM_H_

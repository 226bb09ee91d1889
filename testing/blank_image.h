// An image with the loaders and the credits and no music, for tests of the layout and of
// a Rom's save.
//
// Example:
//   test::DecodedImage rom = test::decoded(test::blank_image().file_bytes());
#ifndef TESTING_BLANK_IMAGE_H_
#define TESTING_BLANK_IMAGE_H_

#include "testing/rom_builder.h"

namespace ostinato {
namespace test {

// An image with the five loaders ending in JMPs, no music (every song empty: the tables
// need 13 or 14 bytes, the great palace's 16) and credits of nine empty entries packed
// at 0x15259 (72 bytes, which a save writes back).
RomBuilder blank_image();

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_BLANK_IMAGE_H_

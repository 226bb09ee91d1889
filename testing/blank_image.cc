// The image without music.
#include "testing/blank_image.h"

#include "ostinato/music/credits.h"
#include "testing/credits_builder.h"

namespace ostinato {
namespace test {

RomBuilder blank_image() {
  RomBuilder b;
  b.standard_loaders().jumps_after_loaders();
  credits_packed(b, kCreditsTable, Credits());
  return b;
}

}  // namespace test
}  // namespace ostinato

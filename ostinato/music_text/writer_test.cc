// Channel 3's noise hits in the music text: every G#3 token written as x.
#include "ostinato/music_text/writer.h"

#include <string>

#include "gtest/gtest.h"

namespace ostinato {
namespace {

TEST(NoiseHitTextTest, EveryGSharpThreeTokenIsAnX) {
  const struct {
    const char* text;
    const char* hits;
  } cases[] = {
      {"", ""},
      {"G#3", "x"},
      {"G#3.4 r G#3", "x.4 r x"},
      {"G#3.t2 G#4 Ab3 G#3.8", "x.t2 G#4 Ab3 x.8"},
      {"C4  G#3", "C4  x"},             // two spaces stay two spaces
      {" G#3 ", " x "},                 // spaces at both ends stay
      {"rG#3 G#33", "rG#3 x3"},         // only a token's start counts
      {"x.2 r.4", "x.2 r.4"},
  };
  for (const auto& c : cases) EXPECT_EQ(noise_hit_text(c.text), c.hits) << c.text;
}

}  // namespace
}  // namespace ostinato

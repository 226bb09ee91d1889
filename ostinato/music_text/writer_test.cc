// Channel 3's noise hits in the music text: every G#3 token written as x.
#include "ostinato/music_text/writer.h"

#include <algorithm>
#include <string>

#include "absl/strings/match.h"
#include "absl/strings/string_view.h"
#include "gtest/gtest.h"
#include "ostinato/music/pattern.h"

namespace ostinato {
namespace {

// Channel 3's note text with every G#3 written as x, its duration kept ("G#3.4 r G#3" is
// "x.4 r x"), token by token: the reference that the listing's hits are checked against.
std::string noise_hit_text(const std::string& note_text) {
  const absl::string_view text = note_text;
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  while (true) {
    const size_t space = std::min(text.find(' ', start), text.size());
    const absl::string_view token = text.substr(start, space - start);
    if (absl::StartsWith(token, "G#3")) {
      out += 'x';
      out.append(token.data() + 3, token.size() - 3);
    } else {
      out.append(token.data(), token.size());
    }
    if (space == text.size()) return out;
    out += ' ';
    start = space + 1;
  }
}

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

// A channel appended with hits is its note text with the hits written as x, after what
// the string holds; without hits it is dump_notes.
TEST(NoiseHitTextTest, AppendedHitsAreTheHitText) {
  const char* const kTexts[] = {
      "",
      "G#3",
      "G#3.4 r G#3",
      "G#3.t2 G#4 G#3.8 G#-3 G#3",
      "C4.4 G#3.4 G#3.2 r.??",
      "x.2 x.4 r",
  };
  for (const char* text : kTexts) {
    Pattern pattern;
    pattern.add_notes(Pattern::kChannel3, Pattern::parse_notes(text));
    const std::string notes = pattern.dump_notes(Pattern::kChannel3);
    std::string appended = "so far|";
    pattern.append_notes(Pattern::kChannel3, &appended, /*hits=*/true);
    EXPECT_EQ(appended, "so far|" + noise_hit_text(notes)) << text;
    std::string plain = "so far|";
    pattern.append_notes(Pattern::kChannel3, &plain);
    EXPECT_EQ(plain, "so far|" + notes) << text;
  }
}

}  // namespace
}  // namespace ostinato

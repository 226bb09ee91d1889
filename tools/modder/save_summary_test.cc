// Tests of modder's closing line: the songs, bytes and tables a save changed.
#include "tools/modder/save_summary.h"

#include <sstream>
#include <string>

#include "absl/log/globals.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/loaded_rom.h"
#include "testing/sample_rom.h"
#include "tools/common/music_text_apply.h"

namespace ostinato {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// The sample image, loaded without its messages.
Rom sample() {
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kWarning);
  Rom rom = test::from_bytes(test::sample_rom().file_bytes());
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  return rom;
}

// rom after text and a commit, without their messages.
void apply(Rom& rom, const std::string& text) {
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kWarning);
  std::istringstream input(text);
  EXPECT_EQ(apply_music_text(rom, input, kStdinName), "");
  EXPECT_TRUE(rom.commit().ok());
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
}

// The file bytes that differ between a and b, counted here on their own.
size_t differing(const std::string& a, const std::string& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
  return count;
}

const char kTwoSongs[] =
    "song TownTheme\npattern 0x18\nC5.4 E5 G5 C6\nE4.4 G4 C5 E5\nC3.8 C3\nr.8 r\n"
    "sequence 1 1\n"
    "song PalaceTheme\npattern 0x18\nD5.8\nr.8\nr.8\nr.8\nsequence 1\n";

TEST(SaveSummaryTest, CountsTheChangedSongsBytesAndTables) {
  Rom rom = sample();
  const ImageBefore before = image_before(rom);
  apply(rom, kTwoSongs);
  const size_t bytes = differing(before.image.file_bytes(), rom.file_bytes());
  ASSERT_GT(bytes, 0u);
  // Two songs of two song tables; the pitch table changes too when their pitches are new.
  EXPECT_THAT(change_summary(before, rom),
              MatchesRegex("2 songs changed, " + std::to_string(bytes) +
                           " bytes in [23] tables(; .*)?"));
}

TEST(SaveSummaryTest, AnEmptyTextChangesNoSong) {
  Rom rom = sample();
  const ImageBefore before = image_before(rom);
  apply(rom, "");
  EXPECT_THAT(change_summary(before, rom), StartsWith("no song changed, "));
}

TEST(SaveSummaryTest, NamesWhereAChangedSongStartsWhenItMoved) {
  Rom rom = sample();
  ImageBefore before = image_before(rom);
  apply(rom, kTwoSongs);
  std::ostringstream town;
  town << song_address(rom, Rom::SongTitle::kTownTheme);
  EXPECT_THAT(change_summary(before, rom), Not(HasSubstr("TownTheme moved")));
  // As if it had started elsewhere before: now it is said to have moved.
  before.song_addresses[static_cast<int>(Rom::SongTitle::kTownTheme) - 1] = Address(0);
  EXPECT_THAT(change_summary(before, rom),
              EndsWith("; TownTheme moved to " + town.str()));
}

}  // namespace
}  // namespace ostinato

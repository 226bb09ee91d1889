// The NSF of an image played through libgme: the stand-in engines (testing/) run as the
// game's engines would, so every track gives its song's tone on its voice, in both places
// that the init code can take.
#include "tools/soundcheck/nsf_player.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostinato/sound/nsf.h"
#include "ostinato/rom.h"
#include "testing/loaded_rom.h"
#include "testing/rom_builder.h"
#include "testing/stand_in_engines.h"
#include "tools/soundcheck/wav_renderer.h"

namespace ostinato {
namespace {

// The NTSC processor clock, in hertz.
constexpr double kClock = 39375000.0 / 22.0;
// A quarter of a second: 15 frames; the first 50 ms are left out of the measures.
constexpr int64_t kSamples = 11025;
constexpr size_t kSettle = 2205;

// The stand-in engines, with a run of 0xff bytes in bank 7 or none at all.
Rom stand_in_rom(bool free_run) {
  test::RomBuilder b;
  b.standard_loaders();
  test::put_stand_in_engines(b);
  if (free_run) b.fill(0x1d000, 0x200, 0xff);
  return test::from_bytes(b.file_bytes());
}

// The root mean square of samples from kSettle on.
double rms(const std::vector<int16_t>& samples) {
  double sum = 0.0;
  for (size_t i = kSettle; i < samples.size(); ++i) {
    const double s = samples[i];
    sum += s * s;
  }
  return std::sqrt(sum / static_cast<double>(samples.size() - kSettle));
}

// The tone's timer period on voice: the samples' fundamental from their upward zero
// crossings (interpolated between samples), turned into the period that plays it. -1
// without two crossings.
double timer_period(const std::vector<int16_t>& samples, NsfVoice voice) {
  double first = -1.0;
  double last = -1.0;
  int crossings = 0;
  for (size_t i = kSettle; i + 1 < samples.size(); ++i) {
    if (samples[i] < 0 && samples[i + 1] >= 0) {
      const double before = samples[i];
      const double after = samples[i + 1];
      const double at = static_cast<double>(i) + before / (before - after);
      if (first < 0.0) first = at;
      last = at;
      ++crossings;
    }
  }
  if (crossings < 2) return -1.0;
  const double hertz = (crossings - 1) * kSampleRate / (last - first);
  return kClock / ((voice == kTriangle ? 32.0 : 16.0) * hertz) - 1.0;
}

struct Layout {
  const char* name;
  bool free_run;
};

// Names the layout in the test's description.
void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class NsfPlayerTest : public ::testing::TestWithParam<Layout> {};

TEST_P(NsfPlayerTest, EveryTrackPlaysItsSongsToneOnItsVoiceAlone) {
  const Rom rom = stand_in_rom(GetParam().free_run);
  NsfLayout layout;
  const std::string nsf = nsf_file(rom.image(), "stand-in.nes", &layout);
  ASSERT_EQ(layout.bank_switched, !GetParam().free_run);
  constexpr int kAll = kSquare1 | kSquare2 | kTriangle | kNoise | kDmc;
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    const NsfVoice voice = test::stand_in_plays_triangle(info.title) ? kTriangle : kSquare2;
    const int track = nsf_track(info.title);
    const NsfPlayback alone = play_nsf(nsf, track, kSamples, kAll & ~voice);
    ASSERT_EQ(alone.error, "") << info.name;
    EXPECT_EQ(alone.warning, "") << info.name;
    EXPECT_NEAR(timer_period(alone.samples, voice), test::stand_in_period(info.title), 0.5)
        << info.name;
    const NsfPlayback others = play_nsf(nsf, track, kSamples, voice);
    ASSERT_EQ(others.error, "") << info.name;
    EXPECT_LT(rms(others.samples), rms(alone.samples) / 100.0) << info.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, NsfPlayerTest,
                         ::testing::Values(Layout{"FreeRun", true}, Layout{"NinthPage", false}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param.name);
                         });

TEST(NsfPlayerLengthTest, GivesExactlyTheSamplesAskedFor) {
  const std::string nsf = nsf_file(stand_in_rom(true).image(), "stand-in.nes");
  for (int64_t count : {int64_t{0}, int64_t{1}, int64_t{4095}, int64_t{4097}, int64_t{12345}}) {
    const NsfPlayback playback = play_nsf(nsf, 0, count);
    EXPECT_EQ(playback.error, "");
    EXPECT_EQ(static_cast<int64_t>(playback.samples.size()), count);
  }
}

TEST(NsfPlayerErrorTest, NotAnNsfIsLibgmesError) {
  const NsfPlayback playback = play_nsf(std::string(200, 'x'), 0, 100);
  EXPECT_NE(playback.error, "");
  EXPECT_TRUE(playback.samples.empty());
}

}  // namespace
}  // namespace ostinato

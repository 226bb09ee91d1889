// Benchmarks of rendering through the image's own sound code: building the NSF, and libgme
// playing it, on the game-like image, which holds the stand-in engines (testing/). The counter
// x_real_time is seconds of sound per second of processor time.
//
// The stand-in engines do almost nothing a frame; the game's engines run a few hundred
// instructions more, which libgme's 6502 does in far less time than the sound chip's
// synthesis takes, so the figures are close to what the game's own code gives.
#include <cstdint>
#include <string>

#include "benchmark/benchmark.h"
#include "ostinato/sound/nsf.h"
#include "ostinato/rom.h"
#include "testing/game_like_rom.h"
#include "testing/loaded_rom.h"
#include "tools/soundcheck/nsf_player.h"
#include "tools/soundcheck/wav_renderer.h"

namespace ostinato {
namespace bench {
namespace {

// The NSF of the game-like image.
const std::string& stand_in_nsf() {
  static const std::string* nsf = [] {
    test::RomBuilder b = test::game_like_rom();
    Rom::Options options;
    options.engine = Engine::game_main_engine();
    return new std::string(nsf_file(test::from_bytes(b.file_bytes(), options).image(), "bench"));
  }();
  return *nsf;
}

void BM_NsfFile(benchmark::State& state) {
  test::RomBuilder b = test::game_like_rom();
  Rom::Options options;
  options.engine = Engine::game_main_engine();
  const Rom rom = test::from_bytes(b.file_bytes(), options);
  for (auto _ : state) benchmark::DoNotOptimize(nsf_file(rom.image(), "bench"));
}
BENCHMARK(BM_NsfFile)->Unit(benchmark::kMicrosecond);

// One song (TownTheme) for the argument's seconds.
void BM_PlayOneSong(benchmark::State& state) {
  const std::string& nsf = stand_in_nsf();
  const int64_t samples = state.range(0) * kSampleRate;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        play_nsf(nsf, nsf_track(Rom::SongTitle::kTownTheme), samples).samples.data());
  }
  state.counters["x_real_time"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlayOneSong)->Arg(60)->Unit(benchmark::kMillisecond);

// The whole soundtrack: each of the 25 tracks for the argument's seconds.
void BM_PlaySoundtrack(benchmark::State& state) {
  const std::string& nsf = stand_in_nsf();
  const int64_t samples = state.range(0) * kSampleRate;
  for (auto _ : state) {
    for (const Rom::TitleInfo& info : Rom::kTitles) {
      benchmark::DoNotOptimize(play_nsf(nsf, nsf_track(info.title), samples).samples.data());
    }
  }
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.range(0) * Rom::kSongCount),
                         benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlaySoundtrack)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
}  // namespace ostinato

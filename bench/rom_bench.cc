// Benchmarks of the Rom: decoding the sample image from memory and from a file, and
// committing it (pitch table rebuild, the five song tables, the credits, the pitch table).
// The argument is the LogMode (0 quiet, 1 formatted, 2 standard error).
#include <cstdint>

#include "bench/bench_logging.h"
#include "bench/sample_data.h"
#include "benchmark/benchmark.h"
#include "ostinato/rom.h"

namespace ostinato {
namespace bench {
namespace {

void BM_DecodeFromMemory(benchmark::State& state) {
  const std::string& bytes = sample_file_bytes();
  ScopedLogMode mode(log_mode(state.range(0)));
  for (auto _ : state) {
    absl::StatusOr<Rom> rom = Rom::from_file_bytes(bytes);
    benchmark::DoNotOptimize(rom);
  }
  state.SetLabel(log_mode_name(log_mode(state.range(0))));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["log_lines"] =
      benchmark::Counter(static_cast<double>(mode.lines()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecodeFromMemory)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_DecodeFromFile(benchmark::State& state) {
  const std::string& path = sample_path();
  ScopedLogMode mode(log_mode(state.range(0)));
  for (auto _ : state) {
    absl::StatusOr<Rom> rom = Rom::load(path);
    benchmark::DoNotOptimize(rom);
  }
  state.SetLabel(log_mode_name(log_mode(state.range(0))));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sample_file_bytes().size()));
  state.counters["log_lines"] =
      benchmark::Counter(static_cast<double>(mode.lines()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DecodeFromFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same Rom is committed again and again: its songs do not change, so every
// iteration does the whole work of the first.
void BM_Commit(benchmark::State& state) {
  Rom rom = sample_rom();
  ScopedLogMode mode(log_mode(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(rom.commit());
    benchmark::ClobberMemory();
  }
  state.SetLabel(log_mode_name(log_mode(state.range(0))));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Rom::kImageSize));
  state.counters["log_lines"] =
      benchmark::Counter(static_cast<double>(mode.lines()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Commit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// What a whole modder run copies and keeps: one Rom, for scale against the above.
void BM_CopyRom(benchmark::State& state) {
  const Rom& source = sample_rom();
  for (auto _ : state) {
    Rom rom = source;
    benchmark::DoNotOptimize(rom);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Rom::kImageSize));
}
BENCHMARK(BM_CopyRom)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
}  // namespace ostinato

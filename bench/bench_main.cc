// The micro-benchmarks' main: logging started as the tools start it, then Google
// Benchmark's own flags and run. Run it with standard error sent to /dev/null or a file:
// the "log:stderr" cases write every INFO line there.
#include "absl/log/initialize.h"
#include "benchmark/benchmark.h"

int main(int argc, char** argv) {
  absl::InitializeLog();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// How a benchmark treats the INFO lines that the code under measure logs, so that the
// cost of logging is measured apart from the work itself.
//
// Example:
//   ScopedLogMode mode(LogMode::kQuiet);        // as --minloglevel=1: INFO not formatted
//   ... work ...
//   state.counters["log_lines"] = mode.lines(); // 0 when quiet
#ifndef BENCH_BENCH_LOGGING_H_
#define BENCH_BENCH_LOGGING_H_

#include <cstdint>
#include <memory>
#include <string>

namespace ostinato {
namespace bench {

enum class LogMode : int {
  kQuiet = 0,      // INFO below the minimum level: never formatted (--minloglevel=1)
  kFormatted = 1,  // every line formatted and handed to a sink that drops it
  kStderr = 2,     // every line formatted and written to standard error, as the tools do
};

// The mode of a benchmark argument (0, 1 or 2), and its name for the report.
LogMode log_mode(int64_t argument);
std::string log_mode_name(LogMode mode);

// Sets the minimum log level and the standard error threshold for mode, and counts the
// messages that pass; restores Abseil's levels on destruction.
class ScopedLogMode {
 public:
  explicit ScopedLogMode(LogMode mode);
  ~ScopedLogMode();
  ScopedLogMode(const ScopedLogMode&) = delete;
  ScopedLogMode& operator=(const ScopedLogMode&) = delete;

  // The messages logged since construction (0 in kQuiet, when nothing is above WARNING).
  uint64_t lines() const;

 private:
  class CountingSink;
  std::unique_ptr<CountingSink> sink_;
};

}  // namespace bench
}  // namespace ostinato

#endif  // BENCH_BENCH_LOGGING_H_

// Log levels and a counting sink for the benchmarks.
#include "bench/bench_logging.h"

#include <atomic>

#include "absl/log/globals.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"

namespace ostinato {
namespace bench {

// The cast is unchecked: 7 would give a LogMode that log_mode_name reports as "log:?" and
// ScopedLogMode handles like kFormatted.
LogMode log_mode(int64_t argument) { return static_cast<LogMode>(argument); }

std::string log_mode_name(LogMode mode) {
  switch (mode) {
    case LogMode::kQuiet:
      return "log:quiet";
    case LogMode::kFormatted:
      return "log:formatted";
    case LogMode::kStderr:
      return "log:stderr";
  }
  return "log:?";
}

class ScopedLogMode::CountingSink : public absl::LogSink {
 public:
  // Relaxed order is enough, since the count publishes no other data.
  void Send(const absl::LogEntry&) override { lines_.fetch_add(1, std::memory_order_relaxed); }
  uint64_t lines() const { return lines_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> lines_{0};
};

ScopedLogMode::ScopedLogMode(LogMode mode) : sink_(std::make_unique<CountingSink>()) {
  absl::SetMinLogLevel(mode == LogMode::kQuiet ? absl::LogSeverityAtLeast::kWarning
                                               : absl::LogSeverityAtLeast::kInfo);
  // kInfinity keeps even errors off standard error, so kFormatted costs formatting and the sink
  // call but no write.
  absl::SetStderrThreshold(mode == LogMode::kStderr ? absl::LogSeverityAtLeast::kInfo
                                                    : absl::LogSeverityAtLeast::kInfinity);
  absl::AddLogSink(sink_.get());
}

ScopedLogMode::~ScopedLogMode() {
  // The registry holds a bare pointer, so the sink must leave it before sink_ frees it.
  absl::RemoveLogSink(sink_.get());
  // Fixed levels, not those found at construction: an inner ScopedLogMode that ends also undoes
  // the outer one's levels.
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kError);
}

uint64_t ScopedLogMode::lines() const { return sink_->lines(); }

}  // namespace bench
}  // namespace ostinato

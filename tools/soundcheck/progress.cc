// Progress lines for long renders.
#include "tools/soundcheck/progress.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "absl/log/log.h"

namespace ostinato {
namespace {

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// An empty clock, the default argument, is replaced by steady_seconds, so clock_ can be called
// from here on.
Progress::Progress(std::string label, double seconds, Clock clock, double quiet_seconds)
    : label_(std::move(label)),
      seconds_(seconds),
      clock_(clock ? std::move(clock) : Clock(steady_seconds)) {
  // Reads the member, because the parameter has been moved from by now.
  next_line_ = clock_() + quiet_seconds;
}

void Progress::update(double done) {
  const double now = clock_();
  if (now < next_line_) return;
  char text[64];
  // The cast cuts the fraction off: 0.999 gives 99%, and 100% needs done to reach 1.
  std::snprintf(text, sizeof text, "%d%% of %.1f s", static_cast<int>(done * 100.0),
                seconds_);
  LOG(INFO) << "Rendering " << label_ << ": " << text;
  logged_ = true;
  // Counted from this line, not from the time it was due, so a late update causes no burst.
  next_line_ = now + 1.0;
}

void Progress::finish() {
  if (logged_) LOG(INFO) << "Rendering " << label_ << ": done";
}

}  // namespace ostinato

/*
 * Stores the choice of quiet output in one flag, so that log_summary, called after set_log_detail,
 * can write straight to stderr when INFO lines are suppressed and log normally otherwise.
 */
#include "tools/common/summary.h"

#include <cstdio>

#include "absl/log/globals.h"
#include "absl/log/log.h"
#include "absl/strings/str_cat.h"

namespace ostinato {
namespace {

bool quiet = false;

}  // namespace

void set_log_detail(bool stderr_terminal, bool verbose, bool threshold_given) {
  quiet = stderr_terminal && !verbose && !threshold_given;
  if (!quiet) return;
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kWarning);
  // Nobody sees the INFO lines then: neither are they built (ostinato/logging.h).
  if (absl::MinLogLevel() < absl::LogSeverityAtLeast::kWarning) {
    // Raised only from a lower level, so a stricter minimum already set stays.
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kWarning);
  }
}

bool terminal_is_quiet() { return quiet; }

void log_summary(const std::string& line) {
  if (!quiet) {
    LOG(INFO) << line;
    return;
  }
  const std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string count_of(size_t count, const std::string& one, const std::string& many) {
  // Zero takes the plural: count_of(0, "song") gives "0 songs".
  if (count == 1) return absl::StrCat(count, " ", one);
  return absl::StrCat(count, " ", many.empty() ? one + "s" : many);
}

}  // namespace ostinato

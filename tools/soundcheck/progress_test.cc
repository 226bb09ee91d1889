/*
 * Checks when Progress logs and what its lines say, without waiting for real time. Each test hands
 * it a lambda that reads a local variable, so setting that variable moves the clock. The mock log
 * fails a test on any message not expected, which is how the quiet spells are checked.
 */
#include "tools/soundcheck/progress.h"

#include "absl/base/log_severity.h"
#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace ostinato {
namespace {

using ::testing::_;

TEST(ProgressTest, QuietForTheFirstSecondThenOneLineASecond) {
  double now = 10.0;
  Progress progress("out/x.wav", 180.0, [&] { return now; });
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _, "Rendering out/x.wav: 25% of 180.0 s"));
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _, "Rendering out/x.wav: 60% of 180.0 s"));
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _, "Rendering out/x.wav: done"));
  log.StartCapturingLogs();
  now = 10.9;
  progress.update(0.1);  // still quiet
  // The clock started at 10.0, so the first line is due at exactly 11.0; the bound itself counts.
  now = 11.0;
  progress.update(0.25);
  now = 11.5;
  progress.update(0.4);  // half a second after the last line
  now = 12.0;
  progress.update(0.6);
  progress.finish();
}

TEST(ProgressTest, ShortRenderLogsNothing) {
  double now = 0.0;
  Progress progress("x.wav", 1.0, [&] { return now; });
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  log.StartCapturingLogs();
  now = 0.5;
  progress.update(1.0);
  progress.finish();
}

}  // namespace
}  // namespace ostinato

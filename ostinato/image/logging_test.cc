/*
 * Checks that info_logged(), used as the condition of LOG_IF, keeps a message's operands from
 * being evaluated while INFO is below the minimum level, and lets them run once when it is not.
 * The tests share the counter that counted() raises, so each sets it to zero first.
 */
#include "ostinato/image/logging.h"

#include <string>

#include "absl/log/globals.h"
#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace ostinato {
namespace {

using ::testing::_;

// A value whose formatting counts itself.
int formatted = 0;
std::string counted(const std::string& text) {
  ++formatted;
  return text;
}

TEST(LoggingTest, InfoBelowTheMinimumLevelIsNeitherFormattedNorLogged) {
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  log.StartCapturingLogs();
  formatted = 0;
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kWarning);
  EXPECT_FALSE(info_logged());
  LOG_IF(INFO, info_logged()) << counted("Found note C4");
  // The level is global to the process, so later tests need INFO enabled again.
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  EXPECT_EQ(formatted, 0);
}

TEST(LoggingTest, InfoAtTheMinimumLevelIsLoggedOnce) {
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _, "Found note C4"));
  log.StartCapturingLogs();
  formatted = 0;
  EXPECT_TRUE(info_logged());
  LOG_IF(INFO, info_logged()) << counted("Found note C4");
  EXPECT_EQ(formatted, 1);
}

}  // namespace
}  // namespace ostinato

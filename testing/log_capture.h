// Captures the log messages of a piece of code in tests, through absl::ScopedMockLog.
// Header-only: the tests that include it link gmock and absl::scoped_mock_log already.
//
// Example:
//   EXPECT_THAT(logged([] { Pattern::parse_notes("C4.4,"); }),
//               ElementsAre("W Unknown char ',' when parsing notes"));
#ifndef TESTING_LOG_CAPTURE_H_
#define TESTING_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "absl/base/log_severity.h"
#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"

namespace ostinato {
namespace test {

// Every message logged while f runs, each as its severity letter, a blank and the text.
template <typename F>
std::vector<std::string> logged(F f) {
  std::vector<std::string> messages;
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(::testing::_, ::testing::_, ::testing::_))
      .WillRepeatedly([&](absl::LogSeverity severity, const std::string&,
                          const std::string& message) {
        messages.push_back(std::string(1, absl::LogSeverityName(severity)[0]) + " " +
                           message);
      });
  log.StartCapturingLogs();
  f();
  return messages;
}

// The message texts logged while f runs, without the "Found note" line that a pattern logs
// for each of its notes.
template <typename F>
std::vector<std::string> logged_without_notes(F f) {
  std::vector<std::string> messages;
  absl::ScopedMockLog log(absl::MockLogDefault::kIgnoreUnexpected);
  EXPECT_CALL(log, Log(::testing::_, ::testing::_, ::testing::_))
      .WillRepeatedly([&](absl::LogSeverity, const std::string&, const std::string& message) {
        if (message.rfind("Found note ", 0) != 0) messages.push_back(message);
      });
  log.StartCapturingLogs();
  f();
  log.StopCapturingLogs();
  return messages;
}

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_LOG_CAPTURE_H_

// Tests of the tools' shared start-up: the report of an image that did not load, and the
// quiet end of a FATAL message after start-up.
#include "tools/common/init.h"

#include <string>

#include "absl/log/log.h"
#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::_;
using ::testing::AllOf;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(CheckLoadedTest, ReportsTheReason) {
  test::TempDir dir;
  const std::string path = dir.file("missing.nes");
  const Rom rom(path);
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kError, _,
                       "Cannot read ROM image " + path + ": No such file or directory"));
  log.StartCapturingLogs();
  EXPECT_FALSE(check_loaded(rom, path));
  log.StopCapturingLogs();
}

TEST(CheckLoadedTest, SilentWhenLoaded) {
  test::TempDir dir;
  test::RomBuilder().standard_loaders().write(dir.file("good.nes"));
  const Rom rom(dir.file("good.nes"));
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  log.StartCapturingLogs();
  EXPECT_TRUE(check_loaded(rom, dir.file("good.nes")));
  log.StopCapturingLogs();
}

// Starts up as a tool does and ends with a quiet FATAL message.
void start_and_fail() {
  char program[] = "tool";
  char* argv[] = {program, nullptr};
  init_tool(1, argv, "Does things.", " <rom>");
  LOG(QFATAL) << "Cannot go on";
}

TEST(InitToolTest, QuietFatalExitsWithOneAndNoStackTrace) {
  EXPECT_EXIT(start_and_fail(), ::testing::ExitedWithCode(1),
              AllOf(ContainsRegex("F[0-9]{4} [0-9:.]+ +[0-9]+ init_test.cc:[0-9]+\\] Cannot go on"),
                    Not(HasSubstr("stack trace")), Not(HasSubstr("WARNING"))));
}

// What the test above rules out: a plain FATAL aborts with a stack trace.
TEST(InitToolTest, PlainFatalAbortsWithAStackTrace) {
  EXPECT_DEATH(LOG(FATAL) << "Cannot go on", "Check failure stack trace");
}

}  // namespace
}  // namespace ostinato

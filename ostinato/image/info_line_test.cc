#include "ostinato/image/info_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "absl/log/globals.h"
#include "absl/log/initialize.h"
#include "absl/log/log.h"
#include "absl/log/scoped_mock_log.h"
#include "absl/strings/str_format.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/image/logging.h"
#include "ostinato/image/util.h"

namespace ostinato {
namespace {

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::EndsWith;

// A value that only a stream can print.
struct Streamed {
  int value;
};
std::ostream& operator<<(std::ostream& out, Streamed s) { return out << "<" << s.value << ">"; }

// A value that prints itself through absl::Format.
struct Formatted {
  int value;
  template <typename Sink>
  friend void AbslStringify(Sink& sink, Formatted f) {
    absl::Format(&sink, "%03d|", f.value);
    sink.Append(2, '~');
  }
};

// A value whose printing logs a line of its own, and sets errno.
struct Noisy {};
std::ostream& operator<<(std::ostream& out, Noisy) {
  OSTINATO_INFO << "inner line";
  errno = ERANGE;
  return out << "noisy";
}

// One case on one source line: through LOG(INFO) when abseil, else through OSTINATO_INFO.
#define CASE(message)         \
  if (abseil) {               \
    LOG(INFO) << message;     \
  } else {                    \
    OSTINATO_INFO << message; \
  }

// The cases, 21 lines on standard error each way.
void log_every_case(bool abseil) {
  const char* none = nullptr;
  char word[] = "word";
  const std::string long_text(9000, 'x');
  CASE("Found note " << "C4.4");
  CASE("");
  CASE(std::string("a string") << absl::string_view(" and a view"));
  CASE(0 << " " << -12 << " " << size_t{4096} << " " << int64_t{-1} << " " << 70000u);
  CASE('c' << static_cast<unsigned char>(65) << static_cast<signed char>(66));
  CASE(true << " " << false);
  CASE(1.5 << " " << 1e-7 << " " << 2.0f / 3);
  CASE(std::hex << 26 << " " << std::uppercase << 255 << " " << std::oct << 8);
  CASE(42);  // the line before changed the base: each line starts afresh
  CASE(std::setw(5) << 7 << "|" << std::setfill('0') << std::setw(3) << 7);
  CASE(std::setw(6) << "lit" << 1 << std::setw(6) << none << std::setw(6) << word);
  CASE(none << " " << word << " " << static_cast<const char*>(word));
  CASE(Address(0x1234) << " " << Byte(0xab) << " " << LittleEndianWord(0xbeef));
  CASE(Formatted{7} << Streamed{8});
  CASE("two" << std::endl << "lines");
  CASE(long_text << " end");  // longer than a direct line: LOG(INFO) takes it
  errno = EINVAL;
  CASE("errno stays " << Noisy());  // the inner line first
  const int kept = errno;
  absl::EnableLogPrefix(false);
  CASE("no prefix " << 3);
  absl::EnableLogPrefix(true);
  CASE("errno was " << (kept == EINVAL ? "kept" : "lost"));
}

// Logs every case as a tool does, into the file at path, and ends the process.
void log_every_case_to(const std::string& path) {
  if (std::freopen(path.c_str(), "w", stderr) == nullptr) std::_Exit(2);
  absl::InitializeLog();
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kInfo);
  set_direct_info_lines(true);
  log_every_case(true);
  log_every_case(false);
  std::fflush(stderr);
  std::_Exit(0);
}

// The lines of the file at path.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(InfoLineTest, DirectLinesAreLogsLinesByteForByte) {
  // A name that the death test's child finds too: on Windows the child is the test
  // program run again, which would make a temporary folder of its own.
  const std::string path = ::testing::TempDir() + "ostinato_info_line_test_stderr.txt";
  EXPECT_EXIT(log_every_case_to(path), ::testing::ExitedWithCode(0), "");
  std::vector<std::string> lines = lines_of(path);
  std::remove(path.c_str());
  // The time is all that may differ; the thread's id and the rest are kept.
  const std::regex prefix("^I[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} +[0-9]+ "
                          "info_line_test\\.cc:[0-9]+\\] ");
  const std::regex time("^I[0-9]{4} [0-9:.]{15}");
  size_t prefixed = 0;
  for (std::string& line : lines) {
    if (std::regex_search(line, prefix)) ++prefixed;
    line = std::regex_replace(line, time, "I<time>", std::regex_constants::format_first_only);
  }
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(prefixed, 38u);  // all but the unprefixed line and the "lines" continuation
  std::vector<std::string> differ;
  for (size_t i = 0; i < 21; ++i) {
    if (lines[i] != lines[i + 21]) differ.push_back(lines[i] + "\n" + lines[i + 21]);
  }
  EXPECT_THAT(differ, ElementsAre()) << "lines that differ";
  EXPECT_THAT(lines[21], EndsWith("] Found note C4.4"));
  EXPECT_THAT(lines[28], EndsWith("] 0x1a 0XFF 010"));
  EXPECT_THAT(lines[29], EndsWith("] 42"));
  EXPECT_THAT(lines[30], EndsWith("]     7|007"));
  EXPECT_THAT(lines[38], EndsWith("] inner line"));
  EXPECT_EQ(lines[40], "no prefix 3");
  EXPECT_THAT(lines[41], EndsWith("] errno was kept"));
}

// Without the direct path, as in a library's tests, a line is an Abseil message that sinks
// see.
TEST(InfoLineTest, WithoutTheDirectPathSinksSeeTheLine) {
  ASSERT_FALSE(direct_info_lines());
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, EndsWith("info_line_test.cc"),
                       "Found note C4.4 at 0x000123"));
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _, "reading"));
  log.StartCapturingLogs();
  OSTINATO_INFO << "Found note " << "C4.4" << " at " << Address(0x123);
  const bool reading = true;
  OSTINATO_INFO_IF(reading) << "reading";
  OSTINATO_INFO_IF(!reading) << "not reading";
  log.StopCapturingLogs();
}

// A value whose formatting counts itself.
int formatted = 0;
std::string counted(const std::string& text) {
  ++formatted;
  return text;
}

TEST(InfoLineTest, NothingIsEvaluatedForALineThatGoesNowhere) {
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  log.StartCapturingLogs();
  formatted = 0;
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kWarning);
  OSTINATO_INFO << counted("below the minimum level");
  OSTINATO_INFO_IF(!counted("condition").empty()) << counted("below the minimum level");
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  EXPECT_EQ(formatted, 0);
  // On the direct path, a line below the standard error threshold goes nowhere either.
  const absl::LogSeverityAtLeast threshold = absl::StderrThreshold();
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kWarning);
  set_direct_info_lines(true);
  OSTINATO_INFO << counted("below the threshold");
  set_direct_info_lines(false);
  absl::SetStderrThreshold(threshold);
  EXPECT_EQ(formatted, 0);
}

TEST(InfoLineTest, BaseNameOfTheSourceFile) {
  static_assert(logging_internal::basename_offset("ostinato/music/pattern.cc") == 15);
  static_assert(logging_internal::basename_offset("pattern.cc") == 0);
  static_assert(logging_internal::basename_offset("/a/") == 3);
  EXPECT_STREQ(&__FILE__[logging_internal::basename_offset(__FILE__)], "info_line_test.cc");
}

}  // namespace
}  // namespace ostinato

// Tests of the tools' shared start-up: the report of an image that did not load, and the
// quiet end of a FATAL message after start-up, also of a problem returned as a value.
#include "tools/common/init.h"

#include <cstdio>
#include <string>
#include <vector>

#include "absl/log/log.h"
#include "absl/log/scoped_mock_log.h"
#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "absl/flags/declare.h"
#include "absl/flags/flag.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/patch/bps.h"
#include "ostinato/patch/ips.h"
#include "ostinato/rom.h"
#include "testing/loaded_rom.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"
#include "tools/common/checks.h"

ABSL_DECLARE_FLAG(std::string, apply);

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
  const Rom rom = test::load_file(path);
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
  const Rom rom = test::load_file(dir.file("good.nes"));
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

// A problem returned as a value ends the tool as a FATAL line of its message does.
TEST(ExitIfErrorTest, AnErrorEndsAsAQuietFatalOfItsMessage) {
  exit_if_error(absl::OkStatus());  // returns
  EXPECT_EQ(value_or_exit(absl::StatusOr<std::string>("kept")), "kept");
  EXPECT_EXIT(exit_if_error(absl::FailedPreconditionError("Cannot go on")),
              ::testing::ExitedWithCode(1),
              AllOf(ContainsRegex("\\] Cannot go on\n"), Not(HasSubstr("stack trace"))));
  EXPECT_EXIT(value_or_exit(absl::StatusOr<int>(absl::InvalidArgumentError("No int"))),
              ::testing::ExitedWithCode(1), ContainsRegex("\\] No int\n"));
}

// An image that the library refuses to load ends load_rom with its reason.
TEST(LoadRomTest, AnImageThatIsNoGameIsFatal) {
  test::TempDir dir;
  test::RomBuilder().write(dir.file("zeros.nes"));  // no loader
  EXPECT_EXIT(load_rom(dir.file("zeros.nes")), ::testing::ExitedWithCode(1),
              HasSubstr("] The title screen loader at 0x0182fd holds 0x00 where LDA "
                        "absolute,Y (0xb9) should be: the file does not look like a ROM "
                        "image of Zelda 2\n"));
}

// Sets --apply to patch, as a command line would.
void set_apply(const std::string& patch) { absl::SetFlag(&FLAGS_apply, patch); }

TEST(LoadRomTest, AppliesThePatchAndKeepsTheFileAsRead) {
  test::TempDir dir;
  const std::string path = dir.file("game.nes");
  test::RomBuilder().standard_loaders().write(path);
  const std::string original = test::read_file(path);
  std::string changed = original;
  changed[0x20] = '\x42';
  test::write_file(dir.file("hack.ips"), make_ips(original, changed).value());
  set_apply(dir.file("hack.ips"));
  std::string as_read;
  const Rom rom = load_rom(path, Rom::Options(), &as_read);
  set_apply("");
  EXPECT_TRUE(rom.file_bytes() == changed);
  EXPECT_TRUE(as_read == original);
  EXPECT_TRUE(test::read_file(path) == original);
  // Without --apply, the same file as it is.
  EXPECT_TRUE(load_rom(path, Rom::Options(), &as_read).file_bytes() == original);
  EXPECT_TRUE(as_read == original);
}

TEST(LoadRomTest, APatchForAnotherImageIsFatal) {
  test::TempDir dir;
  const std::string path = dir.file("game.nes");
  test::RomBuilder().standard_loaders().write(path);
  const std::string patch = dir.file("hack.bps");
  test::write_file(patch, make_bps("another image", "its hack"));
  char crc[2][11];
  std::snprintf(crc[0], sizeof crc[0], "0x%08x", crc32_of("another image"));
  std::snprintf(crc[1], sizeof crc[1], "0x%08x", crc32_of(test::read_file(path)));
  set_apply(patch);
  // Without the folder: on Windows the child that dies runs the test again, in a
  // temporary folder of its own.
  EXPECT_EXIT(load_rom(path), ::testing::ExitedWithCode(1),
              AllOf(HasSubstr("hack.bps was made for an image with CRC32 " + std::string(crc[0]) +
                              ", and "),
                    HasSubstr("game.nes has " + std::string(crc[1]) + "\n")));
  set_apply("");
}

}  // namespace
}  // namespace ostinato

// Tests of the tools' inputs: a ROM image that loads in the dialect asked for or is
// reported, and a music text from a file or refused with its reason.
#include "tools/common/inputs.h"

#include <iterator>
#include <string>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::_;

// The tests write small files into temporary folders and pass their paths to load_rom and
// open_music_text. A ROM image that does not load comes back as an empty optional with a logged
// error, so a mock log checks it. A music text that cannot be opened ends the process, so
// EXPECT_EXIT checks its exit status and standard error.
TEST(LoadRomTest, ReadsAsTheFlagSays) {
  test::TempDir dir;
  test::RomBuilder().standard_loaders().write(dir.file("good.nes"));
  for (bool game_engine : {false, true}) {
    const std::optional<Rom> rom = load_rom(dir.file("good.nes"), game_engine);
    ASSERT_TRUE(rom.has_value());
    EXPECT_EQ(rom->options().game_engine, game_engine);
    EXPECT_EQ(rom->dialect(),
              game_engine ? Dialect::game_main_engine() : Dialect::main_engine());
  }
}

TEST(LoadRomTest, ReportsAFileThatDoesNotLoad) {
  test::TempDir dir;
  const std::string path = dir.file("missing.nes");
  // With kDisallowUnexpected, a message other than the one expected below fails the test, so a
  // second report of the same failure would show up.
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kError, _,
                       "Cannot read ROM image " + path + ": No such file or directory"));
  log.StartCapturingLogs();
  EXPECT_FALSE(load_rom(path, false).has_value());
  log.StopCapturingLogs();
}

TEST(OpenMusicTextTest, ReadsAFile) {
  test::TempDir dir;
  test::write_file(dir.file("music.txt"), "song TownTheme\n");
  const std::unique_ptr<std::istream> music = open_music_text(dir.file("music.txt"));
  const std::string text{std::istreambuf_iterator<char>(*music), {}};
  EXPECT_EQ(text, "song TownTheme\n");
}

TEST(OpenMusicTextTest, DashIsStandardInput) {
  const std::unique_ptr<std::istream> music = open_music_text("-");
  // Comparing the buffers reads nothing, so the test cannot wait for input.
  EXPECT_EQ(music->rdbuf(), std::cin.rdbuf());
}

TEST(OpenMusicTextDeathTest, RefusesWhatCannotBeRead) {
  test::TempDir dir;
  EXPECT_EXIT(open_music_text(dir.file("missing.txt")), ::testing::ExitedWithCode(1),
              "Cannot open music text .*missing.txt: No such file or directory");
  // The folder exists, so this reason comes from the stat check and not from a failed open.
  EXPECT_EXIT(open_music_text(dir.path()), ::testing::ExitedWithCode(1),
              "Cannot open music text .*: Is a directory");
}

}  // namespace
}  // namespace ostinato

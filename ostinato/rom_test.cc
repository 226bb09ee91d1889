// Tests of the Rom's storage: loading a file, and saving through a temporary file.
#include "ostinato/rom.h"

#include <sys/stat.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/loaded_rom.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::ostinato::test::read_file;
using ::ostinato::test::marked_image;
using ::ostinato::test::RomBuilder;
using ::ostinato::test::TempDir;
using ::ostinato::test::write_file;
using ::testing::_;

constexpr size_t kFileSize = Rom::kHeaderSize + Rom::kImageSize;  // 262160

// The whole image as the Rom holds it, read through Image::read.
std::vector<uint8_t> image_of(const Rom& rom) {
  std::vector<Byte> bytes(Rom::kImageSize);
  rom.image().read(bytes.data(), Address(0), bytes.size());
  std::vector<uint8_t> image;
  for (Byte b : bytes) image.push_back(b.value());
  return image;
}

// The image part of a file's bytes, or of a RomBuilder's.
std::vector<uint8_t> image_of(const std::string& file) {
  return std::vector<uint8_t>(file.begin() + Rom::kHeaderSize, file.end());
}

// The names in folder, sorted.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// rom with the byte at a set to b: a Rom of its image so changed.
std::unique_ptr<Rom> with_byte(const Rom& rom, Address a, Byte b) {
  Image image = rom.image();
  image.putc(a, b);
  return std::make_unique<Rom>(test::from_bytes(image.file_bytes(), Rom::Options{rom.engine()}));
}

class RomTest : public ::testing::Test {
 protected:
  // Writes b to dir_/name and loads it.
  std::unique_ptr<Rom> load(const RomBuilder& b, const std::string& name = "in.nes") {
    b.write(dir_.file(name));
    return std::make_unique<Rom>(test::load_file(dir_.file(name)));
  }

  TempDir dir_;
};

TEST_F(RomTest, LoadsHeaderAndImage) {
  const RomBuilder b = marked_image();
  std::unique_ptr<Rom> rom = load(b);
  EXPECT_TRUE(rom->loaded());
  EXPECT_EQ(rom->load_error(), "");
  const std::string file = b.file_bytes();
  EXPECT_EQ(std::string(rom->image().header().begin(), rom->image().header().end()),
            file.substr(0, Rom::kHeaderSize));
  EXPECT_EQ(image_of(*rom), image_of(file));
}

// Loading reads the pitch table at its address and keeps what it read.
TEST(RomLoadTest, KeepsThePitchTableAsRead) {
  test::RomBuilder b;
  b.standard_loaders();
  b.pitch_table({2033, 1709, 427, 253});
  const Rom rom = test::from_bytes(b.file_bytes());
  ASSERT_EQ(rom.pitch_lut().size(), 61u);
  EXPECT_EQ(rom.pitch_lut().entries(),
            read_pitch_table(rom.image(), Rom::kPitchLUTAddress).entries());
  EXPECT_EQ(rom.pitch_lut().entries()[2], Pitch(427));
}

TEST_F(RomTest, ShortFileLeavesTheRestZero) {
  RomBuilder b = marked_image();
  b.byte(0x30000, 0x5a);
  // Cut after the loaders and the pitch table, before the marks at 0x30000 and the end.
  write_file(dir_.file("short.nes"), b.file_bytes().substr(0, Rom::kHeaderSize + 0x20000));
  Rom rom = test::load_file(dir_.file("short.nes"));
  EXPECT_TRUE(rom.loaded());
  std::vector<uint8_t> expected = image_of(b.file_bytes());
  std::fill(expected.begin() + 0x20000, expected.end(), 0);
  EXPECT_EQ(image_of(rom), expected);
}

TEST_F(RomTest, LongFileIsReadAndSavedToTheImageSize) {
  const RomBuilder b = marked_image();
  write_file(dir_.file("long.nes"), b.file_bytes() + std::string(100, '\xee'));
  Rom rom = test::load_file(dir_.file("long.nes"));
  EXPECT_TRUE(rom.loaded());
  EXPECT_EQ(image_of(rom), image_of(b.file_bytes()));
  ASSERT_TRUE(rom.save(dir_.file("out.nes")).ok());
  EXPECT_EQ(read_file(dir_.file("out.nes")).size(), kFileSize);
}

TEST_F(RomTest, MissingFileGivesAnEmptyRomSilently) {
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  log.StartCapturingLogs();  // any log line fails the test
  Rom rom = test::load_file(dir_.file("missing.nes"));
  log.StopCapturingLogs();
  EXPECT_FALSE(rom.loaded());
  EXPECT_EQ(rom.load_error(), "No such file or directory");
  EXPECT_EQ(rom.pitch_lut().size(), 0u);
  EXPECT_FALSE(rom.has_song(Rom::SongTitle::kTownTheme));
  EXPECT_EQ(rom.credits(), Credits());
  EXPECT_EQ(image_of(rom), std::vector<uint8_t>(Rom::kImageSize, 0));
  EXPECT_TRUE(std::all_of(rom.image().header().begin(), rom.image().header().end(),
                          [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(rom.song_table(Rom::kTitleScreenLoader), Address(0x184da));
  EXPECT_EQ(rom.song_table(Rom::kOverworldLoader), Address(0x1a000));
  EXPECT_EQ(rom.song_table(Rom::kTownLoader), Address(0x1a3ca));
  EXPECT_EQ(rom.song_table(Rom::kPalaceLoader), Address(0x1a62f));
  EXPECT_EQ(rom.song_table(Rom::kGreatPalaceLoader), Address(0x1a936));
}

TEST_F(RomTest, DirectoryIsNotLoaded) {
  Rom rom = test::load_file(dir_.path());
  EXPECT_FALSE(rom.loaded());
  EXPECT_EQ(rom.load_error(), "Is a directory");
}

TEST_F(RomTest, SaveWritesHeaderAndImageAndNothingElse) {
  const RomBuilder b = marked_image();
  std::unique_ptr<Rom> rom = load(b);
  ASSERT_TRUE(rom->save(dir_.file("out.nes")).ok());
  const std::string out = read_file(dir_.file("out.nes"));
  ASSERT_EQ(out.size(), kFileSize);
  EXPECT_EQ(out.substr(0, Rom::kHeaderSize), b.file_bytes().substr(0, Rom::kHeaderSize));
  EXPECT_EQ(image_of(out), image_of(*rom));  // the image as committed
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"in.nes", "out.nes"}));
}

TEST_F(RomTest, SaveOverTheLoadedFile) {
  std::unique_ptr<Rom> rom = with_byte(*load(marked_image()), Address(0x1234), Byte(0x77));
  ASSERT_TRUE(rom->save(dir_.file("in.nes")).ok());
  const std::string out = read_file(dir_.file("in.nes"));
  ASSERT_EQ(out.size(), kFileSize);
  EXPECT_EQ(static_cast<uint8_t>(out[Rom::kHeaderSize + 0x1234]), 0x77);
  EXPECT_EQ(image_of(out), image_of(*rom));
  EXPECT_EQ(entries(dir_.path()), std::vector<std::string>{"in.nes"});
}

TEST_F(RomTest, SaveKeepsModeAndWritesThroughALink) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits, umask and symbolic links";
#else
  std::unique_ptr<Rom> rom = load(marked_image());
  ASSERT_EQ(::mkdir(dir_.file("real").c_str(), 0755), 0);
  write_file(dir_.file("real/target.nes"), "old");
  ASSERT_EQ(::chmod(dir_.file("real/target.nes").c_str(), 0640), 0);
  std::filesystem::create_symlink("real/target.nes", dir_.file("link.nes"));
  ASSERT_TRUE(rom->save(dir_.file("link.nes")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("link.nes")));
  EXPECT_EQ(read_file(dir_.file("real/target.nes")).size(), kFileSize);
  struct stat st;
  ASSERT_EQ(::stat(dir_.file("real/target.nes").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(dir_.file("real")), std::vector<std::string>{"target.nes"});

  // A new file gets the usual mode under the umask.
  const mode_t old_mask = ::umask(022);
  ASSERT_TRUE(rom->save(dir_.file("new.nes")).ok());
  ::umask(old_mask);
  ASSERT_EQ(::stat(dir_.file("new.nes").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
#endif
}

// A name outside ASCII, given as UTF-8 on both systems, saves and loads as it is.
TEST_F(RomTest, SaveAndLoadANameOutsideAscii) {
  std::unique_ptr<Rom> rom = with_byte(*load(marked_image()), Address(0x1234), Byte(0x77));
  const std::string path = dir_.file("Übung – ✓ 音楽.nes");
  ASSERT_TRUE(rom->save(path).ok());
  EXPECT_TRUE(test::file_exists(path));
  const Rom back = test::load_file(path);
  ASSERT_TRUE(back.loaded()) << back.load_error();
  EXPECT_EQ(image_of(back), image_of(*rom));
  EXPECT_EQ(entries(dir_.path()).size(), 2u);  // in.nes and the new file, nothing else
}

// A target that another program holds open without sharing (as some editors and
// emulators do on Windows) cannot be replaced: the save fails, the old file stays as it
// was and the temporary file is removed.
TEST_F(RomTest, SaveOverAFileHeldOpenKeepsIt) {
#ifndef _WIN32
  GTEST_SKIP() << "Windows' share modes; POSIX systems have no such lock (the failed-write "
                  "case there is SaveThatFailsHalfWayKeepsTheOldFile)";
#else
  std::unique_ptr<Rom> rom = load(marked_image());
  const std::string target = dir_.file("out.nes");
  write_file(target, "old contents");
  HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(::testing::Ne(absl::LogSeverity::kError), _, _))
      .Times(::testing::AnyNumber());
  EXPECT_CALL(log, Log(absl::LogSeverity::kError, _,
                       "Cannot write " + target + ": Permission denied"));
  log.StartCapturingLogs();
  EXPECT_FALSE(rom->save(target).ok());
  log.StopCapturingLogs();
  CloseHandle(held);
  EXPECT_EQ(read_file(target), "old contents");
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"in.nes", "out.nes"}));
#endif
}

TEST_F(RomTest, SaveFailuresAreLoggedAndLeaveNothingBehind) {
  std::unique_ptr<Rom> rom = load(marked_image());
  write_file(dir_.file("plain"), "x");
  ASSERT_TRUE(std::filesystem::create_directory(dir_.file("folder")));
  struct Case {
    std::string target;
    std::string reason;
  };
  const Case cases[] = {
      {dir_.file("missing/out.nes"), "No such file or directory"},
      {dir_.file("plain/out.nes"), "Not a directory"},  // a folder that is a file
      {dir_.file("folder"), "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
    // The commit before the write logs its progress, and warns about the image's empty
    // tables and credits; the write's failure is the only ERROR.
    EXPECT_CALL(log, Log(::testing::Ne(absl::LogSeverity::kError), _, _))
        .Times(::testing::AnyNumber());
    EXPECT_CALL(log, Log(absl::LogSeverity::kError, _,
                         "Cannot write " + c.target + ": " + c.reason));
    log.StartCapturingLogs();
    EXPECT_FALSE(rom->save(c.target).ok());
    log.StopCapturingLogs();
  }
  EXPECT_EQ(entries(dir_.path()), (std::vector<std::string>{"folder", "in.nes", "plain"}));
  EXPECT_EQ(entries(dir_.file("folder")), std::vector<std::string>{});
  EXPECT_EQ(read_file(dir_.file("plain")), "x");
}

#ifndef _WIN32
// Saves rom to target under a file size limit that stops the write half-way, and exits
// with 0 when the save failed, target kept its contents and folder holds only its
// entries of before.
void save_under_size_limit(Rom& rom, const std::string& target, const std::string& folder) {
  const std::string before = read_file(target);
  const std::vector<std::string> names = entries(folder);
  ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
  const rlimit limit = {100000, 100000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const bool saved = rom.save(target).ok();
  std::exit(!saved && read_file(target) == before && entries(folder) == names ? 0 : 2);
}
#endif

// A write that fails half-way keeps the old target and removes the temporary file. It
// runs in a child process so that the limit ends with it.
TEST_F(RomTest, SaveThatFailsHalfWayKeepsTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "a file size limit (setrlimit) is POSIX; see SaveOverALockedFileKeepsIt";
#else
  std::unique_ptr<Rom> rom = load(marked_image());
  const std::string target = dir_.file("out.nes");
  write_file(target, "old contents");
  EXPECT_EXIT(save_under_size_limit(*rom, target, dir_.path()), ::testing::ExitedWithCode(0),
              "Cannot write " + target + ": File too large");
  EXPECT_EQ(read_file(target), "old contents");
#endif
}

}  // namespace
}  // namespace ostinato

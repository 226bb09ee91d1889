// Tests of the platform's file calls that differ most between POSIX systems and Windows:
// file identity, devices as save targets, and links.
#include <cerrno>
#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "ostinato/image/file_io.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::ostinato::test::read_file;
using ::ostinato::test::TempDir;
using ::ostinato::test::write_file;

// Identity is the file's, not its name's nor its contents': on Windows, where stat gives
// every file the inode 0, only the volume and file index tell two files apart.
TEST(FileIoPlatformTest, SameFileIsByIdentity) {
  TempDir dir;
  write_file(dir.file("a"), "same bytes");
  write_file(dir.file("b"), "same bytes");
  std::filesystem::create_directory(dir.file("sub"));
  std::filesystem::create_hard_link(dir.file("a"), dir.file("hard"));
  struct Case {
    std::string first, second;
    bool same;
  };
  const Case cases[] = {
      {dir.file("a"), dir.file("a"), true},
      {dir.file("a"), dir.file("sub/../a"), true},
      {dir.file("a"), dir.file("hard"), true},
      {dir.file("a"), dir.file("b"), false},
      {dir.file("a"), dir.file("missing"), false},
      {dir.file("missing"), dir.file("missing"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " / " + c.second);
    EXPECT_EQ(same_file(c.first, c.second), c.same);
  }
}

// A device as the target is written into, never replaced by a file of that name.
TEST(FileIoPlatformTest, SaveIntoTheNullDevice) {
#ifdef _WIN32
  EXPECT_EQ(save_file("NUL", "image bytes"), "");
  EXPECT_EQ(save_file("nul", "image bytes"), "");
#else
  // Through a link in a folder of our own, so that a fault replaces the link, not the
  // machine's /dev/null.
  TempDir dir;
  std::filesystem::create_symlink("/dev/null", dir.file("null"));
  EXPECT_EQ(save_file(dir.file("null"), "image bytes"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("null")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
#endif
}

// A save through a link chain whose last name does not exist yet creates that name.
TEST(FileIoPlatformTest, LinksAreFollowedToTheLastName) {
  TempDir dir;
  EXPECT_EQ(resolve_links(dir.file("plain")), dir.file("plain"));
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows";
#else
  std::filesystem::create_symlink("second", dir.file("first"));
  std::filesystem::create_symlink(dir.file("target"), dir.file("second"));
  EXPECT_EQ(resolve_links(dir.file("first")), dir.file("target"));
  EXPECT_EQ(save_file(dir.file("first"), "new"), "");
  EXPECT_EQ(read_file(dir.file("target")), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("first")));

  std::filesystem::create_symlink("loop2", dir.file("loop1"));
  std::filesystem::create_symlink("loop1", dir.file("loop2"));
  errno = 0;
  EXPECT_EQ(resolve_links(dir.file("loop1")), "");
  EXPECT_EQ(errno, ELOOP);
  EXPECT_NE(save_file(dir.file("loop1"), "new"), "");
#endif
}

}  // namespace
}  // namespace ostinato

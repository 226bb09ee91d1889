/*
 * Runs the file calls on real files, links and folders in a temporary folder and checks the
 * returned text, the bytes and the sizes. Saves, reads and descriptor writes return an empty
 * string on success and the system's text on failure, so one set of expected messages serves POSIX
 * systems and Windows. Googletest builds a new fixture, and with it a new TempDir, for each test.
 * Where the systems differ, the preprocessor picks the expectations.
 */
#include "ostinato/image/file_io.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

class FileIoTest : public ::testing::Test {
 protected:
#ifndef _WIN32
  // The target is stored in the link as given, so a relative one counts from the link's own
  // folder. ASSERT_EQ leaves only this helper; the calling test goes on.
  void link_to(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), dir_.file(name).c_str()), 0);
  }
#endif
  test::TempDir dir_;
};

TEST_F(FileIoTest, ResolveLinksFollowsEachLinkFromItsFolder) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need a privilege on Windows (see file_io_platform_test)";
#else
  ASSERT_EQ(::mkdir(dir_.file("d").c_str(), 0755), 0);
  link_to("t", "d/one");          // relative: from d/
  link_to("one", "d/two");        // a chain
  link_to("/abs/target", "abs");  // absolute, dangling
  link_to("loop", "loop");
  EXPECT_EQ(resolve_links(dir_.file("plain")), dir_.file("plain"));
  EXPECT_EQ(resolve_links(dir_.file("d/one")), dir_.file("d/t"));
  // d/two gives d/one, which gives d/t; that name does not exist, so the walk ends there and
  // returns it.
  EXPECT_EQ(resolve_links(dir_.file("d/two")), dir_.file("d/t"));
  EXPECT_EQ(resolve_links(dir_.file("abs")), "/abs/target");
  // Cleared first, so that the ELOOP below can only come from this call, which gives up after
  // following 41 links.
  errno = 0;
  EXPECT_EQ(resolve_links(dir_.file("loop")), "");
  EXPECT_EQ(errno, ELOOP);
#endif
}

TEST_F(FileIoTest, SameTargetSeesOneFileUnderManyNames) {
  test::write_file(dir_.file("a"), "x");
  // The folder must exist: on POSIX systems realpath looks up "sub" before it takes the ".." back.
  std::filesystem::create_directory(dir_.file("sub"));
  std::filesystem::create_hard_link(dir_.file("a"), dir_.file("hard"));
  EXPECT_TRUE(same_target(dir_.file("a"), dir_.file("hard")));
  // Neither name exists yet, so there is no inode to compare: the real path of the folder plus the
  // last name decides.
  EXPECT_TRUE(same_target(dir_.file("new"), dir_.path() + "/./new"));
  EXPECT_TRUE(same_target(dir_.file("new"), dir_.file("sub/../new")));
  EXPECT_FALSE(same_target(dir_.file("a"), dir_.file("new")));
  EXPECT_FALSE(same_target(dir_.file("new"), dir_.file("other")));
  // A folder that cannot be resolved gives an empty key, which matches nothing.
  EXPECT_FALSE(same_target(dir_.file("new"), dir_.file("missing/new")));
#ifdef _WIN32
  // Windows' names do not differ by case: NEW is new.
  EXPECT_TRUE(same_target(dir_.file("new"), dir_.file("NEW")));
#else
  link_to("new", "dangling");
  EXPECT_TRUE(same_target(dir_.file("new"), dir_.file("dangling")));
  EXPECT_FALSE(same_target(dir_.file("new"), dir_.file("NEW")));
#endif
}

TEST_F(FileIoTest, SaveReplacesTheFileAndLeavesNothingElse) {
  const std::string path = dir_.file("out");
  test::write_file(path, "old");
  EXPECT_EQ(save_file(path, "new bytes"), "");
  EXPECT_EQ(test::read_file(path), "new bytes");
  EXPECT_EQ(save_file(dir_.file("missing/out"), "x"), "No such file or directory");
  EXPECT_EQ(save_file(dir_.path(), "x"), "Is a directory");
  // Only "out" is left: no temporary file stays behind either save.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().u8string());
  }
  EXPECT_THAT(names, ::testing::ElementsAre("out"));
}

TEST_F(FileIoTest, ReadFileStopsAtTheLimitAndGivesTheSize) {
  test::write_file(dir_.file("f"), "0123456789");
  std::string bytes;
  uint64_t size = 0;
  EXPECT_EQ(read_file(dir_.file("f"), 4, &bytes, &size), "");
  EXPECT_EQ(bytes, "0123");
  EXPECT_EQ(size, 10u);
  // On POSIX systems the folder opens and the read fails; on Windows open_for_reading sets EISDIR
  // itself.
  EXPECT_EQ(read_file(dir_.path(), 4, &bytes, &size), "Is a directory");
  EXPECT_EQ(read_file(dir_.file("none"), 4, &bytes, &size), "No such file or directory");
}

// A device or a pipe is read to one byte past the limit, never to an end that may not
// come; a file far larger than its first bytes is read no further than the limit either.
TEST_F(FileIoTest, EndlessInputsAreReadToOneBytePastTheLimit) {
  std::string bytes;
  uint64_t size = 0;
#ifndef _WIN32
  // The buffer doubles from 65536 to 524288 bytes, is then capped at the limit, and one extra byte
  // read makes the size 1000001.
  EXPECT_EQ(read_file("/dev/zero", 1000000, &bytes, &size), "");
  EXPECT_EQ(bytes, std::string(1000000, '\0'));
  EXPECT_EQ(size, 1000001u);
#endif
  test::write_file(dir_.file("big"), std::string(300000, 'x'));
  EXPECT_EQ(read_file(dir_.file("big"), 200000, &bytes, &size), "");
  EXPECT_EQ(bytes, std::string(200000, 'x'));
  EXPECT_EQ(size, 300000u);
  // The limit does not set the allocation: the buffer starts at the file's 300000 bytes.
  EXPECT_EQ(read_file(dir_.file("big"), 1 << 30, &bytes, &size), "");
  EXPECT_EQ(bytes.size(), 300000u);
  EXPECT_EQ(size, 300000u);
}

// A descriptor is read from where it stands, and its size is what is left from there.
TEST_F(FileIoTest, DescriptorsAreWrittenAndReadFromWhereTheyStand) {
  const std::string path = dir_.file("f");
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
#ifdef _WIN32
  EXPECT_EQ(write_fd(_fileno(out), "0123456789"), "");
#else
  EXPECT_EQ(write_fd(fileno(out), "0123456789"), "");
#endif
  std::fclose(out);
  const int fd = open_for_reading(path);
  ASSERT_GE(fd, 0);
  std::string bytes;
  uint64_t size = 0;
  EXPECT_EQ(read_descriptor(fd, 4, &bytes, &size), "");
  EXPECT_EQ(bytes, "0123");
  EXPECT_EQ(size, 10u);
  // The first read left the position at 4, so this one takes the next four bytes and reports 10 -
  // 4 = 6.
  EXPECT_EQ(read_descriptor(fd, 4, &bytes, &size), "");
  EXPECT_EQ(bytes, "4567");
  EXPECT_EQ(size, 6u);
#ifdef _WIN32
  _close(fd);
#else
  ::close(fd);
#endif
  // Relies on descriptor 1000 not being open in the test process.
  EXPECT_EQ(write_fd(1000, "x"), "Bad file descriptor");
  EXPECT_EQ(read_descriptor(1000, 4, &bytes, &size), "Bad file descriptor");
}

TEST_F(FileIoTest, FoldersAndRegularFilesAreTold) {
  test::write_file(dir_.file("f"), "x");
  EXPECT_TRUE(is_folder(dir_.path()));
  EXPECT_FALSE(is_folder(dir_.file("f")));
  EXPECT_FALSE(is_folder(dir_.file("none")));
  EXPECT_TRUE(is_regular_file(dir_.file("f")));
  EXPECT_FALSE(is_regular_file(dir_.path()));
  EXPECT_FALSE(is_regular_file(dir_.file("none")));
#ifdef _WIN32
  EXPECT_FALSE(is_regular_file("NUL"));
#else
  // It exists but is a character device, so existence alone is not enough.
  EXPECT_FALSE(is_regular_file("/dev/null"));
#endif
}

}  // namespace
}  // namespace ostinato

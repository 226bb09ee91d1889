/*
 * Runs the file calls on real files, links and folders in a temporary directory held by the
 * fixture. Each test lays out the names it needs, then checks returned paths, contents or error
 * texts. The texts are compared word for word, so they depend on the system's strerror wording.
 */
#include "ostinato/file_io.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

class FileIoTest : public ::testing::Test {
 protected:
  // Only name is placed under dir_; target is stored in the link as given, so relative targets
  // stay relative. A failed ASSERT here leaves this helper, not the calling test.
  void link_to(const std::string& target, const std::string& name) {
    ASSERT_EQ(::symlink(target.c_str(), dir_.file(name).c_str()), 0);
  }
  test::TempDir dir_;
};

TEST_F(FileIoTest, ResolveLinksFollowsEachLinkFromItsFolder) {
  ASSERT_EQ(::mkdir(dir_.file("d").c_str(), 0755), 0);
  link_to("t", "d/one");          // relative: from d/
  link_to("one", "d/two");        // a chain
  link_to("/abs/target", "abs");  // absolute, dangling
  link_to("loop", "loop");
  // Nothing exists at this name, so reading it as a link fails and it comes back unchanged.
  EXPECT_EQ(resolve_links(dir_.file("plain")), dir_.file("plain"));
  EXPECT_EQ(resolve_links(dir_.file("d/one")), dir_.file("d/t"));
  EXPECT_EQ(resolve_links(dir_.file("d/two")), dir_.file("d/t"));
  EXPECT_EQ(resolve_links(dir_.file("abs")), "/abs/target");
  // Cleared so that ELOOP below can only come from this call.
  errno = 0;
  EXPECT_EQ(resolve_links(dir_.file("loop")), "");
  EXPECT_EQ(errno, ELOOP);
}

TEST_F(FileIoTest, SameTargetSeesOneFileUnderManyNames) {
  test::write_file(dir_.file("a"), "x");
  ASSERT_EQ(::link(dir_.file("a").c_str(), dir_.file("hard").c_str()), 0);
  link_to("new", "dangling");
  EXPECT_TRUE(same_target(dir_.file("a"), dir_.file("hard")));
  // "new" is never created, so device and inode cannot settle this; the names must be compared
  // once the link is followed.
  EXPECT_TRUE(same_target(dir_.file("new"), dir_.file("dangling")));
  EXPECT_TRUE(same_target(dir_.file("new"), dir_.path() + "/./new"));
  EXPECT_FALSE(same_target(dir_.file("a"), dir_.file("new")));
  EXPECT_FALSE(same_target(dir_.file("new"), dir_.file("other")));
}

TEST_F(FileIoTest, SaveReplacesTheFileAndLeavesNothingElse) {
  const std::string path = dir_.file("out");
  test::write_file(path, "old");
  EXPECT_EQ(save_file(path, "new bytes"), "");
  EXPECT_EQ(test::read_file(path), "new bytes");
  // The folder is missing, so creating the temporary file in it already fails.
  EXPECT_EQ(save_file(dir_.file("missing/out"), "x"), "No such file or directory");
  EXPECT_EQ(save_file(dir_.path(), "x"), "Is a directory");
  // Only "out" is left: no temporary file stays behind either save.
  std::vector<std::string> names;
  DIR* dir = ::opendir(dir_.path().c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
  ::closedir(dir);
  // Names are matched in any order because readdir promises none.
  EXPECT_THAT(names, ::testing::UnorderedElementsAre(".", "..", "out"));
}

TEST_F(FileIoTest, ReadFileStopsAtTheLimitAndGivesTheSize) {
  test::write_file(dir_.file("f"), "0123456789");
  std::string bytes;
  uint64_t size = 0;
  EXPECT_EQ(read_file(dir_.file("f"), 4, &bytes, &size), "");
  EXPECT_EQ(bytes, "0123");
  // The size is that of the whole file, not of the 4 bytes kept.
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(read_file(dir_.path(), 4, &bytes, &size), "Is a directory");
  EXPECT_EQ(read_file(dir_.file("none"), 4, &bytes, &size), "No such file or directory");
}

}  // namespace
}  // namespace ostinato

/*
 * Makes a randomly named private folder for a test, and reads, writes and looks up files by path.
 * The constructor either stores the path of a folder it has just created or aborts, so the
 * destructor has a folder of its own to delete. Setup failures end the program with a message,
 * while cleanup errors are ignored.
 */
#include "testing/temp_dir.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace ostinato {
namespace test {

TempDir::TempDir() {
  // $TMPDIR or /tmp on POSIX systems, %TMP% or %TEMP% on Windows.
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) {
    std::fprintf(stderr, "TempDir: no temporary folder: %s\n", error.message().c_str());
    std::abort();
  }
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "ostinato.";
    for (int i = 0; i < 6; ++i) name += static_cast<char>('a' + random() % 26);
    const std::filesystem::path path = base / name;
    // Only a folder made by this very call is accepted; a name already taken leads to another
    // random one, up to 100 times.
    if (std::filesystem::create_directory(path, error)) {
      std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
      path_ = path.string();
      return;
    }
    if (error) break;  // create_directory reports an existing name without an error
  }
  std::fprintf(stderr, "TempDir: cannot make a folder in %s: %s\n", base.string().c_str(),
               error.message().c_str());
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give back write permission first so that read-only subfolders can be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  // The iterator enters a subfolder only on the next increment, after its permissions have been
  // widened here. An error in increment gives the end iterator and stops the loop.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void write_file(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  // Closing flushes the buffer, so the check below also catches a write that fails only then, as
  // well as a failed open.
  out.close();
  if (!out) {
    std::fprintf(stderr, "write_file: cannot write %s\n", path.c_str());
    std::abort();
  }
}

bool file_exists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a dangling link counts as absent.
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace test
}  // namespace ostinato

// A scoped temporary folder for tests: made on construction, removed with all its contents
// on destruction.
#ifndef TESTING_TEMP_DIR_H_
#define TESTING_TEMP_DIR_H_

#include <string>

namespace ostinato {
namespace test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path.
  const std::string& path() const { return path_; }
  // The path of name inside the folder (nothing is created).
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The whole contents of path; empty when it cannot be read.
std::string read_file(const std::string& path);
// Writes contents to path, replacing it; aborts the test program when that fails.
void write_file(const std::string& path, const std::string& contents);
// Whether path exists.
bool file_exists(const std::string& path);

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_TEMP_DIR_H_

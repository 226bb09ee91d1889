// POSIX file calls: the names of file_io.h (links followed, files compared, the kind of
// the standard streams).
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "ostinato/image/file_io.h"
#include "ostinato/image/path_posix.h"

namespace ostinato {
namespace posix {

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace posix

using posix::folder_of;
using posix::name_of;

std::string resolve_links(const std::string& path) {
  std::string name = path;
  for (int links = 0; links <= 40; ++links) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(name.c_str(), &target[0], target.size());
    if (n < 0) return name;
    target.resize(static_cast<size_t>(n));
    name = (target[0] == '/' || name.find('/') == std::string::npos)
               ? target
               : folder_of(name) + "/" + target;
  }
  errno = ELOOP;
  return "";
}

bool is_terminal(int fd) { return ::isatty(fd) != 0; }

bool stderr_is_stdout() {
  struct stat out;
  struct stat err;
  return ::fstat(1, &out) == 0 && ::fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
         out.st_ino == err.st_ino;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool output_is_input(const std::string& output, const std::string& input) {
  // "-": the descriptor's file, whatever it was opened by.
  const auto identity = [](const std::string& path, int fd, struct stat* st) {
    return path == "-" ? ::fstat(fd, st) == 0 : ::stat(path.c_str(), st) == 0;
  };
  struct stat out;
  struct stat in;
  if (!identity(output, 1, &out) || !identity(input, 0, &in)) return false;
  // A terminal or /dev/null as both is no file that a write would destroy, nor is a
  // socket that carries both ways.
  return !S_ISCHR(in.st_mode) && !S_ISSOCK(in.st_mode) && out.st_dev == in.st_dev &&
         out.st_ino == in.st_ino;
}

bool same_target(const std::string& a, const std::string& b) {
  if (same_file(a, b)) return true;
  // The resolved folder and the name: equal for two ways of naming one new file.
  const auto key = [](const std::string& path) {
    const std::string target = resolve_links(path);
    if (target.empty()) return std::string();
    char* folder = ::realpath(folder_of(target).c_str(), nullptr);
    if (folder == nullptr) return std::string();
    std::string result = std::string(folder) + "/" + name_of(target);
    std::free(folder);
    return result;
  };
  const std::string key_a = key(a);
  return !key_a.empty() && key_a == key(b);
}

}  // namespace ostinato

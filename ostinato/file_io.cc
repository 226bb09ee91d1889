// The file calls on POSIX systems.
#include "ostinato/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ostinato/special_file.h"

namespace ostinato {
namespace {

// The folder part of path ("." when it has none) and the name part.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes the last rename in folder durable; a folder that cannot be opened or synced (some
// file systems refuse) changes nothing of the save's outcome.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string save_file(const std::string& path, absl::string_view contents) {
  // A device, FIFO or socket (special_file.h), asked of path itself: stat follows links
  // that only the kernel can, such as /dev/stdout to /proc/self/fd/1 to a pipe.
  if (is_special_file(path)) {
    std::string error;
    return write_in_place(path, std::string(contents), &error) ? "" : error;
  }
  const std::string target = resolve_links(path);
  if (target.empty()) return std::strerror(errno);
  mode_t mode = 0;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const std::string folder = folder_of(target);
  std::string temp = folder + "/" + name_of(target).substr(0, 32) + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) return std::strerror(errno);
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, contents.data(), contents.size()) &&
            ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return std::strerror(error);
  }
  sync_folder(folder);
  return "";
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string resolve_links(const std::string& path) {
  std::string name = path;
  for (int links = 0;; ++links) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(name.c_str(), target, sizeof target);
    if (n < 0) return name;  // not a link, or nothing there
    if (links == 40) {
      errno = ELOOP;
      return "";
    }
    const std::string next(target, static_cast<size_t>(n));
    name = next[0] == '/' ? next : folder_of(name) + "/" + next;
  }
}

int open_for_reading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool is_terminal(int fd) { return ::isatty(fd); }

bool stderr_is_stdout() {
  struct stat out;
  struct stat err;
  return ::fstat(1, &out) == 0 && ::fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
         out.st_ino == err.st_ino;
}

}  // namespace ostinato

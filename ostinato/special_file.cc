// Devices, FIFOs and sockets: written into as they are.
#include "ostinato/special_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace ostinato {

bool is_special_file(const std::string& path) {
  struct stat st;
  // A path that stat cannot reach, such as a missing file, gives false.
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool write_all(int fd, const void* data, size_t size) {
  const uint8_t* next = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, next, size);
    if (n < 0) {
      // An interrupted write has taken no bytes, so the same call is made again.
      if (errno == EINTR) continue;
      return false;
    }
    next += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool write_in_place(const std::string& path, const std::string& bytes, std::string* error) {
  int fd;
  do {
    // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
    fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  bool ok = write_all(fd, bytes.data(), bytes.size());
  if (!ok) *error = std::strerror(errno);
  // The descriptor is closed even after a failed write, but then the write's reason, saved before
  // close can change errno, stays in *error.
  if (::close(fd) != 0 && ok) {
    ok = false;
    *error = std::strerror(errno);
  }
  return ok;
}

}  // namespace ostinato

// POSIX file calls: reading a descriptor or a file of file_io.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ostinato/image/file_io.h"

namespace ostinato {
namespace {

std::string reason(int error) { return std::strerror(error); }

// Reads up to size bytes from fd into destination, to the end of the input; the number
// read, or -1 with errno set on a read error.
int64_t read_up_to(int fd, char* destination, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, destination + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// What a descriptor tells of its size before it is read: a regular file the bytes left
// from its position on; anything else (a pipe, a device) nothing.
struct InputSize {
  bool regular = false;
  uint64_t left = 0;
};

InputSize input_size(int fd) {
  struct stat st;
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  InputSize input;
  input.regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && start >= 0;
  if (input.regular && st.st_size > start) {
    input.left = static_cast<uint64_t>(st.st_size - start);
  }
  return input;
}

// The size of all that fd holds once done bytes of at most limit were read from it, in
// *size; "" or the system's reason.
std::string total_size(int fd, const InputSize& input, size_t done, size_t limit,
                       uint64_t* size) {
  uint64_t total = done;
  if (input.regular) {
    total = std::max<uint64_t>(total, input.left);
  } else if (done == limit) {
    // A pipe or a device tells its size only by being read to the end, which /dev/zero
    // or a FIFO that is kept open never reaches: one byte more tells that it is longer.
    char extra;
    const int64_t n = read_up_to(fd, &extra, 1);
    if (n < 0) return reason(errno);
    total += static_cast<uint64_t>(n);
  }
  *size = total;
  return "";
}

}  // namespace

std::string read_descriptor(int fd, size_t limit, std::string* bytes, uint64_t* size) {
  bytes->clear();
  *size = 0;
  const InputSize input = input_size(fd);
  // The buffer grows as the input comes, so that a small input of a large limit (a music
  // text) takes what it needs; a regular file's size is known from the start.
  constexpr size_t kChunk = 1 << 16;
  size_t done = 0;
  bytes->resize(
      std::min<uint64_t>(limit, input.regular ? std::max<uint64_t>(input.left, 1) : kChunk));
  for (;;) {
    const int64_t n = read_up_to(fd, &(*bytes)[done], bytes->size() - done);
    if (n < 0) {
      const int error = errno;
      bytes->clear();
      return reason(error);
    }
    done += static_cast<size_t>(n);
    if (done < bytes->size() || done == limit) break;  // the end, or all that is wanted
    if (input.regular && done == input.left) {
      // All that the file's size said: one byte more tells whether it grew meanwhile,
      // without room for twice the file.
      char extra;
      const int64_t more = read_up_to(fd, &extra, 1);
      if (more < 0) {
        const int error = errno;
        bytes->clear();
        return reason(error);
      }
      if (more == 0) break;
      bytes->resize(std::min(limit, std::max(done * 2, kChunk)));
      (*bytes)[done++] = extra;
      if (done == limit) break;
      continue;
    }
    bytes->resize(std::min(limit, std::max(done * 2, kChunk)));
  }
  bytes->resize(done);
  return total_size(fd, input, done, limit, size);
}

std::string read_descriptor_into(int fd, char* destination, size_t limit, size_t* got,
                                 uint64_t* size) {
  *got = 0;
  *size = 0;
  const InputSize input = input_size(fd);
  const int64_t n = read_up_to(fd, destination, limit);
  if (n < 0) return reason(errno);
  *got = static_cast<size_t>(n);
  return total_size(fd, input, *got, limit, size);
}

int open_for_reading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string read_file(const std::string& path, size_t limit, std::string* bytes,
                      uint64_t* size) {
  const int fd = open_for_reading(path);
  if (fd < 0) {
    bytes->clear();
    *size = 0;
    return reason(errno);
  }
  const std::string error = read_descriptor(fd, limit, bytes, size);
  ::close(fd);
  return error;
}

}  // namespace ostinato

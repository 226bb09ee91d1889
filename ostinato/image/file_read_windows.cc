// The file calls on Windows: reading a descriptor or a file, and the kind of the
// standard streams. Paths are UTF-8 and go to the wide-character calls (path_windows.h);
// failures read as the C library's texts, as on POSIX systems.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "ostinato/image/file_io.h"
#include "ostinato/image/path_windows.h"

namespace ostinato {

using windows::attributes_of;
using windows::reason;
using windows::wide;

int open_for_reading(const std::string& path) {
  const std::wstring name = wide(path);
  DWORD attributes;
  if (attributes_of(name, &attributes) && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return -1;
  }
  return _wopen(name.c_str(), _O_RDONLY | _O_BINARY);
}

bool is_terminal(int fd) {
  DWORD mode;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

bool stderr_is_stdout() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE || err == nullptr ||
      err == INVALID_HANDLE_VALUE) {
    return false;
  }
  if (out == err) return true;
  BY_HANDLE_FILE_INFORMATION io, ie;
  return GetFileType(out) == FILE_TYPE_DISK && GetFileType(err) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(out, &io) && GetFileInformationByHandle(err, &ie) &&
         io.dwVolumeSerialNumber == ie.dwVolumeSerialNumber &&
         io.nFileIndexHigh == ie.nFileIndexHigh && io.nFileIndexLow == ie.nFileIndexLow;
}

std::string read_descriptor(int fd, size_t limit, std::string* bytes, uint64_t* size) {
  bytes->clear();
  *size = 0;
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return std::strerror(EBADF);
  // A disk file tells its size; a pipe, the console or a device is read to one byte past
  // limit at most.
  LARGE_INTEGER start{}, length{};
  const LARGE_INTEGER zero{};
  const bool disk = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &length) &&
                    SetFilePointerEx(file, zero, &start, FILE_CURRENT);
  const auto read_up_to = [file](char* destination, size_t wanted, uint64_t* got) {
    *got = 0;
    while (*got < wanted) {
      const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(wanted - *got, 1u << 30));
      DWORD n = 0;
      if (!ReadFile(file, destination + *got, chunk, &n, nullptr)) {
        const DWORD code = GetLastError();
        if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) break;
        return reason(code);
      }
      if (n == 0) break;
      *got += n;
    }
    return std::string();
  };
  // The buffer grows as the input comes (a disk file's size is known from the start).
  constexpr uint64_t kChunk = 1 << 16;
  const uint64_t left = disk && length.QuadPart > start.QuadPart
                            ? static_cast<uint64_t>(length.QuadPart - start.QuadPart)
                            : 0;
  uint64_t got = 0;
  bytes->resize(static_cast<size_t>(
      std::min<uint64_t>(limit, disk ? std::max<uint64_t>(left, 1) : kChunk)));
  std::string error;
  for (;;) {
    uint64_t n = 0;
    error = read_up_to(&(*bytes)[static_cast<size_t>(got)], bytes->size() - got, &n);
    if (!error.empty()) {
      bytes->clear();
      return error;
    }
    got += n;
    if (got < bytes->size() || got == limit) break;
    bytes->resize(static_cast<size_t>(std::min<uint64_t>(limit, std::max(got * 2, kChunk))));
  }
  bytes->resize(static_cast<size_t>(got));
  uint64_t total = got;
  if (disk) {
    total = std::max<uint64_t>(total, left);
  } else if (got == limit) {
    // One byte more tells that a pipe or a device is longer, without reading on forever.
    char extra;
    uint64_t n = 0;
    error = read_up_to(&extra, 1, &n);
    if (!error.empty()) return error;
    total += n;
  }
  *size = total;
  return "";
}

std::string read_descriptor_into(int fd, char* destination, size_t limit, size_t* got,
                                 uint64_t* size) {
  // Through read_descriptor's buffer: one copy more than on POSIX systems.
  std::string bytes;
  *got = 0;
  const std::string error = read_descriptor(fd, limit, &bytes, size);
  if (!error.empty()) return error;
  std::memcpy(destination, bytes.data(), bytes.size());
  *got = bytes.size();
  return "";
}

std::string read_file(const std::string& path, size_t limit, std::string* bytes,
                      uint64_t* size) {
  const int fd = open_for_reading(path);
  if (fd < 0) {
    bytes->clear();
    *size = 0;
    return std::strerror(errno);
  }
  const std::string error = read_descriptor(fd, limit, bytes, size);
  _close(fd);
  return error;
}

}  // namespace ostinato

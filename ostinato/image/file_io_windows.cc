// The file calls on Windows: the save, reads and writes; file identity is in
// file_identity_windows.cc. Paths are UTF-8 (the programs' manifest selects the UTF-8
// code page) and go to the wide-character calls (path_windows.h), so that every name
// works whatever the code page. Failures are reported with the C library's texts ("No
// such file or directory") where a Windows error has a POSIX counterpart, so that
// messages read the same on both systems.
#include "ostinato/image/file_io.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "ostinato/image/path_windows.h"

namespace ostinato {
namespace {

using windows::attributes_of;
using windows::folder_of;
using windows::is_separator;
using windows::is_special_file;
using windows::name_of;
using windows::reason;
using windows::wide;

// The reason a file cannot be created at path: a folder in the way that is a file reads
// "Not a directory", as on POSIX systems.
std::string create_failure(const std::wstring& path, DWORD code) {
  if (code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY) {
    DWORD attributes;
    for (std::wstring folder = folder_of(path); !folder.empty() && folder != L".";) {
      if (attributes_of(folder, &attributes)) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return std::strerror(ENOTDIR);
        break;
      }
      const std::wstring up = folder_of(folder);
      if (up == folder) break;
      folder = up;
    }
  }
  return reason(code);
}

bool write_all(HANDLE file, absl::string_view contents) {
  while (!contents.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(contents.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, contents.data(), chunk, &written, nullptr)) return false;
    contents.remove_prefix(written);
  }
  return true;
}

// The temporary file of the save now under way, removed when Ctrl+C, Ctrl+Break or the
// console closing ends the process during the save.
wchar_t g_pending_temp[MAX_PATH * 4];
std::atomic<bool> g_temp_pending{false};

BOOL WINAPI remove_pending_temp(DWORD) {
  if (g_temp_pending.exchange(false)) DeleteFileW(g_pending_temp);
  return FALSE;  // the default handler then ends the process as before
}

// Creates a new file for the save beside target: a short name (at most 32 characters of
// the target's name, a dot and six random letters). Its path is set in *temp.
HANDLE create_temp(const std::wstring& target, std::wstring* temp, DWORD* error) {
  static std::mt19937 random(std::random_device{}() ^ GetCurrentProcessId());
  const std::wstring folder = folder_of(target);
  std::wstring base = folder;
  if (!base.empty() && !is_separator(base.back()) && base.back() != L':') base += L'\\';
  base += name_of(target).substr(0, 32) + L".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = base;
    for (int i = 0; i < 6; ++i) name += static_cast<wchar_t>(L'a' + random() % 26);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      *temp = name;
      return file;
    }
    *error = GetLastError();
    if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Writes the pieces of contents to file. "" when all were written; else the system's
// reason for the write that failed (its code in *error, else 0), or the contents' own.
std::string write_pieces(HANDLE file, PieceContents contents, DWORD* error) {
  *error = 0;
  bool failed = false;
  std::string problem = contents([file, error, &failed](absl::string_view piece) {
    if (write_all(file, piece)) return true;
    *error = GetLastError();
    failed = true;
    return false;
  });
  return failed ? reason(*error) : problem;
}

// Writes contents into the existing device path, opened as it is (nothing created or
// truncated). True when every byte was written; false with the reason in *error.
bool write_in_place(const std::string& path, PieceContents contents, std::string* error) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = reason(GetLastError());
    return false;
  }
  DWORD code = 0;
  *error = write_pieces(file, contents, &code);
  CloseHandle(file);
  return error->empty();
}

}  // namespace

std::string save_file(const std::string& path, absl::string_view contents) {
  return save_file_pieces(path, [contents](PutPiece put) {
    put(contents);
    return std::string();
  });
}

std::string save_file_pieces(const std::string& path, PieceContents contents) {
  const std::string resolved = resolve_links(path);
  if (is_special_file(resolved)) {
    std::string error;
    return write_in_place(resolved, contents, &error) ? "" : error;
  }
  const std::wstring target = wide(resolved);
  DWORD attributes;
  const bool exists = attributes_of(target, &attributes);
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return std::strerror(EISDIR);

  std::wstring temp;
  DWORD error = 0;
  HANDLE file = create_temp(target, &temp, &error);
  if (file == INVALID_HANDLE_VALUE) return create_failure(target, error);
  const size_t length = std::min(temp.size(), sizeof g_pending_temp / sizeof(wchar_t) - 1);
  temp.copy(g_pending_temp, length);
  g_pending_temp[length] = L'\0';
  g_temp_pending = true;
  static const bool handler_set = SetConsoleCtrlHandler(remove_pending_temp, TRUE);
  (void)handler_set;

  // A failure of the contents themselves is no system error: it is returned as it is.
  const std::string problem = write_pieces(file, contents, &error);
  if (!problem.empty() && error == 0) {
    CloseHandle(file);
    DeleteFileW(temp.c_str());
    g_temp_pending = false;
    return problem;
  }
  bool ok = problem.empty() && FlushFileBuffers(file);
  if (!ok && error == 0) error = GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (ok) {
    // ReplaceFileW gives the new file the old one's attributes and security; a new target
    // is a plain rename. Either way the old contents stay until the new ones are complete.
    if (exists) {
      ok = ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                        nullptr, nullptr);
    } else {
      ok = MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) error = GetLastError();
  }
  if (!ok) DeleteFileW(temp.c_str());
  g_temp_pending = false;
  return ok ? "" : create_failure(target, error);
}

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

// A console control event has no pending state to hold: the save's own handler removes
// the temporary file, and nothing is blocked.
void release_held_signals() {}

void remove_pending_temp_file() { remove_pending_temp(0); }

std::string write_fd(int fd, absl::string_view contents) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return std::strerror(EBADF);
  return write_all(file, contents) ? "" : reason(GetLastError());
}

std::string write_fd_pieces(int fd, PieceContents contents) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return std::strerror(EBADF);
  DWORD error = 0;
  return write_pieces(file, contents, &error);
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

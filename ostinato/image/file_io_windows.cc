// The file calls on Windows: the save and the writes; reading is in file_read_windows.cc,
// file identity in file_identity_windows.cc. Paths are UTF-8 (the programs' manifest
// selects the UTF-8 code page) and go to the wide-character calls (path_windows.h), so
// that every name works whatever the code page. Failures are reported with the C
// library's texts ("No such file or directory") where a Windows error has a POSIX
// counterpart, so that messages read the same on both systems.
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

}  // namespace ostinato

// The file calls on Windows. Paths are UTF-8 (the programs' manifest selects the UTF-8
// code page) and go to the wide-character calls, so that every name works whatever the
// code page. Failures are reported with the C library's texts ("No such file or
// directory") where a Windows error has a POSIX counterpart, so that messages read the
// same on both systems.
#include "ostinato/file_io.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <random>
#include <string>


namespace ostinato {
namespace {

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                      nullptr, nullptr);
  return out;
}

// The reason for the Windows error code: the C library's text for its POSIX counterpart,
// else Windows' own message.
std::string reason(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return std::strerror(EACCES);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::strerror(ENOSPC);
    case ERROR_FILENAME_EXCED_RANGE:
      return std::strerror(ENAMETOOLONG);
    case ERROR_DIRECTORY:
      return std::strerror(ENOTDIR);
    case ERROR_INVALID_HANDLE:
      return std::strerror(EBADF);
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return std::strerror(EPIPE);
  }
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 ? std::wstring(text, n) : std::wstring();
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(code) : narrow(message);
}

bool is_separator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The folder part of path ("." when it has none), keeping a drive's root as it is.
std::wstring folder_of(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  if (slash == std::wstring::npos) {
    return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : L".";
  }
  if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::wstring name_of(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\:");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Whether the file at path exists, with its attributes in *attributes.
bool attributes_of(const std::wstring& path, DWORD* attributes) {
  *attributes = GetFileAttributesW(path.c_str());
  return *attributes != INVALID_FILE_ATTRIBUTES;
}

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

// Whether name (without its folder) is one of the DOS device names that every folder
// holds: NUL, CON, PRN, AUX, COM1-9, LPT1-9, CONIN$, CONOUT$, with any extension.
bool is_dos_device(std::wstring name) {
  const size_t dot = name.find(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  while (!name.empty() && (name.back() == L' ' || name.back() == L':')) name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
  if (name == L"NUL" || name == L"CON" || name == L"PRN" || name == L"AUX" ||
      name == L"CONIN$" || name == L"CONOUT$") {
    return true;
  }
  const bool port = name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0;
  return name.size() == 4 && port && name[3] >= L'1' && name[3] <= L'9';
}

// Whether path names a device, which a save writes into: the DOS device names and the
// \\.\ namespace (named pipes among them), recognised by name so that no pipe is
// connected to by asking.
bool is_special_file(const std::string& path) {
  const std::wstring name = wide(path);
  if (name.size() > 4 && is_separator(name[0]) && is_separator(name[1]) && name[2] == L'.' &&
      is_separator(name[3])) {
    return true;
  }
  return is_dos_device(name_of(name));
}

// Writes bytes into the existing device path, opened as it is (nothing created or
// truncated). True when every byte was written; false with the reason in *error.
bool write_in_place(const std::string& path, absl::string_view bytes, std::string* error) {
  HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = reason(GetLastError());
    return false;
  }
  const bool ok = write_all(file, bytes);
  if (!ok) *error = reason(GetLastError());
  CloseHandle(file);
  return ok;
}

}  // namespace

std::string save_file(const std::string& path, absl::string_view contents) {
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

  bool ok = write_all(file, contents) && FlushFileBuffers(file);
  if (!ok) error = GetLastError();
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

namespace {

// The volume and file index of the existing file at path, links followed.
bool file_identity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE file = CreateFileW(wide(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = GetFileInformationByHandle(file, info);
  CloseHandle(file);
  return ok;
}

// The name by which the system knows the existing file or folder at name, links
// followed, in *result (without the \\?\ prefix).
bool final_path(const std::wstring& name, std::wstring* result) {
  HANDLE file = CreateFileW(name.c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::wstring& out = *result;
  out.assign(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file, &out[0], static_cast<DWORD>(out.size()), 0);
  if (n >= out.size()) {
    out.resize(n + 1);
    n = GetFinalPathNameByHandleW(file, &out[0], static_cast<DWORD>(out.size()), 0);
  }
  CloseHandle(file);
  if (n == 0 || n >= out.size()) return false;
  out.resize(n);
  if (out.compare(0, 4, L"\\\\?\\") == 0) out.erase(0, 4);
  return true;
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return file_identity(a, &ia) && file_identity(b, &ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::string resolve_links(const std::string& path) {
  DWORD attributes;
  const std::wstring name = wide(path);
  if (!attributes_of(name, &attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;  // no link, or nothing there
  }
  std::wstring target;
  return final_path(name, &target) ? narrow(target) : path;  // a dangling link: its name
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

std::string write_fd(int fd, absl::string_view contents) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return std::strerror(EBADF);
  return write_all(file, contents) ? "" : reason(GetLastError());
}

std::string read_descriptor(int fd, size_t limit, std::string* bytes, uint64_t* size) {
  bytes->clear();
  *size = 0;
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return std::strerror(EBADF);
  // A disk file tells its size; a pipe, the console or a device only by being read to
  // the end, which a pipe's writer closing marks.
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
  bytes->resize(limit);
  uint64_t got = 0;
  std::string error = read_up_to(&(*bytes)[0], limit, &got);
  if (!error.empty()) {
    bytes->clear();
    return error;
  }
  bytes->resize(static_cast<size_t>(got));
  uint64_t total = got;
  if (disk) {
    total = std::max<uint64_t>(total, static_cast<uint64_t>(length.QuadPart - start.QuadPart));
  } else if (got == limit) {
    std::string scratch(1 << 16, '\0');
    for (uint64_t n = 1; n > 0; total += n) {
      error = read_up_to(&scratch[0], scratch.size(), &n);
      if (!error.empty()) return error;
    }
  }
  *size = total;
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

bool is_folder(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  return file_identity(path, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_regular_file(const std::string& path) {
  // A device (NUL, CON, a pipe) has no file information: only files and folders have.
  BY_HANDLE_FILE_INFORMATION info;
  return !is_special_file(path) && file_identity(path, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool same_target(const std::string& a, const std::string& b) {
  if (same_file(a, b)) return true;
  // The folder's final path and the name, compared as NTFS compares names (without case):
  // equal for two ways of naming one new file.
  const auto key = [](const std::string& path) {
    const std::wstring target = wide(resolve_links(path));
    std::wstring folder;
    if (target.empty() || !final_path(folder_of(target), &folder)) return std::wstring();
    if (!folder.empty() && !is_separator(folder.back())) folder += L'\\';
    return folder + name_of(target);
  };
  const std::wstring key_a = key(a);
  const std::wstring key_b = key(b);
  return !key_a.empty() &&
         CompareStringOrdinal(key_a.data(), static_cast<int>(key_a.size()), key_b.data(),
                              static_cast<int>(key_b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace ostinato

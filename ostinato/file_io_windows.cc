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

#include "ostinato/special_file.h"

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

}  // namespace

std::string save_file(const std::string& path, absl::string_view contents) {
  const std::string resolved = resolve_links(path);
  if (is_special_file(resolved)) {
    std::string error;
    return write_in_place(resolved, std::string(contents), &error) ? "" : error;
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
  HANDLE file = CreateFileW(name.c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;  // a dangling link: its own name
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file, &final_path[0],
                                      static_cast<DWORD>(final_path.size()), 0);
  if (n >= final_path.size()) {
    final_path.resize(n + 1);
    n = GetFinalPathNameByHandleW(file, &final_path[0], static_cast<DWORD>(final_path.size()),
                                  0);
  }
  CloseHandle(file);
  if (n == 0 || n >= final_path.size()) return path;
  final_path.resize(n);
  if (final_path.compare(0, 4, L"\\\\?\\") == 0) final_path.erase(0, 4);
  return narrow(final_path);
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

// special_file.h on Windows: devices are the DOS device names and the \\.\ namespace
// (named pipes among them), recognised by name so that no pipe is connected to by asking.
bool is_special_file(const std::string& path) {
  const std::wstring name = wide(path);
  if (name.size() > 4 && is_separator(name[0]) && is_separator(name[1]) && name[2] == L'.' &&
      is_separator(name[3])) {
    return true;
  }
  return is_dos_device(name_of(name));
}

bool write_all(int fd, const void* data, size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const int n = _write(fd, next, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
    if (n < 0) return false;
    next += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool write_in_place(const std::string& path, const std::string& bytes, std::string* error) {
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

}  // namespace ostinato

// The Windows paths of path_windows.h: UTF-8 and UTF-16, names, devices, error texts.
#include "ostinato/image/path_windows.h"

#include <cerrno>
#include <cstring>
#include <cwctype>

namespace ostinato {
namespace windows {
namespace {

// Whether name (without its folder) is one of the DOS device names that every folder
// holds: NUL, CON, PRN, AUX, COM1-9, LPT1-9, CONIN$, CONOUT$, with any extension.
bool is_dos_device(std::wstring name) {
  // Cutting at the first dot, not the last, drops every extension: "nul.tar.gz" becomes "nul", and
  // "COM1 .txt" becomes "COM1" once the trailing space is gone too.
  const size_t dot = name.find(L'.');
  if (dot != std::wstring::npos) name.resize(dot);
  while (!name.empty() && (name.back() == L' ' || name.back() == L':')) name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
  if (name == L"NUL" || name == L"CON" || name == L"PRN" || name == L"AUX" ||
      name == L"CONIN$" || name == L"CONOUT$") {
    return true;
  }
  // compare() accepts names shorter than three characters, and the size test below runs before
  // name[3] is read. "COM10" fails on its length, "COM0" on its digit.
  const bool port = name.compare(0, 3, L"COM") == 0 || name.compare(0, 3, L"LPT") == 0;
  return name.size() == 4 && port && name[3] >= L'1' && name[3] <= L'9';
}

}  // namespace

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  // The first call only measures. As the length is passed explicitly, n counts no terminator, and
  // the second call fills out exactly.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                    nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  // Measured, then filled, as in wide(). The two trailing null arguments are required for CP_UTF8.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                      nullptr, nullptr);
  return out;
}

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
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
  // pointer, so it must be released with LocalFree. On failure n is 0, text stays null, and
  // LocalFree accepts that.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = n > 0 ? std::wstring(text, n) : std::wstring();
  LocalFree(text);
  // System messages end in a full stop and a line break, which would spoil a text placed inside a
  // longer message.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L'.' || message.back() == L' ')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(code) : narrow(message);
}

bool is_separator(wchar_t c) { return c == L'/' || c == L'\\'; }

std::wstring folder_of(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  if (slash == std::wstring::npos) {
    // "C:file" is relative to the current folder of drive C, so its folder is "C:" and not ".".
    return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : L".";
  }
  // A root keeps its slash: "C:\file" gives "C:\", since "C:" alone would mean that drive's
  // current folder.
  if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::wstring name_of(const std::wstring& path) {
  // The colon counts as a separator here, so "C:file" gives "file".
  const size_t slash = path.find_last_of(L"/\\:");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool attributes_of(const std::wstring& path, DWORD* attributes) {
  *attributes = GetFileAttributesW(path.c_str());
  return *attributes != INVALID_FILE_ATTRIBUTES;
}

bool is_special_file(const std::string& path) {
  const std::wstring name = wide(path);
  // Matches such names as "\\.\pipe\x", with either kind of slash; the size test comes first to
  // keep the indexing in range.
  if (name.size() > 4 && is_separator(name[0]) && is_separator(name[1]) && name[2] == L'.' &&
      is_separator(name[3])) {
    return true;
  }
  return is_dos_device(name_of(name));
}

}  // namespace windows
}  // namespace ostinato

// Windows' side of paths for the file calls (file_io_windows.cc and
// file_identity_windows.cc): UTF-8 names to and from the wide-character calls, the
// folder and name parts of a path, devices told by their names, and Windows errors as
// the C library's texts.
//
// Example:
//   if (GetFileAttributesW(windows::wide(path).c_str()) == INVALID_FILE_ATTRIBUTES)
//     return windows::reason(GetLastError());  // "No such file or directory"
#ifndef OSTINATO_IMAGE_PATH_WINDOWS_H_
#define OSTINATO_IMAGE_PATH_WINDOWS_H_

#include <windows.h>

#include <string>

namespace ostinato {
namespace windows {

// The UTF-16 form of the UTF-8 text, and back.
std::wstring wide(const std::string& utf8);
std::string narrow(const std::wstring& text);

// The reason for the Windows error code: the C library's text for its POSIX counterpart
// ("Permission denied"), else Windows' own message.
std::string reason(DWORD code);

// Whether c separates folders ('/' or '\\').
bool is_separator(wchar_t c);

// The folder part of path ("." when it has none), keeping a drive's root as it is.
std::wstring folder_of(const std::wstring& path);
// The last name of path, after its folder or drive.
std::wstring name_of(const std::wstring& path);

// Whether the file at path exists, with its attributes in *attributes.
bool attributes_of(const std::wstring& path, DWORD* attributes);

// Whether path names a device, which a save writes into: the DOS device names (NUL, CON,
// COM1 and the like, in any folder and with any extension) and the \\.\ namespace (named
// pipes among them), recognised by name so that no pipe is connected to by asking.
bool is_special_file(const std::string& path);

}  // namespace windows
}  // namespace ostinato

#endif  // OSTINATO_IMAGE_PATH_WINDOWS_H_

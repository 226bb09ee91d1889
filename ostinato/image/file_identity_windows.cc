// File identity on Windows: the volume serial number and file index that
// GetFileInformationByHandle gives, links followed, and the names that CreateFileW and
// GetFinalPathNameByHandleW resolve.
#include <windows.h>

#include <string>

#include "ostinato/image/file_io.h"
#include "ostinato/image/path_windows.h"

namespace ostinato {
namespace {

using windows::attributes_of;
using windows::folder_of;
using windows::is_separator;
using windows::name_of;
using windows::narrow;
using windows::wide;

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

bool is_folder(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  return file_identity(path, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool is_regular_file(const std::string& path) {
  // A device (NUL, CON, a pipe) has no file information: only files and folders have.
  BY_HANDLE_FILE_INFORMATION info;
  return !windows::is_special_file(path) && file_identity(path, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool output_is_input(const std::string& output, const std::string& input) {
  // "-": the standard handle's file; only disk files have an identity to compare.
  const auto identity = [](const std::string& path, DWORD std_handle,
                           BY_HANDLE_FILE_INFORMATION* info) {
    if (path != "-") return file_identity(path, info);
    const HANDLE file = GetStdHandle(std_handle);
    return file != nullptr && file != INVALID_HANDLE_VALUE &&
           GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, info);
  };
  BY_HANDLE_FILE_INFORMATION out, in;
  return identity(output, STD_OUTPUT_HANDLE, &out) && identity(input, STD_INPUT_HANDLE, &in) &&
         out.dwVolumeSerialNumber == in.dwVolumeSerialNumber &&
         out.nFileIndexHigh == in.nFileIndexHigh && out.nFileIndexLow == in.nFileIndexLow;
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

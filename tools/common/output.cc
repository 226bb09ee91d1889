// The tools' output files: standard output, devices and FIFOs, regular files.
#include "tools/common/output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "absl/log/log.h"
#include "ostinato/file_io.h"
#include "ostinato/special_file.h"

namespace ostinato {

const char kTerminalOutputRefusal[] =
    "Cannot write to standard output: it is a terminal; redirect it to a file or a pipe";

bool writes_to_terminal(const std::string& path) {
  return is_standard_output(path) && is_terminal(1);
}

bool write_output(const std::string& path, const std::string& bytes, std::string* error) {
  if (is_standard_output(path)) {
    if (write_all(1, bytes.data(), bytes.size())) return true;
    *error = std::strerror(errno);
    return false;
  }
  if (is_special_file(path)) return write_in_place(path, bytes, error);
  // A folder is named as such on every system (Windows' open says "Permission denied").
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = std::strerror(EISDIR);
    return false;
  }
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out.is_open()) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out.is_open()) out.close();
  if (out) return true;
  *error = errno != 0 ? std::strerror(errno) : "cannot be written";
  return false;
}

bool save_rom(Rom& rom, const std::string& path) {
  if (!is_standard_output(path)) return rom.save(path);
  rom.commit();
  std::string error;
  if (write_output(path, rom.file_bytes(), &error)) return true;
  LOG(ERROR) << "Cannot write the image to standard output: " << error;
  return false;
}

}  // namespace ostinato

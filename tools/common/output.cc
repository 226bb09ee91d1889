// The tools' output files: standard output, devices and FIFOs, regular files.
#include "tools/common/output.h"

#include <sys/stat.h>

#include "absl/log/log.h"
#include "ostinato/file_io.h"

namespace ostinato {

const char kTerminalOutputRefusal[] =
    "Cannot write to standard output: it is a terminal; redirect it to a file or a pipe";

bool writes_to_terminal(const std::string& path) {
  return is_standard_output(path) && is_terminal(1);
}

bool write_output(const std::string& path, const std::string& bytes, std::string* error) {
  *error = is_standard_output(path) ? write_fd(1, bytes) : save_file(path, bytes);
  return error->empty();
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

// The tools' output files: standard output, devices and FIFOs, regular files.
#include "tools/common/output.h"

#include <sys/stat.h>

#include "absl/log/log.h"
#include "ostinato/image/file_io.h"
#include "tools/common/checks.h"
#include "tools/common/out_of_memory.h"

namespace ostinato {

const char kTerminalOutputRefusal[] =
    "Cannot write to standard output: it is a terminal; redirect it to a file or a pipe";

bool writes_to_terminal(const std::string& path) {
  // Descriptor 1 is looked at only for "-"; a terminal named by its device path gives false.
  return is_standard_output(path) && is_terminal(1);
}

std::string output_name(const std::string& path) {
  return is_standard_output(path) ? "standard output" : path;
}

bool writes_input(const std::string& path, const std::string& input) {
  if (path.empty() || input.empty()) return false;
  if (output_is_input(path, input)) return true;
  // Reached when output_is_input finds no shared file, as when the output does not exist yet. "-"
  // is no file name, so names are compared only when both sides are paths; equal spelling settles
  // it before same_target is asked.
  return !is_standard_output(path) && input != "-" && (path == input || same_target(path, input));
}

// An empty reason is the sign of success, so *error is overwritten on success too, and an older
// message in it is lost.
bool write_output(const std::string& path, absl::string_view bytes, std::string* error) {
  *error = is_standard_output(path) ? write_fd(1, bytes) : save_file(path, bytes);
  return error->empty();
}

bool write_output_pieces(const std::string& path, PieceContents contents, std::string* error) {
  *error = is_standard_output(path) ? write_fd_pieces(1, contents)
                                    : save_file_pieces(path, contents);
  return error->empty();
}

bool commit_and_check(Rom& rom) {
  exit_if_error(rom.commit());
  // What the next load of the file would read is checked before a byte of it is written.
  const std::string problem = rom.read_back_problem();
  if (problem.empty()) return true;
  LOG(ERROR) << "Internal error: the saved image would not read back as the music text "
             << "and the loaded image meant (" << problem << "); nothing is saved";
  return false;
}

bool save_rom(Rom& rom, const std::string& path) {
  // Lasts until whichever return below is taken, then the caller's stage comes back.
  MemoryStage stage("saving the image");
  // Must come before write_output, which may replace the file: a false here leaves the old one
  // untouched.
  if (!commit_and_check(rom)) return false;
  std::string error;
  if (write_output(path, rom.image().file_view(), &error)) return true;
  LOG(ERROR) << "Cannot write " << output_name(path) << ": " << error;
  return false;
}

}  // namespace ostinato

// The tools' output files. "-" names standard output, as on most command lines; a device,
// FIFO or socket is written into as it is (ostinato/special_file.h).
//
// Example:
//   if (writes_to_terminal(path)) LOG(ERROR) << kTerminalOutputRefusal;
//   std::string error;
//   if (!write_output(path, bytes, &error)) LOG(ERROR) << ...;
#ifndef TOOLS_COMMON_OUTPUT_H_
#define TOOLS_COMMON_OUTPUT_H_

#include <string>

#include "ostinato/rom.h"

namespace ostinato {

// The output path that names standard output.
inline bool is_standard_output(const std::string& path) { return path == "-"; }

// Whether path is "-" and standard output is a terminal, where an image or a sound file is
// no text to show: the tools refuse that with kTerminalOutputRefusal.
bool writes_to_terminal(const std::string& path);
extern const char kTerminalOutputRefusal[];

// Writes bytes to path: "-" is standard output, a device, FIFO or socket is written in
// place, any other path is created or truncated and written. False with the system's
// reason in *error when a write fails.
bool write_output(const std::string& path, const std::string& bytes, std::string* error);

// Saves rom to path as Rom::save does, and "-" to standard output (committed first). Logs
// an ERROR naming the file and the reason and returns false when the write fails.
bool save_rom(Rom& rom, const std::string& path);

}  // namespace ostinato

#endif  // TOOLS_COMMON_OUTPUT_H_

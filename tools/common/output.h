// The tools' output files. "-" names standard output, as on most command lines; any other
// path is saved as save_file does (ostinato/file_io.h): a device, FIFO or socket is
// written into as it is, a regular file replaced only when the new one is complete.
//
// Example:
//   if (writes_to_terminal(path)) LOG(ERROR) << kTerminalOutputRefusal;
//   std::string error;
//   if (!write_output(path, bytes, &error)) LOG(ERROR) << ...;
#ifndef TOOLS_COMMON_OUTPUT_H_
#define TOOLS_COMMON_OUTPUT_H_

#include <string>

#include "absl/strings/string_view.h"
#include "ostinato/image/file_io.h"
#include "ostinato/rom.h"

namespace ostinato {

// The output path that names standard output.
inline bool is_standard_output(const std::string& path) { return path == "-"; }

// Whether path is "-" and standard output is a terminal, where an image or a sound file is
// no text to show: the tools refuse that with kTerminalOutputRefusal.
bool writes_to_terminal(const std::string& path);
extern const char kTerminalOutputRefusal[];

// Whether writing the output path ("-": standard output) would write the file of input
// (a path, or "-" for standard input): one existing file by its identity (output_is_input,
// file_io.h), or, for two paths, one name once links are followed (same_target), a file
// that does not exist yet included.
bool writes_input(const std::string& path, const std::string& input);

// Writes bytes to path: "-" is standard output, any other path is saved by save_file.
// False with the system's reason in *error when a write fails.
bool write_output(const std::string& path, absl::string_view bytes, std::string* error);
// The same, the bytes made piece by piece as they are written (save_file_pieces); the
// contents' own reason in *error when they fail.
bool write_output_pieces(const std::string& path, PieceContents contents, std::string* error);

// The name of the output path in messages: "standard output" for "-", else path.
std::string output_name(const std::string& path);

// Commits rom and checks that the new image reads back as committed (read_back_problem).
// A commit that Rom::commit refuses is FATAL with its reason (exit_if_error). Logs an ERROR ("Internal error: ...") and returns false when it does not: then nothing
// may be written.
bool commit_and_check(Rom& rom);

// Saves rom to path as Rom::save does, and "-" to standard output: commits it, checks that
// the new image reads back as committed (read_back_problem), and writes it. Logs an ERROR
// and returns false, nothing written, when it does not read back ("Internal error: ...")
// or when the write fails ("Cannot write <output_name>: <reason>").
bool save_rom(Rom& rom, const std::string& path);

}  // namespace ostinato

#endif  // TOOLS_COMMON_OUTPUT_H_

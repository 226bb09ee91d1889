// Start-up shared by the tools that use Abseil's flags: usage message, flag parsing and
// logging set up so that every message goes to standard error with Abseil's prefix.
// Standard error is buffered (64 KiB) unless it is a terminal or the same file as standard
// output; every message of WARNING and above, FATAL included, is flushed at once.
#ifndef TOOLS_COMMON_INIT_H_
#define TOOLS_COMMON_INIT_H_

#include <string>
#include <vector>

#include "ostinato/rom.h"

namespace ostinato {

// Registers the usage message (its three lines: description, "Example usage:", and the
// program path followed by example_arguments) and the usage configuration (--help lists
// the flags defined under tools/; --version prints version_text), parses the command line
// and starts logging with standard error as the default destination of every message
// (at a terminal only warnings, errors and the summary unless -v: set_log_detail in
// summary.h). "-v" is --verbose. --help and the other usage flags print to standard
// output and exit with status 0. OSTINATO_INFO lines are then written to standard error
// directly (set_direct_info_lines): a tool that adds a log sink for INFO messages turns that
// off. Returns the positional arguments, the program path first. A flag file that names
// itself, or one that is a folder, is FATAL before the flags are parsed (see
// flagfile_problem).
std::vector<char*> init_tool(int argc, char** argv, const std::string& description,
                             const std::string& example_arguments);

// What --version prints for program: "<program> (ostinato) <version>", then, when built
// from a git checkout, "git commit <commit>"; each line ends with a line feed.
std::string version_text(const std::string& program);

// The program's name: argv0 without its folder, nor Windows' ".exe", so that messages
// and help name it alike on both systems.
std::string program_name(const char* argv0);

// The ROM image at path, read as options say; "-" is standard input, which is FATAL when
// it is a terminal. FATAL too when standard output is the image's file, which anything
// written there would destroy. With --apply, the image is read with that IPS or BPS patch
// applied (the file itself is never changed): a patch that cannot be read, is malformed,
// or was made for another image is FATAL, with the patch's and the image's names. An
// image that Rom::load refuses is FATAL with the reason.
Rom load_rom(const std::string& path, Rom::Options options = Rom::Options());
// The same, and the ROM file's bytes as read, before --apply, into *file_bytes: what a
// patch of the saved image is made against. A file that cannot be read is FATAL here.
Rom load_rom(const std::string& path, Rom::Options options, std::string* file_bytes);

// The patch that load_rom applies: the value of --apply, "" for none.
std::string patch_to_apply();

// Logs "Cannot read ROM image <path>: <reason>" at ERROR and returns false when rom did
// not load; true otherwise. A short file is said so first (warn_short_file).
bool check_loaded(const Rom& rom, const std::string& path);

}  // namespace ostinato

#endif  // TOOLS_COMMON_INIT_H_

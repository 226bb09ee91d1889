// The checks that every tool makes of its command line and of its end: flag files that
// Abseil would read forever or read as nothing, extra positional arguments, and a
// standard output that did not take everything written to it.
#ifndef TOOLS_COMMON_CHECKS_H_
#define TOOLS_COMMON_CHECKS_H_

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "absl/status/status.h"
#include "absl/status/statusor.h"

namespace ostinato {

// The longest flag file read: 64 MiB.
inline constexpr size_t kMaxFlagFileBytes = size_t{64} << 20;

// Follows every --flagfile of the command line (and of the flag files it names, as
// Abseil reads them) and returns "" when Abseil can read them, else what is wrong: a
// flag file that names itself directly or through others ("Flag file a.flags includes
// itself through b.flags"), one that is a folder ("Flag file conf is a folder"), one
// that cannot be read ("Cannot read flag file f: Permission denied"), or one longer than
// kMaxFlagFileBytes, such as /dev/zero ("Flag file /dev/zero is longer than 67108864
// bytes (64 MiB), the most that is read").
std::string flagfile_problem(int argc, char** argv);

// Logs "Unexpected argument <arg>: <program> takes <what>" at ERROR and returns false when
// args (the positional arguments, the program path first) holds more than most after the
// program path; true otherwise.
bool check_argument_count(const std::vector<char*>& args, size_t most, const std::string& what);

// Logs "<program> needs <what>" at ERROR, then the usage message, and returns false when
// missing; true otherwise. args are the positional arguments, the program path first.
bool check_required(const std::vector<char*>& args, bool missing, const std::string& what);

// The end of a tool whose work ended with status: flushes and closes standard output and
// returns status, or 1 after logging "Cannot write standard output: <reason>" at ERROR
// when anything written to it did not go out.
int finish_tool(int status);

// Ends the program as a refused run ends when status is an error: its message as a FATAL
// line, exit status 1. Nothing when status is OK.
void exit_if_error(const absl::Status& status);
// The value that value holds; an error ends the program as exit_if_error does.
template <typename T>
T value_or_exit(absl::StatusOr<T> value) {
  exit_if_error(value.status());
  return *std::move(value);
}

}  // namespace ostinato

#endif  // TOOLS_COMMON_CHECKS_H_

/*
 * Checks a tool's command line before its work and its output after it. flagfile_problem walks the
 * flag files depth first through check_file, which calls itself for the files that a file names;
 * the first problem found comes back as text, and "" means none. The argument checks log and
 * return false, leaving the exit to the caller, while exit_if_error ends the program itself.
 */
#include "tools/common/checks.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "absl/flags/usage.h"
#include "absl/log/log.h"
#include "absl/strings/match.h"
#include "absl/strings/str_split.h"
#include "absl/strings/strip.h"
#include "ostinato/image/file_io.h"
#include "tools/common/init.h"

namespace ostinato {
namespace {

// The flag files named by one --flagfile value: a comma-separated list.
std::vector<std::string> split_list(absl::string_view value) {
  std::vector<std::string> names;
  // Empty pieces are dropped: "a,,b" gives a and b, and an empty value names no file.
  for (absl::string_view name : absl::StrSplit(value, ',', absl::SkipEmpty())) {
    names.emplace_back(name);
  }
  return names;
}

// The value of a --flagfile=... or -flagfile=... argument or line; false for any other.
bool flagfile_value(absl::string_view arg, absl::string_view* value) {
  // The two-dash form must be tried first, since removing one dash from "--flagfile=" would leave
  // a name that does not match. On success *value points into the text of arg, so it lasts only as
  // long as that text.
  if (!absl::ConsumePrefix(&arg, "--")) {
    if (!absl::ConsumePrefix(&arg, "-")) return false;
  }
  if (!absl::ConsumePrefix(&arg, "flagfile=")) return false;
  *value = arg;
  return true;
}

// Checks the flag file name, read from within the chain of files that led to it.
std::string check_file(const std::string& name, std::vector<std::string>* chain) {
  if (is_folder(name)) return "Flag file " + name + " is a folder";
  // chain holds only the files still being read, outermost first. With chain a, b and name a, the
  // match at i = 0 gives "a includes itself through b".
  for (size_t i = 0; i < chain->size(); ++i) {
    if (!same_file((*chain)[i], name)) continue;
    std::string through;
    for (size_t j = i + 1; j < chain->size(); ++j) {
      through += (through.empty() ? " through " : ", ") + (*chain)[j];
    }
    return "Flag file " + (*chain)[i] + " includes itself" + through;
  }
  std::string bytes;
  uint64_t size = 0;
  const std::string error = read_file(name, kMaxFlagFileBytes, &bytes, &size);
  if (!error.empty()) return "Cannot read flag file " + name + ": " + error;
  if (size > kMaxFlagFileBytes) {
    return "Flag file " + name + " is longer than " + std::to_string(kMaxFlagFileBytes) +
           " bytes (64 MiB), the most that is read";
  }
  chain->push_back(name);
  for (absl::string_view line : absl::StrSplit(bytes, '\n')) {
    absl::string_view value;
    if (!flagfile_value(absl::StripAsciiWhitespace(line), &value)) continue;
    for (const std::string& inner : split_list(value)) {
      std::string problem = check_file(inner, chain);
      if (!problem.empty()) return problem;
    }
  }
  // Taken off again so that two files may both name a third without it counting as a cycle.
  chain->pop_back();
  return "";
}

}  // namespace

std::string flagfile_problem(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const absl::string_view arg = argv[i];
    if (arg == "--") break;
    absl::string_view value;
    if (arg == "--flagfile" || arg == "-flagfile") {
      // A last --flagfile without a value is not reported here; it is left to the flag parser.
      if (i + 1 >= argc) break;
      value = argv[++i];
    } else if (!flagfile_value(arg, &value)) {
      continue;
    }
    for (const std::string& name : split_list(value)) {
      std::vector<std::string> chain;
      std::string problem = check_file(name, &chain);
      if (!problem.empty()) return problem;
    }
  }
  return "";
}

bool check_argument_count(const std::vector<char*>& args, size_t most, const std::string& what) {
  // args[0] is the program path, so with most = 1 a third element is the first one too many.
  if (args.size() <= most + 1) return true;
  LOG(ERROR) << "Unexpected argument " << args[most + 1] << ": " << args[0] << " takes "
             << what;
  return false;
}

bool check_required(const std::vector<char*>& args, bool missing, const std::string& what) {
  if (!missing) return true;
  LOG(ERROR) << program_name(args[0]) << " needs " << what;
  std::fflush(stderr);
  std::cerr << absl::ProgramUsageMessage() << "\n";
  return false;
}

int finish_tool(int status) {
  // Standard output is closed from here on, so this must be the tool's last use of it.
  const std::string error = close_stdout();
  if (error.empty()) return status;
  LOG(ERROR) << "Cannot write standard output: " << error;
  return 1;
}

void exit_if_error(const absl::Status& status) {
  if (!status.ok()) LOG(QFATAL) << status.message();
}

}  // namespace ostinato

// How much a tool tells the person at the keyboard. At a terminal a tool shows only its
// warnings, its errors and one closing summary line ("Saved new.nes: 2 songs changed,
// ..."); -v (--verbose) or --stderrthreshold=0 show every INFO line as well. Anywhere else
// (a pipe, a file, a test) every message goes out as it always has, and the summary is one
// more INFO line, the last.
//
// Example:
//   std::vector<char*> args = init_tool(argc, argv, ...);   // calls set_log_detail
//   ...
//   log_summary("Listed 25 songs");
#ifndef TOOLS_COMMON_SUMMARY_H_
#define TOOLS_COMMON_SUMMARY_H_

#include <cstddef>
#include <string>

namespace ostinato {

// Picks how much goes to standard error once the flags are parsed: when stderr_terminal,
// and neither verbose nor threshold_given (--stderrthreshold on the command line), only
// WARNING and above (nor are INFO messages built), and the summary as a plain line.
// Otherwise leaves the threshold as the flags set it.
void set_log_detail(bool stderr_terminal, bool verbose, bool threshold_given);

// Whether set_log_detail kept INFO lines off the terminal.
bool terminal_is_quiet();

// Logs line, the tool's closing summary: written as it is, with a line feed, to standard
// error when terminal_is_quiet(); an INFO line otherwise.
void log_summary(const std::string& line);

// "1 song", "2 songs": count and one, or many (by default one with an "s") unless count
// is 1.
std::string count_of(size_t count, const std::string& one, const std::string& many = "");

}  // namespace ostinato

#endif  // TOOLS_COMMON_SUMMARY_H_

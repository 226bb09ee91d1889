// Runs a program as a child process for end-to-end tests of the tools.
#ifndef TESTING_SUBPROCESS_H_
#define TESTING_SUBPROCESS_H_

#include <string>
#include <vector>

namespace ostinato {
namespace test {

// What a child process left behind.
struct RunResult {
  int exit_code = -1;  // the exit status, or 128 + signal number when killed
  std::string out;     // standard output
  std::string err;     // standard error
};

// Runs argv[0] (a path) with the arguments argv, standard input fed from input, and
// waits for it.
RunResult run(const std::vector<std::string>& argv, const std::string& input = "");

// Where a child's standard input and output are, other than the files of run.
struct RunOptions {
  // Standard output is a pipe that this process reads while the child runs.
  bool stdout_pipe = false;
  // Standard input is a terminal (the child's controlling one), where input is typed and
  // then Ctrl-D at the start of a line; what the terminal shows is not kept.
  bool stdin_terminal = false;
};
RunResult run(const std::vector<std::string>& argv, const std::string& input,
              const RunOptions& options);

// The lines of text, without their line feeds; a last line without one counts too.
std::vector<std::string> split_lines(const std::string& text);

// The message texts of Abseil log lines in text (the part after "] "), of one severity
// letter ('I', 'W', 'E', 'F') or of all when severity is 0.
std::vector<std::string> log_messages(const std::string& text, char severity = 0);

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_SUBPROCESS_H_

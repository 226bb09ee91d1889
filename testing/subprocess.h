// Runs a program as a child process for end-to-end tests of the tools.
#ifndef TESTING_SUBPROCESS_H_
#define TESTING_SUBPROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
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

// How a child starts, other than with the files of run.
struct RunOptions {
  // Standard output is a pipe that this process reads while the child runs.
  bool stdout_pipe = false;
  // Standard input is a terminal (the child's controlling one), where input is typed and
  // then Ctrl-D at the start of a line; what the terminal shows is not kept.
  bool stdin_terminal = false;
  // Standard error is a terminal of its own, whose output (line ends as "\n") becomes
  // RunResult::err: what a person at a terminal would see. Not with stdout_pipe.
  bool stderr_terminal = false;
  std::string stdin_path;    // a file (or folder) opened as standard input instead of input
  std::string stdout_path;   // a file opened for writing as standard output (not captured)
  bool close_stdin = false;  // standard input closed from the start
  bool close_stdout = false;
  uint64_t file_size_limit = 0;          // RLIMIT_FSIZE in bytes when not 0
  std::vector<std::string> environment;  // NAME=value entries added to the environment
  // When not negative, the child runs as this user and group (the test runs as root):
  // for permission cases, which root would pass.
  int user = -1;
  int group = -1;
};
RunResult run(const std::vector<std::string>& argv, const std::string& input,
              const RunOptions& options);

// The user and group "nobody" of the system, for RunOptions::user and group.
constexpr int kNobody = 65534;

// A child that runs while the test acts on it; wait() collects it (the destructor kills
// and collects one that was not waited for).
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& input,
        const RunOptions& options);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the child to end and returns what it left behind.
  RunResult wait();

 private:
  struct Files;
  std::unique_ptr<Files> files_;
  pid_t pid_ = -1;
};

// The lines of text, without their line feeds; a last line without one counts too.
std::vector<std::string> split_lines(const std::string& text);

// The message texts of Abseil log lines in text (the part after "] "), of one severity
// letter ('I', 'W', 'E', 'F') or of all when severity is 0.
std::vector<std::string> log_messages(const std::string& text, char severity = 0);

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_SUBPROCESS_H_

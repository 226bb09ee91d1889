/*
 * Starts a program with its standard streams tied to temporary files, a pipe or terminals, and
 * collects its exit code and output. Child's constructor prepares these ends and forks; the new
 * process then sets up its descriptors, limits and identity before it executes the program. wait()
 * empties the pipe and the error terminal before it reaps the process, and reads the files
 * afterwards. It may be called once, since it closes the descriptors and resets pid_, which tells
 * the destructor that nothing is left to kill.
 */
#include "testing/subprocess.h"

// run() on POSIX systems; subprocess_windows.cc has it for Windows.
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "testing/temp_dir.h"

namespace ostinato {
namespace test {

#ifndef _WIN32
namespace {

// Reads fd to its end (or to an error, such as a terminal's EIO once the child is gone).
std::string read_all(int fd) {
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    // A signal may interrupt the read before any data arrives; that is no end, so it tries again.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

// A new terminal: its controlling side, open, and the path of the child's side.
int open_terminal(std::string* child_side) {
  // O_NOCTTY keeps the terminal from becoming this process's own; the child is to get it after its
  // setsid().
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("posix_openpt");
    std::abort();
  }
  *child_side = ::ptsname(master);
  return master;
}

}  // namespace

// The child's files: standard input's contents, standard output and error, and the pipe
// or terminal that options ask for.
struct Child::Files {
  // Declared first because the three paths below are built from it, and members are initialized in
  // order.
  TempDir dir;
  std::string in = dir.file("stdin");
  std::string out = dir.file("stdout");
  std::string err = dir.file("stderr");
  bool stdout_pipe = false;
  // False when output goes to the caller's file or is closed; RunResult::out then stays empty.
  bool captured_out = true;
  int out_pipe[2] = {-1, -1};
  int master = -1;
  int err_master = -1;  // the terminal of standard error, when it is one
};

Child::Child(const std::vector<std::string>& argv, const std::string& input,
             const RunOptions& options)
    : files_(new Files) {
  Files& f = *files_;
  write_file(f.in, input);
  f.stdout_pipe = options.stdout_pipe;
  f.captured_out = options.stdout_path.empty() && !options.close_stdout;
  if (options.stdout_pipe && ::pipe(f.out_pipe) != 0) {
    std::perror("pipe");
    std::abort();
  }
  std::string terminal;
  if (options.stdin_terminal) f.master = open_terminal(&terminal);
  std::string err_terminal;
  if (options.stderr_terminal) f.err_master = open_terminal(&err_terminal);
  const std::string in_path = options.stdin_path.empty() ? f.in : options.stdin_path;
  const std::string out_path = options.stdout_path.empty() ? f.out : options.stdout_path;

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) {
    std::perror("fork");
    std::abort();
  }
  if (pid_ == 0) {
    // So that the terminal becomes the child's.
    if (options.stdin_terminal || options.stderr_terminal) ::setsid();
    // A folder opens only for reading, as the shell's "</" does.
    const int in = options.stdin_terminal ? ::open(terminal.c_str(), O_RDWR)
                                          : ::open(in_path.c_str(), O_RDONLY);
    const int out = options.stdout_pipe
                        ? f.out_pipe[1]
                        : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = options.stderr_terminal
                        ? ::open(err_terminal.c_str(), O_RDWR)
                        : ::open(f.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit code 126 stands for a failed setup and 127 for a failed exec, as in a shell. _exit
    // leaves out the exit handlers and buffered output inherited from the parent.
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (options.stdout_pipe) ::close(f.out_pipe[0]);
    if (options.close_stdin) ::close(0);
    if (options.close_stdout) ::close(1);
    if (options.file_size_limit != 0) {
      const struct rlimit limit = {options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The groups go first, because after setuid the process may no longer have the right to change
    // them. setgroups drops root's supplementary groups, which could still grant access. The
    // standard files are already open by now.
    if (options.group >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(options.group) != 0)) {
      ::_exit(126);
    }
    if (options.user >= 0 && ::setuid(options.user) != 0) ::_exit(126);
    // putenv keeps the pointer itself; the strings last until execv replaces the process.
    for (const std::string& entry : options.environment) {
      ::putenv(const_cast<char*>(entry.c_str()));
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (options.stdin_terminal) {
    // Ctrl-D means end of input only at the start of a line, so input should be empty or end in a
    // line feed.
    const std::string typed = input + "\x04";
    if (::write(f.master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
      std::perror("write to terminal");
    }
  }
  // While this process held a write end, read_all would never see the end of the pipe.
  if (options.stdout_pipe) ::close(f.out_pipe[1]);
}

Child::~Child() {
  // The test also keeps kill() from getting -1, which would address every process it may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  wait();
}

RunResult Child::wait() {
  Files& f = *files_;
  RunResult result;
  // Read before waiting: a child that fills the pipe blocks until someone empties it, and would
  // never exit.
  if (f.stdout_pipe) {
    result.out = read_all(f.out_pipe[0]);
    ::close(f.out_pipe[0]);
  }
  std::string terminal_err;
  if (f.err_master >= 0) {
    // The terminal ends each line with "\r\n" (ONLCR); the reading ends in EIO once the
    // child, its only writer, is gone.
    for (const char c : read_all(f.err_master)) {
      if (c != '\r') terminal_err += c;
    }
    ::close(f.err_master);
  }
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
  }
  pid_ = -1;
  // Closed only now, since closing it earlier would hang up the terminal of a running child.
  if (f.master >= 0) ::close(f.master);
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // For example, SIGKILL (9) gives 137.
    result.exit_code = 128 + WTERMSIG(status);
  }
  if (!f.stdout_pipe && f.captured_out) result.out = read_file(f.out);
  result.err = f.err_master >= 0 ? terminal_err : read_file(f.err);
  return result;
}

RunResult run(const std::vector<std::string>& argv, const std::string& input) {
  return run(argv, input, RunOptions());
}

RunResult run(const std::vector<std::string>& argv, const std::string& input,
              const RunOptions& options) {
  return Child(argv, input, options).wait();
}
#endif  // _WIN32

// "a\n\nb" gives "a", "" and "b"; "a\n" gives just "a", and empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Lines without a severity letter in front or without "] " are skipped, so further lines of a
// longer message are usually lost. The first "] " counts: "E x.cc:5] a] b" gives "a] b".
std::vector<std::string> log_messages(const std::string& text, char severity) {
  std::vector<std::string> messages;
  for (const std::string& line : split_lines(text)) {
    if (line.empty() || (line[0] != 'I' && line[0] != 'W' && line[0] != 'E' && line[0] != 'F')) {
      continue;
    }
    if (severity != 0 && line[0] != severity) continue;
    const size_t mark = line.find("] ");
    if (mark == std::string::npos) continue;
    messages.push_back(line.substr(mark + 2));
  }
  return messages;
}

}  // namespace test
}  // namespace ostinato

#include "testing/subprocess.h"

// run() on POSIX systems; subprocess_windows.cc has it for Windows.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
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
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

// A new terminal: its controlling side, open, and the path of the child's side.
int open_terminal(std::string* child_side) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::perror("posix_openpt");
    std::abort();
  }
  *child_side = ::ptsname(master);
  return master;
}

}  // namespace

RunResult run(const std::vector<std::string>& argv, const std::string& input) {
  return run(argv, input, RunOptions());
}

RunResult run(const std::vector<std::string>& argv, const std::string& input,
              const RunOptions& options) {
  TempDir dir;
  const std::string in_path = dir.file("stdin");
  const std::string out_path = dir.file("stdout");
  const std::string err_path = dir.file("stderr");
  write_file(in_path, input);
  int out_pipe[2] = {-1, -1};
  if (options.stdout_pipe && ::pipe(out_pipe) != 0) {
    std::perror("pipe");
    std::abort();
  }
  std::string terminal;
  const int master = options.stdin_terminal ? open_terminal(&terminal) : -1;

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  RunResult result;
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fork");
    std::abort();
  }
  if (pid == 0) {
    if (options.stdin_terminal) ::setsid();  // so that the terminal becomes the child's
    const int in = options.stdin_terminal ? ::open(terminal.c_str(), O_RDWR)
                                          : ::open(in_path.c_str(), O_RDONLY);
    const int out = options.stdout_pipe
                        ? out_pipe[1]
                        : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (options.stdout_pipe) ::close(out_pipe[0]);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (options.stdin_terminal) {
    const std::string typed = input + "\x04";
    if (::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
      std::perror("write to terminal");
    }
  }
  if (options.stdout_pipe) {
    ::close(out_pipe[1]);
    result.out = read_all(out_pipe[0]);
    ::close(out_pipe[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (master >= 0) ::close(master);
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exit_code = 128 + WTERMSIG(status);
  }
  if (!options.stdout_pipe) result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}
#endif  // _WIN32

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

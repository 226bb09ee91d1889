#include "testing/subprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "testing/temp_dir.h"

namespace ostinato {
namespace test {

// The child's capture files: standard input's contents, standard output and error.
struct Child::Files {
  TempDir dir;
  std::string in = dir.file("stdin");
  std::string out = dir.file("stdout");
  std::string err = dir.file("stderr");
};

Child::Child(const std::vector<std::string>& argv, const RunOptions& options)
    : files_(new Files) {
  write_file(files_->in, options.input);
  const std::string in_path = options.stdin_path.empty() ? files_->in : options.stdin_path;
  const std::string out_path = options.stdout_path.empty() ? files_->out : options.stdout_path;

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) {
    std::perror("fork");
    std::abort();
  }
  if (pid_ != 0) return;
  // A folder opens only for reading, as the shell's "</" does.
  const int in = ::open(in_path.c_str(), O_RDONLY);
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(files_->err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0) ::_exit(126);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  if (options.close_stdin) ::close(0);
  if (options.close_stdout) ::close(1);
  if (options.file_size_limit != 0) {
    const struct rlimit limit = {options.file_size_limit, options.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.group >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(options.group) != 0)) {
    ::_exit(126);
  }
  if (options.user >= 0 && ::setuid(options.user) != 0) ::_exit(126);
  for (const std::string& entry : options.environment) {
    ::putenv(const_cast<char*>(entry.c_str()));
  }
  ::execv(args[0], args.data());
  ::_exit(127);
}

Child::~Child() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  wait();
}

RunResult Child::wait() {
  RunResult result;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
  }
  pid_ = -1;
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exit_code = 128 + WTERMSIG(status);
  }
  result.out = read_file(files_->out);
  result.err = read_file(files_->err);
  return result;
}

RunResult run(const std::vector<std::string>& argv, const RunOptions& options) {
  return Child(argv, options).wait();
}

RunResult run(const std::vector<std::string>& argv, const std::string& input) {
  RunOptions options;
  options.input = input;
  return run(argv, options);
}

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

// bench_measure: runs commands many times, in turn, and reports for each its median wall
// time, its median CPU time (user + system) and its peak resident memory, and its ratios
// of both medians to those of a base command (the target applies to the wall time). Taking the commands in turn, round after round, spreads the load of a
// shared machine over all of them alike.
//
//   bench_measure [--runs N] [--warmup N] COMMAND [::: COMMAND ...]
//   COMMAND: [label=NAME] [base=LABEL] [target=RATIO] [in=FILE] [out=FILE] [err=FILE]
//            [status=N] PROGRAM ARGUMENTS...
//
// out and err are truncated before each run (default /dev/null, and in /dev/null). Every
// run must exit with status N (default 0: a refusal that is measured on purpose expects
// 1); the program stops with status 1 when one does not. The
// exit status is 2 when a command's ratio to its base is above its target.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Command {
  std::string label, base, in = "/dev/null", out = "/dev/null", err = "/dev/null";
  double target = 0;  // 0: none
  int status = 0;     // the exit status every run must end with
  std::vector<std::string> argv;
  std::vector<double> wall_ms, cpu_ms;
  long max_rss_kib = 0;
};

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs c once, recording its times and memory; false when it does not exit with 0.
bool run_once(Command& c, bool record) {
  std::vector<char*> argv;
  for (std::string& a : c.argv) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  const double start = now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(c.in.c_str(), O_RDONLY);
    const int out = open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
  const double wall = now_ms() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != c.status) {
    std::fprintf(stderr, "bench_measure: %s ended with status %d\n", c.label.c_str(),
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return false;
  }
  if (!record) return true;
  c.wall_ms.push_back(wall);
  c.cpu_ms.push_back(usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 +
                     usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3);
  c.max_rss_kib = std::max(c.max_rss_kib, usage.ru_maxrss);
  return true;
}

long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 30, warmup = 3;
  std::vector<Command> commands(1);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    Command& c = commands.back();
    auto value = [&](const char* key) -> const char* {
      const size_t n = std::strlen(key);
      return c.argv.empty() && a.compare(0, n, key) == 0 ? argv[i] + n : nullptr;
    };
    if (a == "--runs" && i + 1 < argc && commands.size() == 1 && c.argv.empty()) {
      runs = std::atoi(argv[++i]);
    } else if (a == "--warmup" && i + 1 < argc && commands.size() == 1 && c.argv.empty()) {
      warmup = std::atoi(argv[++i]);
    } else if (a == ":::") {
      commands.emplace_back();
    } else if (const char* v = value("label=")) {
      c.label = v;
    } else if (const char* v = value("base=")) {
      c.base = v;
    } else if (const char* v = value("target=")) {
      c.target = std::atof(v);
    } else if (const char* v = value("in=")) {
      c.in = v;
    } else if (const char* v = value("out=")) {
      c.out = v;
    } else if (const char* v = value("err=")) {
      c.err = v;
    } else if (const char* v = value("status=")) {
      c.status = std::atoi(v);
    } else {
      c.argv.push_back(a);
    }
  }
  for (Command& c : commands) {
    if (c.argv.empty() || runs < 1) {
      std::fprintf(stderr, "Usage: %s [--runs N] [--warmup N] COMMAND [::: COMMAND ...]\n",
                   argv[0]);
      return 1;
    }
    if (c.label.empty()) c.label = c.argv[0];
  }

  for (int round = 0; round < warmup + runs; ++round) {
    for (Command& c : commands) {
      if (!run_once(c, round >= warmup)) return 1;
    }
  }

  int status = 0;
  std::printf("%-22s %10s %10s %9s %10s %10s %7s %s\n", "command", "median ms", "cpu ms",
              "peak MiB", "stdout B", "stderr B", "ratio", "cpu ratio  target");
  for (const Command& c : commands) {
    const double wall = median(c.wall_ms);
    std::printf("%-22s %10.3f %10.3f %9.2f %10ld %10ld", c.label.c_str(), wall,
                median(c.cpu_ms), c.max_rss_kib / 1024.0, file_size(c.out), file_size(c.err));
    const Command* base = nullptr;
    for (const Command& b : commands) {
      if (!c.base.empty() && b.label == c.base) base = &b;
    }
    if (base != nullptr) {
      const double ratio = wall / median(base->wall_ms);
      std::printf(" %7.2f %9.2f", ratio, median(c.cpu_ms) / median(base->cpu_ms));
      if (c.target > 0) {
        const bool ok = ratio <= c.target;
        std::printf(" %.1fx %s", c.target, ok ? "ok" : "MISSED");
        if (!ok) status = 2;
      }
    }
    std::printf("\n");
  }
  std::printf("(%d runs each after %d warm-up rounds, taken in turn)\n", runs, warmup);
  return status;
}

#include "tools/common/init.h"

#include <cstdio>

#include "absl/flags/parse.h"
#include "absl/flags/usage.h"
#include "absl/log/globals.h"
#include "absl/log/initialize.h"
#include "absl/log/log.h"
#include "absl/log/log_entry.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"
#include "ostinato/file_io.h"

namespace ostinato {
namespace {

// Flushes standard error after every message of WARNING and above, and when Abseil
// flushes its sinks (it does before a FATAL message ends the program). Abseil's own
// standard error sink runs before this one, so the message itself goes out too.
class FlushStderrAtWarning final : public absl::LogSink {
 public:
  void Send(const absl::LogEntry& entry) override {
    if (entry.log_severity() >= absl::LogSeverity::kWarning) std::fflush(stderr);
  }
  void Flush() override { std::fflush(stderr); }
};

// Abseil writes each message with one fwrite to standard error, which is unbuffered: one
// write(2) per line. A 64 KiB buffer makes that a few writes; the sink above keeps every
// warning, error and FATAL message from waiting in it, and exit flushes the rest. A
// terminal, or a file shared with standard output, stays unbuffered so that the lines
// still appear where they did among those of standard output. Must run before anything
// is written to standard error.
void buffer_stderr() {
  static bool done = false;
  if (done) return;
  done = true;
  use_binary_stdio();
  if (stderr_is_terminal() || stderr_is_stdout()) return;
  static char buffer[1 << 16];
  std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer);
  absl::AddLogSink(new FlushStderrAtWarning());  // never removed: messages at exit use it
}

}  // namespace

std::vector<char*> init_tool(int argc, char** argv, const std::string& description,
                             const std::string& example_arguments) {
  buffer_stderr();
  absl::SetProgramUsageMessage(description + "\nExample usage:\n" + argv[0] +
                               example_arguments);
  // Every message to standard error by default; --stderrthreshold still overrides it.
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kInfo);
  // Abseil names the program after argv[0]; without Windows' ".exe", so that messages
  // and help name it alike on both systems.
  std::string name = argv[0];
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) {
    name.resize(name.size() - 4);
  }
  std::vector<char*> args(argv, argv + argc);
  args[0] = &name[0];
  std::vector<char*> positional = absl::ParseCommandLine(argc, args.data());
  positional[0] = argv[0];
  absl::InitializeLog();
  return positional;
}

void init_logging() {
  buffer_stderr();
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kInfo);
  absl::InitializeLog();
}

bool check_loaded(const Rom& rom, const std::string& path) {
  if (rom.loaded()) return true;
  LOG(ERROR) << "Cannot read ROM image " << path << ": " << rom.load_error();
  return false;
}

}  // namespace ostinato

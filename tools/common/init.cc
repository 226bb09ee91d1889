#include "tools/common/init.h"

#include "absl/flags/parse.h"
#include "absl/flags/usage.h"
#include "absl/log/globals.h"
#include "absl/log/initialize.h"
#include "absl/log/log.h"

namespace ostinato {

std::vector<char*> init_tool(int argc, char** argv, const std::string& description,
                             const std::string& example_arguments) {
  absl::SetProgramUsageMessage(description + "\nExample usage:\n" + argv[0] +
                               example_arguments);
  // Every message to standard error by default; --stderrthreshold still overrides it.
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kInfo);
  std::vector<char*> positional = absl::ParseCommandLine(argc, argv);
  absl::InitializeLog();
  return positional;
}

void init_logging() {
  absl::SetStderrThreshold(absl::LogSeverityAtLeast::kInfo);
  absl::InitializeLog();
}

bool check_loaded(const Rom& rom, const std::string& path) {
  if (rom.loaded()) return true;
  LOG(ERROR) << "Cannot read ROM image " << path << ": " << rom.load_error();
  return false;
}

}  // namespace ostinato

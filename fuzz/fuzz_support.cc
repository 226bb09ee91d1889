// The fuzz targets' shared harness code.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "absl/base/log_severity.h"
#include "absl/log/globals.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"
#include "ostinato/rom_layout.h"
#include "ostinato/song.h"

namespace ostinato {
namespace fuzz {
namespace {

// Prints a FATAL message and aborts, before the logging library would _exit(1).
class FatalTrap : public absl::LogSink {
 public:
  void Send(const absl::LogEntry& entry) override {
    if (entry.log_severity() != absl::LogSeverity::kFatal) return;
    std::fprintf(stderr, "fuzz: unexpected FATAL: %.*s\n",
                 static_cast<int>(entry.text_message().size()), entry.text_message().data());
    std::abort();
  }
};

}  // namespace

void install_fatal_trap() {
  static FatalTrap* const trap = [] {
    auto* sink = new FatalTrap();
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kFatal);
    absl::SetStderrThreshold(absl::LogSeverityAtLeast::kInfinity);
    absl::AddLogSink(sink);
    return sink;
  }();
  (void)trap;
}

bool save_would_be_fatal(Rom& rom) {
  std::set<Pitch> pitches;  // as rebuild_pitch_lut counts them
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    if (!rom.has_song(info.title)) continue;
    std::set<Pitch> used = rom.song(info.title).pitches_used();
    pitches.merge(used);
  }
  if (pitches.size() > 30) return true;  // the note byte's 32 pitch slots, two of them rests
  return check_commit(rom).refused();
}

std::string saved_file_bytes(Rom& rom) {
  rom.commit();
  return rom.file_bytes();
}

void check(bool condition, const std::string& message) {
  if (condition) return;
  std::fprintf(stderr, "fuzz: check failed: %s\n", message.c_str());
  std::abort();
}

}  // namespace fuzz
}  // namespace ostinato

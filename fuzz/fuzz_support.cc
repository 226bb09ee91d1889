// The fuzz targets' shared harness code.
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "absl/base/log_severity.h"
#include "absl/log/globals.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"
#include "ostinato/pattern.h"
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

std::string scratch_path(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  return path + "/ostinato-fuzz-" + std::to_string(getpid()) + "-" + name;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  check(static_cast<bool>(out), "cannot write the scratch file " + path);
}

bool save_would_be_fatal(const Rom& rom) {
  std::set<Pitch> pitches;
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    if (!rom.has_song(info.title)) continue;
    for (const Pattern& pattern : rom.song(info.title).patterns()) {
      for (Pattern::Channel channel : Pattern::kChannels) {
        for (const Note& note : pattern.notes(channel)) pitches.insert(note.pitch());
      }
    }
  }
  if (pitches.size() > 30) return true;  // the note byte's 32 pitch slots, two of them rests
  // The layout check that saving makes; on a copy, since it rebuilds the pitch table.
  Rom copy = rom;
  return check_commit(copy).refused();
}

void check(bool condition, const std::string& message) {
  if (condition) return;
  std::fprintf(stderr, "fuzz: check failed: %s\n", message.c_str());
  std::abort();
}

}  // namespace fuzz
}  // namespace ostinato

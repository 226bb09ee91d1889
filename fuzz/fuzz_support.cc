// The fuzz targets' shared harness code.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "absl/base/log_severity.h"
#include "absl/log/globals.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"
#include "ostinato/rom.h"
#include "ostinato/formats/song_tables.h"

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

bool commit_emptying(Rom& rom) {
  const auto empty_table = [](const SongTable& table, Rom* target) {
    for (const SongTitle title : table.titles()) target->song(title).clear();
  };
  // All tables empty first, in a copy: when even that is refused (a fuzzed table address
  // that no song can fix), one try says so, not one per table. The copy is made while
  // rom's songs are out of it, so that no song is copied.
  std::vector<Song> songs;
  for (const TitleInfo& info : kTitles) songs.push_back(std::move(rom.song(info.title)));
  Rom all_empty = rom;
  for (size_t i = 0; i < kTitles.size(); ++i) rom.song(kTitles[i].title) = std::move(songs[i]);
  for (const SongTable& table : kSongTables) empty_table(table, &all_empty);
  if (!all_empty.commit().ok()) return false;
  for (size_t i = 0; i + 1 < kSongTables.size(); ++i) {
    empty_table(kSongTables[i], &rom);
    if (rom.commit().ok()) return true;
  }
  rom = std::move(all_empty);  // the last table emptied too: the commit made above
  return true;
}

Rom reloaded(const Rom& rom) {
  // Read from the image's own bytes, without a copy of the file.
  return decoded(Rom::from_file_bytes(rom.image().file_view(), Rom::Options{rom.engine()}),
                 "the saved image");
}

Rom decoded(absl::StatusOr<Rom> rom, const std::string& what) {
  if (!rom.ok()) fail("cannot decode " + what + ": " + std::string(rom.status().message()));
  if (!rom->loaded()) fail("cannot decode " + what);
  return *std::move(rom);
}

void tally(Stage stage) {
  static unsigned long long counts[3] = {0, 0, 0};
  static const bool kept = [] {
    if (std::getenv("OSTINATO_FUZZ_TALLY") == nullptr) return false;
    std::atexit([] {
      std::fprintf(stderr,
                   "fuzz: of %llu inputs %llu reached the save with all their songs and %llu "
                   "with some emptied\n",
                   counts[kStarted], counts[kSavedWhole], counts[kSavedEmptied]);
    });
    return true;
  }();
  if (kept) ++counts[stage];
}

void check(bool condition, const char* message) {
  if (!condition) fail(message);
}

void fail(const std::string& message) {
  std::fprintf(stderr, "fuzz: check failed: %s\n", message.c_str());
  std::abort();
}

}  // namespace fuzz
}  // namespace ostinato

// The fuzz targets' shared harness code.
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "absl/base/log_severity.h"
#include "absl/log/globals.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"
#include "absl/strings/match.h"
#include "absl/strings/string_view.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/layout/layout.h"
#include "ostinato/rom.h"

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

namespace {

// The row of kSongTables that a refusal names, or -1: "Song table Town at ..." names
// Town, "Cannot write song TownTheme: ..." the table of TownTheme, and a refusal of the
// title-screen songs the title screen's table.
int table_named_in(absl::string_view refusal) {
  constexpr absl::string_view kTable = "Song table ";
  constexpr absl::string_view kSong = "Cannot write song ";
  const auto word_at = [refusal](size_t at) {
    const size_t end = refusal.find_first_of(" :", at);
    return std::string(refusal.substr(at, end == absl::string_view::npos ? end : end - at));
  };
  if (absl::StartsWith(refusal, kTable)) {
    const SongTable* table = song_table_named(word_at(kTable.size()));
    return table != nullptr ? song_table_index(table->loader) : -1;
  }
  if (absl::StartsWith(refusal, kSong)) {
    const SongTitle title = title_by_name(word_at(kSong.size()));
    return title != SongTitle::kNone ? song_table_index(song_table_of(title).loader) : -1;
  }
  if (absl::StrContains(refusal, "title-screen songs")) return 0;
  return -1;
}

}  // namespace

bool commit_emptying(Rom& rom, const absl::Status& refusal) {
  const auto empty_table = [](const SongTable& table, Rom* target) {
    for (const SongTitle title : table.titles()) target->song(title).clear();
  };
  // All tables empty first, checked without a write: when even that is refused (a fuzzed
  // table address that no song can fix), one check says so, not one try per table. The
  // songs are moved out of rom for it and back, so that no song and no Rom is copied.
  std::vector<Song> songs;
  songs.reserve(kTitles.size());
  for (const TitleInfo& info : kTitles) {
    songs.push_back(std::move(rom.song(info.title)));
    rom.song(info.title).clear();
  }
  const absl::StatusOr<LayoutCheck> all_empty =
      check_commit(rom.music_state(), /*with_free_room=*/false);
  const bool fits_empty = all_empty.ok() && !all_empty->refused();
  for (size_t i = 0; i < kTitles.size(); ++i) rom.song(kTitles[i].title) = std::move(songs[i]);
  if (!fits_empty) return false;
  // Then the table that each refusal names, else the first one not yet emptied: the last
  // step leaves every table empty, as checked above.
  std::array<bool, kSongTableCount> emptied = {};
  absl::Status last = refusal;
  for (int step = 0; step < kSongTableCount; ++step) {
    int row = table_named_in(last.message());
    if (row < 0 || emptied[row]) {
      row = static_cast<int>(std::find(emptied.begin(), emptied.end(), false) - emptied.begin());
    }
    emptied[row] = true;
    empty_table(kSongTables[row], &rom);
    last = rom.commit();
    if (last.ok()) return true;
  }
  fail("the commit with every song table empty is refused, though its check was not: " +
       std::string(last.message()));
}

Rom reloaded(const Rom& rom) {
  // Read from the image's own bytes, shared, without a copy of the file.
  return decoded(Rom::from_image(rom.image().as_saved(), Rom::Options{rom.engine()}),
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

// Benchmarks of the music text: printing the sample's 25 songs (scorelist), reading the
// whole text back into a Rom (modder), and parsing one long line of note text. The
// argument of the logging cases is the LogMode (0 quiet, 1 formatted, 2 standard error).
#include <cstdint>
#include <optional>
#include <sstream>

#include "bench/bench_logging.h"
#include "bench/sample_data.h"
#include "benchmark/benchmark.h"
#include "ostinato/music/pattern.h"
#include "ostinato/rom.h"
#include "tools/common/music_text_apply.h"
#include "tools/scorelist/song_listing.h"

namespace ostinato {
namespace bench {
namespace {

void BM_PrintAllSongs(benchmark::State& state) {
  const Rom& rom = sample_rom();
  size_t bytes = 0;
  for (auto _ : state) {
    std::ostringstream out;
    dump_songs(rom, std::nullopt, out);
    bytes += out.str().size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PrintAllSongs)->Unit(benchmark::kMicrosecond);

// Applying the same text again gives the same songs ("song" lines empty them first), so
// one Rom serves every iteration.
void BM_ParseMusicText(benchmark::State& state) {
  const std::string& text = sample_music_text();
  Rom rom = sample_rom();
  ScopedLogMode mode(log_mode(state.range(0)));
  for (auto _ : state) {
    std::istringstream input(text);
    process_modfile(rom, input);
  }
  state.SetLabel(log_mode_name(log_mode(state.range(0))));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["log_lines"] =
      benchmark::Counter(static_cast<double>(mode.lines()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ParseMusicText)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ParseNoteLine(benchmark::State& state) {
  const std::string& line = sample_note_line();
  size_t notes = 0;
  for (auto _ : state) {
    const std::vector<Note> parsed = Pattern::parse_notes(line);
    notes += parsed.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
  state.SetItemsProcessed(static_cast<int64_t>(notes));  // notes per second
}
BENCHMARK(BM_ParseNoteLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench
}  // namespace ostinato

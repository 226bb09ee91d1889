// The sample inputs, made on first use with logging off.
#include "bench/sample_data.h"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "absl/log/globals.h"
#include "bench/bench_logging.h"
#include "testing/loaded_rom.h"
#include "testing/sample_rom.h"
#include "testing/temp_dir.h"
#include "tools/scorelist/song_listing.h"

namespace ostinato {
namespace bench {
namespace {

// Removes the sample file when the program ends.
struct SampleFile {
  SampleFile() {
    const char* shm = "/dev/shm";
    const std::string dir = ::access(shm, W_OK) == 0 ? shm : "/tmp";
    // The process id keeps the files of benchmarks running at the same time apart.
    path = dir + "/ostinato_bench_" + std::to_string(::getpid()) + ".nes";
    test::write_file(path, sample_file_bytes());
  }
  ~SampleFile() { ::unlink(path.c_str()); }
  std::string path;
};

}  // namespace

const std::string& sample_file_bytes() {
  // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
  static const std::string* bytes = new std::string(test::sample_rom().file_bytes());
  return *bytes;
}

const std::string& sample_path() {
  // An object, not a leaked pointer as in the other functions here, because its destructor must
  // run at exit to unlink the file.
  static const SampleFile file;
  return file.path;
}

const Rom& sample_rom() {
  static const Rom* rom = [] {
    // Ends with this lambda and sets the levels back to INFO and ERROR, so the first call has to
    // come before a benchmark makes its own ScopedLogMode.
    ScopedLogMode quiet(LogMode::kQuiet);
    return new Rom(test::from_bytes(sample_file_bytes()));
  }();
  return *rom;
}

const std::string& sample_music_text() {
  static const std::string* text = [] {
    std::ostringstream out;
    dump_songs(sample_rom(), std::nullopt, out);
    return new std::string(out.str());
  }();
  return *text;
}

const std::string& sample_note_line() {
  static const std::string* line = [] {
    std::string joined;
    for (const Rom::TitleInfo& info : Rom::kTitles) {
      for (const Pattern& pattern : sample_rom().song(info.title).patterns()) {
        for (Pattern::Channel channel : Pattern::kChannels) {
          const std::string text = pattern.dump_notes(channel);
          // An empty channel is skipped before the separator is added, so texts "a", "" and "b"
          // join as "a b" with a single space.
          if (text.empty()) continue;
          if (!joined.empty()) joined += ' ';
          joined += text;
        }
      }
    }
    return new std::string(joined);
  }();
  return *line;
}

}  // namespace bench
}  // namespace ostinato

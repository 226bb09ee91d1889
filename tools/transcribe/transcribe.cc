// The transcribe run, from the options to the printed text.
#include "tools/transcribe/transcribe.h"

#include <cstdint>
#include <optional>

#include "absl/log/log.h"
#include "ostinato/image/file_io.h"
#include "ostinato/rom.h"
#include "tools/common/init.h"
#include "ostinato/music_text/writer.h"
#include "tools/transcribe/midi_file.h"
#include "tools/transcribe/title_transcription.h"

namespace ostinato {
namespace {

// The largest MIDI file read: a song of the game is a few kilobytes of MIDI, and even a
// whole opera in one file is a few megabytes.
constexpr size_t kMaxMidiBytes = 64 << 20;

// The bytes of the file at path ("-": standard input, which must not be a terminal);
// FATAL when it cannot be read or is larger than kMaxMidiBytes.
std::string read_input(const std::string& path) {
  std::string bytes;
  uint64_t size = 0;
  std::string error;
  if (path == "-") {
    if (is_terminal(0)) {
      LOG(QFATAL) << "The MIDI file would come from a terminal: give its name, or pipe it in";
    }
    error = read_descriptor(0, kMaxMidiBytes, &bytes, &size);
    if (!error.empty()) LOG(QFATAL) << "Cannot read the MIDI file from standard input: " << error;
  } else {
    error = read_file(path, kMaxMidiBytes, &bytes, &size);
    if (!error.empty()) LOG(QFATAL) << "Cannot read MIDI file " << path << ": " << error;
  }
  if (size > kMaxMidiBytes) {
    LOG(QFATAL) << "The MIDI file " << (path == "-" ? "on standard input" : path) << " holds "
                << size << " bytes, more than the " << kMaxMidiBytes
                << " that transcribe reads";
  }
  return bytes;
}

}  // namespace

int run_transcribe(const TranscribeRun& run, std::ostream& out) {
  if (run.options.song.empty()) {
    LOG(QFATAL) << "--song is required: the name of one of the 25 songs, such as TownTheme";
  }
  if (Rom::title_by_name(run.options.song) == SongTitle::kNone) {
    LOG(QFATAL) << "Unknown song name " << run.options.song;
  }
  const SongTitle title = Rom::title_by_name(run.options.song);
  const Engine engine = run.options.engine.for_title(title);
  const bool title_engine = !engine.uses_pitch_table();
  const std::string name = run.midi == "-" ? "standard input" : run.midi;
  const absl::StatusOr<MidiFile> file = read_midi_file(read_input(run.midi));
  if (!file.ok()) LOG(QFATAL) << name << ": " << file.status().message();

  if (title_engine) {
    // Under --game_engine a title-screen song is the title engine's: read back from
    // soundcheck's marks, without quantizing.
    const absl::StatusOr<Song> song =
        title_song_from_marks(*file, title == SongTitle::kTitleIntro);
    if (!song.ok()) LOG(QFATAL) << name << ": " << song.status().message();
    LOG(INFO) << run.options.song << " read in the title engine's format from the file's "
              << "pattern markers";
    dump_song(run.options.song, *song, out);
    return 0;
  }
  std::optional<Rom> rom;
  if (!run.rom.empty()) {
    Rom::Options rom_options;
    rom_options.engine = run.options.engine;
    rom.emplace(load_rom(run.rom, rom_options));
    if (!check_loaded(*rom, run.rom)) return 1;
  }
  const absl::StatusOr<Transcription> t =
      transcribe_midi(*file, run.options, rom.has_value() ? &*rom : nullptr);
  if (!t.ok()) LOG(QFATAL) << name << ": " << t.status().message();
  for (const std::string& line : t->summary) LOG(INFO) << line;
  for (const std::string& line : t->report.lines(*file)) LOG(WARNING) << line;
  if (t->report.empty()) {
    LOG(INFO) << "Nothing had to change: every note fell on the game's durations and pitches";
  }
  // The game's noise channel prints its hits as x, as scorelist does.
  dump_song(run.options.song, t->song, out, engine.is_noise(Pattern::kChannel3));
  return 0;
}

}  // namespace ostinato

// The soundcheck run, from the options to the written files.
#include "tools/soundcheck/soundcheck.h"

#include <fstream>

#include "absl/log/log.h"
#include "ostinato/file_io.h"
#include "ostinato/rom.h"
#include "tools/common/init.h"
#include "tools/common/output.h"
#include "tools/modder/modfile.h"
#include "tools/modder/music_input.h"
#include "tools/soundcheck/progress.h"
#include "tools/soundcheck/song_events.h"
#include "tools/soundcheck/song_midi.h"
#include "tools/soundcheck/wav_renderer.h"

namespace ostinato {
namespace {

// The longest song rendered: an hour's WAV takes 318 MB, and its mix twice that.
constexpr double kMaxSeconds = 3600.0;

// Refuses an output path (of flag) that names the image.
void check_not_rom(const char* flag, const std::string& path, const std::string& rom) {
  if (!path.empty() && !is_standard_output(path) && (path == rom || same_file(path, rom))) {
    LOG(QFATAL) << flag << " names the ROM image " << path
                << ": soundcheck never writes the image";
  }
}

// Refuses outputs that name the image or each other, and standard output when it is a
// terminal or named twice.
void check_outputs(const SoundcheckOptions& options) {
  if (is_standard_output(options.midi) && is_standard_output(options.wav)) {
    LOG(QFATAL) << "--midi and --wav cannot both write to standard output";
  }
  if (writes_to_terminal(options.midi) || writes_to_terminal(options.wav)) {
    LOG(QFATAL) << kTerminalOutputRefusal;
  }
  check_not_rom("--midi", options.midi, options.rom);
  check_not_rom("--wav", options.wav, options.rom);
  if (!options.midi.empty() &&
      (options.midi == options.wav || same_file(options.midi, options.wav))) {
    LOG(QFATAL) << "--midi and --wav name the same file " << options.midi;
  }
}

// Applies the music text at path ("-": standard input) to rom.
void apply_music(Rom& rom, const std::string& path) {
  if (is_standard_input(path)) {
    LOG(INFO) << "Applying music text from STDIN";
  } else {
    LOG(INFO) << "Applying music text " << path;
  }
  std::ifstream file;
  process_modfile(rom, open_music_input(path, &file), music_input_name(path));
}

// The song to render. A song without sequence entries is played as the game plays it,
// as silence, with a warning (modder saves it with the same warning); one whose sequence
// names patterns that it does not have is refused.
const Song& playable_song(const Rom& rom, Rom::SongTitle title) {
  const std::string name = Rom::title_info(title).name;
  static const Song kEmpty;
  const Song& song = rom.has_song(title) ? rom.song(title) : kEmpty;
  if (song.sequence().empty()) {
    LOG(WARNING) << "Song " << name << " has no sequence entries, and the game plays nothing "
                 << "for it: the output is silent";
  } else if (song.pattern_count() == 0) {
    LOG(QFATAL) << "Song " << name << " has no patterns: nothing to play";
  }
  return song;
}

// Writes bytes to path ("-": standard output); FATAL when that fails.
void write_bytes(const std::string& path, const std::string& bytes) {
  std::string error;
  if (!write_output(path, bytes, &error)) LOG(QFATAL) << "Cannot write " << path << ": " << error;
}

}  // namespace

int run_soundcheck(const SoundcheckOptions& options) {
  if (options.rom.empty()) LOG(QFATAL) << "--rom is required: the ROM image to read";
  if (options.song.empty()) {
    LOG(QFATAL) << "--song is required: the name of one of the 25 songs, such as TownTheme";
  }
  if (options.midi.empty() && options.wav.empty()) {
    LOG(QFATAL) << "Nothing to write: give --midi FILE, --wav FILE or both";
  }
  const Rom::SongTitle title = Rom::title_by_name(options.song);
  if (title == Rom::SongTitle::kNone) LOG(QFATAL) << "Unknown song name " << options.song;
  check_outputs(options);
  if (options.rom == "-" && is_standard_input(options.music)) {
    LOG(QFATAL) << "The ROM image and the music text cannot both come from standard input";
  }

  Rom::Options rom_options;
  rom_options.game_engine = options.game_engine;  // channel 3 read by the engine's rule
  Rom rom = load_rom(options.rom, rom_options);
  if (!check_loaded(rom, options.rom)) return 1;
  if (!rom.handles_song(title)) {
    LOG(QFATAL) << options.song << " is a title-screen song, which the game plays with "
                << "another sound engine: --game_engine renders only the main engine's songs";
  }
  if (!options.music.empty()) apply_music(rom, options.music);

  const Song& song = playable_song(rom, title);
  const SongEvents events = song_events(rom, song);
  if (events.skipped_entries > 0) {
    LOG(WARNING) << "Skipped " << events.skipped_entries << " sequence entries of "
                 << options.song << " that name no pattern";
  }
  if (events.length == 0 && !song.sequence().empty()) {
    LOG(QFATAL) << "Song " << options.song << " lasts no frame: the note length table at "
                << kLengthTableAddress << " gives its notes 0 frames";
  }
  const double seconds = frame_seconds(events.length);
  if (seconds > kMaxSeconds) {
    LOG(QFATAL) << "Song " << options.song << " lasts " << seconds
                << " s: soundcheck renders songs of at most an hour";
  }
  if (!options.midi.empty()) {
    write_bytes(options.midi, song_midi(events, options.song));
    LOG(INFO) << "Wrote " << options.midi << ": " << events.length << " frames, " << seconds
              << " s";
  }
  if (!options.wav.empty()) {
    Progress progress(options.wav, seconds);
    const std::vector<int16_t> samples = render_samples(events, &progress);
    std::string error;
    if (!write_wav(options.wav, samples, &error)) {
      LOG(QFATAL) << "Cannot write " << options.wav << ": " << error;
    }
    LOG(INFO) << "Wrote " << options.wav << ": " << samples.size() << " samples, " << seconds
              << " s";
  }
  return 0;
}

}  // namespace ostinato

// The soundcheck run, from the options to the written files.
#include "tools/soundcheck/soundcheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

#include "absl/log/log.h"
#include "ostinato/file_io.h"
#include "ostinato/rom.h"
#include "tools/common/init.h"
#include "tools/modder/modfile.h"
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
  if (!path.empty() && (path == rom || same_file(path, rom))) {
    LOG(QFATAL) << flag << " names the ROM image " << path
                << ": soundcheck never writes the image";
  }
}

// Refuses outputs that name the image or each other.
void check_outputs(const SoundcheckOptions& options) {
  check_not_rom("--midi", options.midi, options.rom);
  check_not_rom("--wav", options.wav, options.rom);
  if (!options.midi.empty() &&
      (options.midi == options.wav || same_file(options.midi, options.wav))) {
    LOG(QFATAL) << "--midi and --wav name the same file " << options.midi;
  }
}

// Applies the music text at path ("-": standard input) to rom.
void apply_music(Rom& rom, const std::string& path) {
  if (path == "-") {
    LOG(INFO) << "Applying music text from STDIN";
    process_modfile(rom, std::cin);
    return;
  }
  std::ifstream in = open_music_text(path);
  LOG(INFO) << "Applying music text " << path;
  process_modfile(rom, in);
}

// The song to render; refuses one that has nothing to play.
const Song& playable_song(const Rom& rom, Rom::SongTitle title) {
  const std::string name = Rom::title_info(title).name;
  if (!rom.has_song(title) || rom.song(title).pattern_count() == 0) {
    LOG(QFATAL) << "Song " << name << " has no patterns: nothing to play";
  }
  const Song& song = rom.song(title);
  if (song.sequence().empty()) {
    LOG(QFATAL) << "Song " << name << " has an empty sequence: nothing to play";
  }
  return song;
}

// Writes bytes to path; FATAL when that fails.
void write_bytes(const std::string& path, const std::string& bytes) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    LOG(QFATAL) << "Cannot write " << path << ": " << std::strerror(EISDIR);
  }
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out.is_open()) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out.is_open()) out.close();
  if (!out) {
    LOG(QFATAL) << "Cannot write " << path << ": "
                << (errno != 0 ? std::strerror(errno) : "cannot be written");
  }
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

  Rom::Options rom_options;
  rom_options.game_engine = options.game_engine;  // channel 3 read by the engine's rule
  Rom rom(options.rom, rom_options);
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
  if (events.length == 0) {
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

// The soundcheck run, from the options to the written files.
#include "tools/soundcheck/soundcheck.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_join.h"
#include "ostinato/image/file_io.h"
#include "ostinato/music_text/note_text_scan.h"
#include "ostinato/sound/nsf.h"
#include "ostinato/rom.h"
#include "ostinato/sound/sound_code.h"
#include "tools/common/init.h"
#include "tools/common/out_of_memory.h"
#include "tools/common/output.h"
#include "ostinato/music_text/song_names.h"
#include "tools/common/summary.h"
#include "tools/common/music_text_apply.h"
#include "tools/common/music_input.h"
#include "tools/soundcheck/nsf_player.h"
#include "tools/soundcheck/progress.h"
#include "tools/soundcheck/song_events.h"
#include "tools/soundcheck/song_midi.h"
#include "tools/soundcheck/title_events.h"
#include "tools/soundcheck/wav_renderer.h"

namespace ostinato {
namespace {

// The longest song rendered: an hour's WAV takes 318 MB, and its mix twice that.
constexpr double kMaxSeconds = 3600.0;
// What the sound code renders of a title-screen song without --seconds: soundcheck does
// not read their lengths.
constexpr double kTitleScreenSeconds = 30.0;

// Refuses an output path (of flag) that is the file of an input (the image, the music
// text: a path, or "-" for standard input), whatever the names: links are followed, and
// files are compared by identity, standard input and output included.
void check_not_input(const char* flag, const std::string& path, const std::string& input,
                     const char* what, const char* short_name) {
  if (!writes_input(path, input)) return;
  LOG(QFATAL) << flag << " names the " << what << " "
              << (is_standard_output(path) ? "- (standard output)" : path)
              << (is_standard_input(input) ? " (read from standard input)" : "")
              << ": soundcheck never writes the " << short_name;
}

// Refuses outputs that name an input or each other, and standard output when it is a
// terminal or named twice.
void check_outputs(const SoundcheckOptions& options) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--midi", &options.midi}, {"--wav", &options.wav}, {"--nsf", &options.nsf}};
  for (size_t i = 0; i < 3; ++i) {
    const std::string& path = *outputs[i].second;
    for (size_t j = i + 1; j < 3; ++j) {
      if (is_standard_output(path) && is_standard_output(*outputs[j].second)) {
        LOG(QFATAL) << outputs[i].first << " and " << outputs[j].first
                    << " cannot both write to standard output";
      }
    }
    if (writes_to_terminal(path)) LOG(QFATAL) << kTerminalOutputRefusal;
  }
  for (size_t i = 0; i < 3; ++i) {
    const std::string& path = *outputs[i].second;
    check_not_input(outputs[i].first, path, options.rom, "ROM image", "image");
    check_not_input(outputs[i].first, path, options.music, "music text", "music text");
    check_not_input(outputs[i].first, path, patch_to_apply(), "patch to apply", "patch");
    for (size_t j = i + 1; j < 3 && !path.empty() && !is_standard_output(path); ++j) {
      const std::string& other = *outputs[j].second;
      if (path == other || same_target(path, other)) {
        LOG(QFATAL) << outputs[i].first << " and " << outputs[j].first
                    << " name the same file " << path;
      }
    }
  }
}

// Refuses --seconds where it means nothing or is out of range.
void check_seconds(const SoundcheckOptions& options, bool sound_code_wav) {
  if (options.seconds == 0.0) return;
  if (!sound_code_wav) {
    LOG(QFATAL) << "--seconds sets the length of a WAV that the image's sound code "
                << "renders: give it with --game_engine and --wav, without --synth";
  }
  if (!(options.seconds > 0.0 && options.seconds <= kMaxSeconds)) {
    LOG(QFATAL) << "--seconds must be more than 0 and at most " << kMaxSeconds << ": got "
                << options.seconds;
  }
}

// Applies the music text at path ("-": standard input) to rom.
void apply_music(Rom& rom, const std::string& path) {
  if (is_standard_input(path)) {
    LOG(INFO) << "Applying music text from STDIN";
  } else {
    LOG(INFO) << "Applying music text " << path;
  }
  MemoryStage stage("reading the music text");
  MusicText text;
  const std::string error = read_music_input(path, &text);
  if (!error.empty()) LOG(QFATAL) << error;
  process_modfile(rom, text.stream(), music_input_name(path));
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
  if (!write_output(path, bytes, &error)) {
    LOG(QFATAL) << "Cannot write " << output_name(path) << ": " << error;
  }
}

// The image's name for the NSF: the file name of path without its folders.
std::string image_name(const std::string& path) {
  if (path == "-") return "standard input";
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The NSF of rom as it stands; refuses an image without the sound code.
std::string checked_nsf(const Rom& rom, const SoundcheckOptions& options,
                        bool sound_code_wav, NsfLayout* layout) {
  const std::string problem = sound_code_problem(rom);
  if (!problem.empty()) {
    LOG(QFATAL) << options.rom << " holds no sound code to run: " << problem
                << (sound_code_wav ? "; --synth renders the song without it" : "");
  }
  return nsf_file(rom, image_name(options.rom), layout);
}

// The events of the song of title, refusing a song with nothing to play or too long. A
// title-screen song read in the title engine's format plays as that engine plays it.
SongEvents checked_events(const Rom& rom, Rom::SongTitle title) {
  const std::string name = Rom::title_info(title).name;
  const Song& song = playable_song(rom, title);
  const bool title_engine = rom.dialect(title).is_title_engine();
  const SongEvents events = title_engine
                                ? title_song_events(song, title == Rom::SongTitle::kTitleIntro)
                                : song_events(rom, song);
  if (events.skipped_entries > 0) {
    LOG(WARNING) << "Skipped " << events.skipped_entries << " sequence entries of " << name
                 << " that name no pattern";
  }
  if (events.length == 0 && !song.sequence().empty()) {
    LOG(QFATAL) << "Song " << name << " lasts no frame: the note length table at "
                << (title_engine ? TitleTables::kLengthTable : kNoteLengthTableAddress)
                << " gives its notes 0 frames";
  }
  const double seconds = frame_seconds(events.length);
  if (seconds > kMaxSeconds) {
    LOG(QFATAL) << "Song " << name << " lasts " << seconds
                << " s: soundcheck renders songs of at most an hour";
  }
  return events;
}

// Writes samples to path as the WAV file; FATAL when that fails.
void write_samples(const std::string& path, const std::vector<int16_t>& samples) {
  std::string error;
  if (!write_wav(path, samples, &error)) {
    LOG(QFATAL) << "Cannot write " << output_name(path) << ": " << error;
  }
  LOG(INFO) << "Wrote " << path << ": " << samples.size() << " samples, "
            << static_cast<double>(samples.size()) / kSampleRate << " s";
}

// The first count samples of the song of title played by the sound code in nsf.
std::vector<int16_t> sound_code_samples(const std::string& nsf, Rom::SongTitle title,
                                        int64_t count, const std::string& label) {
  Progress progress(label, static_cast<double>(count) / kSampleRate);
  NsfPlayback playback = play_nsf(nsf, nsf_track(title), count, 0, &progress);
  if (!playback.error.empty()) {
    LOG(QFATAL) << "libgme cannot play " << title << ": " << playback.error;
  }
  if (!playback.warning.empty()) {
    LOG(WARNING) << "libgme, playing " << title << ": " << playback.warning;
  }
  return std::move(playback.samples);
}

}  // namespace

int run_soundcheck(const SoundcheckOptions& options) {
  if (options.rom.empty()) {
    LOG(QFATAL) << "soundcheck needs a ROM image: --rom FILE, or FILE as the first argument";
  }
  if (options.midi.empty() && options.wav.empty() && options.nsf.empty()) {
    LOG(QFATAL) << "Nothing to write: give --midi FILE, --wav FILE, --nsf FILE or several";
  }
  const bool one_song = !options.midi.empty() || !options.wav.empty();
  if (one_song && options.song.empty()) {
    LOG(QFATAL) << "--song is required: the name of one of the 25 songs, such as TownTheme";
  }
  const Rom::SongTitle title = Rom::title_by_name(options.song);
  if (!options.song.empty() && title == Rom::SongTitle::kNone) {
    LOG(QFATAL) << "Unknown song name " << printable(options.song)
                << nearest_titles_hint(options.song);
  }
  const bool game_engine = options.game_engine || !options.nsf.empty();
  const bool sound_code_wav = game_engine && !options.synth && !options.wav.empty();
  check_seconds(options, sound_code_wav);
  check_outputs(options);
  if (options.rom == "-" && is_standard_input(options.music)) {
    LOG(QFATAL) << "The ROM image and the music text cannot both come from standard input";
  }
  if (patch_to_apply() == "-" && is_standard_input(options.music)) {
    LOG(QFATAL) << "The patch to apply and the music text cannot both come from standard "
                << "input";
  }

  MemoryStage run_stage("rendering the song");
  Rom::Options rom_options;
  rom_options.game_engine = game_engine;  // channel 3 read by the engine's rule
  Rom rom = load_rom(options.rom, rom_options);
  if (!check_loaded(rom, options.rom)) return 1;
  // Read in the title engine's format (game_engine), a title-screen song has its frames
  // for --midi and --synth; the image's sound code plays it for 30 s by default.
  const bool title_song = one_song && rom.dialect(title).is_title_engine();
  if (!options.music.empty()) apply_music(rom, options.music);

  std::string nsf;
  NsfLayout layout;
  if (sound_code_wav || !options.nsf.empty()) {
    MemoryStage stage("building the NSF file");
    if (!options.music.empty()) rom.commit();
    nsf = checked_nsf(rom, options, sound_code_wav, &layout);
  }
  SongEvents events;
  const bool sound_code_only = sound_code_wav && options.midi.empty();
  if (one_song && !(sound_code_only && (options.seconds != 0.0 || title_song))) {
    events = checked_events(rom, title);
  }
  std::vector<std::string> written;  // for the summary
  const auto name_of = [](const std::string& path) {
    return path == "-" ? std::string("standard output") : path;
  };
  // A signal held by a save (file_io.h) ends the run before the next file is begun.
  const bool more_after_midi = !options.wav.empty() || !options.nsf.empty();
  if (!options.midi.empty()) {
    MemoryStage stage("writing the MIDI file");
    written.push_back(name_of(options.midi));
    // Main-engine songs in the music's own time, with their pattern markers; title-screen
    // songs read in the title engine's format by their frames.
    static const Song kEmpty;
    const Song& song = rom.has_song(title) ? rom.song(title) : kEmpty;
    write_bytes(options.midi,
                title_song ? title_song_midi(song, title == Rom::SongTitle::kTitleIntro,
                                             options.song)
                           : song_midi(rom, song, options.song));
    LOG(INFO) << "Wrote " << options.midi << ": " << events.length << " frames, "
              << frame_seconds(events.length) << " s";
    if (more_after_midi) release_held_signals();
  }
  MemoryStage rendering("rendering the WAV file");
  if (sound_code_wav) {
    double seconds = options.seconds;
    if (seconds == 0.0 && title_song) {
      seconds = kTitleScreenSeconds;
      LOG(INFO) << options.song << " is a title-screen song, whose length soundcheck does "
                << "not read: rendering " << seconds << " s of the title music from its "
                << "start (--seconds sets another length)";
    }
    const int64_t count = seconds == 0.0 ? frame_sample(events.length)
                                         : std::llround(seconds * kSampleRate);
    write_samples(options.wav, sound_code_samples(nsf, title, count, options.wav));
    written.push_back(name_of(options.wav));
  } else if (!options.wav.empty()) {
    Progress progress(options.wav, frame_seconds(events.length));
    write_samples(options.wav, render_samples(events, &progress));
    written.push_back(name_of(options.wav));
  }
  if (!options.nsf.empty()) {
    release_held_signals();
    MemoryStage stage("writing the NSF file");
    write_bytes(options.nsf, nsf);
    std::ostringstream code;
    if (layout.bank_switched) {
      code << "in a ninth page, bank-switched";
    } else {
      code << "at " << layout.code;
    }
    LOG(INFO) << "Wrote " << options.nsf << ": " << Rom::kSongCount << " tracks, "
              << nsf.size() << " bytes, the init code " << code.str();
    written.push_back(name_of(options.nsf));
  }
  log_summary(absl::StrCat("Wrote ", absl::StrJoin(written, ", "),
                           one_song ? " of " + options.song : std::string(), " from ",
                           options.rom == "-" ? std::string("standard input") : options.rom));
  return 0;
}

}  // namespace ostinato

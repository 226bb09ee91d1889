// The soundcheck run, from the options to the written files.
#include "tools/soundcheck/soundcheck.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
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
#include "tools/common/checks.h"
#include "tools/common/init.h"
#include "tools/common/out_of_memory.h"
#include "tools/common/output.h"
#include "ostinato/music_text/song_names.h"
#include "tools/common/summary.h"
#include "tools/common/music_text_apply.h"
#include "tools/common/music_input.h"
#include "tools/soundcheck/note_diff.h"
#include "tools/soundcheck/nsf_player.h"
#include "tools/soundcheck/piano_roll.h"
#include "tools/soundcheck/piano_roll_svg.h"
#include "tools/soundcheck/progress.h"
#include "tools/soundcheck/site.h"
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

// The engine a run of options reads the image in: the game's main engine for an NSF
// file, which plays the image's sound code; and whether the run renders its WAV by
// running that code.
Engine reading_engine(const SoundcheckOptions& options) {
  return options.nsf.empty() ? options.engine : Engine::game_main_engine();
}
bool renders_sound_code_wav(const SoundcheckOptions& options) {
  return reading_engine(options).played_by_sound_code() && !options.synth &&
         !options.wav.empty();
}

// The refusal of an output path (of flag) that is the file of an input (the image, the
// music text: a path, or "-" for standard input), whatever the names: links are followed,
// and files are compared by identity, standard input and output included.
absl::Status check_not_input(const char* flag, const std::string& path,
                             const std::string& input, const char* what,
                             const char* short_name) {
  if (!writes_input(path, input)) return absl::OkStatus();
  std::ostringstream text;
  text << flag << " names the " << what << " "
       << (is_standard_output(path) ? "- (standard output)" : path)
       << (is_standard_input(input) ? " (read from standard input)" : "")
       << ": soundcheck never writes the " << short_name;
  return absl::InvalidArgumentError(text.str());
}

// The refusal of outputs that name an input or each other, and of standard output when it
// is a terminal or named twice.
absl::Status check_outputs(const SoundcheckOptions& options) {
  const std::pair<const char*, const std::string*> outputs[] = {
      {"--midi", &options.midi}, {"--wav", &options.wav}, {"--nsf", &options.nsf},
      {"--svg", &options.svg}};
  constexpr size_t kOutputs = sizeof(outputs) / sizeof(outputs[0]);
  for (size_t i = 0; i < kOutputs; ++i) {
    const std::string& path = *outputs[i].second;
    for (size_t j = i + 1; j < kOutputs; ++j) {
      if (is_standard_output(path) && is_standard_output(*outputs[j].second)) {
        return absl::InvalidArgumentError(absl::StrCat(
            outputs[i].first, " and ", outputs[j].first, " cannot both write to standard output"));
      }
    }
    if (writes_to_terminal(path)) return absl::InvalidArgumentError(kTerminalOutputRefusal);
  }
  for (size_t i = 0; i < kOutputs; ++i) {
    const std::string& path = *outputs[i].second;
    for (const absl::Status& status :
         {check_not_input(outputs[i].first, path, options.rom, "ROM image", "image"),
          check_not_input(outputs[i].first, path, options.music, "music text", "music text"),
          check_not_input(outputs[i].first, path, patch_to_apply(), "patch to apply",
                          "patch"),
          check_not_input(outputs[i].first, path, options.against, "original image",
                          "original image")}) {
      if (!status.ok()) return status;
    }
    for (size_t j = i + 1; j < kOutputs && !path.empty() && !is_standard_output(path); ++j) {
      const std::string& other = *outputs[j].second;
      if (path == other || same_target(path, other)) {
        return absl::InvalidArgumentError(absl::StrCat(
            outputs[i].first, " and ", outputs[j].first, " name the same file ", path));
      }
    }
  }
  return absl::OkStatus();
}

// The refusal of a file of the site (flag --site) that is one of the inputs.
absl::Status check_site_file(const SoundcheckOptions& options, const std::string& path) {
  for (const absl::Status& status :
       {check_not_input("--site", path, options.rom, "ROM image", "image"),
        check_not_input("--site", path, options.music, "music text", "music text"),
        check_not_input("--site", path, patch_to_apply(), "patch to apply", "patch"),
        check_not_input("--site", path, options.against, "original image",
                        "original image")}) {
    if (!status.ok()) return status;
  }
  return absl::OkStatus();
}

// The refusal of --against without a picture to draw it in, and of a --site that cannot
// be a folder.
absl::Status check_pictures(const SoundcheckOptions& options) {
  if (!options.against.empty() && options.svg.empty() && options.site.empty()) {
    return absl::InvalidArgumentError(
        "--against draws the songs of another image under the pictures: give it with --svg "
        "FILE or --site FOLDER");
  }
  if (options.against == "-" && is_standard_input(options.music)) {
    return absl::InvalidArgumentError(
        "The original image and the music text cannot both come from standard input");
  }
  if (options.against == "-" && options.rom != "-" && patch_to_apply() == "-") {
    return absl::InvalidArgumentError(
        "The original image and the patch to apply cannot both come from standard input");
  }
  if (options.site.empty()) return absl::OkStatus();
  if (is_standard_output(options.site)) {
    return absl::InvalidArgumentError(
        "--site writes a folder of files: give it the folder's path, not - (standard output)");
  }
  if (absl::Status status = check_site_file(options, options.site); !status.ok()) {
    return status;
  }
  std::error_code error;
  if (std::filesystem::exists(options.site, error) &&
      !std::filesystem::is_directory(options.site, error)) {
    return absl::InvalidArgumentError(
        absl::StrCat("--site names ", options.site, ", which is not a folder"));
  }
  return absl::OkStatus();
}

// The refusal of --seconds where it means nothing or is out of range.
absl::Status check_seconds(const SoundcheckOptions& options) {
  if (options.seconds == 0.0) return absl::OkStatus();
  if (!renders_sound_code_wav(options)) {
    return absl::InvalidArgumentError(
        "--seconds sets the length of a WAV that the image's sound code renders: give it "
        "with --game_engine and --wav, without --synth");
  }
  if (!(options.seconds > 0.0 && options.seconds <= kMaxSeconds)) {
    std::ostringstream text;
    text << "--seconds must be more than 0 and at most " << kMaxSeconds << ": got "
         << options.seconds;
    return absl::InvalidArgumentError(text.str());
  }
  return absl::OkStatus();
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
  const std::string problem = sound_code_problem(rom.image());
  if (!problem.empty()) {
    LOG(QFATAL) << options.rom << " holds no sound code to run: " << problem
                << (sound_code_wav ? "; --synth renders the song without it" : "");
  }
  return nsf_file(rom.image(), image_name(options.rom), layout);
}

// The events of song, the song of title in rom, as its engine plays them.
SongEvents events_of(const Rom& rom, const Song& song, Rom::SongTitle title) {
  return rom.engine(title).uses_pitch_table()
             ? song_events(rom, song)
             : title_song_events(song, title == Rom::SongTitle::kTitleIntro);
}

// The events of the song of title, refusing a song with nothing to play or too long. A
// title-screen song read in the title engine's format plays as that engine plays it.
SongEvents checked_events(const Rom& rom, Rom::SongTitle title) {
  const std::string name = Rom::title_info(title).name;
  const Song& song = playable_song(rom, title);
  const SongEvents events = events_of(rom, song, title);
  if (events.skipped_entries > 0) {
    LOG(WARNING) << "Skipped " << events.skipped_entries << " sequence entries of " << name
                 << " that name no pattern";
  }
  if (events.length == 0 && !song.sequence().empty()) {
    LOG(QFATAL) << "Song " << name << " lasts no frame: the note length table at "
                << rom.engine(title).length_table()
                << " gives its notes 0 frames";
  }
  const double seconds = frame_seconds(events.length);
  if (seconds > kMaxSeconds) {
    LOG(QFATAL) << "Song " << name << " lasts " << seconds
                << " s: soundcheck renders songs of at most an hour";
  }
  return events;
}

// The picture of the song of title: its intro's pass, when it has an intro that lasts a
// frame or more, then its own, from which the game loops. Refuses for the song itself
// what checked_events refuses.
PianoRoll checked_roll(const Rom& rom, Rom::SongTitle title, const std::string& image) {
  PianoRoll roll;
  roll.title = Rom::title_info(title).name;
  roll.image = image;
  const auto marks = [&](Rom::SongTitle part, const Song& song) {
    return pattern_marks(rom, song, !rom.engine(part).uses_pitch_table(),
                         Rom::title_info(part).name);
  };
  const Rom::SongTitle intro = intro_of(title);
  if (intro != Rom::SongTitle::kNone && rom.has_song(intro)) {
    const Song& song = rom.song(intro);
    const SongEvents events = events_of(rom, song, intro);
    if (events.length > 0 && frame_seconds(events.length) <= kMaxSeconds) {
      append_part(roll, events, marks(intro, song));
      roll.loop = roll.length;
    }
  }
  static const Song kEmpty;
  const SongEvents events = checked_events(rom, title);  // the song's refusals first
  append_part(roll, events, marks(title, rom.has_song(title) ? rom.song(title) : kEmpty));
  return roll;
}

// ", 1 note differs from original.nes, 1 of its notes is gone", for the summary: differ
// notes differ from the original, gone of its notes are not played.
std::string differences(size_t differ, size_t gone, const std::string& original) {
  return absl::StrCat(", ", count_of(differ, "note"), differ == 1 ? " differs" : " differ",
                      " from ", original, ", ", gone, " of its notes ",
                      gone == 1 ? "is" : "are", " gone");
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

// Plays the first count samples of the song of title by the sound code in nsf into the
// WAV file at path, block by block as they are played, so that memory does not grow with
// the length; FATAL when that fails.
void write_sound_code_wav(const std::string& path, const std::string& nsf,
                          Rom::SongTitle title, int64_t count) {
  Progress progress(path, static_cast<double>(count) / kSampleRate);
  std::string play_error;
  std::string warning;
  std::string error;
  const bool written = write_wav_blocks(
      path, count,
      [&](PutSamples put) {
        play_error = play_nsf_blocks(nsf, nsf_track(title), count, 0, &progress, put, &warning);
        return play_error;
      },
      &error);
  if (!play_error.empty()) LOG(QFATAL) << "libgme cannot play " << title << ": " << play_error;
  if (!warning.empty()) LOG(WARNING) << "libgme, playing " << title << ": " << warning;
  if (!written) LOG(QFATAL) << "Cannot write " << output_name(path) << ": " << error;
  LOG(INFO) << "Wrote " << path << ": " << count << " samples, "
            << static_cast<double>(count) / kSampleRate << " s";
}

// Writes the site of every song of rom into options.site, over original's songs when not
// null; the sound by the image's sound code in nsf when sound_code, else synthesized.
// Returns the files written; *summary gets the differences for the summary line.
std::vector<std::string> write_site(const SoundcheckOptions& options, const Rom& rom,
                                    const Rom* original, const std::string& nsf,
                                    bool sound_code, std::string* summary) {
  std::error_code error;
  std::filesystem::create_directories(options.site, error);
  if (error) LOG(QFATAL) << "Cannot make the folder " << options.site << ": " << error.message();
  std::vector<PianoRoll> rolls;
  std::vector<PianoRoll> originals;
  double total = 0;
  for (int number = 1; number <= Rom::kSongCount; ++number) {
    const auto title = static_cast<Rom::SongTitle>(number);
    rolls.push_back(checked_roll(rom, title, image_name(options.rom)));
    if (original != nullptr) {
      originals.push_back(checked_roll(*original, title, image_name(options.against)));
    }
    total += frame_seconds(rolls.back().length);
  }
  SiteWriter site(options.site, image_name(options.rom),
                  original ? image_name(options.against) : std::string());
  Progress progress(options.site, total);
  double done = 0;
  size_t differ = 0;  // over all songs
  size_t gone = 0;
  for (int number = 1; number <= Rom::kSongCount; ++number) {
    const PianoRoll& roll = rolls[number - 1];
    exit_if_error(check_site_file(
        options, options.site + "/" + SiteWriter::picture_name(number, roll.title)));
    exit_if_error(
        check_site_file(options, options.site + "/" + SiteWriter::sound_name(number, roll.title)));
    std::vector<int16_t> samples;
    if (roll.length > 0 && sound_code) {
      // An intro runs on into its theme, as the game plays it.
      const auto title = static_cast<Rom::SongTitle>(number);
      const Rom::SongTitle track = roll.loop > 0 ? intro_of(title) : title;
      NsfPlayback playback = play_nsf(nsf, nsf_track(track), frame_sample(roll.length));
      if (!playback.error.empty()) {
        LOG(QFATAL) << "libgme cannot play " << roll.title << ": " << playback.error;
      }
      if (!playback.warning.empty()) {
        LOG(WARNING) << "libgme, playing " << roll.title << ": " << playback.warning;
      }
      samples = std::move(playback.samples);
    } else if (roll.length > 0) {
      samples = render_samples(roll_events(roll));
    }
    const PianoRoll* against = original ? &originals[number - 1] : nullptr;
    std::string reason;
    if (!site.add_song(number, roll, against, samples, &reason)) LOG(QFATAL) << reason;
    if (against != nullptr) {
      const NoteDiff diff = note_diff(roll, *against);
      differ += diff.differ_count();
      gone += diff.gone_count();
    }
    done += frame_seconds(roll.length);
    if (total > 0) progress.update(done / total);
  }
  std::string reason;
  if (!site.finish(&reason)) LOG(QFATAL) << reason;
  progress.finish();
  LOG(INFO) << "Wrote " << options.site << ": index.html, " << Rom::kSongCount
            << " pictures and " << site.written().size() - 1 - Rom::kSongCount
            << " sounds, " << total << " s";
  if (original != nullptr) *summary = differences(differ, gone, image_name(options.against));
  return site.written();
}

}  // namespace

absl::Status check_soundcheck_options(const SoundcheckOptions& options) {
  if (options.rom.empty()) {
    return absl::InvalidArgumentError(
        "soundcheck needs a ROM image: --rom FILE, or FILE as the first argument");
  }
  if (options.midi.empty() && options.wav.empty() && options.nsf.empty() &&
      options.svg.empty() && options.site.empty()) {
    return absl::InvalidArgumentError(
        "Nothing to write: give --midi FILE, --wav FILE, --nsf FILE, --svg FILE, --site "
        "FOLDER or several");
  }
  const bool renders_song = !options.midi.empty() || !options.wav.empty();
  const bool one_song = renders_song || !options.svg.empty();
  if (one_song && options.song.empty()) {
    return absl::InvalidArgumentError(
        "--song is required: the name of one of the 25 songs, such as TownTheme");
  }
  if (!options.song.empty() && Rom::title_by_name(options.song) == Rom::SongTitle::kNone) {
    return absl::InvalidArgumentError(absl::StrCat(
        "Unknown song name ", printable(options.song), nearest_titles_hint(options.song)));
  }
  absl::Status status = check_seconds(options);
  if (status.ok()) status = check_outputs(options);
  if (status.ok()) status = check_pictures(options);
  if (!status.ok()) return status;
  if (options.rom == "-" && is_standard_input(options.music)) {
    return absl::InvalidArgumentError(
        "The ROM image and the music text cannot both come from standard input");
  }
  if (patch_to_apply() == "-" && is_standard_input(options.music)) {
    return absl::InvalidArgumentError(
        "The patch to apply and the music text cannot both come from standard input");
  }
  return absl::OkStatus();
}

int run_soundcheck(const SoundcheckOptions& options) {
  const bool renders_song = !options.midi.empty() || !options.wav.empty();
  const bool one_song = renders_song || !options.svg.empty();
  const Rom::SongTitle title = Rom::title_by_name(options.song);
  const Engine engine = reading_engine(options);
  const bool sound_code_wav = renders_sound_code_wav(options);

  MemoryStage run_stage("rendering the song");
  Rom::Options rom_options;
  rom_options.engine = engine;  // channel 3 read by the engine's rule
  // The original that --against names is its file as it is, without the patch to apply
  // or the music text; naming the image itself, the image's file as read.
  const bool against_self = !options.against.empty() &&
                            (options.against == options.rom ||
                             (options.against != "-" && options.rom != "-" &&
                              same_target(options.against, options.rom)));
  const bool patched = !patch_to_apply().empty();
  std::string file_bytes;  // the image's file before the patch, for against_self
  Rom rom = against_self && patched ? load_rom(options.rom, rom_options, &file_bytes)
                                    : load_rom(options.rom, rom_options);
  if (!check_loaded(rom, options.rom)) return 1;
  // Read in the title engine's format (--game_engine), a title-screen song has its frames
  // for --midi and --synth; the image's sound code plays it for 30 s by default.
  const bool title_song = one_song && !rom.engine(title).uses_pitch_table();
  std::optional<Rom> original;
  if (against_self) {
    original = patched ? value_or_exit(Rom::from_file_bytes(file_bytes, rom_options)) : rom;
  } else if (!options.against.empty()) {
    if (!patched) {
      original = load_rom(options.against, rom_options);
    } else if (options.against == "-") {
      original = value_or_exit(Rom::from_descriptor(0, "-", rom_options));
    } else {
      original = value_or_exit(Rom::load(options.against, rom_options));
    }
    if (!check_loaded(*original, options.against)) return 1;
  }
  if (!options.music.empty()) apply_music(rom, options.music);

  std::string nsf;
  NsfLayout layout;
  const bool sound_code_site =
      engine.played_by_sound_code() && !options.synth && !options.site.empty();
  if (sound_code_wav || sound_code_site || !options.nsf.empty()) {
    MemoryStage stage("building the NSF file");
    if (!options.music.empty()) exit_if_error(rom.commit());
    nsf = checked_nsf(rom, options, sound_code_wav || sound_code_site, &layout);
  }
  SongEvents events;
  const bool sound_code_only = sound_code_wav && options.midi.empty();
  if (renders_song && !(sound_code_only && (options.seconds != 0.0 || title_song))) {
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
    write_sound_code_wav(options.wav, nsf, title, count);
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
  std::string changes;  // what differs from the original, for the summary
  if (!options.svg.empty()) {
    release_held_signals();
    MemoryStage stage("drawing the song");
    const PianoRoll roll = checked_roll(rom, title, image_name(options.rom));
    std::optional<PianoRoll> against;
    if (original) {
      against = checked_roll(*original, title, image_name(options.against));
      const NoteDiff diff = note_diff(roll, *against);
      changes = differences(diff.differ_count(), diff.gone_count(),
                            image_name(options.against));
    }
    write_bytes(options.svg, piano_roll_svg(roll, against ? &*against : nullptr));
    LOG(INFO) << "Wrote " << options.svg << ": " << roll.length << " frames, "
              << frame_seconds(roll.length) << " s, " << roll.patterns.size() << " patterns";
    written.push_back(name_of(options.svg));
  }
  if (!options.site.empty()) {
    release_held_signals();
    MemoryStage stage("writing the site");
    write_site(options, rom, original ? &*original : nullptr, nsf, sound_code_site, &changes);
    written.push_back(options.site);
  }
  log_summary(absl::StrCat("Wrote ", absl::StrJoin(written, ", "),
                           one_song ? " of " + options.song : std::string(), " from ",
                           options.rom == "-" ? std::string("standard input") : options.rom,
                           changes));
  return 0;
}

}  // namespace ostinato

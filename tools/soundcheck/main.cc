// soundcheck: renders one song of a ROM image, after an optional music text, to a MIDI
// file, a WAV file and/or an SVG picture, and writes the whole soundtrack as an NSF file
// or a page for a browser, without writing the image.
#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "absl/log/log.h"
#include "tools/common/checks.h"
#include "tools/common/init.h"
#include "tools/soundcheck/soundcheck.h"

ABSL_FLAG(std::string, rom, "",
          "Path to the rom file to play a song of (- reads standard input); it is never "
          "written. Without --rom the first argument is the image, and a music text may "
          "follow it.");
ABSL_FLAG(std::string, music, "",
          "Music text to apply first, exactly as modder would (- reads standard input); "
          "may also be given as the one positional argument.");
ABSL_FLAG(std::string, song, "",
          "Name of the song to render, such as TownTheme (required for --midi, --wav and "
          "--svg). "
          "The song plays its sequence once through.");
ABSL_FLAG(std::string, midi, "",
          "Path of a Standard MIDI File (format 1) to write; - writes it to standard output.");
ABSL_FLAG(std::string, wav, "",
          "Path of a WAV file (16-bit PCM, mono, 44100 Hz) to write; - writes it to standard "
          "output (not both at once).");
ABSL_FLAG(std::string, nsf, "",
          "Path of an NSF file to write: the image's own sound code and music (after the "
          "music text), one track per song, all 25 in title order; - writes it to standard "
          "output. Implies --game_engine.");
ABSL_FLAG(std::string, svg, "",
          "Path of an SVG picture of the song to write, a piano roll of one pass after its "
          "intro: a lane per voice, the pattern starts and the loop point marked; - writes "
          "it to standard output.");
ABSL_FLAG(std::string, site, "",
          "Folder to write a page of the whole soundtrack into, for a browser with no server: "
          "index.html, and each song's piano roll (SVG) and sound (FLAC; with --game_engine "
          "by the image's own sound code).");
ABSL_FLAG(std::string, against, "",
          "An original image whose songs --svg and --site draw in grey under the pictures, "
          "the notes that differ marked. It is read as its file is, without the music text "
          "or --apply's patch: the image itself (as --rom names it) means it before the "
          "edit.");
ABSL_FLAG(bool, game_engine, false,
          "Play the image as the game does: the WAV is rendered by running the image's own "
          "sound code (through libgme), title-screen songs included, and the image is read "
          "as the game's own (channel 3 by the noise channel's rule: pitch offset 0 is "
          "silence, any other a hit).");
ABSL_FLAG(bool, synth, false,
          "With --game_engine, render the WAV by soundcheck's own synthesis instead of the "
          "image's sound code; the title-screen songs then play from the title engine's "
          "format, as they do for --midi.");
// The default 0 stands for no length given: main passes on only the value, so an explicit
// --seconds=0 looks the same as leaving the flag out.
ABSL_FLAG(double, seconds, 0,
          "Length in seconds (at most 3600) of a WAV rendered by the image's sound code; by "
          "default one pass of the song's sequence, and 30 s for a title-screen song.");

int main(int argc, char** argv) {
  // What comes back holds the program name at index 0 and the positional arguments from index 1,
  // which is why the indexes below start at 1.
  std::vector<char*> args = ostinato::init_tool(
      argc, argv,
      "Renders one song of a Zelda 2 ROM as MIDI and/or WAV and draws it as an SVG piano "
      "roll, playing its sequence once through, and writes its soundtrack as an NSF file or "
      "as a page for a browser.",
      " [<musicfile>] --rom <rom> --song <song> --midi <out.mid> --wav <out.wav> "
      "--svg <out.svg> [--against <original.nes>] [--game_engine] [--nsf <out.nsf>] "
      "[--site <folder>]");
  // Every flag is copied into one struct here, so the check and the run at the end both work from
  // the same values. A string flag that was not given arrives as an empty string.
  ostinato::SoundcheckOptions options;
  options.rom = absl::GetFlag(FLAGS_rom);
  options.music = absl::GetFlag(FLAGS_music);
  options.song = absl::GetFlag(FLAGS_song);
  options.midi = absl::GetFlag(FLAGS_midi);
  options.wav = absl::GetFlag(FLAGS_wav);
  options.nsf = absl::GetFlag(FLAGS_nsf);
  options.svg = absl::GetFlag(FLAGS_svg);
  options.site = absl::GetFlag(FLAGS_site);
  options.against = absl::GetFlag(FLAGS_against);
  // Only --game_engine decides this value; --nsf travels separately in options.nsf and does not
  // change it here.
  options.engine = ostinato::Engine::chosen(absl::GetFlag(FLAGS_game_engine));
  options.synth = absl::GetFlag(FLAGS_synth);
  options.seconds = absl::GetFlag(FLAGS_seconds);
  // The image is --rom or the first argument; the music text the argument after it.
  size_t music_at = 1;
  // The first argument is the image only when --rom is absent. For "game.nes town.txt" rom becomes
  // game.nes and music_at becomes 2, the index of town.txt; for "--rom=game.nes town.txt" music_at
  // stays 1, which again is the index of town.txt.
  if (options.rom.empty() && args.size() >= 2) {
    options.rom = args[1];
    music_at = 2;
  }
  // This is reached with an empty rom when there was neither a flag nor an argument, or when the
  // one used was an empty string.
  if (options.rom.empty()) {
    LOG(QFATAL) << "soundcheck needs a ROM image: --rom FILE, or FILE as the first argument";
  }
  // At most one argument may stand at music_at. With music_at 2, three entries (program, image,
  // music text) pass, while a fourth is refused and named as args[3]. The size test also keeps
  // that index within the vector.
  if (args.size() > music_at + 1) {
    LOG(QFATAL) << "Unexpected argument " << args[music_at + 1] << ": give at most the ROM "
                << "image (when --rom is not given) and one music text";
  }
  // Equality means that exactly one argument is left for the music text. With music_at 2 and only
  // the image given, the size is 2 and options.music keeps the value of --music.
  if (args.size() == music_at + 1) {
    // Without this test the assignment below would silently replace the text named by --music.
    if (!options.music.empty()) {
      LOG(QFATAL) << "Give the music text either as the positional argument or with "
                  << "--music, not both";
    }
    options.music = args[music_at];
  }
  // The options are checked once all of them are settled, positional arguments included, and
  // before the run starts, so a combination refused here ends the program with no output begun.
  ostinato::exit_if_error(ostinato::check_soundcheck_options(options));
  return ostinato::finish_tool(ostinato::run_soundcheck(options));
}

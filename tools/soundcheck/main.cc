// soundcheck: renders one song of a ROM image, after an optional music text, to a MIDI
// file and/or a WAV file, without writing the image.
#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "absl/flags/usage_config.h"
#include "absl/strings/match.h"
#include "absl/strings/string_view.h"
#include "absl/log/log.h"
#include "tools/common/init.h"
#include "tools/soundcheck/soundcheck.h"

ABSL_FLAG(std::string, rom, "", "Path to the rom file to play a song of; it is never written.");
ABSL_FLAG(std::string, music, "",
          "Music text to apply first, exactly as modder would (- reads standard input); "
          "may also be given as the one positional argument.");
ABSL_FLAG(std::string, song, "",
          "Name of the song to render, such as TownTheme (required). The song plays its "
          "sequence once through.");
ABSL_FLAG(std::string, midi, "", "Path of a Standard MIDI File (format 1) to write.");
ABSL_FLAG(std::string, wav, "", "Path of a WAV file (16-bit PCM, mono, 44100 Hz) to write.");
ABSL_FLAG(bool, game_engine, false,
          "Read the image as the game's own: channel 3 by the noise channel's rule (pitch "
          "offset 0 is silence, any other a hit), and the title-screen songs in the title "
          "engine's format, played as that engine plays them.");

int main(int argc, char** argv) {
  // --help and --helpshort list the flags of this folder (the default looks for a file
  // named after the program).
  absl::FlagsUsageConfig usage;
  usage.contains_help_flags = [](absl::string_view file) {
    return absl::StrContains(file, "tools/soundcheck/");
  };
  usage.contains_helpshort_flags = usage.contains_help_flags;
  absl::SetFlagsUsageConfig(usage);
  std::vector<char*> args = ostinato::init_tool(
      argc, argv,
      "Renders one song of a Zelda 2 ROM as MIDI and/or WAV, playing its sequence once "
      "through.",
      " [<musicfile>] --rom <rom> --song <song> --midi <out.mid> --wav <out.wav>");
  ostinato::SoundcheckOptions options;
  options.rom = absl::GetFlag(FLAGS_rom);
  options.music = absl::GetFlag(FLAGS_music);
  options.song = absl::GetFlag(FLAGS_song);
  options.midi = absl::GetFlag(FLAGS_midi);
  options.wav = absl::GetFlag(FLAGS_wav);
  options.game_engine = absl::GetFlag(FLAGS_game_engine);
  if (args.size() > 2) LOG(QFATAL) << "Give at most one music text";
  if (args.size() == 2) {
    if (!options.music.empty()) {
      LOG(QFATAL) << "Give the music text either as the positional argument or with "
                  << "--music, not both";
    }
    options.music = args[1];
  }
  return ostinato::run_soundcheck(options);
}

// modder: applies a music text (a file, or standard input) to a ROM image and saves the
// changed image ("-" as --output: to standard output).

#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "tools/common/checks.h"
#include "tools/common/init.h"
#include "tools/modder/modder.h"

// Gathers the command line into a ModderOptions and hands it to run_modder, whose result
// finish_tool turns into the exit status. Only missing flags and surplus arguments are caught
// here; what "-" means, which paths may coincide and which patch format applies are settled in the
// run.
ABSL_FLAG(std::string, rom, "",
          "Path to the rom file to modify; - reads it from standard input.");
ABSL_FLAG(std::string, output, "",
          "Path where modified rom should be saved; - writes it to standard output.");
ABSL_FLAG(std::string, patch, "",
          "Path of an IPS or BPS patch to write, from the rom file as read to the image that "
          "the save writes (- writes it to standard output); with --output the image is "
          "written too.");
ABSL_FLAG(std::string, patch_format, "",
          "Format of the --patch file, bps or ips; by default the one its extension names.");
// Wins over --output and --patch: with it set, run_modder writes neither, and --output only lends
// its name to the summary.
ABSL_FLAG(bool, dry_run, false,
          "Check the layout that saving would write and print a report instead of saving; "
          "exit status 1 when the save would be refused.");
ABSL_FLAG(bool, game_engine, false,
          "Read and write the music as the game's own sound engines play it: the five "
          "title-screen songs in the title engine's format, channel 3's notes of pitch offset "
          "0 as rests, no silent period stored, a song table grown only into free 0xff bytes.");

int main(int argc, char** argv) {
  const std::vector<char*> args = ostinato::init_tool(
      argc, argv, "Modifies the music in a Zelda 2 ROM.",
      " <musicfile> --rom <rom> --output <output>");
  // The music member starts as "-", so a run with no music text and --rom - asks standard input
  // for both, which run_modder refuses.
  ostinato::ModderOptions options;
  options.rom = absl::GetFlag(FLAGS_rom);
  options.output = absl::GetFlag(FLAGS_output);
  options.patch = absl::GetFlag(FLAGS_patch);
  options.patch_format = absl::GetFlag(FLAGS_patch_format);
  options.dry_run = absl::GetFlag(FLAGS_dry_run);
  options.engine = ostinato::Engine::chosen(absl::GetFlag(FLAGS_game_engine));
  // Without a music text, standard input is the music text.
  if (args.size() >= 2) options.music = args[1];
  // The first failing check ends the test, so a bare call reports only --rom. The second condition
  // holds when something is missing: --patch alone, or --dry_run alone, is enough.
  if (!ostinato::check_required(args, options.rom.empty(), "--rom FILE") ||
      !ostinato::check_required(
          args, options.output.empty() && options.patch.empty() && !options.dry_run,
          "--output FILE (or --patch FILE, or --dry_run)")) {
    return 1;
  }
  // Only args[1] is ever read, so without this check a second music text would be dropped
  // silently.
  if (!ostinato::check_argument_count(args, 1, "at most one music text")) return 1;
  return ostinato::finish_tool(ostinato::run_modder(options));
}

// scorelist: prints the music of a Zelda 2 ROM image as music text, all 25 songs or the
// one named by --song; --list prints the 25 titles.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "ostinato/rom.h"
#include "tools/common/checks.h"
#include "tools/common/image_argument.h"
#include "tools/common/init.h"
#include "tools/common/summary.h"
#include "tools/common/out_of_memory.h"
#include "tools/scorelist/song_listing.h"

ABSL_FLAG(std::string, rom, "",
          "Path to the rom file to dump (or give it as the argument); - reads it from "
          "standard input.");
// Leaving --song out and passing it empty both print all the songs; a name that matches no title
// is fatal.
ABSL_FLAG(std::optional<std::string>, song, std::nullopt, "Dump only the listed song.");
ABSL_FLAG(bool, list, false, "Print the 25 song titles, one a line, and read no image.");
ABSL_FLAG(bool, game_engine, false,
          "Read the music as the game's own sound engines play it: the five title-screen "
          "songs in the title engine's format, and channel 3's notes of pitch offset 0 as "
          "rests.");

int main(int argc, char** argv) {
  // The flags are parsed here, so this comes before the first GetFlag. The returned arguments are
  // those in which the image path is looked for.
  const std::vector<char*> args = ostinato::init_tool(
      argc, argv, "Dumps the music from a Zelda 2 ROM.", " --rom <rom> [--song <songname>]");
  // --list is settled before an image path is looked for, so it needs no ROM; an image given with
  // it ends the run with status 1.
  if (absl::GetFlag(FLAGS_list)) {
    if (!ostinato::check_argument_count(args, 0, "no image with --list")) return 1;
    ostinato::list_titles(std::cout);
    return ostinato::finish_tool(0);
  }
  std::string path;
  if (!ostinato::image_argument(args, absl::GetFlag(FLAGS_rom), &path)) return 1;
  ostinato::Rom::Options options;
  // The engine is set before load_rom because the image is read with these options.
  options.engine = ostinato::Engine::chosen(absl::GetFlag(FLAGS_game_engine));
  const ostinato::Rom rom = ostinato::load_rom(path, options);
  if (!ostinato::check_loaded(rom, path)) return 1;
  // The stage lives until main returns, so it also spans finish_tool and the summary.
  const ostinato::MemoryStage stage("listing the songs");
  const size_t printed = ostinato::dump_songs(rom, absl::GetFlag(FLAGS_song));
  // The summary is logged only if finish_tool returns 0; any other status is passed on without
  // one.
  const int status = ostinato::finish_tool(0);
  if (status == 0) ostinato::log_summary(
      ostinato::listing_summary(path, absl::GetFlag(FLAGS_song), printed));
  return status;
}

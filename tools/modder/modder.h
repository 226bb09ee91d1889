// The modder run: load an image, apply a music text to it, and save the changed image or,
// for a dry run, print the layout that saving would write.
//
// Example:
//   ModderOptions options;
//   options.rom = "zelda2.nes";
//   options.music = "town.txt";
//   options.output = "out.nes";
//   return run_modder(options);
#ifndef TOOLS_MODDER_MODDER_H_
#define TOOLS_MODDER_MODDER_H_

#include <string>

#include "ostinato/rom.h"

namespace ostinato {

// What to do, from the command line.
struct ModderOptions {
  std::string rom;          // the image to read; "-" is standard input
  std::string music = "-";  // the music text; "-" is standard input
  std::string output;       // where to save, "-" standard output; unused by a dry run
  std::string patch;        // where to write an IPS or BPS patch too (or instead), "-" stdout
  std::string patch_format;  // "bps" or "ips"; "" for the one patch's extension names
  bool dry_run = false;     // print the layout report instead of saving
  // The engine that reads and writes the music (Engine::chosen by --game_engine).
  Engine engine = Engine::main_engine();
};

// Before a save that the pitch limit will refuse: logs one WARNING line when reading the
// songs the game engine's way would bring them within it. Nothing when the engine does
// not limit the pitch count.
void hint_pitch_limit(const Rom& rom);

// Applies the music text to the image and saves it, or prints the dry run's report to
// standard output. With a patch, the patch from the ROM file as read (before --apply) to
// the saved image is written, and the image only when output is set too; a dry run
// writes neither. Returns the exit status: 0 when saved (or when a dry run's save would
// go ahead), 1 when the image cannot be read or written, when the music text cannot be
// read to its end, when the image would go to a terminal, when the patch is refused
// (check_patch_output, save_with_patch), or when a dry run's save would be refused. Both inputs from standard input, a music text that cannot be opened or that
// the reader refuses, or a layout that the game could not read back, is FATAL.
int run_modder(const ModderOptions& options);

}  // namespace ostinato

#endif  // TOOLS_MODDER_MODDER_H_

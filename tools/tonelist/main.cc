// tonelist: prints the pitch table of a ROM image as a grid of note names.
#include <iostream>
#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "absl/strings/str_cat.h"
#include "ostinato/rom.h"
#include "tools/common/checks.h"
#include "tools/common/image_argument.h"
#include "tools/common/init.h"
#include "tools/common/summary.h"
#include "tools/common/out_of_memory.h"
#include "tools/tonelist/pitch_grid.h"

ABSL_FLAG(std::string, rom, "",
          "Path to the rom file whose pitch table to print (or give it as the argument); - "
          "reads it from standard input.");

// Returns 1 as soon as the image is not named or not loaded, before the grid is printed; past
// those checks the status is finish_tool's.
int main(int argc, char** argv) {
  std::vector<char*> args =
      ostinato::init_tool(argc, argv, "Dumps the pitch LUT from the given rom.", " <rom>");
  std::string path;
  if (!ostinato::image_argument(args, absl::GetFlag(FLAGS_rom), &path)) return 1;
  const ostinato::Rom rom = ostinato::load_rom(path);
  if (!ostinato::check_loaded(rom, path)) return 1;
  // A named object, so that it lasts to the end of main, over the lookup, the printing and the
  // summary; an unnamed temporary would be gone at the end of this line.
  const ostinato::MemoryStage stage("listing the pitch table");
  const ostinato::PitchLUT lut = rom.pitch_lut();
  ostinato::print_pitch_grid(std::cout, lut);
  const int status = ostinato::finish_tool(0);
  // The summary says that the table was listed, so it is logged only when finish_tool gives back
  // the 0 it was handed.
  if (status == 0) {
    ostinato::log_summary(absl::StrCat("Listed the pitch table of ",
                                       path == "-" ? "standard input" : path, ": ",
                                       ostinato::count_of(lut.size(), "pitch", "pitches")));
  }
  return status;
}

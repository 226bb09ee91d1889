// tonelist: prints the pitch table of a ROM image as a grid of note names.
#include <iostream>

#include "ostinato/rom.h"
#include "tools/common/checks.h"
#include "tools/common/init.h"
#include "tools/common/out_of_memory.h"
#include "tools/tonelist/pitch_grid.h"

#include "absl/flags/usage.h"

int main(int argc, char** argv) {
  std::vector<char*> args =
      ostinato::init_tool(argc, argv, "Dumps the pitch LUT from the given rom.", " <rom>");
  if (args.size() < 2) {
    std::cerr << absl::ProgramUsageMessage() << "\n";
    return 1;
  }
  if (!ostinato::check_argument_count(args, 1, "one ROM image")) return 1;
  const ostinato::Rom rom = ostinato::load_rom(args[1]);
  if (!ostinato::check_loaded(rom, args[1])) return 1;
  const ostinato::MemoryStage stage("listing the pitch table");
  const ostinato::PitchLUT lut = rom.pitch_lut();
  ostinato::print_pitch_grid(std::cout, lut);
  return ostinato::finish_tool(0);
}

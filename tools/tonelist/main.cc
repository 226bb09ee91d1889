// tonelist: prints the pitch table of a ROM image as a grid of note names.
#include <iostream>
#include <optional>

#include "ostinato/rom.h"
#include "tools/common/init.h"
#include "tools/common/inputs.h"
#include "tools/tonelist/pitch_grid.h"

#include "absl/flags/usage.h"

int main(int argc, char** argv) {
  std::vector<char*> args =
      ostinato::init_tool(argc, argv, "Dumps the pitch LUT from the given rom.", " <rom>");
  if (args.size() < 2) {
    std::cerr << absl::ProgramUsageMessage() << "\n";
    return 1;
  }
  const std::optional<ostinato::Rom> rom = ostinato::load_rom(args[1], false);
  if (!rom) return 1;
  ostinato::print_pitch_grid(std::cout, rom->pitch_lut());
  return 0;
}

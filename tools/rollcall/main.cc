// rollcall: prints the end credits of a ROM image. It takes exactly one argument, the
// image's path, and no flags but --apply: "--help" is a file name like any other.
#include <iostream>

#include "ostinato/rom.h"
#include "tools/common/checks.h"
#include "tools/common/init.h"
#include "tools/rollcall/credits_listing.h"

int main(int argc, char** argv) {
  argc = ostinato::take_apply_flag(argc, argv);
  if (argc != 2) {
    std::cerr << "Usage: " << (argc > 0 ? argv[0] : "rollcall") << " z2_rom\n" << std::flush;
    return 1;
  }
  ostinato::init_logging();
  const ostinato::Rom rom = ostinato::load_rom(argv[1]);
  if (!ostinato::check_loaded(rom, argv[1])) return 1;
  ostinato::print_credits(std::cout, rom.credits());
  return ostinato::finish_tool(0);
}

// rollcall: prints the end credits of a ROM image, named by --rom or as the one argument.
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
#include "tools/rollcall/credits_listing.h"

ABSL_FLAG(std::string, rom, "",
          "Path to the rom file whose credits to print (or give it as the argument); - reads "
          "it from standard input.");

int main(int argc, char** argv) {
  const std::vector<char*> args =
      ostinato::init_tool(argc, argv, "Prints the end credits of a Zelda 2 ROM.", " <rom>");
  std::string path;
  if (!ostinato::image_argument(args, absl::GetFlag(FLAGS_rom), &path)) return 1;
  const ostinato::Rom rom = ostinato::load_rom(path);
  if (!ostinato::check_loaded(rom, path)) return 1;
  const ostinato::MemoryStage stage("listing the credits");
  ostinato::print_credits(std::cout, rom.credits());
  const int status = ostinato::finish_tool(0);
  if (status == 0) {
    ostinato::log_summary(absl::StrCat("Listed the credits of ",
                                       path == "-" ? "standard input" : path));
  }
  return status;
}

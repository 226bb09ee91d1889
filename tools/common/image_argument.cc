/*
 * Chooses between the two ways of naming the image; *path is set only on success.
 */
#include "tools/common/image_argument.h"

#include "absl/log/log.h"
#include "tools/common/checks.h"
#include "tools/common/init.h"

namespace ostinato {

bool image_argument(const std::vector<char*>& args, const std::string& rom_flag,
                    std::string* path) {
  // Run first, so that below args holds the program path and at most one argument.
  if (!check_argument_count(args, 1, "one ROM image")) return false;
  const std::string program = program_name(args[0]);
  if (args.size() == 2 && !rom_flag.empty()) {
    LOG(ERROR) << program << " takes the ROM image once: --rom " << rom_flag << " or "
               << args[1] << " as the argument, not both";
    return false;
  }
  if (args.size() == 2) {
    *path = args[1];
  } else if (!rom_flag.empty()) {
    *path = rom_flag;
  } else {
    // An empty --rom value also ends here, as if the flag were not given.
    LOG(ERROR) << program << " needs a ROM image: --rom FILE, or FILE as the argument";
    return false;
  }
  return true;
}

}  // namespace ostinato

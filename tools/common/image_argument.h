// The one way every tool names the ROM image it reads: --rom FILE, or FILE as the tool's
// positional argument (modder's positional argument is its music text, so it takes only
// --rom).
//
// Example:
//   std::string path;
//   if (!image_argument(args, absl::GetFlag(FLAGS_rom), &path)) return 1;
#ifndef TOOLS_COMMON_IMAGE_ARGUMENT_H_
#define TOOLS_COMMON_IMAGE_ARGUMENT_H_

#include <string>
#include <vector>

namespace ostinato {

// Sets *path to the image that args (the positional arguments, the program path first)
// and rom_flag (the value of --rom, empty when not given) name, and returns true. Logs at
// ERROR and returns false when both name one ("<program> takes the ROM image once: --rom
// a.nes or a.nes as the argument, not both"), when neither does ("<program> needs a ROM
// image: --rom FILE, or FILE as the argument"), or when more than one positional argument
// is given (check_argument_count).
bool image_argument(const std::vector<char*>& args, const std::string& rom_flag,
                    std::string* path);

}  // namespace ostinato

#endif  // TOOLS_COMMON_IMAGE_ARGUMENT_H_

// The tools' word on a ROM file that is shorter than a full one.
#ifndef TOOLS_COMMON_IMAGE_SIZE_H_
#define TOOLS_COMMON_IMAGE_SIZE_H_

#include <string>

#include "ostinato/rom.h"

namespace ostinato {

// Logs a WARNING when rom was loaded from a file shorter than the 262160 bytes of a full
// ROM file: its size and which image bytes are missing (they read as 0). Example:
//   ROM image cut.nes has 100000 bytes, 162160 fewer than a full ROM file (262160):
//   image bytes 0x018690-0x03ffff are missing and read as 0
void warn_short_file(const Rom& rom, const std::string& path);

}  // namespace ostinato

#endif  // TOOLS_COMMON_IMAGE_SIZE_H_

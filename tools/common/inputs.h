// The tools' two inputs, opened one way for all of them: the ROM image, read as the
// --game_engine flag says, and a music text from a file or from standard input.
//
// Example:
//   std::optional<Rom> rom = load_rom(path, game_engine);
//   if (!rom) return 1;                                  // the reason is logged
//   std::unique_ptr<std::istream> music = open_music_text("-");   // standard input
#ifndef TOOLS_COMMON_INPUTS_H_
#define TOOLS_COMMON_INPUTS_H_

#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "ostinato/rom.h"

namespace ostinato {

// The Rom of the file at path, its music read as the game's own engines play it when
// game_engine (Rom::Options::game_engine). None, with "Cannot read ROM image <path>:
// <reason>" logged at ERROR, when the file does not load.
std::optional<Rom> load_rom(const std::string& path, bool game_engine);

// The music text at path, or standard input for "-". A file that cannot be opened, or a
// folder (which opens as a stream but reads as nothing), is FATAL with the path and the
// reason.
std::unique_ptr<std::istream> open_music_text(const std::string& path);

}  // namespace ostinato

#endif  // TOOLS_COMMON_INPUTS_H_

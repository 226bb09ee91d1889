// The music text from a file or from standard input.
#include "tools/modder/music_input.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "absl/log/log.h"
#include "ostinato/file_io.h"
#include "tools/modder/modfile.h"

namespace ostinato {

// Picks standard input or a file as the source of the music text; opening, naming and error
// reporting make the same test of the path, so they agree. music_read_error looks at the state
// that reading left behind, so it is of use only after the text has been read.
const char kTerminalInputWarning[] =
    "Reading the music text from standard input, a terminal: type it and end it with "
    "Ctrl-D at the start of a line (Ctrl-C stops without writing anything)";

std::istream& open_music_input(const std::string& path, std::ifstream* file) {
  if (!is_standard_input(path)) {
    *file = open_music_text(path);
    // The result refers to the caller's *file, which must stay alive while the text is read.
    return *file;
  }
  if (is_terminal(0)) LOG(WARNING) << kTerminalInputWarning;
  return std::cin;
}

std::string music_input_name(const std::string& path) {
  return is_standard_input(path) ? kStdinName : path;
}

std::string music_read_error(const std::string& path, const std::istream& input) {
  if (is_standard_input(path)) {
    const std::string error = stdin_error();
    return error.empty() ? "" : "Cannot read the music text from standard input: " + error;
  }
  // An ordinary end of input sets eofbit and failbit but not badbit, so it is no error here.
  if (!input.bad()) return "";
  return "Cannot read the music text " + path + ": " + std::strerror(EIO);
}

}  // namespace ostinato

// Where modder and soundcheck read a music text from: a file, or standard input for "-".
#ifndef TOOLS_MODDER_MUSIC_INPUT_H_
#define TOOLS_MODDER_MUSIC_INPUT_H_

#include <fstream>
#include <istream>
#include <string>

namespace ostinato {

// The path that names standard input.
inline bool is_standard_input(const std::string& path) { return path == "-"; }

// The music text at path. For "-", standard input, with a WARNING first when that is a
// terminal (kTerminalInputWarning: the user is to type the text, and how to end it); for
// any other path, the file that open_music_text opens (modfile.h) into *file.
std::istream& open_music_input(const std::string& path, std::ifstream* file);
extern const char kTerminalInputWarning[];

// The name that messages give the music text at path: "<stdin>" for "-", else path.
std::string music_input_name(const std::string& path);

}  // namespace ostinato

#endif  // TOOLS_MODDER_MUSIC_INPUT_H_

// How the tools carry out a music text on a Rom: the library reads it into a value
// (ostinato/music_text/reader.h), and this applies that value, logging the reader's
// messages in order with the messages of the changes themselves among them.
//
// Example:
//   process_modfile(rom, text.stream(), music_input_name(path));   // FATAL on a refusal
#ifndef TOOLS_COMMON_MUSIC_TEXT_APPLY_H_
#define TOOLS_COMMON_MUSIC_TEXT_APPLY_H_

#include <istream>
#include <string>

#include "ostinato/music_text/reader.h"
#include "ostinato/rom.h"

namespace ostinato {

// What rom's music texts are read against: its engine, image, pitch table and title
// tables; valid while rom lives, unchanged.
TextTarget text_target(const Rom& rom);

// Logs read's messages in order, carrying out each loader move at its place among them
// (Rom::move_song_table, which logs its own lines), then puts each song that the text
// filled into rom with the lines its notes were given on. The refusal is not logged; what
// was read before it is applied.
void apply_music_text(MusicTextRead read, Rom& rom);

// Reads the music text from input, called name in messages, against rom, and applies
// what was read. Returns the refusal, place first (rom is then changed by the lines
// before it), or the empty string when the whole text was carried out.
std::string apply_music_text(Rom& rom, std::istream& input, const std::string& name);

// apply_music_text, with its refusal logged as FATAL: the program stops and nothing is
// saved.
void process_modfile(Rom& rom, std::istream& input, const std::string& name = kStdinName);

}  // namespace ostinato

#endif  // TOOLS_COMMON_MUSIC_TEXT_APPLY_H_

// The music text reader of modder: applies a music text to a Rom line by line.
//
// A music text is a list of command lines; the four lines after a "pattern" line are note
// lines, one per channel, in the note text of Pattern::parse_notes. Example:
//
//   song TownTheme          empties TownTheme; the following lines fill it
//   transpose -12           every later note an octave lower (until the next song)
//   pattern 0x18            a pattern of tempo 0x18 ("pattern 0x8a 0x05": voicing bytes)
//   C5.4 E5 G5 C6           channel 0
//   E4.4 G4 C5 E5           channel 1
//   C3.8 C3                 channel 2
//   r.8 r                   channel 3
//   sequence 1 1            plays pattern 1 twice
//   loader Town 0xa3ca      moves the town song table to CPU address 0xa3ca
//
// Lines whose first non-blank character is '#' are comments. Every message about a line
// starts with its place, "<music text>:<line>:<column>: " (the column where one is known),
// as compilers write it.
#ifndef OSTINATO_MUSIC_TEXT_READER_H_
#define OSTINATO_MUSIC_TEXT_READER_H_

#include <fstream>
#include <istream>
#include <string>

#include "ostinato/rom.h"
#include "ostinato/music/song.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The name that places give a music text read from standard input.
inline constexpr char kStdinName[] = "<stdin>";

// Reads the whole music text from input, called name in messages, and applies it to rom:
// "song" lines empty songs, "pattern" lines append patterns, "sequence" lines set play
// orders, "loader" lines move song tables at once, "transpose" lines shift later patterns.
// Logs progress at INFO, doubtful input at WARNING and ERROR. Stops at the first line it
// cannot carry out and returns that refusal's message, place first (rom is then partly
// changed); returns the empty string when the whole text was carried out.
std::string apply_music_text(Rom& rom, std::istream& input, const std::string& name);

// apply_music_text, with its refusal logged as FATAL: the program stops and nothing is
// saved.
void process_modfile(Rom& rom, std::istream& input, const std::string& name = kStdinName);

// One line of input up to its end, a line feed, a carriage return or both (CR LF), which
// is dropped; the empty string at the end of the input, which then fails. A read error
// sets the stream's badbit.
std::string read_line(std::istream& input);

// Removes trailing space, tab, line feed, vertical tab, form feed and carriage return.
void rtrim(std::string& line);

// The Rom's song named name (inserted empty when the Rom has none for that title); a
// name that is not one of the 25 song names is FATAL ("Unknown song name <name>"). The
// pointer stays valid while the Rom holds the song.
Song* get_song_by_name(Rom& rom, const std::string& name);

// The loader constant of a loader name ("Title", "Overworld", "Town", "Palace",
// "GreatPalace"); Address 0 for any other name.
Address get_loader_by_name(const Rom& rom, const std::string& name);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_READER_H_

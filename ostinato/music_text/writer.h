// The music text of songs as scorelist prints it: a "song" line, then per pattern a
// "pattern" line and its four channels in note text, then a "sequence" line of 1-based
// pattern numbers and an empty line. Every line is valid input for modder.
//
// Example:
//   song TownTheme
//   pattern 0x18
//   C4.4 E4 G4 C5
//   E3.4 G3 C4 E4
//   C2.8 C2
//   r.8 r
//   sequence 1 1
//   (an empty line)
#ifndef OSTINATO_MUSIC_TEXT_WRITER_H_
#define OSTINATO_MUSIC_TEXT_WRITER_H_

#include <iostream>
#include <optional>
#include <string>

#include "ostinato/rom.h"
#include "ostinato/music/song.h"

namespace ostinato {

// Prints song under name as music text to out, flushing after each line. A song without
// patterns prints its "song" line only. The pattern line holds the tempo byte, or the two
// voicing bytes when the tempo is 0. With noise_hits, channel 3 is the game's noise
// channel, whose hits read as G#3: they print as "x", the hit of the note text.
void dump_song(const std::string& name, const Song& song, std::ostream& out = std::cout,
               bool noise_hits = false);

// Channel 3's note text with every G#3 written as x, its duration kept ("G#3.4 r G#3" is
// "x.4 r x").
std::string noise_hit_text(const std::string& note_text);

// Prints the song named song_name, or all 25 songs in title order when song_name is unset
// or empty, and returns the number of songs printed. A name that is no song title is
// FATAL ("Unknown song title: <name>", then the nearest titles), before anything is
// printed. rom must hold its songs (a loaded Rom does). A Rom read with
// game_engine has no title-screen songs: they are left out with one INFO line, and naming
// one is FATAL.
size_t dump_songs(const Rom& rom, const std::optional<std::string>& song_name,
                  std::ostream& out = std::cout);

// Prints the 25 song titles to out in title order, one a line.
void list_titles(std::ostream& out);

// The closing line of a listing of songs (of them) from the image at path: "Listed 25
// songs of game.nes", "Listed TownTheme of game.nes" for one.
std::string listing_summary(const std::string& path,
                            const std::optional<std::string>& song_name, size_t songs);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_WRITER_H_

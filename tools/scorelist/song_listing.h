// What scorelist prints of an image: its songs as music text (ostinato/music_text/
// writer.h), the list of titles, and the closing line.
#ifndef TOOLS_SCORELIST_SONG_LISTING_H_
#define TOOLS_SCORELIST_SONG_LISTING_H_

#include <cstddef>
#include <iostream>
#include <optional>
#include <string>

#include "ostinato/music_text/writer.h"
#include "ostinato/rom.h"

namespace ostinato {

// Prints the song named song_name, or all 25 songs in title order when song_name is unset
// or empty, and returns the number of songs printed. A name that is no song title is
// FATAL ("Unknown song title: <name>", then the nearest titles), before anything is
// printed. rom must hold its songs (a loaded Rom does). Channel 3 of a song that rom
// reads as the game's main engine plays it prints its noise hits as x.
size_t dump_songs(const Rom& rom, const std::optional<std::string>& song_name,
                  std::ostream& out = std::cout);

// Prints the 25 song titles to out in title order, one a line.
void list_titles(std::ostream& out);

// The closing line of a listing of songs (of them) from the image at path: "Listed 25
// songs of game.nes", "Listed TownTheme of game.nes" for one.
std::string listing_summary(const std::string& path,
                            const std::optional<std::string>& song_name, size_t songs);

}  // namespace ostinato

#endif  // TOOLS_SCORELIST_SONG_LISTING_H_

// The music text writer: songs as the music text that the reader reads back, a "song"
// line, then per pattern a "pattern" line and its four channels in note text, then a
// "sequence" line of 1-based pattern numbers and an empty line.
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
#include <string>

#include "ostinato/music/song.h"

namespace ostinato {

// Prints song under name as music text to out, flushing after each line. A song without
// patterns prints its "song" line only. The pattern line holds the tempo byte, or the two
// voicing bytes when the tempo is 0. With noise_hits, channel 3 is the game's noise
// channel, whose hits read as G#3: they print as "x", the hit of the note text.
void dump_song(const std::string& name, const Song& song, std::ostream& out = std::cout,
               bool noise_hits = false);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_WRITER_H_

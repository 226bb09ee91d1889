// Small patterns and songs that tests build their cases from.
#ifndef OSTINATO_TESTING_SMALL_SONGS_H_
#define OSTINATO_TESTING_SMALL_SONGS_H_

#include "ostinato/image/util.h"
#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/song.h"

namespace ostinato {
namespace test {

// A pattern with the given tempo (0 for voicing bytes) and one note in channel 0.
Pattern pattern_with(Byte tempo, Note note);

// Three distinct patterns, numbered 0, 1 and 2: C4.1 at tempo 0x18, D4.2 with voicing
// bytes, A4.4 at tempo 0x18.
Song three_pattern_song();

}  // namespace test
}  // namespace ostinato

#endif  // OSTINATO_TESTING_SMALL_SONGS_H_

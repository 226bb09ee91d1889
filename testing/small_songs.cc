// Small patterns and songs for tests.
#include "testing/small_songs.h"

#include "testing/pitches.h"

namespace ostinato {
namespace test {

// Tempo 0 selects the constructor that takes voicing bytes, here 1 and 2. Channels 1 to 3 stay
// empty.
Pattern pattern_with(Byte tempo, Note note) {
  if (tempo.value() == 0) return Pattern(Byte(1), Byte(2), {note}, {}, {}, {});
  return Pattern(tempo, {note}, {}, {}, {});
}

Song three_pattern_song() {
  Song song;
  // Durations are in ticks, 24 to a unit: 24, 48 and 96.
  song.add_pattern(pattern_with(Byte(0x18), Note(kC4, 24)));
  song.add_pattern(pattern_with(Byte(0), Note(kD4, 48)));
  song.add_pattern(pattern_with(Byte(0x18), Note(kA4, 96)));
  return song;
}

}  // namespace test
}  // namespace ostinato

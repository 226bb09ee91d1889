// The pitch table in the image: big-endian timer periods that note bytes name by byte
// offset (pitch_lut.h), read when the image loads and rebuilt from the songs before they
// are written back: two rest slots, then every distinct period that some song uses,
// lowest note first.
//
// Example: songs that use only A4 and rests give the table r, r, A4, r (offsets 0x00,
// 0x02, 0x04, 0x06): the rest sorts after every sounding pitch.
#ifndef OSTINATO_PITCH_TABLE_H_
#define OSTINATO_PITCH_TABLE_H_

#include <cstddef>
#include <set>

#include "ostinato/image.h"
#include "ostinato/music_format.h"
#include "ostinato/pitch.h"
#include "ostinato/pitch_lut.h"
#include "ostinato/util.h"

namespace ostinato {

// The pitch table's address, and the number of entries read from an image.
constexpr Address kPitchTableAddress{0x1918f};
constexpr int kPitchTableEntries = 61;

// The kPitchTableEntries big-endian periods at base; logs each.
PitchLUT read_pitch_table(const Image& image, Address base);
// Writes the entries of lut at base, high byte first.
void write_pitch_table(Image& image, const PitchLUT& lut, Address base);

// The periods that a rebuilt table stores for songs: the distinct stored_pitch of every
// note of every song that dialect handles. With log_notes each note is logged at INFO
// ("Found note"), in title order.
std::set<Pitch> stored_pitches(const SongMap& songs, Dialect dialect, bool log_notes);
// The songs as the game's main engine would read them back from an image written with
// lut: only those it handles, and each channel-3 note a rest (a rest, or a note that
// prints as the pitch in slot 0 of lut) or the noise hit.
SongMap as_game_main_engine_reads(const SongMap& songs, const PitchLUT& lut);
// Two rests, then stored_pitches(songs, dialect) lowest first; logs what it does. More
// than kMaxPitches such pitches is FATAL.
PitchLUT rebuild_pitch_table(const SongMap& songs, Dialect dialect);

}  // namespace ostinato

#endif  // OSTINATO_PITCH_TABLE_H_

// The pitch table in the image: big-endian timer periods that note bytes name by byte
// offset (pitch_lut.h), read when the image loads and rebuilt from the songs before they
// are written back: two rest slots, then every distinct period that some song uses,
// lowest note first.
//
// Example: songs that use only A4 and rests give the table r, r, A4, r (offsets 0x00,
// 0x02, 0x04, 0x06): the rest sorts after every sounding pitch.
#ifndef OSTINATO_FORMATS_PITCH_TABLE_H_
#define OSTINATO_FORMATS_PITCH_TABLE_H_

#include <cstddef>
#include <set>
#include <vector>

#include "absl/status/statusor.h"
#include "ostinato/image/image.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/music/pitch.h"
#include "ostinato/music/pitch_lut.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The pitch table's address, and the number of entries read from an image.
constexpr Address kPitchTableAddress{0x1918f};
constexpr int kPitchTableEntries = 61;

// The kPitchTableEntries big-endian periods at base; logs each.
PitchLUT read_pitch_table(const Image& image, Address base);
// Writes the entries of lut at base, high byte first.
void write_pitch_table(Image& image, const PitchLUT& lut, Address base);

// The periods that a rebuilt table stores for songs: the distinct stored_pitch of every
// note of every song that engine handles. With log_notes each note is logged at INFO
// ("Found note"), in title order.
std::set<Pitch> stored_pitches(const SongMap& songs, Engine engine, bool log_notes);
// The songs as the game's main engine would read them back from an image written with
// lut: only those it handles, and each channel-3 note a rest (a rest, or a note that
// prints as the pitch in slot 0 of lut) or the noise hit.
SongMap as_game_main_engine_reads(const SongMap& songs, const PitchLUT& lut);
// The number of distinct pitches of songs as the game's main engine would read them back
// from an image written with lut (as_game_main_engine_reads), each pitch as it is. Logs
// nothing. For a hint before a save that the main engine's pitch limit refuses.
size_t game_main_engine_pitch_count(const SongMap& songs, const PitchLUT& lut);
// Two rests, then stored_pitches(songs, engine) lowest first; logs what it does. More
// than kMaxPitches such pitches is a ResourceExhausted error ("There are only slots for
// 30 unique pitches.").
absl::StatusOr<PitchLUT> rebuild_pitch_table(const SongMap& songs, Engine engine);

// The pitch table of a save that keeps the slots of the table as it stands
// (Engine::rebuild_pitch_table), and the pitches that did not fit it.
struct StablePitchTable {
  PitchLUT lut;                 // kPitchSlots entries
  std::vector<Pitch> added;     // the pitches that the table did not hold, lowest first
  std::vector<Pitch> unplaced;  // those of them that found no free slot
  size_t count = 0;             // the distinct pitches that the songs use
  size_t slots = 0;             // the slots there are for them (the rest's included)
};
// The first kPitchSlots entries of current (slots past its end hold the rest but count
// as free), with every pitch that the songs of engine use kept at the first slot that
// holds it. The rest slots stay rests. A slot whose pitch no song uses is free and keeps
// its word until a new pitch takes it: the new pitches, lowest first, take the lowest
// free slots, but never slot 0 for a pitch that needs a note byte other than offset 0
// (a note of code 0x00, which would be the byte 0x00, or a noise hit), and such a pitch
// kept at slot 0 takes a second slot as if it were new. Logs what it does.
StablePitchTable rebuild_stable_pitch_table(const SongMap& songs, Engine engine,
                                            const PitchLUT& current);

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_PITCH_TABLE_H_

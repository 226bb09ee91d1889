// The rules in which the game's sound engines differ.
#include "ostinato/formats/engine.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "ostinato/formats/music_format.h"
#include "ostinato/formats/music_reader.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/formats/title_format.h"
#include "ostinato/formats/title_reader.h"
#include "ostinato/formats/title_tables.h"

namespace ostinato {

// A plain main engine accepts a table of either engine; the other two kinds accept just the tables
// marked for their own engine.
bool Engine::handles(const SongTable& table) const {
  switch (kind_) {
    case Kind::kMainEngine:
      return true;
    case Kind::kGameMainEngine:
      return table.engine == SoundEngine::kMain;
    case Kind::kTitleEngine:
      break;
  }
  return table.engine == SoundEngine::kTitleScreen;
}

// Only the game's main engine hands over to the title engine. The plain main engine keeps
// title-screen tables for itself, in step with handles() returning true for them.
Engine Engine::for_table(const SongTable& table) const {
  if (kind_ == Kind::kGameMainEngine && table.engine == SoundEngine::kTitleScreen) {
    return title_engine();
  }
  return *this;
}

std::string Engine::describe() const {
  switch (kind_) {
    case Kind::kMainEngine:
      return "the main engine";
    case Kind::kGameMainEngine:
      return "the game's main engine";
    case Kind::kTitleEngine:
      break;
  }
  return "the title engine";
}

Address Engine::length_table() const {
  return kind_ == Kind::kTitleEngine ? TitleTables::kLengthTable : kNoteLengthTableAddress;
}

Song Engine::read_song(const MusicReader& main, const TitleReader& title, Address table,
                       Byte slot, Footprint* footprint) const {
  // The title reader is given the byte set alone, so footprint->pieces stays as the caller passed
  // it.
  if (kind_ == Kind::kTitleEngine) return title.read_song(table, slot, &footprint->bytes);
  return main.read_song(table, slot, &footprint->bytes, &footprint->pieces);
}

bool Engine::is_noise(Pattern::Channel channel) const {
  return kind_ == Kind::kGameMainEngine && channel == Pattern::kChannel3;
}

// With fixed slots the lookup covers the first kPitchSlots entries of lut; otherwise the pitch
// passes through unchanged.
Pitch Engine::tuned(Pitch pitch, const PitchLUT& lut) const {
  return keeps_pitch_slots() ? lut.first_named(pitch, kPitchSlots) : pitch;
}

// For the game's main engine, a pitch other than a rest whose low byte is zero moves up by one:
// 0x0300 becomes 0x0301, while 0x0301 stays. The sum cannot overflow 16 bits, because the low byte
// was zero.
Pitch Engine::stored_pitch(Pitch pitch) const {
  if (kind_ != Kind::kGameMainEngine || pitch.is_rest() || (pitch.value() & 0xff) != 0) {
    return pitch;
  }
  return Pitch(static_cast<uint16_t>(pitch.value() + 1));
}

std::vector<Byte> Engine::encode_note_data(const NoteCodec& codec, const Image& image,
                                           const TitleTables& title_tables,
                                           const Pattern& pattern,
                                           std::array<uint64_t, 4>* channel_bytes) const {
  if (kind_ == Kind::kTitleEngine) {
    return encode_title_note_data(pattern, title_tables, channel_bytes);
  }
  // The namespace must be spelled out, since the member of the same name hides the free function.
  return ostinato::encode_note_data(codec, pattern, clock(image, pattern.tempo()),
                                    channel_bytes);
}

std::string Engine::unstorable(const Note& note, Pattern::Channel channel) const {
  if (can_store(note, channel)) return std::string();  // asked for every note: no copy
  // The order matters: can_store() has already refused the note, so once a missing duration code
  // is ruled out, the text below takes the noise-channel rest as the one reason left. A new reason
  // in can_store() needs its own branch here.
  if (!note.has_duration_code()) {
    return "has a duration that the game cannot store; the durations are 1, 2, 3, 4, 6, 8, "
           "t2 and t4";
  }
  // A rest of one unit on the noise channel.
  return "of channel 3 is a rest of one unit, which the noise channel cannot store: it keeps"
         " its rests at pitch offset 0, and with the duration 1 that is the byte 0x00, which"
         " ends the channel";
}

TempoVerdict Engine::tempo_problem(Byte tempo) const {
  const int value = tempo.value();
  const int table_end = kNoteLengthTableRows * kNoteLengthRowSize;
  if (kind_ == Kind::kGameMainEngine) {
    // The game's main engine needs a row start inside the table: with six rows of eight, 0x28
    // passes and 0x30 does not. The other engines, further down, accept any multiple of the row
    // size, 0x30 included.
    if (value % kNoteLengthRowSize == 0 && value < table_end) return {};
    std::ostringstream out;
    // The limit is 48 - 8 + 1 = 41. Eight lengths read from 39 end at 46, across two rows; from 41
    // they end at 48, one past the table's last index, 47.
    out << "tempo byte " << tempo << " is not the start of a row of the game's note length "
        << "table, whose six rows of eight start at 0x00, 0x08, 0x10, 0x18, 0x20 and 0x28: "
        << (value < table_end - kNoteLengthRowSize + 1
                ? "its notes would take their lengths from two rows"
                : "its notes would take their lengths from the bytes after the table");
    return {true, out.str()};
  }
  if (value % kNoteLengthRowSize == 0) return {};
  std::ostringstream out;
  out << "tempo byte " << tempo << " is not a multiple of 8: its notes take their lengths "
      << "across two rows of the note length table";
  return {false, out.str()};
}

int Engine::pitch_room(const PitchLUT& lut) const {
  if (!keeps_pitch_slots()) return static_cast<int>(kMaxPitches) - 1;
  // Rests within the slots take room from other pitches, and one slot is held back even when there
  // are none: zero or one rest leaves kPitchSlots - 1, three leave kPitchSlots - 3.
  int rests = 0;
  const std::vector<Pitch>& entries = lut.entries();
  for (size_t i = 0; i < entries.size() && i < kPitchSlots; ++i) rests += entries[i].is_rest();
  return static_cast<int>(kPitchSlots) - std::max(1, rests);
}

void Engine::watch_free_space(Image* image) const {
  if (grows_into_free_space_only()) image->keep_free_space();
}

absl::StatusOr<StablePitchTable> Engine::rebuild_pitch_table(const SongMap& songs,
                                                             const PitchLUT& current) const {
  // Only this path uses current; the other rebuilds from the songs alone and fills in just lut,
  // leaving the rest of the result at its defaults.
  if (keeps_pitch_slots()) return rebuild_stable_pitch_table(songs, *this, current);
  absl::StatusOr<PitchLUT> rebuilt = ostinato::rebuild_pitch_table(songs, *this);
  if (!rebuilt.ok()) return rebuilt.status();
  StablePitchTable table;
  table.lut = *std::move(rebuilt);
  return table;
}

}  // namespace ostinato

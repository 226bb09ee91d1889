// The music as the game's own code plays it (Rom::Options::game_engine), where that differs
// from the one layout of the main sound engine:
//
//   title screen  titles 1 to 5 are played by the title screen's own engine, with its own
//                 period table and note format (0x80 and above set a length, other bytes
//                 index its periods, 0x02 is a rest): they are not main-engine music
//   channel 3     the noise channel tests only whether a note's pitch offset is 0 (a rest);
//                 every other offset is the same noise hit, never looked up
//   periods       the pulse channels skip a note whose period has a low byte of 0x00, so
//                 F2 (0x0500) is stored as 0x0501
//
// Example: with game_engine the channel-3 byte 0xc0 is a rest of 96 ticks and 0xc2 a noise
// hit of 96 ticks, printed "r.4" and "G#3.4", whatever slots 0 and 1 of the table hold.
#include <set>

#include "ostinato/rom.h"

namespace ostinato {
namespace {

// Whether title lives in the title screen's song table.
bool is_title_screen_song(Rom::SongTitle title) {
  return Rom::title_info(title).loader == Rom::kTitleScreenLoader;
}

}  // namespace

bool Rom::handles_song(SongTitle title) const {
  return !options_.game_engine || !is_title_screen_song(title);
}

Pitch Rom::noise_pitch() {
  static const Pitch kNoise = Pattern::parse_notes("x1").front().pitch();
  return kNoise;
}

Note Rom::decode_noise_note(Byte b) const {
  const bool rest = (b.value() & kNotePitchBits) == 0;
  return Note(rest ? Pitch() : noise_pitch(),
              static_cast<Note::Duration>(b.value() & kNoteDurationBits));
}

Byte Rom::encode_noise_note(const Note& note) const {
  if (note.pitch().is_rest()) return Byte(static_cast<uint8_t>(note.duration() & 0xff));
  return encode_note(note);
}

Pitch Rom::stored_pitch(Pitch pitch) const {
  if (!options_.game_engine || pitch.is_rest() || (pitch.value() & 0xff) != 0) return pitch;
  return Pitch(static_cast<uint16_t>(pitch.value() + 1));
}

size_t Rom::pitch_count() const {
  std::set<Pitch> used;
  for (const auto& entry : songs_) {
    if (!handles_song(entry.first)) continue;
    for (const Pattern& pattern : entry.second.patterns()) {
      for (Pattern::Channel channel : Pattern::kChannels) {
        for (const Note& note : pattern.notes(channel)) used.insert(stored_pitch(note.pitch()));
      }
    }
  }
  return used.size();
}

size_t Rom::game_engine_pitch_count() const {
  const std::string slot0 = pitch_lut_.at(Byte(0)).to_string();
  std::set<Pitch> used;
  for (const auto& entry : songs_) {
    if (is_title_screen_song(entry.first)) continue;
    for (const Pattern& pattern : entry.second.patterns()) {
      for (Pattern::Channel channel : Pattern::kChannels) {
        for (const Note& note : pattern.notes(channel)) {
          Pitch pitch = note.pitch();
          if (channel == Pattern::kChannel3) {
            const bool rest = pitch.is_rest() || pitch.to_string() == slot0;
            pitch = rest ? Pitch() : noise_pitch();
          }
          used.insert(pitch);
        }
      }
    }
  }
  return used.size();
}

}  // namespace ostinato

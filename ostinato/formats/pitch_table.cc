// Reading, writing and rebuilding the pitch table, and the one count of the pitches it
// needs.
#include "ostinato/formats/pitch_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "absl/numeric/bits.h"
#include "absl/strings/str_cat.h"
#include "ostinato/image/logging.h"

namespace ostinato {

PitchLUT read_pitch_table(const Image& image, Address base) {
  OSTINATO_INFO << "Reading pitch data from " << base;
  PitchLUT lut;
  // The table in one read, not word by word.
  std::array<Byte, 2 * kPitchTableEntries> bytes;
  image.read(bytes.data(), base, bytes.size());
  for (int offset = 0; offset <= 2 * (kPitchTableEntries - 1); offset += 2) {
    const Pitch pitch(static_cast<uint16_t>(bytes[offset].value() << 8 |
                                            bytes[offset + 1].value()));
    lut.add_pitch(pitch);
    OSTINATO_INFO << "Value at offset " << Byte(static_cast<uint8_t>(offset))
                                << ": " << pitch;
  }
  return lut;
}

void write_pitch_table(Image& image, const PitchLUT& lut, Address base) {
  for (size_t i = 0; i < lut.size(); ++i) {
    const Byte offset(static_cast<uint8_t>(2 * i));
    image.putwr(base + static_cast<int64_t>(2 * i), BigEndianWord(lut.at(offset).value()));
  }
}

std::set<Pitch> stored_pitches(const SongMap& songs, Engine engine, bool log_notes) {
  // The songs in title order, so that the notes they log come out the same every time.
  std::vector<SongTitle> titles;
  for (const auto& entry : songs) {
    if (engine.handles(entry.first)) titles.push_back(entry.first);
  }
  std::sort(titles.begin(), titles.end());

  std::set<Pitch> found;
  if (log_notes && info_logged()) {
    for (SongTitle title : titles) {
      for (const Pattern& pattern : songs.at(title).patterns()) pattern.add_pitches_used(&found);
    }
  } else {
    // One bit per period, so that each note costs a bit set rather than a tree search.
    // Only the words from the lowest to the highest one set are looked at again.
    std::vector<uint64_t> seen(65536 / 64, 0);
    size_t lowest = seen.size();
    size_t highest = 0;
    for (SongTitle title : titles) {
      for (const Pattern& pattern : songs.at(title).patterns()) {
        for (Pattern::Channel channel : Pattern::kChannels) {
          for (const Note& note : pattern.notes(channel)) {
            const size_t word = note.pitch().value() / 64;
            seen[word] |= uint64_t{1} << (note.pitch().value() % 64);
            lowest = std::min(lowest, word);
            highest = std::max(highest, word);
          }
        }
      }
    }
    for (size_t word = lowest; word <= highest && word < seen.size(); ++word) {
      for (uint64_t bits = seen[word]; bits != 0; bits &= bits - 1) {
        const int bit = absl::countr_zero(bits);
        found.insert(Pitch(static_cast<uint16_t>(word * 64 + static_cast<size_t>(bit))));
      }
    }
  }
  std::set<Pitch> stored;
  for (const Pitch& pitch : found) stored.insert(engine.stored_pitch(pitch));
  return stored;
}

SongMap as_game_main_engine_reads(const SongMap& songs, const PitchLUT& lut) {
  const Engine game = Engine::game_main_engine();
  const std::string slot0 = lut.at(Byte(0)).to_string();
  SongMap read;
  for (const auto& entry : songs) {
    if (!game.handles(entry.first)) continue;
    Song song;
    song.set_sequence(entry.second.sequence());
    for (const Pattern& pattern : entry.second.patterns()) {
      Pattern reread = pattern;
      reread.clear();
      for (Pattern::Channel channel : Pattern::kChannels) {
        std::vector<Note> notes = pattern.notes(channel);
        for (Note& note : notes) {
          if (channel != Pattern::kChannel3) break;
          const bool rest = note.pitch().is_rest() || note.pitch().to_string() == slot0;
          note = Note(rest ? Pitch() : noise_pitch(), note.duration());
        }
        reread.add_notes(channel, std::move(notes));
      }
      song.add_pattern(std::move(reread));
    }
    read.emplace(entry.first, std::move(song));
  }
  return read;
}

size_t game_main_engine_pitch_count(const SongMap& songs, const PitchLUT& lut) {
  // The pitches as read back, each counted as it is (the main engine's stored_pitch).
  const SongMap read = as_game_main_engine_reads(songs, lut);
  return stored_pitches(read, Engine::main_engine(), /*log_notes=*/false).size();
}

absl::StatusOr<PitchLUT> rebuild_pitch_table(const SongMap& songs, Engine engine) {
  OSTINATO_INFO << "Rebuilding pitch LUT";
  const std::set<Pitch> used = stored_pitches(songs, engine, /*log_notes=*/true);

  OSTINATO_INFO << "Found " << used.size() << " unique pitches used.";
  if (used.size() > kMaxPitches) {
    return absl::ResourceExhaustedError(
        absl::StrCat("There are only slots for ", kMaxPitches, " unique pitches."));
  }

  OSTINATO_INFO << "Saving rests in first two slots.";
  PitchLUT lut;
  for (size_t i = 0; i < kRestSlots; ++i) lut.add_pitch(Pitch());
  for (const Pitch& pitch : used) {
    const Byte offset = lut.add_pitch(pitch);
    OSTINATO_INFO << "Saving pitch " << pitch << " at index " << offset;
  }
  return lut;
}

namespace {

// The pitches that a note byte must not store at offset 0: those of notes of code 0x00 on
// the pulse and triangle channels (the byte would be 0x00), and the noise hits (offset 0 is
// the noise channel's rest), as stored_pitch gives them.
std::set<Pitch> pitches_off_slot_zero(const SongMap& songs, Engine engine) {
  std::set<Pitch> pitches;
  for (const auto& entry : songs) {
    if (!engine.handles(entry.first)) continue;
    for (const Pattern& pattern : entry.second.patterns()) {
      for (Pattern::Channel channel : Pattern::kChannels) {
        for (const Note& note : pattern.notes(channel)) {
          const bool zero = engine.is_noise(channel) ? !note.pitch().is_rest()
                                                      : note.duration() == Note::kOne;
          if (zero) pitches.insert(engine.stored_pitch(note.pitch()));
        }
      }
    }
  }
  return pitches;
}

}  // namespace

StablePitchTable rebuild_stable_pitch_table(const SongMap& songs, Engine engine,
                                            const PitchLUT& current) {
  OSTINATO_INFO << "Rebuilding pitch LUT, keeping its slots";
  const std::set<Pitch> used = stored_pitches(songs, engine, /*log_notes=*/true);
  const std::set<Pitch> off_zero = pitches_off_slot_zero(songs, engine);
  OSTINATO_INFO << "Found " << used.size() << " unique pitches used.";

  std::vector<Pitch> words(kPitchSlots);
  std::vector<bool> taken(kPitchSlots, false);
  size_t rest_slots = 0;
  for (size_t i = 0; i < kPitchSlots && i < current.size(); ++i) {
    words[i] = current.entries()[i];
    if (words[i].is_rest()) {
      taken[i] = true;  // the rest slots stay rests
      ++rest_slots;
    }
  }
  StablePitchTable table;
  std::vector<Pitch> placing;  // lowest first, as used is ordered
  for (const Pitch& pitch : used) {
    if (pitch.is_rest()) {
      if (rest_slots == 0) placing.push_back(pitch);
      continue;
    }
    size_t slot = kPitchSlots;
    for (size_t i = 0; i < kPitchSlots && i < current.size() && slot == kPitchSlots; ++i) {
      if (words[i] == pitch) slot = i;
    }
    if (slot == kPitchSlots) {
      table.added.push_back(pitch);
      placing.push_back(pitch);
      continue;
    }
    taken[slot] = true;
    OSTINATO_INFO << "Keeping pitch " << pitch << " at index "
                                << Byte(static_cast<uint8_t>(2 * slot));
    if (slot == 0 && off_zero.count(pitch) != 0) placing.push_back(pitch);
  }
  if (used.count(Pitch()) != 0 && rest_slots == 0) table.added.push_back(Pitch());

  for (const Pitch& pitch : placing) {
    size_t slot = off_zero.count(pitch) != 0 ? 1 : 0;
    while (slot < kPitchSlots && taken[slot]) ++slot;
    if (slot == kPitchSlots) {
      table.unplaced.push_back(pitch);
      continue;
    }
    taken[slot] = true;
    words[slot] = pitch;
    OSTINATO_INFO << "Saving pitch " << pitch << " at index "
                                << Byte(static_cast<uint8_t>(2 * slot));
  }
  for (const Pitch& word : words) table.lut.add_pitch(word);
  // A pitch that takes a second slot leaves one slot fewer for the others.
  table.count = used.size();
  table.slots = kPitchSlots - rest_slots + (rest_slots != 0 && used.count(Pitch()) != 0) -
                (placing.size() - table.added.size());
  return table;
}

}  // namespace ostinato

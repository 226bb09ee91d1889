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
  lut.reserve(kPitchTableEntries);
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

namespace {

// One bit per period (65536 of them) for the pitches that one pass over the notes finds:
// every pitch used, those of pulse and triangle notes of duration code 0x00, and those of
// the noise channel's notes. A note costs a few bit operations (the instrumented builds
// trace every comparison, and a set would make several), and a summary of the words that
// hold a bit keeps the reading cheap.
struct PitchBits {
  static constexpr size_t kWords = 65536 / 64;
  using Set = std::array<uint64_t, kWords>;
  Set used{};
  Set code_zero{};
  Set noise{};
  std::array<uint64_t, kWords / 64> words{};  // bit w: used[w] is not 0

  // Adds the pitches of a pulse or triangle channel's notes.
  void add_tonal(const std::vector<Note>& notes) {
    for (const Note& note : notes) {
      const uint32_t value = note.pitch().value();
      const uint64_t bit = uint64_t{1} << (value % 64);
      used[value / 64] |= bit;
      if (note.duration() == Note::kOne) code_zero[value / 64] |= bit;
      words[value / 4096] |= uint64_t{1} << (value / 64 % 64);
    }
  }
  // Adds the pitches of the noise channel's notes.
  void add_noise(const std::vector<Note>& notes) {
    for (const Note& note : notes) {
      const uint32_t value = note.pitch().value();
      const uint64_t bit = uint64_t{1} << (value % 64);
      used[value / 64] |= bit;
      noise[value / 64] |= bit;
      words[value / 4096] |= uint64_t{1} << (value / 64 % 64);
    }
  }
  // The pitches in set or in also (when not null), each as engine stores it.
  std::set<Pitch> stored(const Set& set, const Set* also, Engine engine) const {
    std::set<Pitch> pitches;
    for (size_t w = 0; w < words.size(); ++w) {
      for (uint64_t held = words[w]; held != 0; held &= held - 1) {
        const size_t word = w * 64 + static_cast<size_t>(absl::countr_zero(held));
        uint64_t bits = set[word] | (also != nullptr ? (*also)[word] : 0);
        for (; bits != 0; bits &= bits - 1) {
          const int bit = absl::countr_zero(bits);
          pitches.insert(engine.stored_pitch(
              Pitch(static_cast<uint16_t>(word * 64 + static_cast<size_t>(bit)))));
        }
      }
    }
    return pitches;
  }
};

// The bits of the notes of every song that engine handles.
void add_pitch_bits(const SongMap& songs, Engine engine, PitchBits* bits) {
  for (const auto& entry : songs) {
    if (!engine.handles(entry.first)) continue;
    for (const Pattern& pattern : entry.second.patterns()) {
      for (Pattern::Channel channel : Pattern::kChannels) {
        if (engine.is_noise(channel)) {
          bits->add_noise(pattern.notes(channel));
        } else {
          bits->add_tonal(pattern.notes(channel));
        }
      }
    }
  }
}

// Every note of the songs that engine handles logged ("Found note"), in title order, so
// that they come out the same every time.
void log_notes_found(const SongMap& songs, Engine engine) {
  std::vector<SongTitle> titles;
  for (const auto& entry : songs) {
    if (engine.handles(entry.first)) titles.push_back(entry.first);
  }
  std::sort(titles.begin(), titles.end());
  std::set<Pitch> found;
  for (SongTitle title : titles) {
    for (const Pattern& pattern : songs.at(title).patterns()) pattern.add_pitches_used(&found);
  }
}

}  // namespace

std::set<Pitch> stored_pitches(const SongMap& songs, Engine engine, bool log_notes) {
  if (log_notes && info_logged()) log_notes_found(songs, engine);
  // On the stack: the save asks for it once, and a heap block costs the sanitizers more.
  PitchBits bits;
  add_pitch_bits(songs, engine, &bits);
  return bits.stored(bits.used, nullptr, engine);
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
  lut.reserve(kRestSlots + used.size());
  for (size_t i = 0; i < kRestSlots; ++i) lut.add_pitch(Pitch());
  for (const Pitch& pitch : used) {
    const Byte offset = lut.add_pitch(pitch);
    OSTINATO_INFO << "Saving pitch " << pitch << " at index " << offset;
  }
  return lut;
}

StablePitchTable rebuild_stable_pitch_table(const SongMap& songs, Engine engine,
                                            const PitchLUT& current) {
  OSTINATO_INFO << "Rebuilding pitch LUT, keeping its slots";
  if (info_logged()) log_notes_found(songs, engine);
  PitchBits bits;
  add_pitch_bits(songs, engine, &bits);
  const std::set<Pitch> used = bits.stored(bits.used, nullptr, engine);
  // The pitches that a note byte must not store at offset 0: those of notes of code 0x00
  // on the pulse and triangle channels (the byte would be 0x00), and the noise hits
  // (offset 0 is the noise channel's rest), as stored_pitch gives them.
  bits.noise[0] &= ~uint64_t{1};  // the noise channel's rests
  const std::set<Pitch> off_zero = bits.stored(bits.code_zero, &bits.noise, engine);
  OSTINATO_INFO << "Found " << used.size() << " unique pitches used.";

  std::array<Pitch, kPitchSlots> words{};
  std::array<bool, kPitchSlots> taken{};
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
  table.lut.reserve(words.size());
  for (const Pitch& word : words) table.lut.add_pitch(word);
  // A pitch that takes a second slot leaves one slot fewer for the others.
  table.count = used.size();
  table.slots = kPitchSlots - rest_slots + (rest_slots != 0 && used.count(Pitch()) != 0) -
                (placing.size() - table.added.size());
  return table;
}

}  // namespace ostinato

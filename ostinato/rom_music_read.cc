// Reading the songs out of the image: a song's sequence from its table slot, each
// distinct pattern's metadata once, and the note bytes of its four channels; and, while
// the songs load, the footprint of each table: every byte that reading it touched.
//
// Reading always stops inside the image. A sequence ends at its 0 byte or after 255
// entries, and a channel at its 0 byte, at channel 0's length, after 256 bytes (the sound
// code indexes note data with one byte, so it never reaches further), or at the end of
// the image; the last three of these log a WARNING, nothing else is logged.
#include <array>
#include <unordered_map>
#include <utility>

#include "absl/log/log.h"
#include "ostinato/rom.h"

namespace ostinato {
namespace {

// The most entries a sequence holds: its positions are counted in one byte.
constexpr int kMaxSequenceEntries = 255;
// The most note bytes a channel holds: the sound code reaches them through a one-byte
// index. This also bounds what an image of runaway data can cost to decode.
constexpr uint32_t kMaxChannelBytes = 256;

// Adds the count bytes from a on to *touched, when there is one.
void touch(Region* touched, Address a, uint64_t count = 1) {
  if (touched != nullptr) touched->add(a, count);
}

// The position of loader_address in Rom::kLoaders.
size_t loader_index(Address loader_address) {
  size_t i = 0;
  while (i + 1 < Rom::kLoaders.size() && Rom::kLoaders[i] != loader_address) ++i;
  return i;
}

}  // namespace

void Rom::read_songs() {
  for (size_t i = 0; i < kLoaders.size(); ++i) {
    footprints_[i].table = song_table(kLoaders[i]);
    footprints_[i].bytes.add(footprints_[i].table, 8);
  }
  std::array<std::array<bool, 8>, 5> slot_read = {};
  for (const TitleInfo& info : kTitles) {
    const size_t i = loader_index(info.loader);
    Song song = read_song(song_table(info.loader), Byte(info.slot), &footprints_[i].bytes);
    // The title screen's own engine plays its songs (game_engine): only their bytes count.
    if (handles_song(info.title)) songs_[info.title] = std::move(song);
    slot_read[i][info.slot] = true;
  }
  // The slots that no title uses play their sequences too (the empty one, in the game's
  // layout): they belong to the footprint, though no song is kept of them. A sequence
  // that a title's slot names has been read already.
  for (size_t i = 0; i < kLoaders.size(); ++i) {
    const Address table = song_table(kLoaders[i]);
    for (int slot = 0; slot < 8; ++slot) {
      bool known = slot_read[i][slot];
      for (int other = 0; other < 8 && !known; ++other) {
        known = slot_read[i][other] && getc(table + other) == getc(table + slot);
      }
      if (!known) read_song(table, Byte(slot), &footprints_[i].bytes);
    }
  }
  for (Footprint& footprint : footprints_) {
    if (footprint.bytes.end.value() > kImageSize) footprint.bytes.end = Address(kImageSize);
  }
}

Song Rom::read_song(Address table, Byte slot, Region* touched) const {
  const Address start = table + getc(table + slot.value()).value();
  Song song;
  std::unordered_map<Byte, Byte> pattern_index;  // metadata offset -> pattern number
  Byte next_index(0);
  for (int j = 0; j < kMaxSequenceEntries; ++j) {
    const Byte offset = getc(start + j);
    touch(touched, start + j);
    if (offset.value() == 0) return song;
    auto found = pattern_index.find(offset);
    if (found == pattern_index.end()) {
      found = pattern_index.emplace(offset, next_index).first;
      next_index = next_index + 1;
      song.add_pattern(read_pattern(table + offset.value(), touched));
    }
    song.append_sequence(found->second);
  }
  if (getc(start + kMaxSequenceEntries).value() != 0) {
    LOG(WARNING) << "The sequence in slot " << static_cast<int>(slot.value())
                 << " of the song table at " << table << " has no end byte after "
                 << kMaxSequenceEntries << " entries; it ends there";
  }
  return song;
}

Pattern Rom::read_pattern(Address address, Region* touched) const {
  Byte m[6];
  read(m, address, 6);
  Pattern pattern;
  pattern.set_tempo(m[0]);
  if (m[0].value() == 0) pattern.set_voicing(getc(address + 6), getc(address + 7));
  touch(touched, address, m[0].value() == 0 ? 8 : 6);

  const Address notes = Address(m[1].value() | m[2].value() << 8) + kMusicBankBase;
  pattern.add_notes(Pattern::kChannel0, read_notes(notes, 0, touched));
  const uint64_t length = pattern.length(Pattern::kChannel0);
  // Metadata bytes 3, 4 and 5 hold the offsets of channels 2, 1 and 3, in that order.
  if (m[3].value() != 0) {
    pattern.add_notes(Pattern::kChannel2, read_notes(notes + m[3].value(), length, touched));
  }
  if (m[4].value() != 0) {
    pattern.add_notes(Pattern::kChannel1, read_notes(notes + m[4].value(), length, touched));
  }
  if (m[5].value() != 0) {
    pattern.add_notes(Pattern::kChannel3, read_notes(notes + m[5].value(), length, touched,
                                                     Pattern::kChannel3));
  }
  return pattern;
}

std::vector<Note> Rom::read_notes(Address address, uint64_t length, Region* touched,
                                  Pattern::Channel channel) const {
  const bool noise = options_.game_engine && channel == Pattern::kChannel3;
  std::vector<Note> notes;
  notes.reserve(16);  // room for a usual phrase without growing
  uint64_t total = 0;
  for (Address a = address; a.value() < kImageSize; a = a + 1) {
    if (a.value() - address.value() == kMaxChannelBytes) {
      LOG(WARNING) << "The notes at " << address << " hold no end byte within "
                   << kMaxChannelBytes << " bytes; they end there";
      return notes;
    }
    const Byte b = getc(a);
    touch(touched, a);
    if (b.value() == 0) return notes;
    notes.push_back(noise ? decode_noise_note(b) : decode_note(b));
    total += static_cast<uint64_t>(notes.back().length());
    if (length != 0 && total >= length) return notes;
  }
  if (length == 0) {
    LOG(WARNING) << "The notes at " << address
                 << " run to the end of the image without an end byte; they end there";
  } else {
    LOG(WARNING) << "The notes at " << address << " run to the end of the image without an"
                 << " end byte or " << length << " ticks; they end there";
  }
  return notes;
}

}  // namespace ostinato

// The reader: sequences, metadata and note bytes, and the footprints they make.
#include "ostinato/formats/music_reader.h"

#include <array>
#include <cstring>
#include <iterator>
#include <utility>

#include "absl/log/log.h"
#include "ostinato/image/logging.h"
#include "ostinato/formats/title_reader.h"
#include "ostinato/formats/title_tables.h"

namespace ostinato {
namespace {

// The runs that a footprint has room for before its songs are read.
constexpr size_t kFootprintRuns = 32;

// Note bytes read as the notes they store, through a channel's table of pitches: an
// iterator over the bytes, so that a vector of a channel's notes is made from the range
// in one pass, without a step per note of its own.
class NoteBytes {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Note;
  using difference_type = std::ptrdiff_t;
  using pointer = const Note*;
  using reference = Note;

  NoteBytes(const uint8_t* at, const std::array<Pitch, 32>* pitches)
      : at_(at), pitches_(pitches) {}
  Note operator*() const {
    return Note((*pitches_)[(*at_ & kNotePitchBits) >> 1],
                static_cast<Note::Duration>(*at_ & kNoteDurationBits));
  }
  NoteBytes& operator++() {
    ++at_;
    return *this;
  }
  NoteBytes operator++(int) {
    NoteBytes before = *this;
    ++at_;
    return before;
  }
  bool operator==(const NoteBytes& other) const { return at_ == other.at_; }
  bool operator!=(const NoteBytes& other) const { return at_ != other.at_; }

 private:
  const uint8_t* at_;
  const std::array<Pitch, 32>* pitches_;
};

// Adds the count bytes from a on to *touched, when there is one.
void touch(ByteSet* touched, Address a, uint64_t count = 1) {
  if (touched != nullptr) touched->add(a, count);
}

}  // namespace

MusicRead MusicReader::read_all(const std::array<Address, kSongTableCount>& tables) const {
  return read_all(tables, TitleTables::read(image_));
}

MusicRead MusicReader::read_all(const std::array<Address, kSongTableCount>& tables,
                                const TitleTables& title_tables) const {
  // The song of slot of table i, read in the engine of its table.
  const TitleReader title_reader(image_, title_tables);
  MusicReader quiet = *this;
  quiet.quiet_ = true;
  const auto read_slot = [&](int i, Byte slot, Footprint* footprint, const MusicReader& reader) {
    return engine_.for_table(kSongTables[i])
        .read_song(reader, title_reader, tables[i], slot, footprint);
  };
  MusicRead read;
  for (int i = 0; i < kSongTableCount; ++i) {
    read.footprints[i].table = tables[i];
    // Room for the runs of a table's songs as most images lay them out, so that the
    // footprint seldom grows a new block while its songs are read.
    read.footprints[i].bytes.reserve(kFootprintRuns);
    read.footprints[i].bytes.add(tables[i], 8);
  }
  std::array<std::array<bool, 8>, kSongTableCount> slot_read = {};
  for (const TitleInfo& info : kTitles) {
    const int i = song_table_index(info.loader);
    read.songs[info.title] = read_slot(i, Byte(info.slot), &read.footprints[i], *this);
    slot_read[i][info.slot] = true;
  }
  // The slots that no title uses play their sequences too (the empty one, in the game's
  // layout): they belong to the footprint, though no song is kept of them. A sequence
  // that another slot names has been read already. What they hold is no song of the
  // music text, so reading them warns of nothing; one INFO line says where they were.
  for (int i = 0; i < kSongTableCount; ++i) {
    const Address table = tables[i];
    for (int slot = 0; slot < 8; ++slot) {
      bool known = slot_read[i][slot];
      for (int other = 0; other < 8 && !known; ++other) {
        known = slot_read[i][other] && image_.getc(table + other) == image_.getc(table + slot);
      }
      slot_read[i][slot] = true;
      if (known) continue;
      OSTINATO_INFO_IF(!quiet_) << "Reading the sequence in slot " << slot
                                  << " of the song table at " << table
                                  << ", which no title plays, for its footprint";
      read_slot(i, Byte(slot), &read.footprints[i], quiet);
    }
  }
  for (Footprint& footprint : read.footprints) footprint.bytes.clip(Address(Image::kSize));
  return read;
}

SlotSequence read_slot_sequence(const Image& image, Address table, Byte slot,
                                ByteSet* touched) {
  SlotSequence sequence;
  sequence.start = table + image.getc(table + slot.value()).value();
  bool ended = false;
  sequence.offsets.count = decode_sequence_into(image, sequence.start, kMaxSequenceEntries,
                                                &ended, touched, sequence.offsets.entries.data());
  sequence.unended =
      !ended && image.getc(sequence.start + kMaxSequenceEntries).value() != 0;
  return sequence;
}

void warn_if_unended(const SlotSequence& sequence, Address table, Byte slot) {
  if (!sequence.unended) return;
  LOG(WARNING) << "The sequence in slot " << static_cast<int>(slot.value())
               << " of the song table at " << table << " has no end byte after "
               << kMaxSequenceEntries << " entries; it ends there";
}

Song MusicReader::read_song(Address table, Byte slot, ByteSet* touched,
                             TableRead* pieces) const {
  const SlotSequence sequence = read_slot_sequence(image_, table, slot, touched);
  SlotRead* slot_read = pieces != nullptr ? &pieces->slots[slot.value() % 8] : nullptr;
  if (slot_read != nullptr) {
    slot_read->read = true;
    slot_read->sequence = Byte(static_cast<int>(sequence.start.value() - table.value()));
    slot_read->sequence_bytes = sequence.offsets.size() + (sequence.unended ? 0 : 1);
    slot_read->records.clear();
  }
  Song song;
  // Metadata offset -> pattern number, -1 for an offset not read yet (a table, not a map:
  // every offset is one byte).
  std::array<int, 256> pattern_index;
  std::memset(pattern_index.data(), 0xff, sizeof pattern_index);  // all -1, in one store
  // Counted first, so that the patterns and the entries take one allocation each.
  std::array<bool, 256> named = {};
  size_t distinct = 0;
  for (const Byte offset : sequence.offsets) {
    if (!named[offset.value()]) ++distinct;
    named[offset.value()] = true;
  }
  song.reserve(distinct, sequence.offsets.size());
  if (slot_read != nullptr) slot_read->records.reserve(distinct);
  int next_index = 0;
  for (const Byte offset : sequence.offsets) {
    int& index = pattern_index[offset.value()];
    if (index < 0) {
      index = next_index++;
      RecordRead record;
      song.add_pattern(read_pattern(table + offset.value(), touched, &record));
      if (slot_read != nullptr) {
        slot_read->records.push_back(offset);
        pieces->records[offset] = record;
      }
    }
    song.append_sequence(Byte(static_cast<uint8_t>(index)));
  }
  if (!quiet_) warn_if_unended(sequence, table, slot);
  return song;
}

Pattern MusicReader::read_pattern(Address address, ByteSet* touched, RecordRead* record) const {
  const Metadata metadata = decode_metadata(image_, address);
  Pattern pattern;
  pattern.set_tempo(metadata.tempo);
  if (metadata.tempo.value() == 0) pattern.set_voicing(metadata.voicing1, metadata.voicing2);
  touch(touched, address, metadata.size());
  RecordRead read;
  read.record = Region{address, address + metadata.size()};

  // Channel 0 plays to its end byte, and the others as long as it lasts, counted as the
  // engine counts.
  const NoteClock clock = engine_.clock(image_, metadata.tempo);
  const Address notes = metadata.note_data;
  uint64_t length = 0;
  pattern.add_notes(Pattern::kChannel0,
                    read_channel(notes, 0, clock, touched, Pattern::kChannel0,
                                 &read.channels[Pattern::kChannel0], &length));
  for (Pattern::Channel channel : Metadata::kOffsetChannels) {
    const Byte offset = metadata.channel_offsets[channel];
    if (offset.value() == 0) continue;
    uint64_t total = 0;
    pattern.add_notes(channel, read_channel(notes + offset.value(), length, clock, touched,
                                            channel, &read.channels[channel], &total));
  }
  if (record != nullptr) *record = read;
  return pattern;
}

std::vector<Note> MusicReader::read_notes(Address address, uint64_t length, ByteSet* touched,
                                          Pattern::Channel channel) const {
  return read_notes(address, length, NoteClock::ticks(), touched, channel, nullptr);
}

std::vector<Note> MusicReader::read_notes(Address address, uint64_t length,
                                          const NoteClock& clock, ByteSet* touched,
                                          Pattern::Channel channel, Region* read) const {
  uint64_t total = 0;
  return read_channel(address, length, clock, touched, channel, read, &total);
}

std::vector<Note> MusicReader::read_channel(Address address, uint64_t length,
                                            const NoteClock& clock, ByteSet* touched,
                                            Pattern::Channel channel, Region* read,
                                            uint64_t* total) const {
  // The bytes up to the end byte are notes; they are decoded through the channel's table
  // of pitches and the clock's row of lengths, a few steps per note.
  const absl::Span<const uint8_t> bytes = image_.bytes(address, kMaxChannelBytes);
  const uint8_t* const data = bytes.data();
  const auto* const end_byte =
      bytes.empty() ? nullptr : static_cast<const uint8_t*>(std::memchr(data, 0, bytes.size()));
  const size_t note_bytes = end_byte != nullptr ? end_byte - data : bytes.size();
  const std::array<Pitch, 32>& pitches = pitches_[engine_.is_noise(channel) ? 1 : 0];
  const uint64_t limit = length == 0 ? UINT64_MAX : length;
  uint64_t sum = 0;
  size_t n = 0;
  bool ended = false;  // by the end byte or by reaching length
  // How many note bytes play: four at a time while they end before the limit, read as one
  // word, then byte by byte. A loop step is a few comparisons and indexed loads, which the
  // instrumented builds check and trace one call each.
  for (; n + 4 <= note_bytes; n += 4) {
    uint32_t word;
    std::memcpy(&word, data + n, sizeof word);
    const uint64_t four = clock.four_byte_lengths(word);
    if (sum + four >= limit) break;
    sum += four;
  }
  while (n < note_bytes) {
    sum += clock.byte_length(data[n++]);
    if (sum >= limit) {
      ended = true;
      break;
    }
  }
  // Then their notes, made in one pass into one block.
  std::vector<Note> notes(NoteBytes(data, &pitches), NoteBytes(data + n, &pitches));
  if (!ended && end_byte != nullptr) {
    ++n;  // the end byte
    ended = true;
  }
  *total = sum;
  const Address a = address + n;
  // The bytes read, the end byte with them, are one run: added once, not byte by byte.
  touch(touched, address, n);
  if (read != nullptr) *read = Region{address, a};
  if (ended || quiet_) return notes;
  const char* const unit = clock.in_frames() ? " frames" : " ticks";
  if (a.value() < Image::kSize) {
    LOG(WARNING) << "The notes at " << address << " hold no end byte within "
                 << kMaxChannelBytes << " bytes; they end there";
  } else if (length == 0) {
    LOG(WARNING) << "The notes at " << address
                 << " run to the end of the image without an end byte; they end there";
  } else {
    LOG(WARNING) << "The notes at " << address << " run to the end of the image without an"
                 << " end byte or " << length << unit << "; they end there";
  }
  return notes;
}

}  // namespace ostinato

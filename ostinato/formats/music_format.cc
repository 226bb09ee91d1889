// The format's encoder and decoder pairs.
#include "ostinato/formats/music_format.h"

#include <algorithm>
#include <cstring>

namespace ostinato {

Pitch noise_pitch() {
  static const Pitch kNoise = Pattern::parse_notes("x1").front().pitch();
  return kNoise;
}

NoteCodec::NoteCodec(const PitchLUT& lut, Engine engine)
    : lut_(lut),
      engine_(engine),
      noise_hit_(engine.tuned(noise_pitch(), lut)) {}

Note NoteCodec::decode(Byte b, Pattern::Channel channel) const {
  return engine_.is_noise(channel) ? decode_noise(b) : decode_plain(b);
}

namespace {

// b, a note byte of note at pitch offset 0, moved to the next slot that holds the note's
// period; b itself when no slot does.
Byte past_slot_zero(const PitchLUT& lut, Pitch stored, Note::Duration duration, Byte b) {
  const std::vector<Pitch>& entries = lut.entries();
  for (size_t i = 1; i < entries.size() && i < kPitchSlots; ++i) {
    if (entries[i] == stored) return Byte(static_cast<uint8_t>((2 * i) | duration));
  }
  return b;
}

}  // namespace

Byte NoteCodec::encode(const Note& note, Pattern::Channel channel) const {
  if (engine_.is_noise(channel)) return encode_noise(note);
  const Byte b = encode_plain(note);
  if (b.value() != 0) return b;
  return past_slot_zero(lut_, engine_.stored_pitch(note.pitch()), note.duration(), b);
}

std::array<Pitch, 32> NoteCodec::pitches(Pattern::Channel channel) const {
  std::array<Pitch, 32> pitches;
  for (size_t i = 0; i < pitches.size(); ++i) {
    pitches[i] = decode(Byte(static_cast<uint8_t>(2 * i)), channel).pitch();
  }
  return pitches;
}

Note NoteCodec::decode_plain(Byte b) const {
  const Pitch pitch = lut_.at(Byte(b.value() & kNotePitchBits));
  return Note(pitch, static_cast<Note::Duration>(b.value() & kNoteDurationBits));
}

Byte NoteCodec::encode_plain(const Note& note) const {
  const uint32_t offset = lut_.index_for(engine_.stored_pitch(note.pitch())).value();
  return Byte(static_cast<uint8_t>((offset | note.duration()) & 0xff));
}

Note NoteCodec::decode_noise(Byte b) const {
  const bool rest = (b.value() & kNotePitchBits) == 0;
  return Note(rest ? Pitch() : noise_hit_,
              static_cast<Note::Duration>(b.value() & kNoteDurationBits));
}

Byte NoteCodec::encode_noise(const Note& note) const {
  if (note.pitch().is_rest()) return Byte(static_cast<uint8_t>(note.duration() & 0xff));
  const Byte b = encode_plain(note);
  if ((b.value() & kNotePitchBits) != 0) return b;
  return past_slot_zero(lut_, engine_.stored_pitch(note.pitch()), note.duration(), b);
}

void encode_channel(const NoteCodec& codec, const std::vector<Note>& notes, bool pad,
                    Pattern::Channel channel, std::vector<Byte>* bytes) {
  // The room is made at once (the end byte is 0), and the bytes written in place. A byte
  // depends on the note's pitch and duration alone, and a channel names few notes again
  // and again: it keeps the byte of each, one per slot of a small table, since encoding a
  // note looks for its pitch in the pitch table.
  const size_t start = bytes->size();
  bytes->resize(start + notes.size() + (pad ? 1 : 0));
  Byte* out = bytes->data() + start;
  struct Known {
    uint64_t key = 0;  // the pitch, the duration (16 bits each) and 1 << 32; 0 when free
    Byte byte;
  };
  std::array<Known, 64> known = {};
  for (const Note& note : notes) {
    const uint64_t key =
        uint64_t{note.pitch().value()} << 16 | uint64_t{note.duration()} | uint64_t{1} << 32;
    Known& slot = known[(key * 0x9e3779b97f4a7c15u) >> 58];  // the top 6 bits: 64 slots
    if (slot.key != key) slot = Known{key, codec.encode(note, channel)};
    *out++ = slot.byte;
  }
}

std::vector<Byte> encode_note_data(const NoteCodec& codec, const Pattern& pattern) {
  return encode_note_data(codec, pattern, NoteClock::ticks(), nullptr);
}

std::vector<Byte> encode_note_data(const NoteCodec& codec, const Pattern& pattern,
                                   const NoteClock& clock,
                                   std::array<uint64_t, 4>* channel_bytes) {
  size_t notes = 0;
  for (Pattern::Channel channel : Pattern::kChannels) notes += pattern.notes(channel).size();
  std::vector<Byte> bytes;
  bytes.reserve(notes + 2);  // and the end bytes of channels 0 and 3
  const uint64_t length3 = clock.length(pattern.notes(Pattern::kChannel3));
  const bool pad3 = length3 != 0 && length3 < clock.length(pattern.notes(Pattern::kChannel0));
  for (Pattern::Channel channel : Pattern::kChannels) {
    const size_t before = bytes.size();
    const bool pad = channel == Pattern::kChannel0 || (channel == Pattern::kChannel3 && pad3);
    encode_channel(codec, pattern.notes(channel), pad, channel, &bytes);
    if (channel_bytes != nullptr) (*channel_bytes)[channel] = bytes.size() - before;
  }
  return bytes;
}

bool operator==(const Metadata& a, const Metadata& b) {
  // The voicing bytes count only where they are stored.
  const bool voicing =
      a.tempo.value() != 0 || (a.voicing1 == b.voicing1 && a.voicing2 == b.voicing2);
  return a.tempo == b.tempo && a.note_data == b.note_data &&
         a.channel_offsets == b.channel_offsets && voicing;
}

Metadata decode_metadata(const Image& image, Address address) {
  Byte m[6];
  image.read(m, address, 6);
  Metadata metadata{};
  metadata.tempo = m[0];
  metadata.note_data = Address(m[1].value() | m[2].value() << 8) + kMusicBankBase;
  for (size_t i = 0; i < Metadata::kOffsetChannels.size(); ++i) {
    metadata.channel_offsets[Metadata::kOffsetChannels[i]] = m[3 + i];
  }
  if (m[0].value() == 0) {
    metadata.voicing1 = image.getc(address + 6);
    metadata.voicing2 = image.getc(address + 7);
  }
  return metadata;
}

std::vector<Byte> encode_metadata(const Metadata& metadata) {
  std::vector<Byte> data;
  data.reserve(metadata.size());
  data.push_back(metadata.tempo);
  data.push_back(Byte(static_cast<uint8_t>(metadata.note_data.value())));
  data.push_back(Byte(static_cast<uint8_t>(metadata.note_data.value() >> 8)));
  for (Pattern::Channel channel : Metadata::kOffsetChannels) {
    data.push_back(metadata.channel_offsets[channel]);
  }
  if (metadata.tempo.value() == 0) {
    data.push_back(metadata.voicing1);
    data.push_back(metadata.voicing2);
  }
  return data;
}

Metadata metadata_of(const Pattern& pattern, Address note_data) {
  std::array<uint64_t, 4> channel_bytes;
  for (Pattern::Channel channel : Pattern::kChannels) {
    channel_bytes[channel] = pattern.note_data_length(channel);
  }
  return metadata_of(pattern, note_data, channel_bytes);
}

Metadata metadata_of(const Pattern& pattern, Address note_data,
                     const std::array<uint64_t, 4>& channel_bytes) {
  Metadata metadata{};
  metadata.tempo = pattern.tempo();
  metadata.note_data = note_data;
  metadata.voicing1 = pattern.voicing1();
  metadata.voicing2 = pattern.voicing2();
  uint64_t offset = 0;
  for (Pattern::Channel channel : Pattern::kChannels) {
    const uint64_t length = channel_bytes[channel];
    if (channel != Pattern::kChannel0 && length != 0) {
      metadata.channel_offsets[channel] = Byte(static_cast<uint8_t>(offset & 0xff));
    }
    offset += length;
  }
  return metadata;
}

std::vector<Byte> decode_sequence(const Image& image, Address address, int max_entries,
                                  bool* ended, ByteSet* touched) {
  std::vector<Byte> offsets(static_cast<size_t>(std::max(max_entries, 0)));
  offsets.resize(decode_sequence_into(image, address, max_entries, ended, touched,
                                      offsets.data()));
  return offsets;
}

size_t decode_sequence_into(const Image& image, Address address, int max_entries, bool* ended,
                            ByteSet* touched, Byte* entries) {
  // The entries run to the first 0 byte within max_entries; past the image's end every
  // byte reads 0xff, so there they run on to max_entries.
  const absl::Span<const uint8_t> bytes = image.bytes(address, static_cast<size_t>(max_entries));
  const auto* const zero =
      bytes.empty() ? nullptr
                    : static_cast<const uint8_t*>(std::memchr(bytes.data(), 0, bytes.size()));
  const size_t count =
      zero != nullptr ? static_cast<size_t>(zero - bytes.data()) : static_cast<size_t>(max_entries);
  *ended = zero != nullptr;
  image.read(entries, address, count);
  const size_t read = *ended ? count + 1 : count;  // the end byte with the entries
  if (touched != nullptr) touched->add(address, static_cast<uint64_t>(read));
  return count;
}

std::vector<Byte> encode_sequence(const std::vector<Byte>& metadata_offsets) {
  std::vector<Byte> data;
  data.reserve(metadata_offsets.size() + 1);
  data.insert(data.end(), metadata_offsets.begin(), metadata_offsets.end());
  data.push_back(Byte(0));
  return data;
}

namespace {

// Adds song's sequence_offsets to the end of *entries.
void add_sequence_offsets(const Song& song, Byte first_metadata, std::vector<Byte>* entries) {
  // The metadata offset of every pattern that an entry can name (the first 256).
  std::array<Byte, 256> offsets;
  size_t count = 0;
  Byte offset = first_metadata;
  for (const Pattern& pattern : song.patterns()) {
    if (count == offsets.size()) break;
    offsets[count++] = offset;
    offset = offset + pattern.meta_data_size();
  }
  for (const Byte entry : song.sequence()) {
    entries->push_back(entry.value() < count ? offsets[entry.value()] : Byte(0xff));
  }
}

}  // namespace

std::vector<Byte> sequence_offsets(const Song& song, Byte first_metadata) {
  std::vector<Byte> entries;
  entries.reserve(song.sequence().size());
  add_sequence_offsets(song, first_metadata, &entries);
  return entries;
}

std::vector<Byte> sequence_bytes(const Song& song, Byte first_metadata) {
  std::vector<Byte> data;
  data.reserve(song.sequence().size() + 1);
  add_sequence_offsets(song, first_metadata, &data);
  data.push_back(Byte(0));
  return data;
}

}  // namespace ostinato

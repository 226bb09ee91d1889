// The main sound engine's music format, each part as an encoder beside its decoder; the
// engine value (engine.h) says how the game's own code departs from it.
//
// The music bank is what the sound code sees at CPU 0x8000-0xffff: a 16-bit music pointer
// p names Address p + 0x10000 (kMusicBankBase). All offsets are one byte, counted from the
// song table address T:
//   loader      LDA absolute,Y: 0xb9, then T - 0x10000 low byte first (relocation.h)
//   song table  8 bytes at T: slot k holds the offset of slot k's sequence (song_tables.h
//               says which title each slot plays)
//   sequence    the metadata offsets of the patterns in playing order, then 0x00
//   metadata    tempo (1), note-data pointer (2, low byte first), offsets of channel 2,
//               channel 1 and channel 3 from the note-data start (1 each, 0 = no notes);
//               when the tempo is 0, two voicing bytes follow, 8 bytes in all (Metadata)
//   note data   channel 0's note bytes and 0x00, then channels 1, 2 and 3; channel 3 ends
//               with 0x00 when it is shorter than channel 0
//   note byte   duration code in bits 7, 6, 0 (kNoteDurationBits), pitch table offset in
//               bits 1-5 (kNotePitchBits); 0x00 is never a note (NoteCodec)
//
// Example:
//   const NoteCodec codec(lut, Engine::game_main_engine());
//   codec.decode(Byte(0xc2), Pattern::kChannel3)   // the noise hit, 96 ticks
#ifndef OSTINATO_FORMATS_MUSIC_FORMAT_H_
#define OSTINATO_FORMATS_MUSIC_FORMAT_H_

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ostinato/image/byte_set.h"
#include "ostinato/image/image.h"
#include "ostinato/music/note.h"
#include "ostinato/formats/engine.h"
#include "ostinato/formats/note_length_table.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/pitch.h"
#include "ostinato/music/pitch_lut.h"
#include "ostinato/image/region.h"
#include "ostinato/music/song.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The bits of a note byte that hold its duration code and its pitch table offset.
constexpr uint8_t kNoteDurationBits = 0xc1;
constexpr uint8_t kNotePitchBits = 0x3e;
// The music bank's pointers are Address - this.
constexpr uint32_t kMusicBankBase = 0x10000;
// The music bank as the loaders' operands and the note-data pointers reach it: CPU
// 0x8000-0xffff.
constexpr Region kMusicBank{Address(0x18000), Address(0x20000)};
// The most entries a sequence holds: its positions are counted in one byte.
constexpr int kMaxSequenceEntries = 255;
// The most note bytes a channel holds, in this format and the title engine's: the sound
// code reaches them through a one-byte index. This also bounds what an image of runaway
// data can cost to decode.
constexpr uint32_t kMaxChannelBytes = 256;
// The slots of the pitch table that a note byte's pitch field reaches.
constexpr size_t kPitchSlots = 32;
// The slots at the start of a rebuilt pitch table that hold rests.
constexpr size_t kRestSlots = 2;
// The most distinct pitches, rests included, that a rebuilt pitch table holds: the slots
// that a note byte's pitch field reaches, less the rest slots.
constexpr size_t kMaxPitches = kPitchSlots - kRestSlots;

// The pitch of the noise channel's hit: G#3, the note "x" of the note text.
Pitch noise_pitch();

// The note byte of one engine through one pitch table.
class NoteCodec {
 public:
  // Valid while lut lives and is unchanged.
  NoteCodec(const PitchLUT& lut, Engine engine);

  // The note of a byte on channel: decode_noise on the noise channel, else decode_plain.
  Note decode(Byte b, Pattern::Channel channel) const;
  // The byte of a note on channel: encode_noise on the noise channel; else encode_plain,
  // except that a note in slot 0 with the code 0x00, which would end the channel, takes the
  // next slot holding the same pitch (the rebuilt table keeps a second rest at 0x02).
  Byte encode(const Note& note, Pattern::Channel channel) const;
  // The note of a byte through the pitch table.
  Note decode_plain(Byte b) const;
  // The pitch's offset in the pitch table (of its stored_pitch) or-ed with the code.
  Byte encode_plain(const Note& note) const;
  // A noise byte: pitch offset 0 is a rest and any other the noise hit, whatever the
  // pitch table holds (the hit's pitch in the table's tuning, when the engine keeps it);
  // the duration code as decode_plain.
  Note decode_noise(Byte b) const;
  // A noise note's byte: a rest at offset 0, any other note as encode_plain, or at the next
  // slot holding its pitch when that gives offset 0. A rest of code 0x00 gives 0x00, which
  // a save refuses (Engine::unstorable).
  Byte encode_noise(const Note& note) const;
  // The pitch that decode gives a note byte b on channel, for each of the 32 pitch table
  // offsets, by (b & kNotePitchBits) >> 1: for a reader that decodes many bytes.
  std::array<Pitch, 32> pitches(Pattern::Channel channel) const;

 private:
  const PitchLUT& lut_;
  Engine engine_;
  Pitch noise_hit_;  // what decode_noise gives for a hit, looked up once
};

// The note bytes of a channel: one per note, and a 0 byte after them when pad.
void encode_channel(const NoteCodec& codec, const std::vector<Note>& notes, bool pad,
                    Pattern::Channel channel, std::vector<Byte>* bytes);
// The note data of a pattern: its four channels' note bytes with their end bytes.
std::vector<Byte> encode_note_data(const NoteCodec& codec, const Pattern& pattern);
// The same with the channels' lengths as clock counts them: channel 3 ends with a 0 byte
// when it lasts, but less than channel 0 (Pattern::pad_note_data in ticks). Sets
// (*channel_bytes)[k] to the bytes of channel k when channel_bytes is not null.
std::vector<Byte> encode_note_data(const NoteCodec& codec, const Pattern& pattern,
                                   const NoteClock& clock,
                                   std::array<uint64_t, 4>* channel_bytes);

// A pattern's metadata record.
struct Metadata {
  // The channels whose offsets bytes 3, 4 and 5 hold, in that order.
  static constexpr std::array<Pattern::Channel, 3> kOffsetChannels = {
      Pattern::kChannel2, Pattern::kChannel1, Pattern::kChannel3};

  Byte tempo;
  Address note_data;  // the full address that the pointer names
  // The offset of each channel's notes from note_data; 0 for no notes (channel 0's is 0
  // and starts at note_data itself).
  std::array<Byte, 4> channel_offsets;
  Byte voicing1;  // stored only when tempo is 0
  Byte voicing2;

  // The record's size (metadata_size).
  int size() const { return metadata_size(tempo); }
  friend bool operator==(const Metadata& a, const Metadata& b);
};
// The metadata record at address.
Metadata decode_metadata(const Image& image, Address address);
// The bytes of a record; the pointer keeps the low 16 bits of note_data - kMusicBankBase.
std::vector<Byte> encode_metadata(const Metadata& metadata);
// The record of pattern with its note data at note_data, each channel's offset from the
// note-data lengths of the channels before it (one-byte arithmetic).
Metadata metadata_of(const Pattern& pattern, Address note_data);
// The same with the bytes of each channel's note data given.
Metadata metadata_of(const Pattern& pattern, Address note_data,
                     const std::array<uint64_t, 4>& channel_bytes);

// The sequence at address: the metadata offsets up to its 0 byte, at most max_entries of
// them. *ended says whether the 0 byte was met; *touched, when not null, gains every byte
// read.
std::vector<Byte> decode_sequence(const Image& image, Address address, int max_entries,
                                  bool* ended, ByteSet* touched);
// The same into entries, which has room for max_entries, without a vector of its own (a
// reader of many sequences): the number of offsets.
size_t decode_sequence_into(const Image& image, Address address, int max_entries, bool* ended,
                            ByteSet* touched, Byte* entries);
// The sequence's bytes: the offsets, then 0x00.
std::vector<Byte> encode_sequence(const std::vector<Byte>& metadata_offsets);
// The metadata offsets of song's sequence entries, pattern i lying at first_metadata plus
// the sizes of patterns 0 to i - 1 (one-byte arithmetic); an entry that names no pattern
// (of the first 256) gives 0xff.
std::vector<Byte> sequence_offsets(const Song& song, Byte first_metadata);
// The bytes of that sequence: encode_sequence(sequence_offsets(song, first_metadata)),
// made as one list.
std::vector<Byte> sequence_bytes(const Song& song, Byte first_metadata);

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_MUSIC_FORMAT_H_

// The music of synthetic ROM images, laid down byte by byte over a RomBuilder without the
// library's encoders: song tables, sequences, six- and eight-byte pattern metadata and
// note data. The put_* functions write one record where the caller says; put_table lays
// out a whole song table from a description of its slots, sequences and patterns.
//
// Example:
//   RomBuilder b;
//   b.standard_loaders();
//   TableBytes overworld;
//   overworld.patterns = {{0x18, {note_byte(0xc0, 1), 0x00}, {}, {}, {}}};
//   overworld.sequences = {{}, {0, 0}};        // sequence 0 is the empty one
//   overworld.slots = {0, 1, 0, 0, 0, 0, 0, 0}; // slot 1 plays pattern 0 twice
//   put_table(b, RomBuilder::kOverworldTable, overworld);
//   // 0x1a000: 08 09 08 08 08 08 08 08 | 00 | 0c 0c 00 | 18 12 a0 00 00 00 | c2 00
#ifndef TESTING_MUSIC_BUILDER_H_
#define TESTING_MUSIC_BUILDER_H_

#include <array>
#include <cstdint>
#include <vector>

#include "testing/rom_builder.h"

namespace ostinato {
namespace test {

// The note byte of a duration code (0x00, 0x01, 0x40, 0x41, 0x80, 0x81, 0xc0, 0xc1) and a
// pitch table slot (0 to 31): code | 2 * slot. Code 0x00 with slot 0 would be the end
// byte 0x00 and aborts the test program.
uint8_t note_byte(uint8_t duration_code, int pitch_slot);

// The eight slot bytes of a song table at table: each the offset of a sequence from table.
void put_song_table(RomBuilder& b, uint32_t table, const std::array<uint8_t, 8>& slots);
// A sequence at address: the metadata offsets (from the table) in playing order, then 0.
void put_sequence(RomBuilder& b, uint32_t address, const std::vector<uint8_t>& offsets);
// Six bytes of pattern metadata at address, in image order: tempo (not 0), the note-data
// pointer note_data - 0x10000 low byte first, and the offsets of channels 2, 1 and 3 from
// note_data (0: no notes).
void put_metadata(RomBuilder& b, uint32_t address, uint8_t tempo, uint32_t note_data,
                  uint8_t channel2, uint8_t channel1, uint8_t channel3);
// Eight bytes of pattern metadata at address: tempo 0, then as put_metadata, then the two
// voicing bytes.
void put_voiced_metadata(RomBuilder& b, uint32_t address, uint8_t voicing1, uint8_t voicing2,
                         uint32_t note_data, uint8_t channel2, uint8_t channel1, uint8_t channel3);

// One pattern as the image holds it. Each channel's note bytes are laid down exactly as
// given, channel 0 first, then 1, 2 and 3, one after the other: channel 0 needs its own
// 0 byte at the end, and channel 3 one when it is shorter than channel 0. A channel
// without bytes gets the offset 0 in the metadata.
struct PatternBytes {
  uint8_t tempo;  // 0 gives the eight-byte metadata with the voicing bytes below
  std::vector<uint8_t> channel0;
  std::vector<uint8_t> channel1;
  std::vector<uint8_t> channel2;
  std::vector<uint8_t> channel3;
  uint8_t voicing1 = 0;
  uint8_t voicing2 = 0;
  // Bytes laid right after channel k's, before the next channel's: bytes that the game
  // does not read when channel k ends before them (an end byte after a channel that has
  // already reached channel 0's length, or notes after it). The offsets count them.
  std::array<std::vector<uint8_t>, 4> after = {};
};

// A song table described as data: slots name sequences, sequences name patterns.
struct TableBytes {
  // For each slot, the index in sequences of the sequence it plays.
  std::array<int, 8> slots = {};
  // Each sequence as indices into patterns, in playing order; {} is the empty sequence.
  std::vector<std::vector<int>> sequences;
  std::vector<PatternBytes> patterns;
  // Where the note data goes; 0 puts it right after the last metadata record.
  uint32_t note_data = 0;
  // The patterns whose note data is laid out, in that order; empty: every pattern in
  // order. It must name every pattern once.
  std::vector<int> note_order;
};

// Where put_table put things.
struct TableLayout {
  std::vector<uint8_t> sequence_offsets;  // per sequence, from the table
  std::vector<uint8_t> metadata_offsets;  // per pattern, from the table
  std::vector<uint32_t> note_data;        // per pattern, image address of channel 0
  uint32_t end = 0;                       // the address after the last note byte
};

// Lays the table out at table: the eight slot bytes, the sequences in order (each with
// its 0 byte), the metadata of the patterns in order, then their note data in note_order.
// Aborts the test program when an index names nothing or an offset does not fit a byte.
TableLayout put_table(RomBuilder& b, uint32_t table, const TableBytes& description);

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_MUSIC_BUILDER_H_

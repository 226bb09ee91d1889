// Song tables, sequences, metadata and note data written byte by byte.
#include "testing/music_builder.h"

#include <cstdio>
#include <cstdlib>

namespace ostinato {
namespace test {
namespace {

// Stops the test program over a description that cannot be laid out.
[[noreturn]] void refuse(const char* what, long value) {
  std::fprintf(stderr, "music_builder: %s (%ld)\n", what, value);
  std::abort();
}

// value as a one-byte offset; refuses one that does not fit.
uint8_t offset_byte(uint32_t value, const char* what) {
  if (value > 0xff) refuse(what, static_cast<long>(value));
  return static_cast<uint8_t>(value);
}

// The 16-bit music-bank pointer of an image address from 0x10000 to 0x1ffff.
uint16_t bank_pointer(uint32_t address) {
  if (address < 0x10000 || address > 0x1ffff) {
    refuse("note data outside the music bank", static_cast<long>(address));
  }
  // The range check above keeps this cast from losing bits: 0x1a012 becomes 0xa012.
  return static_cast<uint16_t>(address - 0x10000);
}

// The metadata offset of a channel that starts before bytes into the note data; 0 for a
// channel without bytes.
uint8_t channel_offset(const std::vector<uint8_t>& bytes, size_t before) {
  // The 0 stands for no notes, so an empty channel gets it however many bytes lie before it, and
  // that count is then not range-checked.
  if (bytes.empty()) return 0;
  return offset_byte(static_cast<uint32_t>(before), "channel offset past a byte");
}

}  // namespace

uint8_t note_byte(uint8_t duration_code, int pitch_slot) {
  // The mask leaves bits 7, 6 and 0 to the code, while a slot up to 31, shifted left once, fills
  // bits 1 to 5, so the OR below never mixes the two. Code 0xc0 with slot 1 gives 0xc2.
  if ((duration_code & ~0xc1) != 0) refuse("not a duration code", duration_code);
  if (pitch_slot < 0 || pitch_slot > 31) refuse("no such pitch slot", pitch_slot);
  if (duration_code == 0 && pitch_slot == 0) refuse("0x00 is the end byte, not a note", 0);
  return static_cast<uint8_t>(duration_code | (pitch_slot << 1));
}

void put_song_table(RomBuilder& b, uint32_t table, const std::array<uint8_t, 8>& slots) {
  for (size_t k = 0; k < slots.size(); ++k) b.byte(static_cast<uint32_t>(table + k), slots[k]);
}

void put_sequence(RomBuilder& b, uint32_t address, const std::vector<uint8_t>& offsets) {
  // Since a 0 ends the sequence, no entry may itself be 0. The offsets from put_table meet this,
  // as its metadata lies behind the eight slot bytes.
  b.bytes(address, offsets);
  b.byte(static_cast<uint32_t>(address + offsets.size()), 0x00);
}

void put_metadata(RomBuilder& b, uint32_t address, uint8_t tempo, uint32_t note_data,
                  uint8_t channel2, uint8_t channel1, uint8_t channel3) {
  const uint16_t pointer = bank_pointer(note_data);
  b.byte(address, tempo);
  b.byte(address + 1, static_cast<uint8_t>(pointer & 0xff));
  b.byte(address + 2, static_cast<uint8_t>(pointer >> 8));
  b.byte(address + 3, channel2);
  b.byte(address + 4, channel1);
  b.byte(address + 5, channel3);
}

void put_voiced_metadata(RomBuilder& b, uint32_t address, uint8_t voicing1, uint8_t voicing2,
                         uint32_t note_data, uint8_t channel2, uint8_t channel1, uint8_t channel3) {
  // The first six bytes keep the layout of the short record, with tempo 0 marking the long one, so
  // only the voicing bytes at 6 and 7 are added here.
  put_metadata(b, address, 0x00, note_data, channel2, channel1, channel3);
  b.byte(address + 6, voicing1);
  b.byte(address + 7, voicing2);
}

TableLayout put_table(RomBuilder& b, uint32_t table, const TableBytes& description) {
  // Works in two passes, first every offset and address, then the bytes. Slots hold sequence
  // offsets and sequences hold metadata offsets, so neither can be written before the sizes of
  // what precedes their targets are known.
  TableLayout layout;
  // Sequences from offset 8 on, each with its 0 byte.
  uint32_t offset = 8;
  for (const std::vector<int>& sequence : description.sequences) {
    layout.sequence_offsets.push_back(offset_byte(offset, "sequence past the table's 256 bytes"));
    // The extra 1 is the sequence's 0 byte, so an empty sequence still takes a byte. Sequences
    // {{}, {0, 0}} get the offsets 8 and 9 and leave offset at 12 for the first metadata record.
    offset += static_cast<uint32_t>(sequence.size()) + 1;
  }
  // Metadata records behind the sequences: 6 bytes, 8 with voicing.
  for (const PatternBytes& pattern : description.patterns) {
    layout.metadata_offsets.push_back(offset_byte(offset, "metadata past the table's 256 bytes"));
    offset += pattern.tempo == 0 ? 8 : 6;
  }
  // Note data behind the metadata, or where the description says, in note_order.
  std::vector<int> order = description.note_order;
  if (order.empty()) {
    for (size_t p = 0; p < description.patterns.size(); ++p) order.push_back(static_cast<int>(p));
  }
  // Equal sizes here, together with the range and repeat checks in the loop below, make order a
  // permutation, so every pattern gets an address.
  if (order.size() != description.patterns.size()) refuse("note order", static_cast<long>(order.size()));
  uint32_t note_data = description.note_data != 0 ? description.note_data : table + offset;
  // Until a pattern is placed its address is 0, which is how the loop recognizes one that is named
  // twice.
  layout.note_data.assign(description.patterns.size(), 0);
  for (int p : order) {
    if (p < 0 || static_cast<size_t>(p) >= description.patterns.size() ||
        layout.note_data[p] != 0) {
      refuse("note order names no pattern, or one twice", p);
    }
    layout.note_data[p] = note_data;
    const PatternBytes& pattern = description.patterns[p];
    // The advance counts the after bytes as well, matching what the last loop writes, so the next
    // pattern starts behind them.
    note_data += static_cast<uint32_t>(pattern.channel0.size() + pattern.channel1.size() +
                                       pattern.channel2.size() + pattern.channel3.size());
    for (const std::vector<uint8_t>& after : pattern.after) {
      note_data += static_cast<uint32_t>(after.size());
    }
  }
  layout.end = note_data;

  std::array<uint8_t, 8> slots;
  for (size_t k = 0; k < slots.size(); ++k) {
    const int index = description.slots[k];
    // Slots that the description leaves alone are 0 and play sequence 0, so a description without
    // sequences is refused here.
    if (index < 0 || static_cast<size_t>(index) >= description.sequences.size()) {
      refuse("slot names no sequence", index);
    }
    slots[k] = layout.sequence_offsets[index];
  }
  put_song_table(b, table, slots);

  for (size_t s = 0; s < description.sequences.size(); ++s) {
    std::vector<uint8_t> offsets;
    for (int index : description.sequences[s]) {
      if (index < 0 || static_cast<size_t>(index) >= description.patterns.size()) {
        refuse("sequence names no pattern", index);
      }
      // A pattern may repeat: {0, 0} with its metadata at 12 becomes 0c 0c, and both entries share
      // one record.
      offsets.push_back(layout.metadata_offsets[index]);
    }
    put_sequence(b, table + layout.sequence_offsets[s], offsets);
  }

  for (size_t p = 0; p < description.patterns.size(); ++p) {
    const PatternBytes& pattern = description.patterns[p];
    const uint32_t start = layout.note_data[p];
    // A channel's offset is the bytes of the channels before it, or 0 when it is empty.
    const size_t after0 = pattern.channel0.size() + pattern.after[0].size();
    // With 3 bytes in channel 0, 1 in after[0] and 2 in channel 1, after0 is 4 and, if after[1] is
    // empty, after1 is 6.
    const size_t after1 = after0 + pattern.channel1.size() + pattern.after[1].size();
    const size_t after2 = after1 + pattern.channel2.size() + pattern.after[2].size();
    const uint8_t channel1 = channel_offset(pattern.channel1, after0);
    const uint8_t channel2 = channel_offset(pattern.channel2, after1);
    const uint8_t channel3 = channel_offset(pattern.channel3, after2);
    const uint32_t metadata = table + layout.metadata_offsets[p];
    if (pattern.tempo == 0) {
      put_voiced_metadata(b, metadata, pattern.voicing1, pattern.voicing2, start, channel2,
                          channel1, channel3);
    } else {
      put_metadata(b, metadata, pattern.tempo, start, channel2, channel1, channel3);
    }
    // The write positions come from the running sums and not from the metadata offsets: an empty
    // channel has offset 0 there, yet its after bytes still belong behind the channels before it.
    const std::array<size_t, 4> starts = {0, after0, after1, after2};
    const std::array<const std::vector<uint8_t>*, 4> channels = {
        &pattern.channel0, &pattern.channel1, &pattern.channel2, &pattern.channel3};
    for (size_t k = 0; k < 4; ++k) {
      const uint32_t at = static_cast<uint32_t>(start + starts[k]);
      b.bytes(at, *channels[k]);
      b.bytes(static_cast<uint32_t>(at + channels[k]->size()), pattern.after[k]);
    }
  }
  return layout;
}

}  // namespace test
}  // namespace ostinato

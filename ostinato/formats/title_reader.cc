// The title-screen table's reader: sequences, records and channels with carried lengths.
#include "ostinato/formats/title_reader.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "ostinato/formats/music_format.h"
#include "ostinato/formats/music_reader.h"

namespace ostinato {
namespace {

// A title record's size: always the 8-byte form.
constexpr int kRecordSize = 8;

}  // namespace

Song TitleReader::read_song(Address table, Byte slot, ByteSet* touched) const {
  const SlotSequence sequence = read_slot_sequence(image_, table, slot, touched);
  Song song;
  std::array<int, 4> lengths = {};  // each channel's length in frames; 0: none set yet
  // Per record offset (tables, not maps: every offset is one byte): its pattern number,
  // -1 for an offset not read yet, and the lengths that playing it leaves.
  std::array<int, 256> pattern_index;
  std::memset(pattern_index.data(), 0xff, sizeof pattern_index);  // all -1, in one store
  std::array<std::array<int, 4>, 256> lengths_after;  // valid where pattern_index is set
  song.reserve(0, sequence.offsets.size());
  int next_index = 0;
  for (const Byte offset : sequence.offsets) {
    int& index = pattern_index[offset.value()];
    if (index < 0) {
      std::array<int, 4> after = lengths;
      song.add_pattern(read_pattern(table + offset.value(), &after, touched));
      lengths_after[offset.value()] = after;
      index = next_index++;
    }
    song.append_sequence(Byte(static_cast<uint8_t>(index)));
    lengths = lengths_after[offset.value()];
  }
  warn_if_unended(sequence, table, slot);
  return song;
}

Pattern TitleReader::read_pattern(Address address, std::array<int, 4>* lengths,
                                  ByteSet* touched) const {
  const Metadata record = decode_metadata(image_, address);
  if (touched != nullptr) touched->add(address, kRecordSize);
  Pattern pattern;
  // Byte 0 is 0 in every record; the bases stand where the voicing bytes do.
  pattern.set_voicing(image_.getc(address + 6), image_.getc(address + 7));
  const TitleChannel channel0 = channels_.read(record.note_data, Pattern::kChannel0, 0,
                                               &(*lengths)[Pattern::kChannel0], touched);
  pattern.add_notes(Pattern::kChannel0, channel0.notes);
  for (Pattern::Channel channel : Metadata::kOffsetChannels) {
    const Byte offset = record.channel_offsets[channel];
    if (offset.value() == 0) continue;
    pattern.add_notes(channel, channels_.read(record.note_data + offset.value(), channel,
                                              channel0.frames, &(*lengths)[channel], touched)
                                   .notes);
  }
  return pattern;
}

}  // namespace ostinato

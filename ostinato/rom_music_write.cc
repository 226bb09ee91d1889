// Writing the songs back into the image. Each song table is laid out anew from its own
// address T upward, and the whole layout is planned before a byte of it is written:
//
//   T + 0        8 slot bytes: the offset of the sequence that each slot plays
//   T + 8        the sequence of each title in turn, each ended by 0x00
//   T + E        0x00: the empty sequence, for the slots that no title uses
//   T + E + 1    the metadata records of every pattern of every title, in order
//   T + H        the note data of the same patterns, in the same order
//
// Every offset is one byte, as stored; note-data addresses are full addresses whose low
// 16 bits the metadata keeps. Example: an overworld table whose songs have sequences of
// 3, 5, 2 and 1 entries gets the sequence offsets 0x08, 0x0c, 0x12 and 0x15, E = 0x17,
// the slot bytes 08 0c 12 12 15 17 17 17 and its first metadata record at 0x18.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/rom.h"

namespace ostinato {

namespace {

using SongTitle = Rom::SongTitle;

// A slot that plays none of the table's titles: it gets the empty sequence.
constexpr int kEmpty = -1;

// One song table: its loader, its titles (consecutive values, in writing order) and, for
// slots 0 to 7, the position in that title list of the song that the slot plays.
struct TableInfo {
  Address loader;
  int first_title;
  int title_count;
  std::array<int, 8> slots;
};

// In the order the tables are written, which is also the order in which a table address
// picks its slot map when two loaders share one table.
constexpr std::array<TableInfo, 5> kTables = {{
    {Rom::kTitleScreenLoader, 1, 5, {0, 1, 2, 3, 4, kEmpty, kEmpty, kEmpty}},
    {Rom::kOverworldLoader, 6, 4, {0, 1, 2, 2, 3, kEmpty, kEmpty, kEmpty}},
    {Rom::kTownLoader, 10, 4, {0, 1, 2, 2, 3, kEmpty, kEmpty, kEmpty}},
    {Rom::kPalaceLoader, 14, 5, {0, 1, 1, 2, 3, kEmpty, 4, kEmpty}},
    {Rom::kGreatPalaceLoader, 19, 7, {0, 1, 2, 3, 4, 5, 6, kEmpty}},
}};

std::vector<SongTitle> titles_of(const TableInfo& info) {
  std::vector<SongTitle> titles;
  for (int i = 0; i < info.title_count; ++i) {
    titles.push_back(static_cast<SongTitle>(info.first_title + i));
  }
  return titles;
}

// Where one song's sequence goes.
struct SequencePlan {
  Byte offset;          // from the table address
  Byte first_metadata;  // offset of the song's first metadata record
  std::vector<Byte> bytes;
};

// Where one pattern goes: its metadata record among the table's first 256 bytes, and its
// note data behind all the metadata.
struct PatternPlan {
  SongTitle title;
  size_t number;  // in the song's pattern list
  Byte metadata_offset;
  std::vector<Byte> metadata;
  Address note_data_address;
  std::vector<Byte> note_data;
};

// The complete layout of one song table, exactly as it is to be written.
struct TablePlan {
  Address table;
  std::vector<Byte> slots;  // the 8 slot bytes
  std::vector<SequencePlan> sequences;
  Byte empty_sequence;  // E
  std::vector<PatternPlan> patterns;
};

// The song of title; a title that has none (only in a Rom whose file did not open) is
// written as an empty song.
const Song& song_of(const Rom& rom, SongTitle title) {
  static const Song* const kNoSong = new Song();
  return rom.has_song(title) ? rom.song(title) : *kNoSong;
}

// Refuses, as FATAL, a song that cannot be written as it stands: a sequence entry that
// names no pattern, a note whose length has no duration code, or, for the game's engine,
// a channel-3 rest of code 0x00 (stored at offset 0, it would be the byte 0x00).
void check_song(const Rom& rom, SongTitle title, const Song& song) {
  for (size_t i = 0; i < song.sequence().size(); ++i) {
    const uint64_t number = song.sequence()[i].value();
    if (number >= song.pattern_count()) {
      LOG(QFATAL) << "Cannot write song " << title << ": sequence entry " << i << " names pattern "
                  << number << ", but the song has " << song.pattern_count()
                  << (song.pattern_count() == 1 ? " pattern" : " patterns");
    }
  }
  for (size_t p = 0; p < song.patterns().size(); ++p) {
    for (Pattern::Channel channel : Pattern::kChannels) {
      for (const Note& note : song.patterns()[p].notes(channel)) {
        if (!note.has_duration_code()) {
          LOG(QFATAL) << "Cannot write song " << title << ": pattern " << p << ", channel "
                      << static_cast<int>(channel) << " holds the note " << note
                      << ", whose length has no duration code";
        }
        if (rom.options().game_engine && channel == Pattern::kChannel3 &&
            note.pitch().is_rest() && note.duration() == 0x00) {
          LOG(QFATAL) << "Cannot write song " << title << ": pattern " << p
                      << ", channel 3 holds the rest " << note
                      << ", which the noise channel stores at pitch offset 0, and with the"
                         " code 0x00 that is the byte 0x00 that ends the channel";
        }
      }
    }
  }
}

// The layout of the table at table with the songs of titles; none when table is not the
// table of any loader. Refuses songs that cannot be written (see check_song).
std::optional<TablePlan> plan_table(const Rom& rom, Address table,
                                    const std::vector<SongTitle>& titles) {
  const TableInfo* info = nullptr;
  for (const TableInfo& candidate : kTables) {
    if (rom.song_table(candidate.loader) == table) {
      info = &candidate;
      break;
    }
  }
  if (info == nullptr) return std::nullopt;
  // The game's title screen plays its table with an engine of its own: it stays as loaded.
  if (!rom.handles_song(static_cast<SongTitle>(info->first_title))) return std::nullopt;
  for (SongTitle title : titles) check_song(rom, title, song_of(rom, title));

  TablePlan plan;
  plan.table = table;
  Byte offset(8);
  for (SongTitle title : titles) {
    plan.sequences.push_back({offset, Byte(0), {}});
    offset = offset + static_cast<int64_t>(song_of(rom, title).sequence_length() + 1);
  }
  plan.empty_sequence = offset;

  for (int position : info->slots) {
    const bool empty = position == kEmpty || static_cast<size_t>(position) >= titles.size();
    plan.slots.push_back(empty ? plan.empty_sequence : plan.sequences[position].offset);
  }

  Byte metadata = plan.empty_sequence + 1;
  for (size_t i = 0; i < titles.size(); ++i) {
    const Song& song = song_of(rom, titles[i]);
    plan.sequences[i].first_metadata = metadata;
    plan.sequences[i].bytes = song.sequence_data(metadata);
    for (const Pattern& pattern : song.patterns()) {
      metadata = metadata + pattern.meta_data_size();
    }
  }

  Address note_data = table + metadata.value();
  metadata = plan.empty_sequence + 1;
  for (SongTitle title : titles) {
    const std::vector<Pattern>& patterns = song_of(rom, title).patterns();
    for (size_t p = 0; p < patterns.size(); ++p) {
      PatternPlan pattern{title,     p,
                          metadata,  patterns[p].meta_data(note_data),
                          note_data, rom.encode_pattern(patterns[p])};
      metadata = metadata + static_cast<int64_t>(pattern.metadata.size());
      note_data = note_data + static_cast<int64_t>(pattern.note_data.size());
      plan.patterns.push_back(std::move(pattern));
    }
  }
  return plan;
}

// Bytes for log lines: two hexadecimal digits each, a blank before every pair.
std::string data_dump(const std::vector<Byte>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 2 == 0) text += ' ';
    text += kDigits[bytes[i].value() >> 4];
    text += kDigits[bytes[i].value() & 0xf];
  }
  return text;
}

// Writes a planned table into the image, logging each part.
void write_table(Rom& rom, const TablePlan& plan) {
  const Address table = plan.table;
  for (const SequencePlan& sequence : plan.sequences) {
    LOG(INFO) << "Offset for next song: " << sequence.offset;
  }
  rom.write(table, plan.slots);
  for (const SequencePlan& sequence : plan.sequences) {
    LOG(INFO) << "Writing seq at " << sequence.offset << " with pat at " << sequence.first_metadata;
    LOG(INFO) << "Sequence data: " << data_dump(sequence.bytes);
    rom.write(table + sequence.offset.value(), sequence.bytes);
  }
  rom.putc(table + plan.empty_sequence.value(), Byte(0));
  for (const PatternPlan& pattern : plan.patterns) {
    const Address metadata = table + pattern.metadata_offset.value();
    LOG(INFO) << "Metadata:  " << metadata << " " << data_dump(pattern.metadata);
    LOG(INFO) << "Note data: " << pattern.note_data_address << " " << data_dump(pattern.note_data);
    rom.write(metadata, pattern.metadata);
    rom.write(pattern.note_data_address, pattern.note_data);
  }
}

}  // namespace

bool Rom::commit() {
  rebuild_pitch_lut();
  // Every table is planned, and so every song checked, before any of them is written.
  std::vector<TablePlan> plans;
  for (const TableInfo& info : kTables) {
    std::optional<TablePlan> plan = plan_table(*this, song_table(info.loader), titles_of(info));
    if (plan) plans.push_back(std::move(*plan));
  }
  for (const TablePlan& plan : plans) write_table(*this, plan);
  commit_credits(kCreditsTableAddress);
  commit_pitch_lut(kPitchLUTAddress);
  return true;
}

void Rom::commit(Address table, std::vector<SongTitle> titles) {
  const std::optional<TablePlan> plan = plan_table(*this, table, titles);
  if (plan) write_table(*this, *plan);
}

std::vector<Byte> Rom::encode_pattern(const Pattern& pattern) const {
  std::vector<Byte> bytes;
  for (Pattern::Channel channel : Pattern::kChannels) {
    const std::vector<Byte> channel_bytes =
        encode_note_data(pattern.notes(channel), pattern.pad_note_data(channel), channel);
    bytes.insert(bytes.end(), channel_bytes.begin(), channel_bytes.end());
  }
  return bytes;
}

std::vector<Byte> Rom::encode_note_data(const std::vector<Note>& notes, bool pad,
                                        Pattern::Channel channel) const {
  std::vector<Byte> bytes;
  const bool noise = options_.game_engine && channel == Pattern::kChannel3;
  for (const Note& note : notes) {
    if (noise) {
      bytes.push_back(encode_noise_note(note));
      continue;
    }
    Byte b = encode_note(note);
    if (b.value() == 0) {
      // A note in slot 0 with the code 0x00 would end the channel. Take the next slot that
      // holds the same pitch instead: the rebuilt table keeps a second rest at 0x02.
      const std::vector<Pitch>& entries = pitch_lut_.entries();
      for (size_t i = 1; i < entries.size() && i < 32; ++i) {
        if (entries[i] == note.pitch()) {
          b = Byte(static_cast<uint8_t>(2 * i));
          break;
        }
      }
    }
    bytes.push_back(b);
  }
  if (pad) bytes.push_back(Byte(0));
  return bytes;
}

}  // namespace ostinato

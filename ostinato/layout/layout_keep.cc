// Saving a main-engine table of the game's own image over its pieces as loaded: what the
// songs still use stays where it was, byte for byte, and only what changed is written.
//
// The pieces are the slot bytes, each slot's sequence, and each pattern's metadata record
// and note data (the bytes that reading its channels took). A pattern of the new songs
// that equals one as loaded keeps that one's record and notes; its song's sequence stays
// when its bytes come out the same. A changed pattern takes the place of the one it
// replaces when its bytes fit there, else the table's own free bytes (the bytes it owned
// at load that nothing kept uses), else free room of the bank, but only where the table
// would not come to span bytes that are neither its own, free, nor another structure's:
// the next load takes every byte of a table's span that nothing else reads as its own.
//
// Example: TownTheme's second pattern made one note shorter is written over its own note
// bytes with the same record; the byte it no longer needs becomes 0xff, and nothing else
// of the table changes.
//
// Which patterns keep their records, and where the others' note data goes, is
// kept_patterns.h; piece_allocator.h hands out the room.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "absl/types/span.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/music_reader.h"
#include "ostinato/layout/kept_patterns.h"
#include "ostinato/layout/layout.h"
#include "ostinato/layout/piece_allocator.h"

namespace ostinato {

namespace {

// The slots, sequences and records of a table lie at offsets 0 to 254 (check_head).
constexpr uint32_t kHeadEnd = 255;

// The bytes of a that are not in b.
ByteSet minus(ByteSet a, const ByteSet& b) {
  a.remove(b);
  return a;
}

}  // namespace

bool songs_changed(const MusicState& state, int row) {
  for (SongTitle title : kSongTables[row].titles()) {
    if (song_or_empty(state.songs, title) != song_or_empty(state.songs_at_load, title)) return true;
  }
  return false;
}

KeptTable plan_kept_table(const MusicState& state, int row, const ByteSet& room,
                          const ByteSet& taken) {
  KeptTable result;
  const SongTable& info = kSongTables[row];
  const Address table = state.tables[row];
  const TableRead& pieces = state.footprints[row].pieces;
  const ByteSet& own = state.owned[row];
  const absl::Span<const SongTitle> titles = info.titles();
  if (!songs_changed(state, row)) return result;
  result.outcome = KeptTable::Outcome::kNoRoom;

  // The slot that each title's pieces were read through.
  const auto slot_of = [&pieces](SongTitle title) -> const SlotRead& {
    return pieces.slots[title_info(title).slot];
  };
  const auto record_of = [&pieces](Byte offset) { return record_at(pieces, offset); };

  // What stays: the slot bytes, the slots that play no title of the new songs (or that
  // played another sequence than their title's first slot) with all they name, and every
  // pattern that is unchanged.
  ByteSet kept;
  kept.add(table, 8);
  std::array<bool, 8> follows_title = {};
  for (int k = 0; k < 8; ++k) {
    const int position = info.slots[k];
    const bool titled = position >= 0 && static_cast<size_t>(position) < titles.size();
    const Byte loaded = state.image.getc(table + k);
    follows_title[k] =
        titled && loaded == state.image.getc(table + title_info(titles[position]).slot);
    if (follows_title[k]) continue;
    for (const SlotRead& slot : pieces.slots) {
      if (!slot.read || slot.sequence != loaded) continue;
      kept.add(table + loaded.value(), slot.sequence_bytes);
      for (Byte record : slot.records) {
        if (const RecordRead* read = record_of(record)) add_record(*read, &kept);
      }
      break;
    }
  }
  std::vector<PatternChoice> choices = choose_patterns(state, row, &kept);

  // Each title's sequence as loaded is held back until the records are placed: it stays
  // if its bytes come out the same.
  ByteSet sequences_at_load;
  for (SongTitle title : titles) {
    const SlotRead& slot = slot_of(title);
    if (slot.read) sequences_at_load.add(table + slot.sequence.value(), slot.sequence_bytes);
  }
  ByteSet reserved = kept;
  reserved.add(sequences_at_load);
  PieceAllocator allocator(minus(room, reserved), room, taken, own.span());
  const Region head{table + 8, table + static_cast<int64_t>(kHeadEnd)};
  const auto in_head = [](Byte offset, uint64_t size) {
    return offset.value() >= 8 && offset.value() + size <= kHeadEnd;
  };

  // The records of the written patterns: where they were, else the best free bytes.
  for (int pass = 0; pass < 2; ++pass) {
    for (PatternChoice& choice : choices) {
      if (choice.kept || choice.record.value() != 0) continue;
      const uint64_t size = static_cast<uint64_t>(choice.pattern->meta_data_size());
      if (pass == 0) {
        if (choice.home && in_head(*choice.home, size) &&
            allocator.take_at(table + choice.home->value(), size)) {
          choice.record = *choice.home;
        }
        continue;
      }
      const std::optional<Address> at = allocator.take_best(size, head);
      if (!at) return result;
      choice.record = Byte(static_cast<int>(at->value() - table.value()));
    }
  }

  // The sequences, now that every pattern has its record.
  std::vector<SequencePlan> sequences;
  {
    size_t next = 0;
    for (SongTitle title : titles) {
      const Song& song = song_or_empty(state.songs, title);
      std::vector<Byte> offsets;
      offsets.reserve(song.sequence().size());
      for (Byte entry : song.sequence()) {
        offsets.push_back(entry.value() < song.pattern_count()
                              ? choices[next + entry.value()].record
                              : Byte(0xff));
      }
      next += song.patterns().size();
      SequencePlan plan{};
      plan.title = title;
      plan.bytes = encode_sequence(offsets);
      if (!song.patterns().empty()) plan.first_metadata = choices[next - song.pattern_count()].record;
      const SlotRead& slot = slot_of(title);
      bool same = slot.read && slot.sequence_bytes == plan.bytes.size();
      for (size_t i = 0; same && i < plan.bytes.size(); ++i) {
        same = state.image.getc(table + slot.sequence.value() + static_cast<int64_t>(i)) ==
               plan.bytes[i];
      }
      if (same) {
        plan.offset = slot.sequence;
        plan.write = false;
        kept.add(table + slot.sequence.value(), slot.sequence_bytes);
      }
      sequences.push_back(std::move(plan));
    }
  }
  // The sequences that changed: the bytes of the ones as loaded that nothing keeps are
  // room again; each goes back where it was when it fits, else to the best free bytes.
  for (const Region& run : minus(sequences_at_load, kept).runs()) allocator.release(run);
  for (int pass = 0; pass < 2; ++pass) {
    for (SequencePlan& plan : sequences) {
      if (!plan.write || plan.offset.value() != 0) continue;
      const SlotRead& slot = slot_of(plan.title);
      if (pass == 0) {
        if (slot.read && in_head(slot.sequence, plan.bytes.size()) &&
            allocator.take_at(table + slot.sequence.value(), plan.bytes.size())) {
          plan.offset = slot.sequence;
        }
        continue;
      }
      const std::optional<Address> at = allocator.take_best(plan.bytes.size(), head);
      if (!at) return result;
      plan.offset = Byte(static_cast<int>(at->value() - table.value()));
    }
  }

  // The note data of the written patterns (place_note_data).
  if (!place_note_data(state, pieces, &allocator, &choices, &result.moves)) return result;

  // The plan: every piece where it is, those that changed marked to be written.
  TablePlan& plan = result.plan;
  plan.owner = &info;
  plan.table = table;
  plan.kept = true;
  plan.write_empty_sequence = false;
  plan.empty_sequence = Byte(0);
  for (int k = 0; k < 8; ++k) {
    if (info.slots[k] == SongTable::kEmptySlot) {
      plan.empty_sequence = state.image.getc(table + k);
      break;
    }
  }
  plan.sequences = std::move(sequences);
  for (int k = 0; k < 8; ++k) {
    plan.slots.push_back(follows_title[k] ? plan.sequences[info.slots[k]].offset
                                          : state.image.getc(table + k));
  }
  uint64_t head_size = 8;
  ByteSet bytes = kept;
  for (const SequencePlan& sequence : plan.sequences) {
    head_size = std::max<uint64_t>(head_size, sequence.offset.value() + sequence.bytes.size());
    bytes.add(table + sequence.offset.value(), sequence.bytes.size());
  }
  for (const PatternChoice& choice : choices) {
    PatternPlan pattern{};
    pattern.title = choice.title;
    pattern.number = choice.number;
    pattern.metadata_offset = choice.record;
    pattern.note_data_address = choice.notes;
    const Address record = table + choice.record.value();
    if (choice.kept) {
      const RecordRead* read = record_of(choice.record);
      pattern.write_metadata = false;
      pattern.write_note_data = false;
      if (read != nullptr) {
        for (Address a = read->record.begin; a < read->record.end; a = a + 1) {
          pattern.metadata.push_back(state.image.getc(a));
        }
        pattern.note_data_address = read->channels[0].begin;
        for (size_t c = 0; c < 4; ++c) {
          pattern.channel_bytes[c] = read->channels[c].size();
          pattern.note_region.add(read->channels[c].begin, read->channels[c].size());
        }
      }
    } else {
      Metadata metadata{};
      metadata.tempo = choice.pattern->tempo();
      metadata.note_data = choice.notes;
      metadata.voicing1 = choice.pattern->voicing1();
      metadata.voicing2 = choice.pattern->voicing2();
      for (size_t c = 1; c < 4; ++c) {
        if (choice.channels[c].empty()) continue;
        metadata.channel_offsets[c] =
            Byte(static_cast<int>(choice.where[c].value() - choice.notes.value()));
      }
      pattern.metadata = encode_metadata(metadata);
      pattern.channel_bytes = choice.channel_bytes;
      pattern.note_writes = choice.writes;
      pattern.write_note_data = !choice.writes.empty();
      for (size_t c = 0; c < 4; ++c) {
        const Region channel = piece_at(choice.where[c], choice.channels[c].size());
        pattern.note_region.add(channel.begin, channel.size());
        bytes.add(channel);
      }
      // A record whose bytes come out the same is not written again.
      pattern.write_metadata = !image_holds(
          state.image, piece_at(record, pattern.metadata.size()), pattern.metadata);
    }
    bytes.add(record, pattern.metadata.size());
    head_size = std::max<uint64_t>(head_size, choice.record.value() + pattern.metadata.size());
    plan.patterns.push_back(std::move(pattern));
  }
  plan.head_size = head_size;
  plan.bytes = bytes;
  plan.region = bytes.span();

  // Freed: the pieces of the titles as loaded that the table no longer takes, and what it
  // owned outside its new span.
  ByteSet loaded;
  for (SongTitle title : titles) {
    const SlotRead& slot = slot_of(title);
    if (!slot.read) continue;
    loaded.add(table + slot.sequence.value(), slot.sequence_bytes);
    for (Byte record : slot.records) {
      if (const RecordRead* read = record_of(record)) add_record(*read, &loaded);
    }
  }
  ByteSet span;
  span.add(plan.region);
  loaded.add(minus(own, span));
  result.freed = minus(minus(loaded, minus(loaded, own)), bytes);
  result.outcome = KeptTable::Outcome::kPlanned;
  return result;
}

}  // namespace ostinato

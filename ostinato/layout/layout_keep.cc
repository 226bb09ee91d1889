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
#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ostinato/layout/layout.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/music_reader.h"
#include "ostinato/layout/room.h"

namespace ostinato {

namespace {

// The slots, sequences and records of a table lie at offsets 0 to 254 (check_head).
constexpr uint32_t kHeadEnd = 255;

// The song of title in songs; the empty song when there is none.
const Song& song_in(const SongMap& songs, SongTitle title) {
  static const Song* const kNoSong = new Song();
  const auto found = songs.find(title);
  return found != songs.end() ? found->second : *kNoSong;
}

// The bytes of a that are not in b.
ByteSet minus(ByteSet a, const ByteSet& b) {
  a.remove(b);
  return a;
}

// The bytes of a within limit.
ByteSet within(const ByteSet& a, const Region& limit) {
  ByteSet bounds;
  bounds.add(limit);
  return a.intersection(bounds);
}

// The size bytes from at on.
Region piece_at(Address at, uint64_t size) {
  return Region{at, at + static_cast<int64_t>(size)};
}

// The bytes of a record as read, and each of its channels.
void add_record(const RecordRead& record, ByteSet* bytes) {
  bytes->add(record.record);
  for (const Region& channel : record.channels) bytes->add(channel);
}

// Hands out the bytes of a table's room, piece by piece, keeping the span of the table
// such that the next load reads it as its own.
class Allocator {
 public:
  // available: the bytes that pieces may take; room: the bytes the table may take at all
  // (its own and free room); taken: other structures' bytes; span: the table's span now.
  Allocator(ByteSet available, const ByteSet& room, const ByteSet& taken, Region span)
      : available_(std::move(available)), room_(&room), taken_(&taken), span_(span) {}

  // Takes the size bytes from at on when each of them is available and the table may
  // reach them; true then.
  bool take_at(Address at, uint64_t size) {
    const Region piece = piece_at(at, size);
    if (!available_.missing_from(piece).empty() || !reachable(piece)) return false;
    take(piece);
    return true;
  }

  // Takes the size bytes at the start of the smallest run of available bytes within limit
  // that holds them (the lowest of equal ones) and that the table may reach; the runs
  // within the table's span come first. None when no run does.
  std::optional<Address> take_best(uint64_t size, const Region& limit) {
    const Region inside{std::max(limit.begin, span_.begin), std::min(limit.end, span_.end)};
    for (const Region& bounds : {inside, limit}) {
      std::vector<Region> runs = within(available_, bounds).runs();
      std::stable_sort(runs.begin(), runs.end(), [](const Region& a, const Region& b) {
        return a.size() < b.size();
      });
      for (const Region& run : runs) {
        if (run.size() < size) continue;
        const Region piece = piece_at(run.begin, size);
        if (!reachable(piece)) continue;
        take(piece);
        return run.begin;
      }
    }
    return std::nullopt;
  }

  // Makes bytes available again (a reserved piece that turned out not to be kept).
  void release(const Region& bytes) { available_.add(bytes); }

 private:
  // Whether the table may take piece: it lies within the span, or every byte between the
  // span and it is room or another structure's.
  bool reachable(const Region& piece) const {
    if (span_.empty() || (span_.begin <= piece.begin && piece.end <= span_.end)) return true;
    const Region gap = piece.end <= span_.begin ? Region{piece.end, span_.begin}
                                                : Region{span_.end, piece.begin};
    for (const Region& run : room_->missing_from(gap).runs()) {
      if (!taken_->missing_from(run).empty()) return false;
    }
    return true;
  }

  void take(const Region& piece) {
    available_.remove(piece);
    span_.add(piece.begin, piece.size());
  }

  ByteSet available_;
  const ByteSet* room_;
  const ByteSet* taken_;
  Region span_;
};

// What becomes of one pattern of the new songs.
struct Choice {
  SongTitle title = SongTitle::kNone;
  size_t number = 0;
  const Pattern* pattern = nullptr;
  bool kept = false;            // an unchanged pattern as loaded: its record stays
  Byte record;                  // its record's offset from the table
  std::optional<Byte> home;     // the record of the pattern it replaces, to try first
  // A written pattern's note bytes, channel by channel, and where each channel lies.
  std::array<std::vector<Byte>, 4> channels;
  std::array<uint64_t, 4> channel_bytes = {};
  std::array<Address, 4> where = {};
  Address notes;  // channel 0's first byte
  std::vector<std::pair<Address, std::vector<Byte>>> writes;  // the runs that change
};

// "TownTheme pattern 2".
std::string pattern_name(SongTitle title, size_t number) {
  std::ostringstream out;
  out << title << " pattern " << number + 1;
  return out.str();
}

}  // namespace

bool songs_changed(const MusicState& state, int row) {
  for (SongTitle title : kSongTables[row].titles()) {
    if (song_in(state.songs, title) != song_in(state.songs_at_load, title)) return true;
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
  const std::vector<SongTitle> titles = info.titles();
  if (!songs_changed(state, row)) return result;
  result.outcome = KeptTable::Outcome::kNoRoom;

  // The slot that each title's pieces were read through, and what each record held.
  const auto slot_of = [&pieces](SongTitle title) -> const SlotRead& {
    return pieces.slots[title_info(title).slot];
  };
  std::map<Byte, const Pattern*> loaded_patterns;
  for (SongTitle title : titles) {
    const SlotRead& slot = slot_of(title);
    const Song& at_load = song_in(state.songs_at_load, title);
    for (size_t j = 0; j < slot.records.size() && j < at_load.patterns().size(); ++j) {
      loaded_patterns.emplace(slot.records[j], &at_load.patterns()[j]);
    }
  }
  const auto record_of = [&pieces](Byte offset) -> const RecordRead* {
    const auto found = pieces.records.find(offset);
    return found != pieces.records.end() ? &found->second : nullptr;
  };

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
  // A record stays only if its bytes still read as its pattern through the rebuilt pitch
  // table: a slot that a new pitch takes may have been one of two that held a pitch.
  const MusicReader reader = MusicReader(state.image, state.pitch_lut, state.engine).quietly();
  const auto reads_as = [&](Byte record, const Pattern& pattern) {
    return reader.read_pattern(table + record.value(), nullptr) == pattern;
  };
  std::vector<Choice> choices;
  for (SongTitle title : titles) {
    const SlotRead& slot = slot_of(title);
    const Song& song = song_in(state.songs, title);
    const Song& at_load = song_in(state.songs_at_load, title);
    // Two patterns of one song never share a record: read back, they would be one.
    std::vector<Byte> used;
    const auto unused = [&used](Byte record) {
      return std::find(used.begin(), used.end(), record) == used.end();
    };
    for (size_t j = 0; j < song.patterns().size(); ++j) {
      Choice choice;
      choice.title = title;
      choice.number = j;
      choice.pattern = &song.patterns()[j];
      if (j < slot.records.size()) choice.home = slot.records[j];
      if (choice.home && j < at_load.patterns().size() && unused(*choice.home) &&
          *choice.pattern == at_load.patterns()[j] && reads_as(*choice.home, *choice.pattern)) {
        choice.kept = true;
        choice.record = *choice.home;
      }
      // The same pattern elsewhere in the table, its own song's first.
      for (int pass = 0; pass < 2 && !choice.kept; ++pass) {
        for (const auto& entry : loaded_patterns) {
          const bool own_song = std::find(slot.records.begin(), slot.records.end(),
                                          entry.first) != slot.records.end();
          if (own_song != (pass == 0) || !unused(entry.first) ||
              *entry.second != *choice.pattern || !reads_as(entry.first, *choice.pattern)) {
            continue;
          }
          choice.kept = true;
          choice.record = entry.first;
          break;
        }
      }
      if (choice.kept) {
        used.push_back(choice.record);
        if (const RecordRead* read = record_of(choice.record)) add_record(*read, &kept);
      }
      choices.push_back(std::move(choice));
    }
  }

  // Each title's sequence as loaded is held back until the records are placed: it stays
  // if its bytes come out the same.
  ByteSet sequences_at_load;
  for (SongTitle title : titles) {
    const SlotRead& slot = slot_of(title);
    if (slot.read) sequences_at_load.add(table + slot.sequence.value(), slot.sequence_bytes);
  }
  ByteSet reserved = kept;
  reserved.add(sequences_at_load);
  Allocator allocator(minus(room, reserved), room, taken, own.span());
  const Region head{table + 8, table + static_cast<int64_t>(kHeadEnd)};
  const auto in_head = [](Byte offset, uint64_t size) {
    return offset.value() >= 8 && offset.value() + size <= kHeadEnd;
  };

  // The records of the written patterns: where they were, else the best free bytes.
  for (int pass = 0; pass < 2; ++pass) {
    for (Choice& choice : choices) {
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
      const Song& song = song_in(state.songs, title);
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

  // The note data of the written patterns. A pattern that replaces one keeps each
  // channel whose bytes come out the same where it was, and writes each other one over
  // its old bytes when they hold it, else in free bytes within reach of channel 0 (an
  // offset of 1 to 255 bytes); channel 0 must stay where it was for that. Otherwise the
  // four channels go together, to where the old notes began or to the best free bytes
  // of the music bank.
  const NoteCodec codec(state.pitch_lut, state.engine);
  for (Choice& choice : choices) {
    if (choice.kept) continue;
    const NoteClock clock = state.engine.clock(state.image, choice.pattern->tempo());
    const std::vector<Byte> all =
        encode_note_data(codec, *choice.pattern, clock, &choice.channel_bytes);
    size_t at = 0;
    for (size_t c = 0; c < 4; ++c) {
      choice.channels[c].assign(all.begin() + static_cast<int64_t>(at),
                                all.begin() + static_cast<int64_t>(at + choice.channel_bytes[c]));
      at += choice.channel_bytes[c];
    }
  }
  const auto holds_bytes = [&state](const Region& region, const std::vector<Byte>& bytes) {
    if (region.size() != bytes.size()) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (state.image.getc(region.begin + static_cast<int64_t>(i)) != bytes[i]) return false;
    }
    return true;
  };
  // Places choice's channels over the record it replaces: first each channel whose bytes
  // come out the same, where it is; then channel 0 where it was; then each other channel
  // where it was, else within reach of channel 0. False, with nothing taken, when one of
  // them finds no place.
  const auto place_channels = [&](Choice& choice, const RecordRead& replaced) {
    const Allocator before = allocator;
    std::array<Address, 4> where = {};
    std::array<bool, 4> same = {};
    std::vector<std::pair<Address, std::vector<Byte>>> writes;
    std::vector<std::string> moves;
    const auto fail = [&]() {
      allocator = before;
      return false;
    };
    for (size_t c = 0; c < 4; ++c) {
      const std::vector<Byte>& bytes = choice.channels[c];
      same[c] = !bytes.empty() && holds_bytes(replaced.channels[c], bytes);
      if (!same[c]) continue;
      if (!allocator.take_at(replaced.channels[c].begin, bytes.size())) return fail();
      where[c] = replaced.channels[c].begin;
    }
    for (size_t c = 0; c < 4; ++c) {
      const std::vector<Byte>& bytes = choice.channels[c];
      if (bytes.empty() || same[c]) continue;
      const Region old = replaced.channels[c];
      if (!old.empty() && allocator.take_at(old.begin, bytes.size())) {
        where[c] = old.begin;
      } else if (c != 0) {
        const Address base = where[0];
        const std::optional<Address> found =
            allocator.take_best(bytes.size(), Region{base + 1, base + 0x100});
        if (!found) return fail();
        where[c] = *found;
        std::ostringstream move;
        move << pattern_name(choice.title, choice.number) << ": channel " << c;
        if (old.empty()) {
          move << " goes to " << where[c];
        } else {
          move << " moves from " << old.begin << " to " << where[c];
        }
        moves.push_back(move.str());
      } else {
        return fail();
      }
      writes.push_back({where[c], bytes});
    }
    // Every other channel within reach of channel 0.
    for (size_t c = 1; c < 4; ++c) {
      if (choice.channels[c].empty()) continue;
      if (where[c] <= where[0] || where[c].value() - where[0].value() > 0xff) return fail();
    }
    choice.writes = std::move(writes);
    for (std::string& move : moves) result.moves.push_back(std::move(move));
    choice.where = where;
    choice.notes = where[0];
    return true;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (Choice& choice : choices) {
      if (choice.kept || choice.notes.value() != 0) continue;
      const RecordRead* replaced = choice.home ? record_of(*choice.home) : nullptr;
      const bool has_home = replaced != nullptr && !replaced->channels[0].empty();
      if (pass == 0) {
        if (has_home) place_channels(choice, *replaced);
        continue;
      }
      std::vector<Byte> all;
      for (const std::vector<Byte>& bytes : choice.channels) {
        all.insert(all.end(), bytes.begin(), bytes.end());
      }
      // Together, the offsets of channels 1 to 3 are the bytes before them.
      if (choice.channel_bytes[0] + choice.channel_bytes[1] + choice.channel_bytes[2] > 0xff) {
        return result;
      }
      std::optional<Address> at;
      if (has_home && allocator.take_at(replaced->channels[0].begin, all.size())) {
        at = replaced->channels[0].begin;
      } else {
        at = allocator.take_best(all.size(), kMusicBank);
        if (!at) return result;
        std::ostringstream move;
        move << pattern_name(choice.title, choice.number) << ": its note data ";
        if (has_home) {
          move << "moves from " << replaced->channels[0].begin << " to " << *at;
        } else {
          move << "goes to " << *at;
        }
        result.moves.push_back(move.str());
      }
      choice.notes = *at;
      uint64_t offset = 0;
      for (size_t c = 0; c < 4; ++c) {
        choice.where[c] = choice.channels[c].empty() ? Address(0) : *at + static_cast<int64_t>(offset);
        offset += choice.channel_bytes[c];
      }
      choice.writes = {{*at, all}};
    }
  }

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
  for (const Choice& choice : choices) {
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
      pattern.write_metadata = !holds_bytes(piece_at(record, pattern.metadata.size()),
                                            pattern.metadata);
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

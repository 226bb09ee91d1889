// The patterns of a kept table: which keep their records, and where the others' notes go.
#include "ostinato/layout/kept_patterns.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "absl/types/span.h"
#include "ostinato/formats/music_format.h"

namespace ostinato {

// Sorts the patterns of a song table into those that keep their loaded record and those whose
// notes are written anew, then finds bytes for the latter. choose_patterns comes first: it fills
// one PatternChoice per pattern and gathers the bytes of the kept records. place_note_data then
// goes through the same choices, encodes those not kept and takes their bytes from the allocator,
// trying the replaced pattern's place first. The image is only read here; what has to change is
// left in PatternChoice::writes.
void add_record(const RecordRead& record, ByteSet* bytes) {
  bytes->add(record.record);
  for (const Region& channel : record.channels) bytes->add(channel);
}

// The pointer leads into pieces.records, so it is good only as long as pieces lives unchanged.
const RecordRead* record_at(const TableRead& pieces, Byte offset) {
  const auto found = pieces.records.find(offset);
  return found != pieces.records.end() ? &found->second : nullptr;
}

bool image_holds(const Image& image, const Region& region, const std::vector<Byte>& bytes) {
  // Equal lengths are needed, not just a matching start: a channel that became shorter or longer
  // counts as changed.
  if (region.size() != bytes.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (image.getc(region.begin + static_cast<int64_t>(i)) != bytes[i]) return false;
  }
  return true;
}

// Each choice points at its pattern inside state.songs, so the songs must stay unchanged while the
// choices are in use.
std::vector<PatternChoice> choose_patterns(const MusicState& state, int row, ByteSet* kept) {
  const Address table = state.tables[row];
  const TableRead& pieces = state.footprints[row].pieces;
  const absl::Span<const SongTitle> titles = kSongTables[row].titles();
  // The slot that each title's pieces were read through, and what each record held.
  const auto slot_of = [&pieces](SongTitle title) -> const SlotRead& {
    return pieces.slots[title_info(title).slot];
  };
  std::map<Byte, const Pattern*> loaded_patterns;
  for (SongTitle title : titles) {
    const SlotRead& slot = slot_of(title);
    const Song& at_load = song_or_empty(state.songs_at_load, title);
    for (size_t j = 0; j < slot.records.size() && j < at_load.patterns().size(); ++j) {
      // emplace keeps the first entry, so a record shared by several patterns stands for the first
      // of them in title order.
      loaded_patterns.emplace(slot.records[j], &at_load.patterns()[j]);
    }
  }
  // A record stays only if its bytes still read as its pattern through the rebuilt pitch
  // table: a slot that a new pitch takes may have been one of two that held a pitch.
  const MusicReader reader = MusicReader(state.image, state.pitch_lut, state.engine).quietly();
  const auto reads_as = [&](Byte record, const Pattern& pattern) {
    return reader.read_pattern(table + record.value(), nullptr) == pattern;
  };
  std::vector<PatternChoice> choices;
  for (SongTitle title : titles) {
    const SlotRead& slot = slot_of(title);
    const Song& song = song_or_empty(state.songs, title);
    const Song& at_load = song_or_empty(state.songs_at_load, title);
    // Two patterns of one song never share a record: read back, they would be one.
    std::vector<Byte> used;
    const auto unused = [&used](Byte record) {
      return std::find(used.begin(), used.end(), record) == used.end();
    };
    for (size_t j = 0; j < song.patterns().size(); ++j) {
      PatternChoice choice;
      choice.title = title;
      choice.number = j;
      choice.pattern = &song.patterns()[j];
      // Set even when the record is not kept, since place_note_data looks up the replaced
      // pattern's channels through it.
      if (j < slot.records.size()) choice.home = slot.records[j];
      if (choice.home && j < at_load.patterns().size() && unused(*choice.home) &&
          *choice.pattern == at_load.patterns()[j] && reads_as(*choice.home, *choice.pattern)) {
        choice.kept = true;
        choice.record = *choice.home;
      }
      // The same pattern elsewhere in the table, its own song's first.
      for (int pass = 0; pass < 2 && !choice.kept; ++pass) {
        // Pass 0 takes only records of the song's own slot and pass 1 only the rest; within a pass
        // the lowest offset that fits wins.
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
        if (const RecordRead* read = record_at(pieces, choice.record)) add_record(*read, kept);
      }
      choices.push_back(std::move(choice));
    }
  }

  return choices;
}

bool place_note_data(const MusicState& state, const TableRead& pieces,
                     PieceAllocator* allocator, std::vector<PatternChoice>* choices,
                     std::vector<std::string>* moves) {
  const NoteCodec codec(state.pitch_lut, state.engine);
  for (PatternChoice& choice : *choices) {
    if (choice.kept) continue;
    const NoteClock clock = state.engine.clock(state.image, choice.pattern->tempo());
    const std::vector<Byte> all =
        encode_note_data(codec, *choice.pattern, clock, &choice.channel_bytes);
    size_t at = 0;
    // Cuts the encoded run at the channel lengths: with lengths 10, 4, 0 and 6, channel 3 is bytes
    // 14 to 19 and channel 2 is empty.
    for (size_t c = 0; c < 4; ++c) {
      choice.channels[c].assign(all.begin() + static_cast<int64_t>(at),
                                all.begin() + static_cast<int64_t>(at + choice.channel_bytes[c]));
      at += choice.channel_bytes[c];
    }
  }
  // Places choice's channels over the record it replaces: first each channel whose bytes
  // come out the same, where it is; then channel 0 where it was; then each other channel
  // where it was, else within reach of channel 0. False, with nothing taken, when one of
  // them finds no place.
  const auto place_channels = [&](PatternChoice& choice, const RecordRead& replaced) {
    // Kept so that fail can give back what the channels placed so far have taken.
    const PieceAllocator before = *allocator;
    std::array<Address, 4> where = {};
    std::array<bool, 4> same = {};
    std::vector<std::pair<Address, std::vector<Byte>>> writes;
    std::vector<std::string> channel_moves;
    const auto fail = [&]() {
      *allocator = before;
      return false;
    };
    // Unchanged channels claim their bytes before any changed one is placed, so that a channel
    // that grew cannot be put over its unchanged neighbour.
    for (size_t c = 0; c < 4; ++c) {
      const std::vector<Byte>& bytes = choice.channels[c];
      same[c] = !bytes.empty() && image_holds(state.image, replaced.channels[c], bytes);
      if (!same[c]) continue;
      if (!allocator->take_at(replaced.channels[c].begin, bytes.size())) return fail();
      where[c] = replaced.channels[c].begin;
    }
    for (size_t c = 0; c < 4; ++c) {
      const std::vector<Byte>& bytes = choice.channels[c];
      if (bytes.empty() || same[c]) continue;
      const Region old = replaced.channels[c];
      if (!old.empty() && allocator->take_at(old.begin, bytes.size())) {
        where[c] = old.begin;
      } else if (c != 0) {
        const Address base = where[0];
        // The end is exclusive: for a base of 0x1a000 the region is 0x1a001 to 0x1a0ff, offsets 1
        // to 255.
        const std::optional<Address> found =
            allocator->take_best(bytes.size(), Region{base + 1, base + 0x100});
        if (!found) return fail();
        where[c] = *found;
        std::ostringstream move;
        move << pattern_text(choice.title, choice.number) << ": channel " << c;
        if (old.empty()) {
          move << " goes to " << where[c];
        } else {
          move << " moves from " << old.begin << " to " << where[c];
        }
        channel_moves.push_back(move.str());
      } else {
        return fail();
      }
      writes.push_back({where[c], bytes});
    }
    // Every other channel within reach of channel 0.
    for (size_t c = 1; c < 4; ++c) {
      if (choice.channels[c].empty()) continue;
      // Channels left at their old place have not been checked against channel 0 yet. The order
      // test comes first because the unsigned difference would wrap for a channel that lies before
      // it. With channel 0 at 0x1a000, 0x1a0ff passes and 0x1a100 fails.
      if (where[c] <= where[0] || where[c].value() - where[0].value() > 0xff) return fail();
    }
    // The choice and *moves change only from here on, once every channel has its place, so a
    // failed try leaves both untouched for the second pass.
    choice.writes = std::move(writes);
    for (std::string& move : channel_moves) moves->push_back(std::move(move));
    choice.where = where;
    choice.notes = where[0];
    return true;
  };
  // The first pass lets every pattern with old notes try its old place before the second takes
  // free bytes for whatever is left. A nonzero notes address marks a pattern as placed.
  for (int pass = 0; pass < 2; ++pass) {
    for (PatternChoice& choice : *choices) {
      if (choice.kept || choice.notes.value() != 0) continue;
      const RecordRead* replaced = choice.home ? record_at(pieces, *choice.home) : nullptr;
      const bool has_home = replaced != nullptr && !replaced->channels[0].empty();
      if (pass == 0) {
        // The result can be ignored: after a failure notes is still 0, and the second pass picks
        // the pattern up.
        if (has_home) place_channels(choice, *replaced);
        continue;
      }
      std::vector<Byte> all;
      for (const std::vector<Byte>& bytes : choice.channels) {
        all.insert(all.end(), bytes.begin(), bytes.end());
      }
      // Together, the offsets of channels 1 to 3 are the bytes before them.
      if (choice.channel_bytes[0] + choice.channel_bytes[1] + choice.channel_bytes[2] > 0xff) {
        return false;
      }
      std::optional<Address> at;
      if (has_home && allocator->take_at(replaced->channels[0].begin, all.size())) {
        at = replaced->channels[0].begin;
      } else {
        // Failing here ends the whole placement; bytes taken and moves noted for earlier patterns
        // are not undone.
        at = allocator->take_best(all.size(), kMusicBank);
        if (!at) return false;
        std::ostringstream move;
        move << pattern_text(choice.title, choice.number) << ": its note data ";
        if (has_home) {
          move << "moves from " << replaced->channels[0].begin << " to " << *at;
        } else {
          move << "goes to " << *at;
        }
        moves->push_back(move.str());
      }
      choice.notes = *at;
      uint64_t offset = 0;
      for (size_t c = 0; c < 4; ++c) {
        // An empty channel gets address 0. Lengths 10, 4, 0 and 6 from 0x1a000 on give 0x1a000,
        // 0x1a00a, 0 and 0x1a00e.
        choice.where[c] = choice.channels[c].empty() ? Address(0) : *at + static_cast<int64_t>(offset);
        offset += choice.channel_bytes[c];
      }
      choice.writes = {{*at, all}};
    }
  }
  return true;
}

}  // namespace ostinato

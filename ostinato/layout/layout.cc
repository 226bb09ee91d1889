// Planning a commit: where every byte of every song table goes, and the other regions that
// the same commit writes or must leave alone. Nothing here writes into the image.
#include "ostinato/layout/layout.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ostinato/formats/credits_codec.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/note_length_table.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/layout/room.h"
#include "ostinato/formats/title_format.h"

namespace ostinato {

const Song& song_or_empty(const SongMap& songs, SongTitle title) {
  static const Song* const kNoSong = new Song();
  const auto found = songs.find(title);
  return found != songs.end() ? found->second : *kNoSong;
}

std::vector<UsedBytes> known_structures(const ByteSet& credits_room) {
  std::vector<UsedBytes> used;
  add_known_structures(credits_room, &used);
  return used;
}

void add_known_structures(const ByteSet& credits_room, std::vector<UsedBytes>* used) {
  const auto add = [used](const Region& region, const char* name) {
    if (region.empty()) return;
    used->push_back({region.begin, region.end, name, /*ranged=*/true});
  };
  add(Region{kPitchTableAddress, kPitchTableAddress + 2 * kPitchTableEntries},
      "the pitch table as loaded");
  add(Region{kNoteLengthTableAddress,
             kNoteLengthTableAddress + kNoteLengthTableRows * kNoteLengthRowSize},
      "the note length table");
  // The title engine's noise sounds (three bytes at 2 + 4k), lengths and periods.
  add(Region{TitleTables::kNoiseTable,
             TitleTables::kNoiseTable + 2 + 4 * (Note::kTitleNoiseSounds - 1) + 3},
      "the title screen's noise sounds");
  add(Region{TitleTables::kLengthTable, TitleTables::kLengthTable + TitleTables::kLengthEntries},
      "the title screen's lengths");
  add(Region{TitleTables::kPeriodTable, TitleTables::kPeriodTable + 2 * TitleTables::kPeriods},
      "the title screen's periods");
  for (const Region& run : credits_room.runs()) add(run, "the credits' room");
}

std::array<Region, kSongTableCount> loader_codes(const Image& image, bool loaded) {
  std::array<Region, kSongTableCount> code = {};
  if (!loaded) return code;
  for (size_t k = 0; k < kSongTables.size(); ++k) {
    code[k] = loader_code(image, kSongTables[k].loader);
  }
  return code;
}

std::array<ByteSet, kSongTableCount> owned_rooms(
    const std::array<Footprint, kSongTableCount>& footprints, const ByteSet& credits_room,
    const std::array<Region, kSongTableCount>& loader_code) {
  // A byte of a table's span outside its footprint is its own when no structure and no
  // other table's footprint takes it, that is when no structure and no footprint at all
  // does: one set of what is taken serves every table.
  ByteSet taken = taken_bytes(known_structures(credits_room));
  for (const Region& code : loader_code) taken.add(code);
  for (const Footprint& footprint : footprints) taken.add(footprint.bytes);
  std::array<ByteSet, kSongTableCount> owned;
  for (int i = 0; i < kSongTableCount; ++i) {
    owned[i] = taken.missing_from(footprints[i].bytes.span());
    owned[i].add(footprints[i].bytes);
  }
  return owned;
}

std::array<ByteSet, kSongTableCount> owned_bytes(
    const std::array<Footprint, kSongTableCount>& footprints, const ByteSet& credits_room,
    const std::array<Region, kSongTableCount>& loader_code, Engine engine, bool loaded) {
  // The game's own image: a table owns the span of its footprint.
  if (engine.grows_into_free_space_only() && loaded) {
    return owned_rooms(footprints, credits_room, loader_code);
  }
  std::array<ByteSet, kSongTableCount> owned;
  for (int i = 0; i < kSongTableCount; ++i) owned[i] = footprints[i].bytes;
  return owned;
}

std::optional<TablePlan> plan_table(const MusicState& state, Address table,
                                    absl::Span<const SongTitle> titles) {
  const SongTable* info = nullptr;
  for (int i = 0; i < kSongTableCount; ++i) {
    if (state.tables[i] == table) {
      info = &kSongTables[i];
      break;
    }
  }
  if (info == nullptr) return std::nullopt;
  // A table that the engine does not handle is not written: it stays as loaded. The
  // songs are written in the engine of their own table, wherever it lies.
  const Engine engine =
      titles.empty() ? state.engine.for_table(*info) : state.engine.for_title(titles.front());
  for (SongTitle title : titles) {
    if (!engine.handles(title)) return std::nullopt;
  }
  // Title-screen songs as loaded stay as loaded, byte for byte, whatever the title engine
  // makes of them.
  if (!engine.uses_pitch_table() && state.title_songs_as_loaded) return std::nullopt;

  TablePlan plan;
  plan.owner = info;
  plan.table = table;
  // The slot bytes, the empty sequence, and each song's sequence and metadata records.
  uint64_t head_size = 8 + 1;
  Byte offset(8);
  plan.sequences.reserve(titles.size());
  for (SongTitle title : titles) {
    plan.sequences.push_back({title, offset, Byte(0), {}});
    const Song& song = song_or_empty(state.songs, title);
    offset = offset + static_cast<int64_t>(song.sequence_length() + 1);
    head_size += song.metadata_length();
  }
  plan.empty_sequence = offset;

  plan.slots.reserve(info->slots.size());
  for (int position : info->slots) {
    const bool empty =
        position == SongTable::kEmptySlot || static_cast<size_t>(position) >= titles.size();
    plan.slots.push_back(empty ? plan.empty_sequence : plan.sequences[position].offset);
  }

  Byte metadata = plan.empty_sequence + 1;
  size_t pattern_count = 0;
  for (size_t i = 0; i < titles.size(); ++i) {
    const Song& song = song_or_empty(state.songs, titles[i]);
    plan.sequences[i].first_metadata = metadata;
    plan.sequences[i].bytes = sequence_bytes(song, metadata);
    pattern_count += song.patterns().size();
    for (const Pattern& pattern : song.patterns()) metadata = metadata + pattern.meta_data_size();
  }
  plan.head_size = head_size;

  const NoteCodec codec(state.pitch_lut, engine);
  Address note_data = table + metadata.value();
  metadata = plan.empty_sequence + 1;
  plan.patterns.reserve(pattern_count);
  for (SongTitle title : titles) {
    const std::vector<Pattern>& patterns = song_or_empty(state.songs, title).patterns();
    for (size_t p = 0; p < patterns.size(); ++p) {
      PatternPlan pattern{};
      pattern.title = title;
      pattern.number = p;
      pattern.metadata_offset = metadata;
      pattern.note_data_address = note_data;
      pattern.note_data = engine.encode_note_data(codec, state.image, state.title_tables,
                                                   patterns[p], &pattern.channel_bytes);
      pattern.note_region =
          Region{note_data, note_data + static_cast<int64_t>(pattern.note_data.size())};
      pattern.metadata =
          encode_metadata(metadata_of(patterns[p], note_data, pattern.channel_bytes));
      metadata = metadata + static_cast<int64_t>(pattern.metadata.size());
      note_data = note_data + static_cast<int64_t>(pattern.note_data.size());
      plan.patterns.push_back(std::move(pattern));
    }
  }
  plan.region = Region{table, table + static_cast<int64_t>(head_size)};
  plan.bytes.add(plan.region);
  for (const PatternPlan& pattern : plan.patterns) {
    plan.region.add(pattern.note_data_address, pattern.note_data.size());
    plan.bytes.add(pattern.note_data_address, pattern.note_data.size());
  }
  return plan;
}

void plan_other_regions(const MusicState& state, Layout* layout) {
  // A Rom whose file did not open holds no loader code (loader_codes).
  layout->loader_code = state.loader_code;
  const int64_t pitch_bytes = 2 * static_cast<int64_t>(state.pitch_lut.size());
  layout->pitch_table = Region{kPitchTableAddress, kPitchTableAddress + pitch_bytes};
  layout->credits = state.credits;
}

Layout plan_layout(const MusicState& state) {
  Layout layout;
  for (size_t i = 0; i < kSongTables.size(); ++i) {
    const SongTable& info = kSongTables[i];
    std::optional<TablePlan> plan = plan_table(state, state.tables[i], info.titles());
    if (plan) {
      plan->owner = &info;
      layout.tables.push_back(std::move(*plan));
    }
  }
  plan_other_regions(state, &layout);
  return layout;
}

}  // namespace ostinato

// Planning a commit: where every byte of every song table goes, and the other regions that
// the same commit writes or must leave alone. Nothing here writes into the image.
#include "ostinato/layout/layout.h"

#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "absl/strings/str_format.h"
#include "ostinato/formats/credits_codec.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/note_length_table.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/layout/room.h"
#include "ostinato/formats/title_format.h"

namespace ostinato {

namespace {

// The song of title; a title that has none (only in a Rom whose file did not open) is
// planned as an empty song.
const Song& song_of(const MusicState& state, SongTitle title) {
  static const Song* const kNoSong = new Song();
  const auto found = state.songs.find(title);
  return found != state.songs.end() ? found->second : *kNoSong;
}

}  // namespace

std::vector<UsedBytes> known_structures(const ByteSet& credits_room) {
  std::vector<UsedBytes> used;
  const auto add = [&used](const Region& region, const std::string& name) {
    if (region.empty()) return;
    used.push_back({region.begin, region.end, name + " (" + range_text(region) + ")"});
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
  return used;
}

std::array<ByteSet, kSongTableCount> owned_rooms(
    const Image& image, const std::array<Footprint, kSongTableCount>& footprints,
    const ByteSet& credits_room) {
  ByteSet structures = taken_bytes(known_structures(credits_room));
  for (size_t k = 0; k < kSongTables.size(); ++k) {
    structures.add(walk_loader_code(image, kSongTables[k].loader).code);
  }
  std::array<ByteSet, kSongTableCount> owned;
  for (int i = 0; i < kSongTableCount; ++i) {
    ByteSet others = structures;
    for (int k = 0; k < kSongTableCount; ++k) {
      if (k != i) others.add(footprints[k].bytes);
    }
    owned[i] = others.missing_from(footprints[i].bytes.span());
    owned[i].add(footprints[i].bytes);
  }
  return owned;
}

std::array<ByteSet, kSongTableCount> owned_bytes(
    const Image& image, const std::array<Footprint, kSongTableCount>& footprints,
    const ByteSet& credits_room, Engine engine, bool loaded) {
  // The game's own image: a table owns the span of its footprint.
  if (engine.grows_into_free_space_only() && loaded) {
    return owned_rooms(image, footprints, credits_room);
  }
  std::array<ByteSet, kSongTableCount> owned;
  for (int i = 0; i < kSongTableCount; ++i) owned[i] = footprints[i].bytes;
  return owned;
}

std::string range_text(const Region& region) {
  // As operator<< writes each Address, without a stream for every region named.
  return absl::StrFormat("0x%06x-0x%06x", region.begin.value(), (region.end - 1).value());
}

std::string table_text(const SongTable& owner, Address table) {
  std::ostringstream out;
  out << "Song table " << owner.name << " at " << table;
  return out.str();
}

std::string bytes_text(uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string TableMove::message() const {
  std::ostringstream out;
  out << "Song table " << owner->name << " does not fit at " << from << " and moves to " << to
      << ": it needs " << bytes_text(size) << ", and the free run " << range_text(run)
      << " holds " << run.size();
  return out.str();
}

std::optional<TablePlan> plan_table(const MusicState& state, Address table,
                                    const std::vector<SongTitle>& titles) {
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
    const Song& song = song_of(state, title);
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
    const Song& song = song_of(state, titles[i]);
    plan.sequences[i].first_metadata = metadata;
    plan.sequences[i].bytes = encode_sequence(sequence_offsets(song, metadata));
    pattern_count += song.patterns().size();
    for (const Pattern& pattern : song.patterns()) metadata = metadata + pattern.meta_data_size();
  }
  plan.head_size = head_size;

  const NoteCodec codec(state.pitch_lut, engine);
  Address note_data = table + metadata.value();
  metadata = plan.empty_sequence + 1;
  plan.patterns.reserve(pattern_count);
  for (SongTitle title : titles) {
    const std::vector<Pattern>& patterns = song_of(state, title).patterns();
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

namespace {

// The regions of layout besides the tables: the loader code, the pitch table, the credits.
void plan_other_regions(const MusicState& state, Layout* layout) {
  for (size_t i = 0; i < kSongTables.size(); ++i) {
    // A Rom whose file did not open holds no loader code.
    if (state.loaded) {
      layout->loader_code[i] = walk_loader_code(state.image, kSongTables[i].loader).code;
    }
  }
  const int64_t pitch_bytes = 2 * static_cast<int64_t>(state.pitch_lut.size());
  layout->pitch_table = Region{kPitchTableAddress, kPitchTableAddress + pitch_bytes};
  layout->credits = state.credits;
}

}  // namespace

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

bool LayoutCheck::refused() const {
  for (const LayoutProblem& problem : problems) {
    if (problem.refuses) return true;
  }
  return false;
}

namespace {

// Moves plan's table, when it does not fit where it is planned and no loader line placed
// it, to the smallest free run that holds it; records the move in *moves and the new
// address in *state. A table whose loader code cannot be moved stays, with the reason in
// *problems.
void place_table(MusicState* state, const Layout& layout, TablePlan* plan,
                 std::vector<TableMove>* moves, std::vector<LayoutProblem>* problems) {
  const int row = static_cast<int>(plan->owner - kSongTables.data());
  if (state->placed_by_user[row]) return;
  const ByteSet& own = state->owned[row];
  const std::vector<UsedBytes> used = used_by_others(*state, layout, plan->owner);
  if (room_refusal(state->image, "", plan->bytes, own, used).empty()) return;
  const std::string walk = walk_problem(state->image, plan->owner->loader);
  if (!walk.empty()) {
    problems->push_back({true, table_text(*plan->owner, plan->table) +
                                   " does not fit where it is, and cannot move: " + walk});
    return;
  }
  const std::vector<Region> runs = free_bytes(state->image, kMusicBank, used, own).runs();
  const std::optional<Region> run = smallest_run(runs, plan->region.size());
  if (!run) return;  // the check refuses it, with the largest free run
  const Address from = plan->table;
  state->tables[row] = run->begin;
  std::optional<TablePlan> moved = plan_table(*state, run->begin, plan->owner->titles());
  if (!moved) {
    state->tables[row] = from;
    return;
  }
  moved->owner = plan->owner;
  moves->push_back({plan->owner, from, run->begin, plan->region.size(), *run});
  *plan = std::move(*moved);
}

// The tables of the game's own image, planned one after the other in writing order into
// check's layout: each main-engine table over its pieces as loaded when it can be (see
// plan_kept_table), else laid out afresh where it is or, when it does not fit there, in
// the smallest free run that holds it. The bytes that a written table stops using are
// freed.
void plan_game_tables(MusicState* state, LayoutCheck* check) {
  Layout& layout = check->layout;
  plan_other_regions(*state, &layout);
  for (size_t i = 0; i < kSongTables.size(); ++i) {
    const SongTable& info = kSongTables[i];
    const bool kept_path = state->loaded && state->engine.for_table(info).keeps_pieces() &&
                           state->tables[i] == state->footprints[i].table;
    if (kept_path && !songs_changed(*state, static_cast<int>(i))) continue;
    if (kept_path) {
      const std::vector<UsedBytes> used = used_by_others(*state, layout, &info);
      const ByteSet room = free_bytes(state->image, kMusicBank, used, state->owned[i]);
      KeptTable kept = plan_kept_table(*state, static_cast<int>(i), room, taken_bytes(used));
      if (kept.outcome == KeptTable::Outcome::kUnchanged) continue;
      if (kept.outcome == KeptTable::Outcome::kPlanned) {
        layout.freed.add(kept.freed);
        for (std::string& move : kept.moves) check->piece_moves.push_back(std::move(move));
        layout.tables.push_back(std::move(kept.plan));
        continue;
      }
    }
    std::optional<TablePlan> plan = plan_table(*state, state->tables[i], info.titles());
    if (!plan) continue;
    plan->owner = &info;
    place_table(state, layout, &*plan, &check->moves, &check->problems);
    // What the table owned and no longer takes, wherever it went, is free room now.
    if (state->loaded) layout.freed.add(state->owned[i]);
    layout.tables.push_back(std::move(*plan));
  }
  // Nothing that the save writes, or that the game uses, is freed.
  ByteSet kept_clear;
  for (const TablePlan& plan : layout.tables) kept_clear.add(plan.bytes);
  kept_clear.add(layout.pitch_table);
  kept_clear.add(layout.credits);
  for (const Region& code : layout.loader_code) kept_clear.add(code);
  ByteSet freed;
  for (const Region& run : layout.freed.runs()) freed.add(kept_clear.missing_from(run));
  layout.freed = freed;
}

}  // namespace

absl::StatusOr<LayoutCheck> check_commit(const MusicState& as_is) {
  LayoutCheck check;
  absl::StatusOr<StablePitchTable> rebuilt =
      as_is.engine.rebuild_pitch_table(as_is.songs, as_is.pitch_lut);
  if (!rebuilt.ok()) return rebuilt.status();
  check.pitch_table = rebuilt->lut;
  const std::string pitch_refusal = pitch_limit_refusal(as_is, *rebuilt);
  // The same state, through the rebuilt pitch table.
  MusicState state{as_is.image,        as_is.songs,          as_is.tables,
                   as_is.footprints,   check.pitch_table,    as_is.engine,
                   as_is.loaded,       as_is.credits,        as_is.credits_room,
                   as_is.placed_by_user, as_is.text_lines,   as_is.title_tables,
                   as_is.title_times_at_load, as_is.title_songs_as_loaded,
                   as_is.songs_at_load, as_is.owned};
  if (state.engine.grows_into_free_space_only()) {
    plan_game_tables(&state, &check);
    const ByteSet none;
    check.free_room = free_bytes(state.image, kMusicBank,
                                 used_by_others(state, check.layout, nullptr), none)
                          .runs();
  } else {
    check.layout = plan_layout(state);
  }
  if (!pitch_refusal.empty()) check.problems.push_back({true, pitch_refusal});
  for (LayoutProblem& problem : check_layout(state, check.layout)) {
    check.problems.push_back(std::move(problem));
  }
  return check;
}

absl::Status log_problems(const std::vector<LayoutProblem>& problems) {
  // The last refusal is what the caller reports, after everything else has been logged.
  size_t last_refusal = problems.size();
  for (size_t i = 0; i < problems.size(); ++i) {
    if (problems[i].refuses) last_refusal = i;
  }
  for (size_t i = 0; i < problems.size(); ++i) {
    if (i == last_refusal) continue;
    if (problems[i].refuses) {
      LOG(ERROR) << problems[i].message;
    } else {
      LOG(WARNING) << problems[i].message;
    }
  }
  if (last_refusal == problems.size()) return absl::OkStatus();
  return absl::FailedPreconditionError(problems[last_refusal].message);
}

}  // namespace ostinato

// Checking a commit: the pitch table rebuilt, every table planned through it (those of
// the game's own image one after the other, over their pieces as loaded or moved to free
// room), and every rule of the layout checked. Nothing here writes into the image.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ostinato/formats/pitch_table.h"
#include "ostinato/formats/relocation.h"
#include "ostinato/layout/layout.h"
#include "ostinato/layout/room.h"

namespace ostinato {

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
  if (within_footprint(plan->bytes, own)) return;  // what others use is not asked then
  const std::vector<UsedBytes> used = used_by_others(*state, layout, plan->owner);
  if (room_refusal_reason(state->image, plan->bytes, own, used).empty()) return;
  const std::string walk = walk_problem(state->image, plan->owner->loader);
  if (!walk.empty()) {
    problems->push_back({true, table_text(*plan->owner, plan->table) +
                                   " does not fit where it is, and cannot move: " + walk});
    return;
  }
  const std::vector<Region> runs =
      free_bytes(state->bank_free, kMusicBank, taken_bytes(used), own).runs();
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
      const ByteSet taken = taken_bytes(used);
      const ByteSet room = free_bytes(state->bank_free, kMusicBank, taken, state->owned[i]);
      KeptTable kept = plan_kept_table(*state, static_cast<int>(i), room, taken);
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
  layout.freed.remove(kept_clear);
}

}  // namespace

absl::StatusOr<LayoutCheck> check_commit(const MusicState& as_is) {
  MusicState copy = as_is;
  return check_commit(std::move(copy));
}

absl::StatusOr<LayoutCheck> check_commit(MusicState&& as_is, bool with_free_room) {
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
                   as_is.songs_at_load, std::move(as_is.owned), as_is.loader_code,
                   std::move(as_is.bank_free)};
  if (state.engine.grows_into_free_space_only()) {
    plan_game_tables(&state, &check);
    if (with_free_room) {
      const ByteSet none;
      check.free_room =
          free_bytes(state.bank_free, kMusicBank,
                     taken_bytes(used_by_others(state, check.layout, nullptr)), none)
              .runs();
    }
  } else {
    check.layout = plan_layout(state);
  }
  if (!pitch_refusal.empty()) check.problems.push_back({true, pitch_refusal});
  for (LayoutProblem& problem : check_layout(state, check.layout)) {
    check.problems.push_back(std::move(problem));
  }
  return check;
}

}  // namespace ostinato

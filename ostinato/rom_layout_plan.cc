// Planning a commit: where every byte of every song table goes, and the other regions that
// the same commit writes or must leave alone. Nothing here writes into the image.
#include <optional>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/rom.h"
#include "ostinato/rom_layout.h"

namespace ostinato {

using SongTitle = Rom::SongTitle;

namespace {
constexpr int kE = TableInfo::kEmptySlot;
}  // namespace

// In the order the tables are written, which is also the order in which a table address
// picks its slot map when two loaders share one table.
const std::array<TableInfo, 5> kTables = {{
    {Rom::kTitleScreenLoader, "Title", 1, 5, {0, 1, 2, 3, 4, kE, kE, kE}},
    {Rom::kOverworldLoader, "Overworld", 6, 4, {0, 1, 2, 2, 3, kE, kE, kE}},
    {Rom::kTownLoader, "Town", 10, 4, {0, 1, 2, 2, 3, kE, kE, kE}},
    {Rom::kPalaceLoader, "Palace", 14, 5, {0, 1, 1, 2, 3, kE, 4, kE}},
    {Rom::kGreatPalaceLoader, "GreatPalace", 19, 7, {0, 1, 2, 3, 4, 5, 6, kE}},
}};

std::vector<SongTitle> titles_of(const TableInfo& info) {
  std::vector<SongTitle> titles;
  for (int i = 0; i < info.title_count; ++i) {
    titles.push_back(static_cast<SongTitle>(info.first_title + i));
  }
  return titles;
}

namespace {

// The song of title; a title that has none (only in a Rom whose file did not open) is
// planned as an empty song.
const Song& song_of(const Rom& rom, SongTitle title) {
  static const Song* const kNoSong = new Song();
  return rom.has_song(title) ? rom.song(title) : *kNoSong;
}

}  // namespace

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
  // The game's title screen plays its songs with an engine of its own (game_engine): they
  // are not written, and their table stays as loaded.
  for (SongTitle title : titles) {
    if (!rom.handles_song(title)) return std::nullopt;
  }

  TablePlan plan;
  plan.owner = info;
  plan.info = info;
  plan.table = table;
  uint64_t head_size = 8;
  Byte offset(8);
  plan.sequences.reserve(titles.size());
  for (SongTitle title : titles) {
    plan.sequences.push_back({title, offset, Byte(0), {}});
    const int64_t size = static_cast<int64_t>(song_of(rom, title).sequence_length() + 1);
    offset = offset + size;
    head_size += size;
  }
  plan.empty_sequence = offset;
  head_size += 1;

  plan.slots.reserve(info->slots.size());
  for (int position : info->slots) {
    const bool empty =
        position == TableInfo::kEmptySlot || static_cast<size_t>(position) >= titles.size();
    plan.slots.push_back(empty ? plan.empty_sequence : plan.sequences[position].offset);
  }

  Byte metadata = plan.empty_sequence + 1;
  size_t pattern_count = 0;
  for (size_t i = 0; i < titles.size(); ++i) {
    const Song& song = song_of(rom, titles[i]);
    plan.sequences[i].first_metadata = metadata;
    plan.sequences[i].bytes = song.sequence_data(metadata);
    pattern_count += song.patterns().size();
    for (const Pattern& pattern : song.patterns()) {
      metadata = metadata + pattern.meta_data_size();
      head_size += static_cast<uint64_t>(pattern.meta_data_size());
    }
  }
  plan.head_size = head_size;

  Address note_data = table + metadata.value();
  metadata = plan.empty_sequence + 1;
  plan.patterns.reserve(pattern_count);
  for (SongTitle title : titles) {
    const std::vector<Pattern>& patterns = song_of(rom, title).patterns();
    for (size_t p = 0; p < patterns.size(); ++p) {
      PatternPlan pattern{title,     p,
                          metadata,  patterns[p].meta_data(note_data),
                          note_data, rom.encode_pattern(patterns[p]),
                          {}};
      for (Pattern::Channel channel : Pattern::kChannels) {
        pattern.channel_bytes[channel] = patterns[p].note_data_length(channel);
      }
      metadata = metadata + static_cast<int64_t>(pattern.metadata.size());
      note_data = note_data + static_cast<int64_t>(pattern.note_data.size());
      plan.patterns.push_back(std::move(pattern));
    }
  }
  plan.region = Region{table, table + static_cast<int64_t>(head_size)};
  for (const PatternPlan& pattern : plan.patterns) {
    plan.region.add(pattern.note_data_address, pattern.note_data.size());
  }
  return plan;
}

Layout plan_layout(const Rom& rom) {
  Layout layout;
  for (size_t i = 0; i < kTables.size(); ++i) {
    const TableInfo& info = kTables[i];
    std::optional<TablePlan> plan = plan_table(rom, rom.song_table(info.loader), titles_of(info));
    if (plan) {
      plan->owner = &info;
      layout.tables.push_back(std::move(*plan));
    }
    // A Rom whose file did not open holds no loader code.
    if (rom.loaded()) layout.loader_code[i] = walk_loader_code(rom, info.loader).code;
  }
  const int64_t pitch_bytes = 2 * static_cast<int64_t>(rom.pitch_lut().size());
  layout.pitch_table = Region{Rom::kPitchLUTAddress, Rom::kPitchLUTAddress + pitch_bytes};
  layout.credits =
      Region{Rom::kCreditsTableAddress, rom.credits_write_end(Rom::kCreditsTableAddress)};
  return layout;
}

bool LayoutCheck::refused() const {
  for (const LayoutProblem& problem : problems) {
    if (problem.refuses) return true;
  }
  return false;
}

LayoutCheck check_commit(Rom& rom) {
  rom.rebuild_pitch_lut();
  LayoutCheck check;
  check.layout = plan_layout(rom);
  check.problems = check_layout(rom, check.layout);
  return check;
}

void log_problems(const std::vector<LayoutProblem>& problems, bool fatal) {
  // When fatal, the last refusal waits until everything else has been logged.
  size_t last_refusal = problems.size();
  if (fatal) {
    for (size_t i = 0; i < problems.size(); ++i) {
      if (problems[i].refuses) last_refusal = i;
    }
  }
  for (size_t i = 0; i < problems.size(); ++i) {
    if (i == last_refusal) continue;
    if (problems[i].refuses) {
      LOG(ERROR) << problems[i].message;
    } else {
      LOG(WARNING) << problems[i].message;
    }
  }
  if (last_refusal < problems.size()) LOG(QFATAL) << problems[last_refusal].message;
}

}  // namespace ostinato

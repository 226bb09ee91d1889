// The rules that a planned commit must keep. Each rule adds its problems to a list; a
// refusal names the song table by its loader name, the song and pattern where the rule
// breaks (patterns numbered from 1, as the music text numbers them), and the figures.
//
// Example: a town table whose songs and metadata take 256 bytes gives
//   Song table Town at 0x01a3ca does not fit its one-byte offsets: its song table,
//   sequences and metadata need 256 bytes, and 255 are available; the metadata of
//   TownTheme pattern 41 is the first that does not fit
#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ostinato/formats/credits_codec.h"
#include "ostinato/layout/layout.h"
#include "ostinato/layout/misfit.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/layout/room.h"

namespace ostinato {

namespace {

using Problems = std::vector<LayoutProblem>;

// The most bytes from the table address that one-byte offsets reach for the slots,
// sequences and metadata; the most entries of a sequence (music_format.h); the largest
// channel offset.
constexpr uint64_t kHeadLimit = 255;
constexpr uint64_t kSequenceLimit = kMaxSequenceEntries;
constexpr uint64_t kChannelOffsetLimit = 255;

// "Song table Town at 0x01a3ca".
std::string table_text(const TablePlan& plan) { return table_text(*plan.owner, plan.table); }

// ": it needs <needed> bytes, and <available> are available".
std::string figures(uint64_t needed, uint64_t available) {
  std::ostringstream out;
  out << ": it needs " << bytes_text(needed) << ", and " << available
      << (available == 1 ? " is" : " are") << " available";
  return out.str();
}

// Whether engine stores every note of notes on channel (Engine::can_store), told by bit
// operations on each note rather than comparisons, which the instrumented builds trace
// one call each. A duration code is below kNoCode (0xff), so (code + 1) >> 8 is 0 for
// one; a rest of code 0x00 (pitch and code 0) gives (0x10000 - 0) >> 16 = 1, any other
// note 0.
bool all_storable(Engine engine, const std::vector<Note>& notes, Pattern::Channel channel) {
  uint32_t no_code = 0;
  uint32_t one_unit_rest = 0;
  for (const Note& note : notes) {
    const uint32_t code = note.duration();
    no_code |= (code + 1) >> 8;
    one_unit_rest |= (0x10000 - (note.pitch().value() | code)) >> 16;
  }
  return no_code == 0 && (one_unit_rest == 0 || engine.stores_one_unit_rest(channel));
}

// Sequence entries that name no pattern, and notes that the engine cannot store.
void check_songs(const MusicState& state, const TablePlan& plan, Problems* problems) {
  for (const SequencePlan& sequence : plan.sequences) {
    const auto found = state.songs.find(sequence.title);
    if (found == state.songs.end()) continue;
    const Song& song = found->second;
    const uint64_t count = song.pattern_count();
    for (size_t i = 0; i < song.sequence().size(); ++i) {
      const uint64_t number = song.sequence()[i].value();
      if (number < count) continue;
      std::ostringstream out;
      out << "Cannot write song " << sequence.title << ": sequence entry " << i + 1
          << " names pattern " << number + 1 << ", but the song has " << count
          << (count == 1 ? " pattern" : " patterns");
      problems->push_back({true, out.str()});
    }
    // The title engine's notes are checked with its other rules (check_title_table).
    if (!state.engine.for_table(*plan.owner).uses_pitch_table()) continue;
    for (size_t p = 0; p < song.patterns().size(); ++p) {
      for (Pattern::Channel channel : Pattern::kChannels) {
        const std::vector<Note>& notes = song.patterns()[p].notes(channel);
        if (all_storable(state.engine, notes, channel)) continue;
        for (size_t i = 0; i < notes.size(); ++i) {
          if (state.engine.can_store(notes[i], channel)) continue;
          const std::string why = state.engine.unstorable(notes[i], channel);
          std::ostringstream out;
          out << "Cannot write song " << sequence.title << ": pattern " << p + 1 << ", channel "
              << static_cast<int>(channel) << ": note " << i + 1 << " (" << notes[i] << ") "
              << why;
          problems->push_back({true, out.str()});
        }
      }
    }
  }
}

// A sequence's positions are counted in one byte.
void check_sequences(const TablePlan& plan, Problems* problems) {
  for (const SequencePlan& sequence : plan.sequences) {
    const uint64_t entries = sequence.bytes.size() - 1;
    if (entries <= kSequenceLimit) continue;
    std::ostringstream out;
    out << table_text(plan) << ": the sequence of " << sequence.title << " has " << entries
        << " entries, and a sequence holds at most " << kSequenceLimit;
    problems->push_back({true, out.str()});
  }
}

// The slots, sequences and metadata are reached through one-byte offsets.
void check_head(const TablePlan& plan, Problems* problems) {
  if (plan.head_size <= kHeadLimit) return;
  std::ostringstream out;
  out << table_text(plan) << " does not fit its one-byte offsets: its song table, sequences "
      << "and metadata need " << plan.head_size << " bytes, and " << kHeadLimit << " are available"
      << first_misfit(plan, Region{plan.table + kHeadLimit, Address(UINT32_MAX)});
  problems->push_back({true, out.str()});
}

// The metadata keeps the offsets of channels 1, 2 and 3 in one byte each.
void check_channel_offsets(const TablePlan& plan, Problems* problems) {
  static const char* const kBefore[] = {"", "channel 0 needs", "channels 0 and 1 need",
                                        "channels 0 to 2 need"};
  // A kept table places each channel within reach of its pattern's pointer itself.
  if (plan.kept) return;
  for (const PatternPlan& pattern : plan.patterns) {
    uint64_t offset = 0;
    for (int channel = 0; channel < 4; ++channel) {
      if (channel > 0 && pattern.channel_bytes[channel] != 0 && offset > kChannelOffsetLimit) {
        std::ostringstream out;
        out << table_text(plan) << ": " << pattern_text(pattern.title, pattern.number)
            << " does not fit the one-byte offset of its channel " << channel << ": "
            << kBefore[channel] << " " << offset << " bytes, and " << kChannelOffsetLimit
            << " are available";
        problems->push_back({true, out.str()});
      }
      offset += pattern.channel_bytes[channel];
    }
  }
}

// The table is found through the loader's operand, and its note data through 16-bit
// pointers, both into the music bank.
void check_bank(const TablePlan& plan, Problems* problems) {
  if (plan.table < kMusicBank.begin) {
    std::ostringstream out;
    out << table_text(plan) << " lies outside the music bank (" << range_text(kMusicBank)
        << "), which the loader's operand names: give a CPU address"
        << " from 0x8000 to 0xffff";
    problems->push_back({true, out.str()});
    return;
  }
  if (plan.region.end <= kMusicBank.end) return;
  const uint64_t available =
      plan.table < kMusicBank.end ? kMusicBank.end.value() - plan.table.value() : 0;
  std::ostringstream out;
  out << table_text(plan) << " does not fit the music bank"
      << figures(plan.region.size(), available) << " up to " << (kMusicBank.end - 1)
      << ", the last address a note-data pointer reaches"
      << first_misfit(plan, Region{kMusicBank.end, Address(UINT32_MAX)});
  problems->push_back({true, out.str()});
}

// A refusal of plan, whose bytes reach into other, described by other_text.
LayoutProblem overlap(const TablePlan& plan, const Region& other, const std::string& other_text) {
  const uint64_t available =
      other.begin > plan.table ? other.begin.value() - plan.table.value() : 0;
  std::ostringstream out;
  out << table_text(plan) << " runs into " << other_text << figures(plan.region.size(), available)
      << first_misfit(plan, other);
  return {true, out.str()};
}

// No two regions that the commit writes, or the loader code, have a byte in common.
void check_overlaps(const Layout& layout, Problems* problems) {
  const std::vector<TablePlan>& tables = layout.tables;
  for (size_t i = 0; i < tables.size(); ++i) {
    for (size_t j = i + 1; j < tables.size(); ++j) {
      if (!tables[i].region.overlaps(tables[j].region)) continue;
      // Told from the lower table, which runs into the upper one (the earlier at a tie).
      const bool lower_first = tables[i].region.begin <= tables[j].region.begin;
      const TablePlan& lower = lower_first ? tables[i] : tables[j];
      const TablePlan& upper = lower_first ? tables[j] : tables[i];
      std::ostringstream other;
      other << "song table " << upper.owner->name << " (" << range_text(upper.region)
            << "), which is written " << (lower_first ? "after" : "before") << " it";
      problems->push_back(overlap(lower, upper.region, other.str()));
    }
  }
  for (const TablePlan& plan : tables) {
    if (plan.region.overlaps(layout.pitch_table)) {
      problems->push_back(overlap(
          plan, layout.pitch_table,
          "the pitch table (" + range_text(layout.pitch_table) + "), which the same save writes"));
    }
    if (plan.region.overlaps(layout.credits)) {
      problems->push_back(
          overlap(plan, layout.credits,
                  "the credits (" + range_text(layout.credits) + "), which the same save writes"));
    }
    for (size_t k = 0; k < kSongTables.size(); ++k) {
      const Region& code = layout.loader_code[k];
      if (!plan.region.overlaps(code)) continue;
      problems->push_back(overlap(
          plan, code,
          std::string("the ") + kSongTables[k].name + " loader code (" + range_text(code) + ")"));
    }
  }
}

// A short file: what the save writes must lie within the bytes that were read, since the
// rest of the image is not the game's but zeros put there by the load.
void check_loaded_size(const MusicState& state, const Layout& layout, Problems* problems) {
  const size_t loaded = state.image.loaded_size();
  if (loaded >= Image::kHeaderSize + Image::kSize) return;
  const Address read_end(
      static_cast<uint32_t>(loaded > Image::kHeaderSize ? loaded - Image::kHeaderSize : 0));
  const auto check = [&](const Region& region, const std::string& text) {
    if (region.empty() || region.end <= read_end) return;
    std::ostringstream out;
    out << text << " (" << range_text(region) << ") lies beyond the end of the short file,"
        << " whose image stops before " << read_end << " (" << loaded
        << " bytes were read): a save would write it over zeros that are not the game's";
    problems->push_back({true, out.str()});
  };
  for (const TablePlan& plan : layout.tables) check(plan.region, table_text(plan));
  check(layout.pitch_table, "The pitch table");
  check(layout.credits, "The credits");
}

}  // namespace

std::vector<LayoutProblem> check_layout(const MusicState& state, const Layout& layout) {
  Problems problems;
  for (const TablePlan& plan : layout.tables) {
    check_songs(state, plan, &problems);
    check_sequences(plan, &problems);
    check_head(plan, &problems);
    check_channel_offsets(plan, &problems);
    check_bank(plan, &problems);
    if (!state.engine.for_table(*plan.owner).uses_pitch_table()) {
      check_title_table(state, plan, &problems);
    }
  }
  check_overlaps(layout, &problems);
  check_footprints(state, layout, &problems);
  check_loaded_size(state, layout, &problems);
  return problems;
}

}  // namespace ostinato

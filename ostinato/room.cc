// The room rule: a table's bytes beyond its footprint, one by one, against the free space
// at load and the other structures of the image, which the layout names.
#include "ostinato/room.h"

#include <sstream>

#include "ostinato/credits_codec.h"
#include "ostinato/pitch_table.h"

namespace ostinato {

// Decides whether a song table may take the bytes from begin up to, not including, end, and
// collects the ranges that it must keep clear of. The walk stops at the first byte that is outside
// the table's old footprint and is either listed in used or was not free at load; that byte gives
// the refusal text, and an empty string means that the table fits. The list from used_by_others is
// meant as the used argument, and its order matters: where ranges overlap, the earliest entry is
// the one named.
std::string room_refusal(const Image& image, const std::string& table_text, Address begin,
                         Address end, Address footprint_begin, Address footprint_end,
                         const std::vector<UsedBytes>& used) {
  for (Address a = begin; a < end; a = a + 1) {
    if (footprint_begin <= a && a < footprint_end) continue;  // its own old bytes
    std::ostringstream why;
    for (const UsedBytes& other : used) {
      if (other.begin <= a && a < other.end) {
        why << a << " is used by " << other.name;
        break;
      }
    }
    // An empty why means that no listed structure claims the byte. Only then does was_free decide,
    // so a byte that was free at load is still refused once something else takes it.
    if (why.str().empty()) {
      if (image.was_free(a)) continue;
      why << a << " held " << image.getc(a) << " when the image was loaded";
    }
    std::ostringstream out;
    out << table_text << " grows past the bytes that its songs took when the image was loaded";
    // An empty footprint has no last byte to print, so the range is left out.
    if (footprint_begin < footprint_end) {
      out << " (" << footprint_begin << "-" << (footprint_end - 1) << ")";
    }
    // The available count is the distance from begin to the first refused byte: with begin
    // 0x1a000, end 0x1a010 and a refusal at 0x1a00a, it needs 16 and 10 are available.
    out << " into bytes that are not free: it needs " << end.value() - begin.value()
        << " bytes, and " << a.value() - begin.value() << " are available; " << why.str();
    return out.str();
  }
  return "";
}

std::vector<UsedBytes> used_by_others(const MusicState& state, const Layout& layout,
                                      const TablePlan& plan) {
  std::vector<UsedBytes> used;
  const auto add = [&used](const Region& region, const std::string& name) {
    if (region.empty()) return;
    used.push_back({region.begin, region.end, name + " (" + range_text(region) + ")"});
  };
  for (size_t k = 0; k < kSongTables.size(); ++k) {
    // Owners are compared by address, so plan.owner must point into kSongTables itself; with a
    // copy, the table's own footprint would be listed against it.
    if (&kSongTables[k] == plan.owner) continue;
    add(state.footprints[k].bytes,
        std::string("the bytes that song table ") + kSongTables[k].name + " took when loaded");
  }
  for (const TablePlan& other : layout.tables) {
    // Also compared by address: plan must be the element of layout.tables, or its own region would
    // count as another table's.
    if (&other != &plan) add(other.region, std::string("song table ") + other.owner->name);
  }
  // Listed beside the planned pitch table below, so the bytes read at load stay reserved even when
  // the layout places the table elsewhere.
  add(Region{kPitchTableAddress, kPitchTableAddress + 2 * kPitchTableEntries},
      "the pitch table as loaded");
  add(layout.pitch_table, "the pitch table");
  add(Region{kCreditsTableAddress, state.credits_room_end}, "the credits' room");
  for (size_t k = 0; k < kSongTables.size(); ++k) {
    add(layout.loader_code[k], std::string("the ") + kSongTables[k].name + " loader code");
  }
  return used;
}

}  // namespace ostinato

// The footprint rule of each table of a planned layout: a warning when a table is written
// over bytes that its songs did not take when the image was loaded, or, for the game's own
// image, a refusal unless those bytes are its own (the span it owned at load) or free room.
//
// Example: the game's overworld table grown by one byte, packed between others, with a
// loader line that keeps it where it is, gives
//   Song table Overworld at 0x01a000 grows past the bytes that its songs took when the
//   image was loaded (0x01a000-0x01a087) into bytes that are not free: it needs 137
//   bytes, and 136 are available; 0x01a088 is used by the bytes that song table Town took
//   when loaded (0x01a088-0x01a128)
#include <sstream>
#include <string>
#include <vector>

#include "ostinato/layout/layout.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/layout/room.h"

namespace ostinato {

namespace {

// For the game's own image, why no free run holds plan's table, which did not fit where it
// is: "; and no free run of the music bank holds its <n> bytes: the largest is <run>, <m>
// bytes". Empty when a loader line placed the table, which then stays where it is.
std::string no_free_run(const MusicState& state, const TablePlan& plan,
                        const std::vector<UsedBytes>& used) {
  const int row = static_cast<int>(plan.owner - kSongTables.data());
  if (state.placed_by_user[row]) return "";
  const Region largest =
      largest_run(free_bytes(state.bank_free, kMusicBank, taken_bytes(used), state.owned[row])
                      .runs());
  std::ostringstream out;
  out << "; and no free run of the music bank holds its " << bytes_text(plan.region.size());
  if (largest.empty()) {
    out << ": it has none";
  } else {
    out << ": the largest is " << range_text(largest) << ", " << bytes_text(largest.size());
  }
  return out.str();
}

}  // namespace

// A table written where it was loaded from, over bytes that its songs did not take then.
// For the game's own image (Engine::grows_into_free_space_only) the bytes of a table
// outside its footprint, grown or moved, must be free space that nothing else uses.
void check_footprints(const MusicState& state, const Layout& layout,
                      std::vector<LayoutProblem>* problems) {
  for (const TablePlan& plan : layout.tables) {
    const Footprint& footprint = state.footprints[plan.owner - kSongTables.data()];
    if (state.engine.grows_into_free_space_only()) {
      const ByteSet& owned = state.owned[plan.owner - kSongTables.data()];
      if (within_footprint(plan.bytes, owned)) continue;  // nothing else is asked then
      const std::vector<UsedBytes> used = used_by_others(state, layout, plan.owner);
      const std::string reason = room_refusal_reason(state.image, plan.bytes, owned, used);
      if (!reason.empty()) {
        problems->push_back({true, table_text(*plan.owner, plan.table) + reason +
                                       no_free_run(state, plan, used)});
      }
      continue;
    }
    if (footprint.table != plan.table || footprint.bytes.empty()) continue;
    const ByteSet outside = footprint.bytes.missing_from(plan.region);
    if (outside.empty()) continue;
    const std::string table = table_text(*plan.owner, plan.table);
    const Region span = footprint.bytes.span();
    std::ostringstream out;
    if (outside.span().begin >= span.end) {
      out << table << " grows past its footprint: its songs took the bytes up to "
          << (span.end - 1) << " when the image was loaded, and now take them up to ";
      // Only addresses that the image has are named.
      if (plan.region.end.value() > Image::kSize) {
        out << "past the image's last byte " << Address(Image::kSize - 1);
      } else {
        out << (plan.region.end - 1);
      }
      out << ", " << bytes_text(outside.size())
          << " beyond, which may hold other data of the game";
    } else {
      out << table << " is written over " << bytes_text(outside.size())
          << " that its songs did not take when the image was loaded, from "
          << outside.span().begin << " on, which may hold other data of the game";
    }
    problems->push_back({false, out.str()});
  }
}

}  // namespace ostinato

// The room rule: a table's bytes beyond its footprint, one by one, against the free space
// at load and the other structures of the image, which the layout names.
#include "ostinato/layout/room.h"

#include <algorithm>
#include <sstream>

#include "ostinato/formats/credits_codec.h"
#include "ostinato/formats/pitch_table.h"

namespace ostinato {

ByteSet taken_bytes(const std::vector<UsedBytes>& used) {
  // Added in address order, each run then extends or follows the last one.
  std::vector<Region> regions;
  regions.reserve(used.size());
  for (const UsedBytes& other : used) regions.push_back(Region{other.begin, other.end});
  std::sort(regions.begin(), regions.end(),
            [](const Region& a, const Region& b) { return a.begin < b.begin; });
  ByteSet taken;
  for (const Region& region : regions) taken.add(region);
  return taken;
}

namespace {

// "0x01a000-0x01a087": a footprint's runs, or for more than three its span and how many.
std::string footprint_text(const ByteSet& footprint) {
  const std::vector<Region> runs = footprint.runs();
  if (runs.size() <= 3) return footprint.to_string();
  return range_text(footprint.span()) + " in " + std::to_string(runs.size()) + " runs";
}

}  // namespace

std::string room_refusal(const Image& image, const std::string& table_text,
                         const Region& written, const ByteSet& footprint,
                         const std::vector<UsedBytes>& used) {
  ByteSet bytes;
  bytes.add(written);
  return room_refusal(image, table_text, bytes, footprint, used);
}

std::string room_refusal(const Image& image, const std::string& table_text,
                         const ByteSet& written, const ByteSet& footprint,
                         const std::vector<UsedBytes>& used) {
  const std::string reason = room_refusal_reason(image, written, footprint, used);
  return reason.empty() ? reason : table_text + reason;
}

bool within_footprint(const ByteSet& written, const ByteSet& footprint) {
  ByteSet outside = written;
  outside.remove(footprint);
  return outside.empty();
}

std::string room_refusal_reason(const Image& image, const ByteSet& written,
                                const ByteSet& footprint, const std::vector<UsedBytes>& used) {
  // Most tables stay within their footprint: then no byte needs a look of its own.
  if (within_footprint(written, footprint)) return "";
  const ByteSet taken = taken_bytes(used);
  uint64_t available = 0;  // the bytes of written before a
  for (const Region& run : written.runs()) {
    for (Address a = run.begin; a < run.end; a = a + 1, ++available) {
      if (footprint.contains(a)) continue;  // its own old bytes
      const bool in_use = taken.contains(a);
      if (!in_use && image.was_free(a)) continue;
      std::ostringstream why;
      for (const UsedBytes& other : used) {
        if (!in_use) break;
        if (other.begin <= a && a < other.end) {
          why << a << " is used by " << other.text();
          break;
        }
      }
      if (!in_use) why << a << " held " << image.getc(a) << " when the image was loaded";
      std::ostringstream out;
      out << " grows past the bytes that its songs took when the image was loaded";
      if (!footprint.empty()) out << " (" << footprint_text(footprint) << ")";
      out << " into bytes that are not free: it needs " << written.size() << " bytes, and "
          << available << " are available; " << why.str();
      return out.str();
    }
  }
  return "";
}

std::vector<UsedBytes> used_by_others(const MusicState& state, const Layout& layout,
                                      const SongTable* owner) {
  std::vector<UsedBytes> used;
  // Room for what a table's neighbours, the game's structures and the loader code take
  // mostly, in one block.
  used.reserve(32);
  const auto add = [&used](const Region& region, const char* name,
                           const char* table = nullptr, const char* after = "") {
    if (region.empty()) return;
    used.push_back({region.begin, region.end, name, /*ranged=*/true, table, after});
  };
  for (size_t k = 0; k < kSongTables.size(); ++k) {
    if (&kSongTables[k] == owner) continue;
    for (const Region& run : state.owned[k].runs()) {
      add(run, "the bytes that song table ", kSongTables[k].name, " took when loaded");
    }
  }
  for (const TablePlan& other : layout.tables) {
    if (other.owner == owner) continue;
    for (const Region& run : other.bytes.runs()) add(run, "song table ", other.owner->name);
  }
  add(layout.pitch_table, "the pitch table");
  add_known_structures(state.credits_room, &used);
  for (size_t k = 0; k < kSongTables.size(); ++k) {
    add(layout.loader_code[k], "the ", kSongTables[k].name, " loader code");
  }
  return used;
}

ByteSet free_bytes(const ByteSet& bank_free, const Region& bank, const ByteSet& taken,
                   const ByteSet& own) {
  // Run by run: the free space at load and the table's own bytes within the bank, less
  // what others take.
  ByteSet free = bank_free;
  ByteSet bank_bytes;
  bank_bytes.add(bank);
  free.add(own.intersection(bank_bytes));
  free.remove(taken);
  return free;
}

std::optional<Region> smallest_run(const std::vector<Region>& runs, uint64_t size) {
  std::optional<Region> best;
  for (const Region& run : runs) {
    if (run.size() < size) continue;
    if (!best || run.size() < best->size() ||
        (run.size() == best->size() && run.begin < best->begin)) {
      best = run;
    }
  }
  return best;
}

Region largest_run(const std::vector<Region>& runs) {
  Region best;
  for (const Region& run : runs) {
    if (run.size() > best.size() || (run.size() == best.size() && run.begin < best.begin)) {
      best = run;
    }
  }
  return best;
}

}  // namespace ostinato

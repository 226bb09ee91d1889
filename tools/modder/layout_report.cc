// The layout report of modder's dry run.
#include "tools/modder/layout_report.h"

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/checks.h"

namespace ostinato {

namespace {

// The smallest free run that the report lists.
constexpr uint64_t kListedRun = 16;

// The text of an address ("0x01a3ca").
std::string address_text(Address a) {
  std::ostringstream out;
  out << a;
  return out.str();
}

// One table's line: where it is after the save, or as loaded when the save does not
// write it.
struct TableRow {
  const SongTable* owner;
  Address table;
  Region region;       // from its first byte to its last
  uint64_t used;       // the bytes it takes
  uint64_t footprint;  // the bytes its songs took when the image was loaded
  bool written;
};

// The rows of every table that the layout writes, in writing order, and of every other
// table that the image holds, where it was loaded.
std::vector<TableRow> table_rows(const Rom& rom, const LayoutCheck& check) {
  std::vector<TableRow> rows;
  for (const SongTable& info : kSongTables) {
    const Footprint footprint = rom.footprint(info.loader);
    const TablePlan* plan = nullptr;
    for (const TablePlan& candidate : check.layout.tables) {
      if (candidate.owner == &info) plan = &candidate;
    }
    if (plan != nullptr) {
      rows.push_back({&info, plan->table, plan->region, plan->bytes.size(),
                      footprint.bytes.size(), true});
    } else if (!footprint.bytes.empty()) {
      rows.push_back({&info, footprint.table, footprint.bytes.span(), footprint.bytes.size(),
                      footprint.bytes.size(), false});
    }
  }
  return rows;
}

// The free bytes from the end of row i of rows to the start of the next table above it
// (a table at the same address, later in the list, counts as above); "-" when there is
// none.
std::string to_next(const std::vector<TableRow>& rows, size_t i) {
  const TableRow* next = nullptr;
  for (size_t j = 0; j < rows.size(); ++j) {
    if (j == i) continue;
    const bool above =
        rows[j].table > rows[i].table || (rows[j].table == rows[i].table && j > i);
    if (above && (next == nullptr || rows[j].table < next->table)) next = &rows[j];
  }
  if (next == nullptr) return "-";
  return std::to_string(static_cast<int64_t>(next->table.value()) -
                        static_cast<int64_t>(rows[i].region.end.value()));
}

// The runs of the list whose header is header, each of at least smallest bytes.
void print_runs(const std::string& header, const std::vector<Region>& runs, uint64_t smallest,
                std::ostream& out) {
  out << std::left << std::setw(13) << header << "Address   Last byte     Size\n";
  for (const Region& run : runs) {
    if (run.size() < smallest) continue;
    out << std::string(13, ' ') << std::left << std::setw(10) << address_text(run.begin)
        << std::setw(10) << address_text(run.end - 1) << std::right << std::setw(8)
        << run.size() << "\n";
  }
}

}  // namespace

void print_layout_report(const Rom& rom, const LayoutCheck& check, std::ostream& out) {
  const std::vector<TableRow> rows = table_rows(rom, check);
  out << "Song table   Address   Last byte     Used  Footprint  To next table\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    const TableRow& row = rows[i];
    out << std::left << std::setw(13) << row.owner->name << std::setw(10)
        << address_text(row.table) << std::setw(10) << address_text(row.region.end - 1)
        << std::right << std::setw(8) << row.used << std::setw(11) << row.footprint
        << std::setw(15) << to_next(rows, i) << (row.written ? "" : "  as loaded") << "\n";
  }
  if (rom.engine().grows_into_free_space_only()) {
    print_runs("Free room", check.free_room, kListedRun, out);
    if (!check.layout.freed.empty()) print_runs("Freed", check.layout.freed.runs(), 1, out);
  }
  for (const TableMove& move : check.moves) out << "Move: " << move.message() << "\n";
  for (const std::string& move : check.piece_moves) out << "Move: " << move << "\n";
  for (const LayoutProblem& problem : check.problems) {
    out << (problem.refuses ? "Refused: " : "Warning: ") << problem.message << "\n";
  }
  out << (check.refused() ? "The save would be refused.\n" : "The save would go ahead.\n");
}

bool dry_run(const Rom& rom, std::ostream& out) {
  const LayoutCheck check = value_or_exit(check_commit(rom.music_state()));
  print_layout_report(rom, check, out);
  return !check.refused();
}

}  // namespace ostinato

// The layout report of modder's dry run.
#include "tools/modder/layout_report.h"

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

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

// The free bytes from the end of table i of tables to the start of the next table above
// it (a table at the same address, written later, counts as above); "-" when there is
// none.
std::string to_next(const std::vector<TablePlan>& tables, size_t i) {
  const TablePlan* next = nullptr;
  for (size_t j = 0; j < tables.size(); ++j) {
    if (j == i) continue;
    const bool above =
        tables[j].table > tables[i].table || (tables[j].table == tables[i].table && j > i);
    if (above && (next == nullptr || tables[j].table < next->table)) next = &tables[j];
  }
  if (next == nullptr) return "-";
  return std::to_string(static_cast<int64_t>(next->table.value()) -
                        static_cast<int64_t>(tables[i].region.end.value()));
}

}  // namespace

void print_layout_report(const Rom& rom, const LayoutCheck& check, std::ostream& out) {
  const std::vector<TablePlan>& tables = check.layout.tables;
  out << "Song table   Address   Last byte     Used  Footprint  To next table\n";
  for (size_t i = 0; i < tables.size(); ++i) {
    const TablePlan& plan = tables[i];
    out << std::left << std::setw(13) << plan.owner->name << std::setw(10)
        << address_text(plan.table) << std::setw(10) << address_text(plan.region.end - 1)
        << std::right << std::setw(8) << plan.region.size() << std::setw(11)
        << rom.footprint(plan.owner->loader).bytes.size() << std::setw(15) << to_next(tables, i)
        << "\n";
  }
  if (rom.dialect().grows_into_free_space_only()) {
    out << "Free room    Address   Last byte     Size\n";
    for (const Region& run : check.free_room) {
      if (run.size() < kListedRun) continue;
      out << std::string(13, ' ') << std::left << std::setw(10) << address_text(run.begin)
          << std::setw(10) << address_text(run.end - 1) << std::right << std::setw(8)
          << run.size() << "\n";
    }
  }
  for (const TableMove& move : check.moves) out << "Move: " << move.message() << "\n";
  for (const LayoutProblem& problem : check.problems) {
    out << (problem.refuses ? "Refused: " : "Warning: ") << problem.message << "\n";
  }
  out << (check.refused() ? "The save would be refused.\n" : "The save would go ahead.\n");
}

bool dry_run(const Rom& rom, std::ostream& out) {
  const LayoutCheck check = check_commit(rom);
  print_layout_report(rom, check, out);
  return !check.refused();
}

}  // namespace ostinato

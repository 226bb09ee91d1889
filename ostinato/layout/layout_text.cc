// The texts of the layout's messages, and how its problems are logged.
#include <sstream>
#include <string>
#include <vector>

#include "absl/log/log.h"
#include "absl/strings/str_format.h"
#include "ostinato/layout/layout.h"

namespace ostinato {

std::string range_text(const Region& region) {
  // As operator<< writes each Address, without a stream for every region named.
  return absl::StrFormat("0x%06x-0x%06x", region.begin.value(), (region.end - 1).value());
}

std::string UsedBytes::text() const {
  std::string text = name;
  if (table != nullptr) text.append(table).append(after);
  if (ranged) text.append(" (").append(range_text(Region{begin, end})).append(")");
  return text;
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

std::string pattern_text(SongTitle title, size_t number) {
  std::ostringstream out;
  out << title << " pattern " << number + 1;
  return out.str();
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

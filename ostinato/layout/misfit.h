// Naming the first piece of a planned table that does not fit a region: the slot bytes,
// a sequence, the empty sequence, a pattern's metadata or its note data.
//
// Example:
//   first_misfit(plan, Region{plan.table + 255, Address(UINT32_MAX)})
//   // "; the metadata of TownTheme pattern 41 is the first that does not fit"
#ifndef OSTINATO_LAYOUT_MISFIT_H_
#define OSTINATO_LAYOUT_MISFIT_H_

#include <string>

#include "ostinato/image/region.h"
#include "ostinato/layout/layout.h"

namespace ostinato {

// "; <the first piece of plan with a byte in region> is the first that does not fit", the
// pieces taken in the order of their offsets: slot bytes, sequences, the empty sequence,
// metadata records, note data; for a kept table each where it lies. Empty when no piece
// has a byte in region.
std::string first_misfit(const TablePlan& plan, const Region& region);

}  // namespace ostinato

#endif  // OSTINATO_LAYOUT_MISFIT_H_

// The end credits as rollcall prints them: a separator line of twenty "=", then for each
// entry its title, its first line and its second line, the two lines indented by four
// spaces, and a separator.
//
// Example: the entry {"MUSIC", "SOMEONE", ""} prints as the four lines
//   "MUSIC", "    SOMEONE", "    ", "===================="
#ifndef TOOLS_ROLLCALL_CREDITS_LISTING_H_
#define TOOLS_ROLLCALL_CREDITS_LISTING_H_

#include <ostream>

#include "ostinato/music/credits.h"

namespace ostinato {

// Prints the 37 lines of credits to out, flushing it after each line. Empty strings
// still print their lines.
void print_credits(std::ostream& out, const Credits& credits);

}  // namespace ostinato

#endif  // TOOLS_ROLLCALL_CREDITS_LISTING_H_

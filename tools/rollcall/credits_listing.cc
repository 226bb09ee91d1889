#include "tools/rollcall/credits_listing.h"

#include <string>

namespace ostinato {
namespace {

// The line before the first entry and after every entry.
const char kSeparator[] = "====================";
// What the two lines of an entry start with.
const char kIndent[] = "    ";

// Writes text and a newline, and flushes.
void print_line(std::ostream& out, const std::string& text) { out << text << "\n" << std::flush; }

}  // namespace

void print_credits(std::ostream& out, const Credits& credits) {
  print_line(out, kSeparator);
  for (const Credits::Text& entry : credits.texts) {
    print_line(out, entry.title);
    print_line(out, kIndent + entry.line1);
    print_line(out, kIndent + entry.line2);
    print_line(out, kSeparator);
  }
}

}  // namespace ostinato

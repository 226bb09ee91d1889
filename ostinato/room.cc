// The room rule: a table's bytes beyond its footprint, one by one, against the free space
// at load and the other structures of the image.
#include "ostinato/room.h"

#include <sstream>

namespace ostinato {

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
    if (why.str().empty()) {
      if (image.was_free(a)) continue;
      why << a << " held " << image.getc(a) << " when the image was loaded";
    }
    std::ostringstream out;
    out << table_text << " grows past the bytes that its songs took when the image was loaded";
    if (footprint_begin < footprint_end) {
      out << " (" << footprint_begin << "-" << (footprint_end - 1) << ")";
    }
    out << " into bytes that are not free: it needs " << end.value() - begin.value()
        << " bytes, and " << a.value() - begin.value() << " are available; " << why.str();
    return out.str();
  }
  return "";
}

}  // namespace ostinato

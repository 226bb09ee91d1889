/*
 * Turns credits texts into game bytes and places them in a RomBuilder's image as records, groups
 * closed by 0xff, and a table of pointers to those groups. The record and group writers return the
 * address just past their last byte, and the next writer starts there, which packs the data
 * without gaps.
 */
#include "testing/credits_builder.h"

#include <cstdio>
#include <cstdlib>

namespace ostinato {
namespace test {

// Digits map to 0xd0-0xd9 and capitals to 0xda-0xf3, so 'C' gives 0xdc. Lower-case letters and
// other characters without a byte abort the test run.
uint8_t credits_char(char c) {
  static const std::string kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const std::string kDigits = "0123456789";
  if (c == '!') return 0x07;
  if (c == '/') return 0xce;
  if (c == '.') return 0xcf;
  if (c == ' ') return 0xf4;
  const size_t digit = kDigits.find(c);
  if (c != '\0' && digit != std::string::npos) return static_cast<uint8_t>(0xd0 + digit);
  const size_t letter = kLetters.find(c);
  if (c != '\0' && letter != std::string::npos) return static_cast<uint8_t>(0xda + letter);
  std::fprintf(stderr, "credits_char: no game byte for '%c'\n", c);
  std::abort();
}

// Image address 0x1527d, for example, becomes the pointer 0x927d.
uint16_t credits_pointer(uint32_t address) {
  return static_cast<uint16_t>((address - 0xc000) & 0xffff);
}

// The third byte holds the number of characters, so chars may have at most 255.
uint32_t credits_record_bytes(RomBuilder& b, uint32_t address, uint8_t position,
                              const std::vector<uint8_t>& chars) {
  b.byte(address, 0x22);
  b.byte(address + 1, position);
  b.byte(address + 2, static_cast<uint8_t>(chars.size()));
  b.bytes(address + 3, chars);
  return address + 3 + static_cast<uint32_t>(chars.size());
}

uint32_t credits_record(RomBuilder& b, uint32_t address, uint8_t position,
                        const std::string& text) {
  std::vector<uint8_t> chars;
  for (char c : text) chars.push_back(credits_char(c));
  return credits_record_bytes(b, address, position, chars);
}

uint32_t credits_title_group(RomBuilder& b, uint32_t address, const std::string& title) {
  const uint32_t end = credits_record(b, address, 0x47, title);
  b.byte(end, 0xff);
  return end + 1;
}

// An empty line2 gets no record, while an empty line1 still gets one of length 0: such a group is
// four bytes with its 0xff.
uint32_t credits_lines_group(RomBuilder& b, uint32_t address, const std::string& line1,
                             const std::string& line2) {
  uint32_t end = credits_record(b, address, 0x8b, line1);
  if (!line2.empty()) end = credits_record(b, end, 0xcb, line2);
  b.byte(end, 0xff);
  return end + 1;
}

void credits_table_entry(RomBuilder& b, uint32_t table, int k, uint32_t title_group,
                         uint32_t lines_group) {
  b.word_le(table + 4 * k, credits_pointer(title_group));
  b.word_le(table + 4 * k + 2, credits_pointer(lines_group));
}

uint32_t credits_packed(RomBuilder& b, uint32_t table, const Credits& credits) {
  // The groups start behind the table's nine entries of four bytes.
  uint32_t p = table + 36;
  for (int k = 0; k < Credits::kEntries; ++k) {
    const Credits::Text& entry = credits.texts[k];
    const uint32_t e = table + 4 * k;
    // An entry without a title writes no title group. Copying the pointer from four bytes back
    // relies on the entries being filled in ascending order.
    if (entry.title.empty()) {
      // The title pointer of the entry before, or the word just before the table.
      b.byte(e, b.at(e - 4));
      b.byte(e + 1, b.at(e - 3));
    } else {
      b.word_le(e, credits_pointer(p));
      p = credits_title_group(b, p, entry.title);
    }
    b.word_le(e + 2, credits_pointer(p));
    p = credits_lines_group(b, p, entry.line1, entry.line2);
  }
  // For nine empty entries this is table + 36 + 9 * 4, so 72 bytes in all.
  return p;
}

}  // namespace test
}  // namespace ostinato

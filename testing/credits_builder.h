// Credits for synthetic images: the credits table and its screen-text records laid into a
// RomBuilder byte by byte, with a character table of their own, so that the credits
// reader and writer are tested against bytes that they did not produce.
//
// Example:
//   RomBuilder b;
//   uint32_t g = credits_title_group(b, 0x15300, "AB");   // 22 47 02 da db ff at 0x15300
//   credits_table_entry(b, 0x15259, 0, g, 0x15306);      // 00 93 06 93 at 0x15259
#ifndef TESTING_CREDITS_BUILDER_H_
#define TESTING_CREDITS_BUILDER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ostinato/music/credits.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace test {

// Where the game keeps its credits table.
constexpr uint32_t kCreditsTable = 0x15259;

// The game's byte for c: "!", "/", ".", digits, upper-case letters and space. Aborts the
// test program for any other character.
uint8_t credits_char(char c);
// The credits pointer of an image address: its low 16 bits less 0xc000.
uint16_t credits_pointer(uint32_t address);

// A record at address: 0x22, position, the length of chars, chars. The address after it.
uint32_t credits_record_bytes(RomBuilder& b, uint32_t address, uint8_t position,
                              const std::vector<uint8_t>& chars);
// The same with the characters of text (see credits_char).
uint32_t credits_record(RomBuilder& b, uint32_t address, uint8_t position,
                        const std::string& text);
// A title group at address: the record at position 0x47 and 0xff. The address after it.
uint32_t credits_title_group(RomBuilder& b, uint32_t address, const std::string& title);
// A lines group at address: line1's record at 0x8b, line2's at 0xcb unless line2 is empty,
// then 0xff. The address after it.
uint32_t credits_lines_group(RomBuilder& b, uint32_t address, const std::string& line1,
                             const std::string& line2);
// Entry k of the table at table: the pointers of title_group and lines_group.
void credits_table_entry(RomBuilder& b, uint32_t table, int k, uint32_t title_group,
                         uint32_t lines_group);

// The nine entries packed as the game's writer lays them: the table at table and, from
// table + 36 on, per entry its title group (none when the title is empty: the entry then
// gets the title pointer of the entry before it, for entry 0 the word at table - 4) and
// its lines group. The address after the last group.
uint32_t credits_packed(RomBuilder& b, uint32_t table, const Credits& credits);

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_CREDITS_BUILDER_H_

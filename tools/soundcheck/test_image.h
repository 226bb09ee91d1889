// Builder images for the soundcheck tests: the standard loaders, a pitch table and two
// rows of the note length table, which the sound engine reads at 0x1914d + tempo + i.
//
// Example:
//   RomBuilder b = engine_image();   // rows for tempo 0x18 (ticks / 4) and 0x20
//   Rom rom = load_rom(b, dir);      // written to dir and loaded
#ifndef TOOLS_SOUNDCHECK_TEST_IMAGE_H_
#define TOOLS_SOUNDCHECK_TEST_IMAGE_H_

#include <array>
#include <cstdint>

#include "ostinato/rom.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace test {

// The pitch table's periods: slot 0 and 1 rests, then A4 (253), C4 (427), A3 (507),
// and 0x100 (a period whose low byte is 0).
constexpr uint16_t kPitchTable[] = {0, 0, 253, 427, 507, 0x100};
// Frames of the duration indices 0 to 7 (codes 0x00, 0x40, 0x80, 0xc0, 0x01, 0x41, 0x81,
// 0xc1): for tempo 0x18 the ticks / 4, for tempo 0x20 the ticks / 3 rounded.
constexpr std::array<uint8_t, 8> kTempo18Frames = {6, 18, 12, 24, 36, 48, 8, 16};
constexpr std::array<uint8_t, 8> kTempo20Frames = {8, 24, 16, 32, 48, 64, 11, 21};

// Lays the eight length bytes of tempo at 0x1914d + tempo.
void put_length_row(RomBuilder& b, uint8_t tempo, const std::array<uint8_t, 8>& frames);
// Standard loaders, kPitchTable, and the rows of tempos 0x18 and 0x20.
RomBuilder engine_image();
// Pitch table slots of engine_image().
constexpr int kSlotA4 = 2;
constexpr int kSlotC4 = 3;
// engine_image() with a town table whose TownTheme is one A4 of 96 ticks (24 frames at
// tempo 0x18) with one noise hit, and whose TownIntro has tempo 0x10, whose length row is
// all zero; the other town songs are empty.
RomBuilder one_note_image();
// Writes b into dir as "engine.nes" and loads it.
Rom load_rom(const RomBuilder& b, const TempDir& dir);

}  // namespace test
}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_TEST_IMAGE_H_

// Stand-in sound engines for synthetic images: a few bytes of 6502 machine code of our own,
// assembled by hand, at the entry points of the game's two engines (the title screen's at
// CPU $8000, image 0x18000; the main one at CPU $9000, image 0x19000). Run once a frame
// like the game's engines, each takes its request byte and plays one constant tone whose
// timer period tells which engine ran, which request it saw and which world RAM $0707
// held; then it clears the request, as the game's engines do. Neither reads any music.
//
//   title screen  request in zero page $EA; the triangle at period 0x100 | request
//   main          request in zero page $EB, muted while $EA is not 0; pulse 2 (the voice
//                 of the game's channel 0) at period (world + 2) << 8 | request
//
// So a period's high byte is 1 for the title screen's engine and world + 2 for the main
// one, and its low byte is the request 1 << slot. The code, byte by byte, is in
// stand_in_engines.cc.
//
// Example:
//   RomBuilder b = game_like_rom();
//   put_stand_in_engines(b);
//   stand_in_period(Rom::SongTitle::kTownTheme)   // 0x302: world 1, request 1 << 1
#ifndef TESTING_STAND_IN_ENGINES_H_
#define TESTING_STAND_IN_ENGINES_H_

#include <cstdint>
#include <vector>

#include "ostinato/rom.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace test {

// The stand-in engines' code, and the image addresses where put_stand_in_engines lays it.
extern const std::vector<uint8_t> kStandInTitleScreenEngine;
extern const std::vector<uint8_t> kStandInMainEngine;
constexpr uint32_t kStandInTitleScreenAddress = 0x18000;
constexpr uint32_t kStandInMainAddress = 0x19000;

// Lays both stand-in engines at their entry points.
RomBuilder& put_stand_in_engines(RomBuilder& b);

// Whether the stand-in of the title screen's engine plays title (a triangle tone) rather
// than the main one (a pulse 2 tone).
bool stand_in_plays_triangle(Rom::SongTitle title);
// The timer period that the stand-in engines play for title: the title screen's table
// gives 0x100 | 1 << slot, the main engine's tables (world 0, 1, 3, 5 for the overworld,
// town, palace and great palace) (world + 2) << 8 | 1 << slot.
uint16_t stand_in_period(Rom::SongTitle title);

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_STAND_IN_ENGINES_H_

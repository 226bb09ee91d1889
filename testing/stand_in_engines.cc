// The stand-in engines, assembled by hand. Both set up their voice for a tone that does not
// end by itself: length counter halted, constant volume 15.
#include "testing/stand_in_engines.h"

namespace ostinato {
namespace test {

// The title screen's engine, at CPU $8000.
const std::vector<uint8_t> kStandInTitleScreenEngine = {
    0xa5, 0xea,        // $8000  LDA $EA      the request: 1 << slot, or 0
    0xf0, 0x14,        // $8002  BEQ $8018    none: nothing to start
    0xa9, 0x0f,        // $8004  LDA #$0F
    0x8d, 0x15, 0x40,  // $8006  STA $4015    pulses, triangle and noise on
    0xa9, 0xff,        // $8009  LDA #$FF     linear counter halted at its longest
    0x8d, 0x08, 0x40,  // $800B  STA $4008
    0xa5, 0xea,        // $800E  LDA $EA
    0x8d, 0x0a, 0x40,  // $8010  STA $400A    triangle period, low byte: the request
    0xa9, 0x01,        // $8013  LDA #$01     high byte 1: the title screen's engine ran
    0x8d, 0x0b, 0x40,  // $8015  STA $400B    (and length index 0; the counter is halted)
    0xa9, 0x00,        // $8018  LDA #$00
    0x85, 0xea,        // $801A  STA $EA      the request is one-shot
    0x60,              // $801C  RTS
};

// The main engine, at CPU $9000.
const std::vector<uint8_t> kStandInMainEngine = {
    0xa5, 0xea,        // $9000  LDA $EA      a title-screen request mutes this engine
    0xd0, 0x20,        // $9002  BNE $9024
    0xa5, 0xeb,        // $9004  LDA $EB      the request: 1 << slot, or 0
    0xf0, 0x1c,        // $9006  BEQ $9024    none: nothing to start
    0xa9, 0x0f,        // $9008  LDA #$0F
    0x8d, 0x15, 0x40,  // $900A  STA $4015    pulses, triangle and noise on
    0xa9, 0xbf,        // $900D  LDA #$BF     duty 50 %, length halted, constant volume 15
    0x8d, 0x04, 0x40,  // $900F  STA $4004
    0xa9, 0x08,        // $9012  LDA #$08     sweep off, negate set: it never mutes
    0x8d, 0x05, 0x40,  // $9014  STA $4005
    0xa5, 0xeb,        // $9017  LDA $EB
    0x8d, 0x06, 0x40,  // $9019  STA $4006    pulse 2 period, low byte: the request
    0xae, 0x07, 0x07,  // $901C  LDX $0707    the world
    0xe8,              // $901F  INX
    0xe8,              // $9020  INX
    0x8e, 0x07, 0x40,  // $9021  STX $4007    high byte: world + 2 (length index 0)
    0xa9, 0x00,        // $9024  LDA #$00
    0x85, 0xeb,        // $9026  STA $EB      the request is one-shot
    0x60,              // $9028  RTS
};

RomBuilder& put_stand_in_engines(RomBuilder& b) {
  b.bytes(kStandInTitleScreenAddress, kStandInTitleScreenEngine);
  return b.bytes(kStandInMainAddress, kStandInMainEngine);
}

bool stand_in_plays_triangle(Rom::SongTitle title) {
  return Rom::title_info(title).loader == Rom::kTitleScreenLoader;
}

uint16_t stand_in_period(Rom::SongTitle title) {
  const Rom::TitleInfo& info = Rom::title_info(title);
  const uint16_t request = static_cast<uint16_t>(1 << info.slot);
  if (stand_in_plays_triangle(title)) return 0x100 | request;
  int world = 0;  // the overworld
  if (info.loader == Rom::kTownLoader) world = 1;
  if (info.loader == Rom::kPalaceLoader) world = 3;
  if (info.loader == Rom::kGreatPalaceLoader) world = 5;
  return static_cast<uint16_t>((world + 2) << 8 | request);
}

}  // namespace test
}  // namespace ostinato

// The game's own sound code, as an NSF player runs it: two engines in bank 6 (image
// 0x18000-0x1bfff, CPU $8000-$BFFF), each called once a frame at its entry point. Every
// call they make stays in bank 6 and neither touches the mapper; bank 7 (image
// 0x1c000-0x1ffff, CPU $C000-$FFFF) is read only for DMC samples and for song data that a
// loader line moved there. Zeroed RAM is what they expect.
//
//   main engine          entry $9000; a song starts when zero page $EB holds 1 << slot and
//                        RAM $0707 the world, which picks the song table (0 overworld,
//                        1 town, 3 palace, 5 great palace); $EA must be 0, or it is muted
//   title-screen engine  entry $8000; a song starts when $EA holds 1 << slot; its songs
//                        chain 1, 2, 4, 8, 16, then 2 again, forever
//
// Request bytes are one-shot: the engines clear them each frame.
//
// Example:
//   song_start(SongTitle::kTownTheme)        // {kMain, world 1, request 0x02}
//   sound_code_problem(rom.image())          // "" when both entries start with code
#ifndef OSTINATO_SOUND_SOUND_CODE_H_
#define OSTINATO_SOUND_SOUND_CODE_H_

#include <cstdint>
#include <string>

#include "ostinato/formats/song_tables.h"
#include "ostinato/image/image.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The CPU addresses that the image's banks 6 and 7 take, and the image address of the
// first: CPU address c is image address c + 0x10000.
constexpr uint16_t kSoundBankCpuStart = 0x8000;
constexpr Address kSoundBankStart{0x18000};
constexpr size_t kSoundBankBytes = 0x8000;
// The RAM that starts a song: the world, and the two engines' request bytes.
constexpr uint16_t kWorldRam = 0x0707;
constexpr uint8_t kMainRequestRam = 0xeb;
constexpr uint8_t kTitleScreenRequestRam = 0xea;

// An engine's (SoundEngine, song_tables.h) per-frame entry point (CPU address).
uint16_t engine_entry(SoundEngine engine);
// The image address of a CPU address of banks 6 and 7.
constexpr Address cpu_to_image(uint16_t cpu) { return Address(cpu + 0x10000u); }

// What starts a song: its engine, the world for $0707 (0 for the title screen) and the
// request byte 1 << slot.
struct SongStart {
  SoundEngine engine;
  uint8_t world;
  uint8_t request;
};
SongStart song_start(SongTitle title);

// Why image does not hold the sound code, or "" when it does. The test is cheap: at
// each entry point the first instructions, up to eight or to the first JMP, JSR, RTS or
// RTI, must be documented 6502 instructions other than BRK. Bytes that were never code
// fail it at once: the zeros of a synthetic image are BRK and free space 0xff is no
// instruction. The reason names the engine, its entry and the first bad byte.
std::string sound_code_problem(const Image& image);

// The length in bytes of the documented 6502 instruction that starts with opcode, or 0
// when there is none.
int instruction_length(uint8_t opcode);

}  // namespace ostinato

#endif  // OSTINATO_SOUND_SOUND_CODE_H_

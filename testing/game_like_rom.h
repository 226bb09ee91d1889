// A synthetic image with the facts of the game's own image that a save by the main sound
// engine's layout alone refuses or damages (Engine::game_main_engine() is for them), laid
// down byte by byte with music_builder.h and credits_builder.h. It holds no game data:
//
//   title screen  the title engine's own tables: five noise sounds of three register
//                 values at 0x1805d + 2 + 4k, eleven lengths in frames at 0x18084 (8, 24,
//                 16, 32, 48, 64, 96, 128, 11, 10, 80) and 62 periods from C2 to C#7 high
//                 byte first at 0x18093, F2 stored as 0x0502; its loader, whose ten LDA
//                 table,Y (one at table - 1) end at a JMP; the song table at 0x184da in
//                 its own format (8-byte records of byte 0 = 0 with the envelope bases of
//                 channels 0 and 1; 0x80 + i sets length i, other bytes are notes twice
//                 their semitones above C2, 0x02 a rest, 2 + 4k noise sound k), whose six
//                 patterns hold length commands (some that change nothing, some carried
//                 to the next note), rests, C2 on the triangle (0x00), a looping noise
//                 channel, and an intro without channel 1; then 0xff up to the main
//                 engine's code at 0x19000 (its stand-in). The bank up to there is the
//                 title engine's code and data (its stand-in engine, then other bytes),
//                 none of it 0xff
//   pitch table   slot 0 holds a sounding pitch (C7) that only channel 3's offset-0 bytes
//                 use; slot 1 one (D7) that only the title-screen bytes reach when read as
//                 the main engine's (0x02, 0x82, 0x83); slot 2 the rest; slots 3 to 31
//                 the 29 pitches of channels 0 to 2 in the table's own order (not lowest
//                 first), F2 as 0x0501, and A2, A3, E4, C5, E5, G5 and A5 one unit away
//                 from the periods that the note text computes for them
//   rests         channels 0 to 2 hold rests of code 0x00, stored at slot 2 (byte 0x04)
//   channel 3     rests at offset 0 and noise hits at G#3's slot
//   pitches       read the game's way the 20 main-engine songs use exactly 30 distinct
//                 pitches, rests included; read by the one layout, 32
//   lengths       the note length table has six rows of eight, for the tempo bytes 0x00,
//                 0x08, ..., 0x28 (0x1914d-0x1917c); other data follows it up to the pitch
//                 table (0x1917d-0x1918e); every main-engine pattern's tempo byte is one of
//                 the six
//   room          past the title screen the bank is other data (0xea bytes) but for the
//                 music and its free 0xff runs: from the title screen's songs up to
//                 0x19000; the overworld, town and palace tables packed back to back (each one's data
//                 ends where the next begins); eight 0x00 bytes, then the great-palace
//                 table, 160 free bytes, other data, and free bytes from 0x1ad00 up to
//                 0x1c000
//   sound code    at the entry points of the game's two engines (CPU $8000 and $9000) the
//                 stand-in engines of stand_in_engines.h, which play one tone per song;
//                 bank 7 is all zero, so an NSF's init code goes into bank 6's free space
//   credits       entries 5, 6 and 7 share one title group, and the groups are not laid
//                 out in entry order; 32 free 0xff bytes follow the last group
//
//   tables        each main-engine table holds its sequences in title order, the empty
//                 sequence, the metadata, then the note data, with the game's own traits
//                 that a writer laying a table out afresh would not keep: in the town
//                 table, bytes that no song reads (an end byte after a channel 1 and after
//                 a channel 3 that already last as long as channel 0, a note after a
//                 channel 2 that does), and in HouseTheme a channel 1 and a channel 2 of
//                 row 0x10 that last as long as channel 0 in ticks but one frame less, so
//                 that the game plays the note after them; the palace table's note data
//                 with BossTheme's after both fanfares', and the great palace's in the
//                 order Intro, Theme, Triforce, ItemFanfare, FinalBoss, Zelda, Credits,
//                 with an end byte that nothing reads after GreatPalaceIntro's channel 3
#ifndef TESTING_GAME_LIKE_ROM_H_
#define TESTING_GAME_LIKE_ROM_H_

#include <array>
#include <cstdint>

#include "testing/rom_builder.h"

namespace ostinato {
namespace test {

// Where the game-like image keeps its music.
struct GameLikeLayout {
  uint32_t title_table = 0;     // the title-screen song table
  uint32_t title_end = 0;       // the end of its data (exclusive)
  uint32_t title_room_end = 0;  // the end of the 0xff bytes behind it: the main engine's code
  // The title engine's own tables: noise sounds, lengths, and the periods from C2 on (the
  // first word of them, and the end of the last).
  uint32_t title_noise = 0;
  uint32_t title_lengths = 0;
  uint32_t title_periods = 0;
  uint32_t title_periods_end = 0;
  // The overworld, town, palace and great-palace tables, and the end of each one's data.
  std::array<uint32_t, 4> tables = {};
  std::array<uint32_t, 4> ends = {};
  // The end of the 0xff bytes right behind the great-palace table.
  uint32_t free_end = 0;
  // The large run of 0xff bytes further behind it, up to the end of the bank.
  uint32_t room_begin = 0;
  uint32_t room_end = 0;
  // The end of the credits' last group (the table is at kCreditsTable).
  uint32_t credits_end = 0;
};

// The first byte after the note length table's six rows.
constexpr uint32_t kGameLikeLengthTableEnd = 0x1917d;

// The distinct pitches of the 20 main-engine songs read the game's way, rests included.
constexpr int kGameLikePitches = 30;
// The distinct pitches of all 25 songs read by the one layout of the main engine.
constexpr int kGameLikePlainPitches = 32;

// The game-like image; fills *layout when it is given.
RomBuilder game_like_rom(GameLikeLayout* layout = nullptr);

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_GAME_LIKE_ROM_H_

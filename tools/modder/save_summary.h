// The closing line of a modder run: what a save changed, counted from the image before
// the music text and the image as saved.
//
// Example:
//   const ImageBefore before = image_before(rom);
//   ... apply the music text, save ...
//   log_summary("Saved new.nes: " + change_summary(before, rom));
//   // Saved new.nes: 2 songs changed, 48 bytes in 1 table; TownTheme moved to 0x01ac09
#ifndef TOOLS_MODDER_SAVE_SUMMARY_H_
#define TOOLS_MODDER_SAVE_SUMMARY_H_

#include <array>
#include <string>

#include "ostinato/rom.h"

namespace ostinato {

// What a Rom held when it was loaded, for the comparison.
struct ImageBefore {
  Image image;  // shares the Rom's bytes until the Rom is written to
  SongMap songs;
  std::array<Address, Rom::kSongCount> song_addresses = {};  // per title, kTitles order
  std::array<Address, Rom::kLoaders.size()> table_addresses = {};  // per loader
};

// The bytes, songs and song addresses of rom as it is now.
ImageBefore image_before(const Rom& rom);

// The image address where the sequence of title starts in rom's image: its song table's
// address plus the offset in the title's slot.
Address song_address(const Rom& rom, Rom::SongTitle title);

// "<n> songs changed, <m> bytes in <k> tables; <Title> moved to <address>, ...": the songs
// that differ from before, the file bytes that differ, the tables they lie in (the song
// tables that hold a changed song or moved, and the pitch table when its bytes changed),
// and each changed song whose sequence starts elsewhere now. after must be committed
// (Rom::commit, which Rom::save does). "no song changed" and "no byte changed" say so.
std::string change_summary(const ImageBefore& before, const Rom& after);

}  // namespace ostinato

#endif  // TOOLS_MODDER_SAVE_SUMMARY_H_

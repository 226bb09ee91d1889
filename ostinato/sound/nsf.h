// An NSF file (NES Sound Format, version 2 with its metadata) of the image's own sound
// code and music (sound_code.h): banks 6 and 7 loaded at $8000, one track per song, the 25
// in title order, played at the NTSC rate 0x411a (16666 µs, which players take as 29780.5
// CPU cycles a frame).
//
// The NSF's init routine is a few bytes of our own code. Given the track number, it takes
// the track's world, request byte ($EA or $EB), request and engine from four tables,
// stores the world at $0707 and the request at its byte, and puts a JMP to the track's
// engine at $7FF0 in the player's cartridge RAM ($6000-$7FFF, which the sound code does
// not use); the play routine runs that JMP. Where the code goes:
//
//   free run       into the NSF's copy of the image, over a run of 0xff bytes (the game's
//                  free space, which nothing reads): the longest run of bank 7 when it
//                  fits, else the longest of bank 6. The code starts kRunMargin bytes into
//                  the run and leaves as many before its end. No bank switching; the play
//                  routine there is JMP ($7FF1).
//   ninth page     when no run fits: NSF bank switching, the eight 4 KiB pages of banks 6
//                  and 7 and a ninth page that holds the code, mapped at $F000 in place
//                  of bank 7's last page. The init routine leaves STA $5FFF and RTS at
//                  $7FF3 in RAM and ends there with 7 in A, which maps bank 7's page back
//                  before it returns. The play address is $7FF0 in RAM.
//
// Header: "NESM", 0x1a, version 2; the title "ostinato: " and the image's name, artist and
// copyright "<?>"; NTSC only, no expansion sound. Metadata behind the program data: an
// "auth" chunk (the image's name, "<?>", "<?>", "ostinato"), a "tlbl" chunk with the 25
// song names, and "NEND".
//
// Example:
//   std::string bytes = nsf_file(rom.image(), "game-new.nes");   // commit an edited rom first
#ifndef OSTINATO_SOUND_NSF_H_
#define OSTINATO_SOUND_NSF_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ostinato/formats/song_tables.h"
#include "ostinato/image/image.h"
#include "ostinato/image/util.h"

namespace ostinato {

// Bytes of the header, and of one bank-switched page.
constexpr size_t kNsfHeaderSize = 0x80;
constexpr size_t kNsfPageSize = 0x1000;
// The 0xff bytes that the free-run layout leaves untouched at each end of its run.
constexpr size_t kRunMargin = 16;

// Where the init code of an NSF goes.
struct NsfLayout {
  bool bank_switched = false;
  Address code;  // free run: the image address of the code; unused when bank_switched
};

// The layout for image as it stands (see the file comment).
NsfLayout nsf_layout(const Image& image);

// The init and play code with its tables for the code placed at CPU address base, and the
// CPU addresses of the init and play routines in the NSF.
struct NsfCode {
  std::vector<uint8_t> bytes;
  uint16_t init = 0;
  uint16_t play = 0;
};
NsfCode nsf_code(uint16_t base, bool bank_switched);

// The NSF track (from 0) of title: its place in title order.
int nsf_track(SongTitle title);

// The whole NSF file of image as it stands, named image_name in the header and the
// metadata. Fills *layout when given.
std::string nsf_file(const Image& image, const std::string& image_name,
                     NsfLayout* layout = nullptr);

}  // namespace ostinato

#endif  // OSTINATO_SOUND_NSF_H_

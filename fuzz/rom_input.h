// What the two ROM fuzz targets share: the input made into a ROM file that gets past the
// loader check, and the three text forms that the printing tools make of a Rom or of one
// part of its image.
//
// An input of at most kOverlayInputSize bytes is laid over the sample image, which is kept
// in a buffer between inputs: its first byte holds flags (kGameEngineFlag,
// kFuzzedOperandsFlag, the part bits, kNsfFlag), the bytes after it replace the sound bank
// (banks 6 and 7, from kSoundBankStart on) and then the credits (their table and texts as
// the sample has them), as far as the input reaches. So each input is decoded from where
// the faults are, the music and the credits, while the rest of the image stays a valid
// one. A longer input is a whole ROM file, as the findings of earlier campaigns are kept.
#ifndef FUZZ_ROM_INPUT_H_
#define FUZZ_ROM_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "ostinato/formats/song_tables.h"
#include "ostinato/rom.h"

namespace ostinato {
namespace fuzz {

// Flag bits of an overlay input's first byte. Read as the game's own image
// (Options::game_engine):
constexpr uint8_t kGameEngineFlag = 0x01;
// Keep the loaders' operands (their table addresses) as the input gives them; without it
// they are the sample's, so that the song tables stay where saving can lay them out.
constexpr uint8_t kFuzzedOperandsFlag = 0x02;
// Bits 2 to 6: the part of the image that rom_decode_fuzzer decodes and prints, one of
// the parts below.
constexpr int kPartShift = 2;
constexpr uint8_t kPartBits = 0x1f << kPartShift;
// Check the NSF made of the image (rom_fuzzer).
constexpr uint8_t kNsfFlag = 0x80;

// The parts: 0 to kSongCount - 1 the song of that row of kTitles, as music text;
constexpr int kPitchTablePart = kSongCount;      // the pitch table, as the pitch grid
constexpr int kCreditsPart = kSongCount + 1;     // the credits, as the credits listing
constexpr int kWholeRomPart = kSongCount + 2;    // and above: the whole Rom
                                                 // (Rom::from_file_bytes), all three forms
// The flag bits of part.
constexpr uint8_t part_flags(int part) { return static_cast<uint8_t>(part << kPartShift); }

// The number of bytes an overlay input may hold: the flag byte, the sound bank and the
// sample's credits.
size_t overlay_input_size();

// The overlay input that gives file's sound bank and the bytes at the sample's credits,
// with flags: for seeds made of other images.
std::string overlay_input_of(const std::string& file, uint8_t flags);

// A ROM file made of an input, and how to read it.
struct RomInput {
  const std::string* file;  // valid until the next call of rom_input
  bool game_engine;         // the flag, or for a whole file the lowest bit of its header's
                            // last byte, which no reader looks at
  int part;                 // the part bits; kWholeRomPart for a whole file
  bool check_nsf;           // the flag; true for a whole file
};

// The ROM file of an input. An overlay input as above; a whole file padded with zero
// bytes to the full file size when it is shorter. Either way the five loader opcodes are
// forced to LDA absolute,Y (0xb9).
RomInput rom_input(const uint8_t* data, size_t size);

// Prints everything the three printing tools print of rom (music text, pitch grid,
// credits listing); the text is thrown away.
void print_all(const Rom& rom);

// Decodes the part of file that part names (see the parts above) as engine reads it, and
// prints it as the printing tools do; the text is thrown away. A song is read from its
// table's slot as Rom reads it (Engine::read_song), the pitch table and the credits as
// Rom reads them; the whole Rom must decode (else aborts, as fuzz::decoded).
void print_part(const std::string& file, Engine engine, int part);

}  // namespace fuzz
}  // namespace ostinato

#endif  // FUZZ_ROM_INPUT_H_

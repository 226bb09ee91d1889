// Moving a song table: the loader code around a loader holds every LDA absolute,Y that
// reads the table, and moving the table patches them all.
//
// The walk goes byte by byte from 11 bytes before the loader's own LDA. A 0xb9 byte is
// taken for LDA absolute,Y and its operand moved by the distance between the new table
// and the loader's old operand (modulo 0x10000); a 0x4c (JMP absolute) ends the walk, as
// does any other byte past 0x19c73, where the music reset code begins. A walk that meets
// another loader's LDA (loaders packed with no JMP between) is refused: it would re-point
// that loader as well. Example: moving
// the overworld table from CPU 0xa000 to 0xa100 turns an operand 0xa008 into 0xa108.
#ifndef OSTINATO_FORMATS_RELOCATION_H_
#define OSTINATO_FORMATS_RELOCATION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "ostinato/image/image.h"
#include "ostinato/image/region.h"
#include "ostinato/image/util.h"

namespace ostinato {

// 6502 opcodes of the loader code: LDA absolute,Y (every loader is one) and JMP absolute.
constexpr uint8_t kLdaAbsoluteY = 0xb9;
constexpr uint8_t kJmpAbsolute = 0x4c;

// The song table address that the loader at loader names: its operand + 0x10000. Logs it.
// A loader that is not an LDA absolute,Y refuses the image: an InvalidArgument error that
// names the loader, the byte it holds and says the file is no image of the game.
absl::StatusOr<Address> loader_table_address(const Image& image, Address loader);

// What the relocation walk meets around a loader.
struct LoaderWalk {
  std::vector<Address> lda_operands;  // the operand address of each LDA absolute,Y met
  Address stop;                       // the byte that ended the walk
  bool at_jmp;                        // whether it ended at a JMP (else at the reset code)
  Region code;                        // from 11 bytes before the loader up to stop, included,
                                      // and at least to the end of the loader's own LDA
  // The first LDA absolute,Y met that is another table's loader (a walk that runs on into
  // the next loader's instructions, where no JMP ended it); Address 0 when none is.
  Address other_loader;
  // The first loader (this one or another) whose opcode lies in the operand of an LDA
  // absolute,Y met before it, which re-pointing that operand would overwrite; Address 0
  // when none does.
  Address swallowed_loader;
};
// The walk that moving the table of the loader at loader makes, read-only.
LoaderWalk walk_loader_code(const Image& image, Address loader);
// The code of that walk alone (LoaderWalk::code), without the list of its operands.
Region loader_code(const Image& image, Address loader);
// Why the walk from loader may not move its table: "" when it may, else the reason: an
// LDA operand that it would re-point holds a loader's opcode; it ends at a JMP before the
// loader, whose own operand the move would not re-point; or it reaches another table's
// loader, whose operands the move would re-point too although that table stays where it
// is.
std::string walk_problem(const Image& image, Address loader);
// Rewrites the LDA operands that the walk from loader meets to read from new_address, a
// CPU address of the music bank; logs each. A walk with a walk_problem is refused before
// any byte changes: a FailedPrecondition error whose message is that problem.
absl::Status patch_loader_code(Image& image, Address loader, Address new_address);

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_RELOCATION_H_

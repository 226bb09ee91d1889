// Moving a song table: the Rom records the table's new address, and the loader code is
// patched so that every LDA absolute,Y around the loader reads from the new place.
//
// The walk goes byte by byte from 11 bytes before the loader's own LDA. A 0xb9 byte is
// taken for LDA absolute,Y and its operand moved by the distance between the new table
// and the loader's old operand (modulo 0x10000); a 0x4c (JMP absolute) ends the walk, as
// does any other byte past 0x19c73, where the music reset code begins. Example: moving
// the overworld table from CPU 0xa000 to 0xa100 turns an operand 0xa008 into 0xa108.
#include <cstdint>

#include "absl/log/log.h"
#include "ostinato/logging.h"
#include "ostinato/rom.h"
#include "ostinato/rom_layout.h"

namespace ostinato {

namespace {

// The walk starts this many bytes before the loader address.
constexpr int64_t kLeadIn = 11;
// The last image address of the loader code; the music reset code follows it.
constexpr Address kLastLoaderCode{0x19c73};

}  // namespace

LoaderWalk walk_loader_code(const Rom& rom, Address loader_address) {
  LoaderWalk walk;
  walk.at_jmp = false;
  const Address start = loader_address - kLeadIn;
  Address p = start;
  while (true) {
    if (p.value() >= Rom::kImageSize) break;
    const uint8_t b = rom.getc(p).value();
    if (b == Rom::kLdaAbsoluteY) {
      walk.lda_operands.push_back(p + 1);
      p = p + 3;
      continue;
    }
    if (b == Rom::kJmpAbsolute) {
      walk.at_jmp = true;
      break;
    }
    if (p > kLastLoaderCode) break;
    p = p + 1;
  }
  walk.stop = p;
  // The bytes read: every opcode and LDA operand up to the stop, the stop itself included
  // when it lies in the image.
  const Address end(p.value() < Rom::kImageSize ? p.value() + 1 : Rom::kImageSize);
  walk.code = Region{start, end};
  return walk;
}

void Rom::move_song_table(Address loader_address, Address new_address) {
  Address* field = table_field(loader_address);
  if (field != nullptr) {
    *field = new_address + kMusicBankBase;
  } else {
    LOG(ERROR) << "Unsure what loader is at " << loader_address << ", need manual update";
  }

  // Patching an operand changes no byte that the walk reads afterwards, so the walk can
  // be made first and the operands patched after it.
  const uint16_t base = getw(loader_address + 1).value();
  const LoaderWalk walk = walk_loader_code(*this, loader_address);
  for (Address operand : walk.lda_operands) {
    const LittleEndianWord found = getw(operand);
    const LittleEndianWord replacement(
        static_cast<uint16_t>(new_address.value() + found.value() - base));
    LOG_IF(INFO, info_logged()) << "Found LDA, replacing " << found << " with " << replacement;
    putw(operand, replacement);
  }
  if (walk.at_jmp) {
    LOG_IF(INFO, info_logged()) << "Found JMP, done moving table";
  } else {
    LOG_IF(INFO, info_logged()) << "Got to music reset code, done moving table";
  }
}

}  // namespace ostinato

// The loaders: reading a table address from one, and the walk that moves a table.
#include "ostinato/formats/relocation.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include "absl/log/log.h"
#include "absl/types/span.h"
#include "ostinato/image/logging.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/song_tables.h"

namespace ostinato {

namespace {

// The walk starts this many bytes before the loader address.
constexpr int64_t kLeadIn = 11;
// The last image address of the loader code; the music reset code follows it.
constexpr Address kLastLoaderCode{0x19c73};

// The word as four lower-case hexadecimal digits, without "0x".
std::string hex4(LittleEndianWord word) {
  std::ostringstream text;
  text << std::hex << std::setw(4) << std::setfill('0') << word.value();
  return text.str();
}

}  // namespace

absl::StatusOr<Address> loader_table_address(const Image& image, Address loader) {
  const Byte opcode = image.getc(loader);
  if (opcode.value() != kLdaAbsoluteY) {
    const SongTable* table = song_table_at(loader);
    std::ostringstream text;
    text << "The " << (table != nullptr ? table->loader_text : "loader") << " at " << loader
         << " holds " << opcode << " where LDA absolute,Y (0xb9) should be:"
         << " the file does not look like a ROM image of Zelda 2";
    return absl::InvalidArgumentError(text.str());
  }
  const LittleEndianWord operand = image.getw(loader + 1);
  const Address table = Address(operand.value()) + kMusicBankBase;
  OSTINATO_INFO << "Got address " << table << ", from LSA $" << hex4(operand)
                              << ",y at " << loader;
  return table;
}

namespace {

// walk_loader_code, its operands listed only when list_operands is set.
LoaderWalk walk_from(const Image& image, Address loader, bool list_operands) {
  LoaderWalk walk;
  walk.at_jmp = false;
  if (list_operands) walk.lda_operands.reserve(4);  // a loader's code holds a few LDAs
  const Address start = loader - kLeadIn;
  // The bytes from start to the image's end, as one view: up to the reset code only the
  // two opcodes stop the walk, and memchr finds the next of them.
  const absl::Span<const uint8_t> code = image.bytes(start, Image::kSize);
  const uint64_t skip_end = uint64_t{kLastLoaderCode.value()} + 1;
  Address p = start;
  while (true) {
    if (p.value() >= Image::kSize) break;
    if (p.value() < skip_end) {
      const uint8_t* from = code.data() + (p.value() - start.value());
      const size_t count = static_cast<size_t>(skip_end - p.value());
      const void* lda = std::memchr(from, kLdaAbsoluteY, count);
      const void* jmp = std::memchr(from, kJmpAbsolute, count);
      const uint8_t* next = from + count;
      if (lda != nullptr) next = static_cast<const uint8_t*>(lda);
      if (jmp != nullptr) next = std::min(next, static_cast<const uint8_t*>(jmp));
      p = p + static_cast<int64_t>(next - from);
      if (p.value() >= skip_end) continue;  // no opcode before the reset code
    }
    const uint8_t b = code[p.value() - start.value()];
    if (b == kLdaAbsoluteY) {
      if (p != loader && walk.other_loader == Address(0) && song_table_at(p) != nullptr) {
        walk.other_loader = p;
      }
      // An operand byte that is a loader's opcode: the instructions that the walk reads
      // here are not the code's, and re-pointing the operand would break that loader.
      for (const SongTable& table : kSongTables) {
        if (walk.swallowed_loader == Address(0) && table.loader > p && table.loader <= p + 2) {
          walk.swallowed_loader = table.loader;
        }
      }
      if (list_operands) walk.lda_operands.push_back(p + 1);
      p = p + 3;
      continue;
    }
    if (b == kJmpAbsolute) {
      walk.at_jmp = true;
      break;
    }
    if (p > kLastLoaderCode) break;
    p = p + 1;
  }
  walk.stop = p;
  // The bytes read: every opcode and LDA operand up to the stop, the stop itself included
  // when it lies in the image; and the loader's own instruction, which the game runs
  // though a JMP in the bytes before it stopped the walk there.
  const Address end(p.value() < Image::kSize ? p.value() + 1 : Image::kSize);
  const Address loader_end(static_cast<uint32_t>(
      std::min<uint64_t>(uint64_t{loader.value()} + 3, Image::kSize)));
  walk.code = Region{start, std::max(end, loader_end)};
  return walk;
}

}  // namespace

LoaderWalk walk_loader_code(const Image& image, Address loader) {
  return walk_from(image, loader, /*list_operands=*/true);
}

Region loader_code(const Image& image, Address loader) {
  return walk_from(image, loader, /*list_operands=*/false).code;
}

std::string walk_problem(const Image& image, Address loader) {
  const LoaderWalk walk = walk_loader_code(image, loader);
  const bool ends_before = walk.stop < loader;
  if (walk.swallowed_loader == Address(0) && walk.other_loader == Address(0) && !ends_before) {
    return "";
  }
  const SongTable* table = song_table_at(loader);
  std::ostringstream text;
  text << "Cannot move the song table of the "
       << (table != nullptr ? table->loader_text : "loader") << " at " << loader;
  if (walk.swallowed_loader != Address(0)) {
    text << ": an LDA absolute,Y that its loader code holds before the "
         << song_table_at(walk.swallowed_loader)->loader_text << " at "
         << walk.swallowed_loader
         << " takes that loader's opcode as its operand, which the move would overwrite";
    return text.str();
  }
  if (ends_before) {
    text << ": its loader code ends at the JMP at " << walk.stop
         << ", before the loader itself, whose operand the move would not re-point";
    return text.str();
  }
  const SongTable* other = song_table_at(walk.other_loader);
  text << ": its loader code reaches, with no JMP before it, the " << other->loader_text
       << " at " << walk.other_loader << ", whose operand the move would re-point too"
       << " while that table stays where it is";
  return text.str();
}

absl::Status patch_loader_code(Image& image, Address loader, Address new_address) {
  // Patching an operand changes no byte that the walk reads afterwards, so the walk can
  // be made first and the operands patched after it.
  const uint16_t base = image.getw(loader + 1).value();
  const LoaderWalk walk = walk_loader_code(image, loader);
  const std::string problem = walk_problem(image, loader);
  if (!problem.empty()) return absl::FailedPreconditionError(problem);
  for (Address operand : walk.lda_operands) {
    const LittleEndianWord found = image.getw(operand);
    const LittleEndianWord replacement(
        static_cast<uint16_t>(new_address.value() + found.value() - base));
    OSTINATO_INFO << "Found LDA, replacing " << found << " with " << replacement;
    image.putw(operand, replacement);
  }
  if (walk.at_jmp) {
    OSTINATO_INFO << "Found JMP, done moving table";
  } else {
    OSTINATO_INFO << "Got to music reset code, done moving table";
  }
  return absl::OkStatus();
}

}  // namespace ostinato

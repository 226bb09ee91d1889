// Fuzz target: arbitrary bytes as a ROM image. The file is made of the input as
// fuzz/rom_input.h says: its sound bank and credits laid over the sample image (with the
// sample's loader operands unless the input's kFuzzedOperandsFlag is set, so that most
// inputs get as far as the save), or a whole file padded with zero bytes; either way with
// the five loader opcodes forced to LDA absolute,Y (0xb9) so that decoding gets past the
// loader check. The Rom is decoded as the input's kGameEngineFlag says (as the main
// engine's music, or as the game's own image: Options::game_engine), made into an NSF
// when its kNsfFlag is set (whose program must be the image's banks 6 and 7 but for the
// init code), saved, and the saved file decoded again in the same engine. Loading and
// saving happen in memory (Rom::from_image, Rom::commit, fuzz::reloaded), as the
// tools do through files. Nothing is printed: rom_decode_fuzzer explores the printers.
// A whole file is read as the lowest bit of its header's last byte says, and always
// makes its NSF.
//
// Refusals by design: none while loading (the loader opcodes are forced); at saving, more
// than 30 distinct pitches in all songs and every layout that the save's check refuses,
// which Rom::commit returns, leaving the Rom as it was. Such a Rom has its song tables'
// songs emptied one table at a time until the save is accepted (fuzz::commit_emptying), and
// the input ends before the save only when that never happens.
#include <cstddef>
#include <cstdint>
#include <string>

#include "absl/strings/string_view.h"
#include "absl/types/span.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/rom_input.h"
#include "ostinato/image/image.h"
#include "ostinato/sound/nsf.h"
#include "ostinato/rom.h"
#include "ostinato/sound/sound_code.h"

namespace ostinato {
namespace {

// Builds the NSF of rom and checks its program against the image.
void check_nsf(const Rom& rom) {
  NsfLayout layout;
  const std::string nsf = nsf_file(rom.image(), "fuzz.nes", &layout);
  fuzz::check(nsf.compare(0, 5, "NESM\x1a") == 0, "the NSF has no NSF header");
  // Views of the image's banks and of the NSF's program, compared without a copy.
  const absl::Span<const uint8_t> bank_bytes =
      rom.image().bytes(kSoundBankStart, kSoundBankBytes);
  const absl::string_view banks(reinterpret_cast<const char*>(bank_bytes.data()),
                                bank_bytes.size());
  const absl::string_view program =
      absl::string_view(nsf).substr(kNsfHeaderSize, kSoundBankBytes);
  // The init code, which the program holds in place of the banks' bytes there: none when
  // the NSF switches banks.
  size_t code = program.size();
  size_t size = 0;
  if (!layout.bank_switched) {
    code = layout.code.value() - kSoundBankStart.value();
    size = nsf_code(0, false).bytes.size();
    fuzz::check(code >= kRunMargin && code + size + kRunMargin <= kSoundBankBytes &&
                    banks.find_first_not_of('\xff', code - kRunMargin) >=
                        code + size + kRunMargin,
                "the NSF's init code is not in a run of 0xff bytes");
  }
  fuzz::check(program.size() == banks.size() &&
                  program.substr(0, code) == banks.substr(0, code) &&
                  program.substr(code + size) == banks.substr(code + size),
              "the NSF's program is not the image's banks 6 and 7");
}

}  // namespace
}  // namespace ostinato

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostinato;
  fuzz::install_fatal_trap();
  fuzz::tally(fuzz::kStarted);
  const fuzz::RomInput input = fuzz::rom_input(data, size);
  const Rom::Options options{Engine::chosen(input.game_engine)};
  // A view of the input's file, which outlives rom: the first write copies it.
  Rom rom = fuzz::decoded(Rom::from_image(Image::view_of(*input.file), options), "the input");
  if (input.check_nsf) check_nsf(rom);
  // A refused commit leaves rom as it was; a fuzzed table seldom fits again, and then
  // commit_emptying empties tables until the save is accepted.
  const absl::Status committed = rom.commit();
  const bool whole = committed.ok();
  if (!whole && !fuzz::commit_emptying(rom, committed)) return 0;
  fuzz::tally(whole ? fuzz::kSavedWhole : fuzz::kSavedEmptied);
  fuzz::reloaded(rom);
  return 0;
}

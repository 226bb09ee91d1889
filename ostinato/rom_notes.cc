// The Rom's entry points into the music: the loaders that name the song tables, and the
// note byte (duration code in the bits of 0xc1, pitch table offset in the bits of 0x3e).
#include <iomanip>
#include <sstream>

#include "absl/log/log.h"
#include "ostinato/logging.h"
#include "ostinato/rom.h"

namespace ostinato {
namespace {

// How messages name the loader at loader_address.
const char* loader_name(Address loader_address) {
  if (loader_address == Rom::kTitleScreenLoader) return "title screen loader";
  if (loader_address == Rom::kOverworldLoader) return "overworld loader";
  if (loader_address == Rom::kTownLoader) return "town loader";
  if (loader_address == Rom::kPalaceLoader) return "palace loader";
  if (loader_address == Rom::kGreatPalaceLoader) return "great palace loader";
  return "loader";
}

// The word as four lower-case hexadecimal digits, without "0x".
std::string hex4(LittleEndianWord word) {
  std::ostringstream text;
  text << std::hex << std::setw(4) << std::setfill('0') << word.value();
  return text.str();
}

}  // namespace

Address Rom::get_song_table_address(Address loader_address) const {
  const Byte opcode = getc(loader_address);
  if (opcode.value() != Rom::kLdaAbsoluteY) {
    LOG(QFATAL) << "The " << loader_name(loader_address) << " at " << loader_address << " holds "
                << opcode << " where LDA absolute,Y (0xb9) should be: the file"
                << " does not look like a ROM image of Zelda 2";
  }
  const LittleEndianWord operand = getw(loader_address + 1);
  const Address table = Address(operand.value()) + kMusicBankBase;
  LOG_IF(INFO, info_logged()) << "Got address " << table << ", from LSA $" << hex4(operand)
                              << ",y at " << loader_address;
  return table;
}

Note Rom::decode_note(Byte b) const {
  const Pitch pitch = pitch_lut_.at(Byte(b.value() & kNotePitchBits));
  return Note(pitch, static_cast<Note::Duration>(b.value() & kNoteDurationBits));
}

Byte Rom::encode_note(const Note& note) const {
  const uint32_t offset = pitch_lut_.index_for(stored_pitch(note.pitch())).value();
  return Byte(static_cast<uint8_t>((offset | note.duration()) & 0xff));
}

}  // namespace ostinato

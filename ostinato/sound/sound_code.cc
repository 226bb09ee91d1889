// The sound code's entry points, song starts, and the check that the code is there.
#include "ostinato/sound/sound_code.h"

#include <array>
#include <sstream>

namespace ostinato {
namespace {

// The 151 documented 6502 opcodes by instruction length.
constexpr uint8_t kOneByte[] = {
    0x00, 0x08, 0x0a, 0x18, 0x28, 0x2a, 0x38, 0x40, 0x48, 0x4a, 0x58, 0x60, 0x68, 0x6a, 0x78,
    0x88, 0x8a, 0x98, 0x9a, 0xa8, 0xaa, 0xb8, 0xba, 0xc8, 0xca, 0xd8, 0xe8, 0xea, 0xf8};
constexpr uint8_t kTwoBytes[] = {
    // immediate, zero page, zero page indexed, indexed indirect, indirect indexed
    0x01, 0x05, 0x06, 0x09, 0x11, 0x15, 0x16, 0x21, 0x24, 0x25, 0x26, 0x29, 0x31, 0x35,
    0x36, 0x41, 0x45, 0x46, 0x49, 0x51, 0x55, 0x56, 0x61, 0x65, 0x66, 0x69, 0x71, 0x75,
    0x76, 0x81, 0x84, 0x85, 0x86, 0x91, 0x94, 0x95, 0x96, 0xa0, 0xa1, 0xa2, 0xa4, 0xa5,
    0xa6, 0xa9, 0xb1, 0xb4, 0xb5, 0xb6, 0xc0, 0xc1, 0xc4, 0xc5, 0xc6, 0xc9, 0xd1, 0xd5,
    0xd6, 0xe0, 0xe1, 0xe4, 0xe5, 0xe6, 0xe9, 0xf1, 0xf5, 0xf6,
    // relative branches
    0x10, 0x30, 0x50, 0x70, 0x90, 0xb0, 0xd0, 0xf0};
constexpr uint8_t kThreeBytes[] = {
    // absolute, absolute indexed, indirect
    0x0d, 0x0e, 0x19, 0x1d, 0x1e, 0x20, 0x2c, 0x2d, 0x2e, 0x39, 0x3d, 0x3e, 0x4c, 0x4d,
    0x4e, 0x59, 0x5d, 0x5e, 0x6c, 0x6d, 0x6e, 0x79, 0x7d, 0x7e, 0x8c, 0x8d, 0x8e, 0x99,
    0x9d, 0xac, 0xad, 0xae, 0xb9, 0xbc, 0xbd, 0xbe, 0xcc, 0xcd, 0xce, 0xd9, 0xdd, 0xde,
    0xec, 0xed, 0xee, 0xf9, 0xfd, 0xfe};

constexpr uint8_t kBrk = 0x00;
// Instructions after which the bytes that follow need not be code: JMP absolute and
// indirect, JSR (a routine may read data placed behind its call), RTS, RTI.
constexpr uint8_t kEndsLinearCode[] = {0x4c, 0x6c, 0x20, 0x60, 0x40};
// How many instructions the check reads at most.
constexpr int kInstructionsChecked = 8;

std::array<uint8_t, 256> length_table() {
  std::array<uint8_t, 256> lengths = {};
  for (uint8_t op : kOneByte) lengths[op] = 1;
  for (uint8_t op : kTwoBytes) lengths[op] = 2;
  for (uint8_t op : kThreeBytes) lengths[op] = 3;
  return lengths;
}

bool ends_linear_code(uint8_t opcode) {
  for (uint8_t op : kEndsLinearCode) {
    if (op == opcode) return true;
  }
  return false;
}

const char* engine_name(SoundEngine engine) {
  return engine == SoundEngine::kMain ? "main engine" : "title-screen engine";
}

// The check of one entry point: "" or why it fails.
std::string entry_problem(const Image& image, SoundEngine engine) {
  const uint16_t entry = engine_entry(engine);
  Address a = cpu_to_image(entry);
  for (int i = 0; i < kInstructionsChecked; ++i) {
    const uint8_t opcode = image.getc(a).value();
    if (opcode == kBrk || instruction_length(opcode) == 0) {
      std::ostringstream out;
      out << "the " << engine_name(engine) << "'s entry at CPU $" << std::hex
          << std::uppercase << entry << std::nouppercase << std::dec << " (image "
          << cpu_to_image(entry) << ") is not 6502 code: " << Byte(opcode) << " at " << a
          << (opcode == kBrk ? " is BRK" : " is no instruction");
      return out.str();
    }
    if (ends_linear_code(opcode)) break;
    a = a + instruction_length(opcode);
  }
  return "";
}

}  // namespace

int instruction_length(uint8_t opcode) {
  static const std::array<uint8_t, 256> kLengths = length_table();
  return kLengths[opcode];
}

uint16_t engine_entry(SoundEngine engine) {
  return engine == SoundEngine::kMain ? 0x9000 : 0x8000;
}

SongStart song_start(SongTitle title) {
  const SongTable& table = song_table_of(title);
  const uint8_t request = static_cast<uint8_t>(1u << title_info(title).slot);
  return {table.engine, table.world, request};
}

std::string sound_code_problem(const Image& image) {
  for (SoundEngine engine : {SoundEngine::kTitleScreen, SoundEngine::kMain}) {
    std::string problem = entry_problem(image, engine);
    if (!problem.empty()) return problem;
  }
  return "";
}

}  // namespace ostinato

/*
 * Builds a ROM file in memory as a 16-byte header and a zero-filled image, kept apart so that
 * addresses count from the image's first byte. Image writes all end in byte(), which holds the one
 * bounds check, and a later write replaces an earlier one at the same address. The setters return
 * the builder for chaining; file_bytes() joins the two parts and write() stores them.
 */
#include "testing/rom_builder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ostinato {
namespace test {

RomBuilder::RomBuilder() : image_(kImageSize, 0) {
  header_ = {'N', 'E', 'S', 0x1a, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
}

RomBuilder& RomBuilder::header(const std::array<uint8_t, 16>& bytes) {
  header_ = bytes;
  return *this;
}

RomBuilder& RomBuilder::bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) byte(static_cast<uint32_t>(address + i), bytes[i]);
  return *this;
}

RomBuilder& RomBuilder::byte(uint32_t address, uint8_t value) {
  // Each byte is checked by itself, so a run that crosses the image end keeps its part inside.
  if (address < kImageSize) image_[address] = value;
  return *this;
}

RomBuilder& RomBuilder::fill(uint32_t address, size_t count, uint8_t value) {
  for (size_t i = 0; i < count; ++i) byte(static_cast<uint32_t>(address + i), value);
  return *this;
}

RomBuilder& RomBuilder::word_le(uint32_t address, uint16_t value) {
  byte(address, static_cast<uint8_t>(value & 0xff));
  return byte(address + 1, static_cast<uint8_t>(value >> 8));
}

RomBuilder& RomBuilder::word_be(uint32_t address, uint16_t value) {
  byte(address, static_cast<uint8_t>(value >> 8));
  return byte(address + 1, static_cast<uint8_t>(value & 0xff));
}

RomBuilder& RomBuilder::pitch_table(const std::vector<uint16_t>& periods) {
  for (size_t i = 0; i < periods.size(); ++i) {
    // Each period takes two bytes: in {427, 253}, 253 goes to 0x19191 as 00 fd.
    word_be(static_cast<uint32_t>(0x1918f + 2 * i), periods[i]);
  }
  return *this;
}

RomBuilder& RomBuilder::loader(uint32_t loader_address, uint32_t table_address) {
  byte(loader_address, 0xb9);  // LDA absolute,Y
  // The operand is stored low byte first, so a table at 0x1a000 gives b9 00 a0.
  return word_le(loader_address + 1, static_cast<uint16_t>(table_address - 0x10000));
}

RomBuilder& RomBuilder::standard_loaders() {
  loader(kLoaders[0], kTitleScreenTable);
  loader(kLoaders[1], kOverworldTable);
  loader(kLoaders[2], kTownTable);
  loader(kLoaders[3], kPalaceTable);
  return loader(kLoaders[4], kGreatPalaceTable);
}

RomBuilder& RomBuilder::jumps_after_loaders() {
  for (uint32_t loader : kLoaders) {
    // The LDA is three bytes long, opcode and operand, so the JMP starts at loader + 3.
    byte(loader + 3, 0x4c);  // JMP absolute
    word_le(loader + 4, 0x9c74);
  }
  return *this;
}

std::string RomBuilder::file_bytes() const {
  std::string file(header_.begin(), header_.end());
  file.append(image_.begin(), image_.end());
  return file;
}

void RomBuilder::write(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string file = file_bytes();
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  // Closing flushes what is still buffered, so the stream is tested only afterwards; a failed open
  // or write also shows there.
  out.close();
  if (!out) {
    std::fprintf(stderr, "RomBuilder: cannot write %s\n", path.c_str());
    std::abort();
  }
}

RomBuilder marked_image() {
  RomBuilder b;
  b.standard_loaders().jumps_after_loaders();
  // The bytes 4e 45 53 1a stand at index 2 here, not at the start as in the default header.
  b.header({0x00, 0xff, 0x4e, 0x45, 0x53, 0x1a, 0x80, 0x7f, 0x0d, 0x0a, 0x1a, 0x00, 0x10,
            0x20, 0xfe, 0x01});
  b.byte(0x00000, 0x11).byte(0x00001, 0x22);
  b.byte(0x3fffe, 0xcd).byte(0x3ffff, 0xab);
  return b;
}

}  // namespace test
}  // namespace ostinato

// Synthetic ROM images for tests and the demo, laid down byte by byte without the
// library's encoders, so that the readers are always tested against bytes written
// independently of the writers.
//
// Example:
//   RomBuilder b;
//   b.standard_loaders();                       // the five LDA table,Y at their places
//   b.pitch_table({427, 253, 0});               // big-endian words from 0x1918f
//   b.bytes(0x1a000, {0x08, 0x08, ...});        // anything else, at image addresses
//   b.write(path);                              // 262160 bytes: header and image
#ifndef TESTING_ROM_BUILDER_H_
#define TESTING_ROM_BUILDER_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ostinato/formats/song_tables.h"

namespace ostinato {
namespace test {

class RomBuilder {
 public:
  static constexpr uint32_t kImageSize = 0x40000;
  // The image addresses of the five loaders in table order: title screen, overworld,
  // town, palace, great palace (song_tables.h).
  static constexpr std::array<uint32_t, kSongTableCount> kLoaders = {
      kSongTables[0].loader.value(), kSongTables[1].loader.value(),
      kSongTables[2].loader.value(), kSongTables[3].loader.value(),
      kSongTables[4].loader.value()};
  // The song table addresses that standard_loaders() points at: where the game keeps them.
  static constexpr uint32_t kTitleScreenTable = kSongTables[0].initial_address.value();
  static constexpr uint32_t kOverworldTable = kSongTables[1].initial_address.value();
  static constexpr uint32_t kTownTable = kSongTables[2].initial_address.value();
  static constexpr uint32_t kPalaceTable = kSongTables[3].initial_address.value();
  static constexpr uint32_t kGreatPalaceTable = kSongTables[4].initial_address.value();

  // An all-zero image with the header "NES", 0x1a, then 12 bytes 0x01 ... 0x0c.
  RomBuilder();

  // Replaces the 16 header bytes.
  RomBuilder& header(const std::array<uint8_t, 16>& bytes);
  // Lays bytes down from image address on; bytes past the image end are dropped.
  RomBuilder& bytes(uint32_t address, const std::vector<uint8_t>& bytes);
  RomBuilder& byte(uint32_t address, uint8_t value);
  RomBuilder& fill(uint32_t address, size_t count, uint8_t value);
  // A 16-bit value low byte first, and high byte first.
  RomBuilder& word_le(uint32_t address, uint16_t value);
  RomBuilder& word_be(uint32_t address, uint16_t value);

  // The pitch table's periods as big-endian words from 0x1918f on.
  RomBuilder& pitch_table(const std::vector<uint16_t>& periods);
  // An LDA absolute,Y at loader_address reading the table at table_address (an image
  // address of the music bank: the operand is table_address - 0x10000).
  RomBuilder& loader(uint32_t loader_address, uint32_t table_address);
  // The five loaders, pointing at the five tables above.
  RomBuilder& standard_loaders();
  // A JMP absolute right behind the LDA of each of the five standard loaders (at loader +
  // 3, to the music reset code at CPU 0x9c74), as the game's loader code ends: a table
  // move's walk stops there, and so does the loader code that a save must not overwrite.
  RomBuilder& jumps_after_loaders();

  // The byte at an image address.
  uint8_t at(uint32_t address) const { return image_[address]; }
  // The whole file: header, then image.
  std::string file_bytes() const;
  // Writes file_bytes() to path; aborts the test program when that fails.
  void write(const std::string& path) const;

 private:
  std::array<uint8_t, 16> header_;
  std::vector<uint8_t> image_;
};

// A valid image with marks at both ends (0x11 0x22 at 0x00000, 0xcd 0xab at 0x3fffe) and
// an odd header, for tests of storage and byte access.
RomBuilder marked_image();

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_ROM_BUILDER_H_

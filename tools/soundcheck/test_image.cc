// Builder images for the soundcheck tests.
#include "tools/soundcheck/test_image.h"

#include <vector>

#include "ostinato/formats/note_length_table.h"
#include "testing/loaded_rom.h"
#include "testing/music_builder.h"

namespace ostinato {
namespace test {

// Rows start at the tempo itself, so tempos less than 8 apart would overwrite each other's bytes;
// 0x18 and 0x20 just fit side by side.
void put_length_row(RomBuilder& b, uint8_t tempo, const std::array<uint8_t, 8>& frames) {
  b.bytes(kNoteLengthTableAddress.value() + tempo,
          std::vector<uint8_t>(frames.begin(), frames.end()));
}

RomBuilder engine_image() {
  RomBuilder b;
  b.standard_loaders();
  b.pitch_table(std::vector<uint16_t>(std::begin(kPitchTable), std::end(kPitchTable)));
  put_length_row(b, 0x18, kTempo18Frames);
  put_length_row(b, 0x20, kTempo20Frames);
  return b;
}

RomBuilder one_note_image() {
  RomBuilder b = engine_image();
  TableBytes town;
  town.patterns = {
      {0x18, {note_byte(0xc0, kSlotA4), 0x00}, {}, {}, {note_byte(0xc0, kSlotC4)}},
      {0x10, {note_byte(0x00, kSlotA4), 0x00}, {}, {}, {}},
  };
  // Slots index sequences and sequences index patterns: TownIntro goes from slot value 2 to {1},
  // the tempo 0x10 pattern, and TownTheme from 1 to {0}. Index 0 is the empty sequence for the
  // rest.
  town.sequences = {{}, {0}, {1}};
  town.slots = {2, 1, 0, 0, 0, 0, 0, 0};  // TownIntro, TownTheme, the rest empty
  put_table(b, RomBuilder::kTownTable, town);
  return b;
}

Rom load_rom(const RomBuilder& b, const TempDir& dir) {
  const std::string path = dir.file("engine.nes");
  b.write(path);
  return test::load_file(path);
}

}  // namespace test
}  // namespace ostinato

// The sound code's facts: the songs' starts, the instruction lengths, and the check that an
// image holds code at the engines' entry points.
#include "ostinato/sound/sound_code.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostinato/image/image.h"
#include "testing/rom_builder.h"
#include "testing/stand_in_engines.h"

namespace ostinato {
namespace {


// The rows take songs from both engines and from the worlds 0, 1, 3 and 5. A request follows the
// song's slot and not its place in the table: CaveItemFanfare is the fourth overworld song but
// sits in slot 4, so its byte is 1 << 4 = 0x10 and not 0x08.
TEST(SongStartTest, EngineWorldAndRequestOfSongs) {
  struct Case {
    SongTitle title;
    SoundEngine engine;
    int world;
    int request;
  };
  const Case cases[] = {
      {SongTitle::kTitleIntro, SoundEngine::kTitleScreen, 0, 0x01},
      {SongTitle::kTitleThemeBreakdown, SoundEngine::kTitleScreen, 0, 0x10},
      {SongTitle::kOverworldIntro, SoundEngine::kMain, 0, 0x01},
      {SongTitle::kCaveItemFanfare, SoundEngine::kMain, 0, 0x10},
      {SongTitle::kTownTheme, SoundEngine::kMain, 1, 0x02},
      {SongTitle::kBossTheme, SoundEngine::kMain, 3, 0x08},
      {SongTitle::kCrystalFanfare, SoundEngine::kMain, 3, 0x40},
      {SongTitle::kGreatPalaceIntro, SoundEngine::kMain, 5, 0x01},
      {SongTitle::kFinalBossTheme, SoundEngine::kMain, 5, 0x40},
  };
  for (const Case& c : cases) {
    const SongStart start = song_start(c.title);
    EXPECT_EQ(start.engine, c.engine) << c.title;
    EXPECT_EQ(start.world, c.world) << c.title;
    EXPECT_EQ(start.request, c.request) << c.title;
  }
  EXPECT_EQ(engine_entry(SoundEngine::kTitleScreen), 0x8000);
  EXPECT_EQ(engine_entry(SoundEngine::kMain), 0x9000);
}

TEST(InstructionLengthTest, DocumentedOpcodesOnly) {
  int documented = 0;
  // op is an int because a uint8_t would wrap from 255 to 0 and the loop would never end. Each
  // opcode with a length adds 1, whatever that length is.
  for (int op = 0; op < 256; ++op) documented += instruction_length(static_cast<uint8_t>(op)) > 0;
  EXPECT_EQ(documented, 151);
  // One of each length, and undocumented neighbours of documented ones.
  const std::pair<uint8_t, int> cases[] = {
      {0xea, 1}, {0x0a, 1}, {0xa9, 2}, {0xb6, 2}, {0xd0, 2}, {0x8d, 3}, {0xbe, 3},
      {0x6c, 3}, {0x02, 0}, {0x80, 0}, {0x89, 0}, {0x9e, 0}, {0xff, 0}, {0x1a, 0},
  };
  for (const auto& c : cases) {
    // Without the cast to int a failure would show the opcode as a character instead of a number.
    EXPECT_EQ(instruction_length(c.first), c.second) << int{c.first};
  }
}

// Each case writes its bytes at the two entries and compares the whole message, so engine, address
// and reason are all pinned. The title-screen entry is checked first: where both are bad, as with
// free space, only its problem is reported, and a main-engine problem needs a good title-screen
// entry.
TEST(SoundCodeProblemTest, FirstInstructionsAtBothEntries) {
  struct Case {
    const char* what;
    std::vector<uint8_t> title_screen;  // bytes at CPU $8000
    std::vector<uint8_t> main;          // bytes at CPU $9000
    std::string problem;
  };
  const std::string bad_title =
      "the title-screen engine's entry at CPU $8000 (image 0x018000) is not 6502 code: ";
  const std::string bad_main =
      "the main engine's entry at CPU $9000 (image 0x019000) is not 6502 code: ";
  // Eight one-byte instructions are exactly as many as the check reads, so an 0xff in ninth place
  // goes unseen.
  const std::vector<uint8_t> nops(8, 0xea);
  std::vector<uint8_t> nops_then_ff = nops;
  nops_then_ff.push_back(0xff);
  // Here 0xff is the eighth instruction, the last one read, at 0x18000 + 7 = 0x018007.
  std::vector<uint8_t> seven_nops_then_ff(7, 0xea);
  seven_nops_then_ff.push_back(0xff);
  // Addresses in the messages come from adding up instruction lengths: 0xa9 and 0x85 take two
  // bytes each, so the bad third instruction stands at 0x018004.
  const Case cases[] = {
      {"the stand-in engines", test::kStandInTitleScreenEngine, test::kStandInMainEngine, ""},
      {"zeros: BRK", {}, {}, bad_title + "0x00 at 0x018000 is BRK"},
      {"free space", {0xff}, {0xff}, bad_title + "0xff at 0x018000 is no instruction"},
      {"the main entry alone", test::kStandInTitleScreenEngine, {0x02},
       bad_main + "0x02 at 0x019000 is no instruction"},
      {"a bad third instruction", {0xa9, 0x00, 0x85, 0xea, 0x80}, test::kStandInMainEngine,
       bad_title + "0x80 at 0x018004 is no instruction"},
      {"data behind a JMP", {0x4c, 0x00, 0x90, 0xff}, {0x20, 0x00, 0x80, 0x00}, ""},
      {"data behind RTS", {0x60, 0xff}, {0x40, 0x00}, ""},
      {"eight instructions and no more", nops_then_ff, nops, ""},
      {"the eighth instruction", seven_nops_then_ff, nops,
       bad_title + "0xff at 0x018007 is no instruction"},
  };
  for (const Case& c : cases) {
    // A new builder for each case keeps the bytes of the case before out of the image; an empty
    // list leaves the zeros that read as BRK.
    test::RomBuilder b;
    b.standard_loaders();
    b.bytes(0x18000, c.title_screen);
    b.bytes(0x19000, c.main);
    EXPECT_EQ(sound_code_problem(Image::from_file_bytes(b.file_bytes())), c.problem) << c.what;
  }
}

}  // namespace
}  // namespace ostinato

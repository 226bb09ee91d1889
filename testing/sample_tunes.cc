// The sample image's 25 tunes. Every pattern lasts 384 ticks (sixteen units of 24): a
// bar of four "4"s. They use 24 pitches and the rest, so edits have room for 5 more.
#include "testing/sample_tunes.h"

#include "testing/rom_builder.h"

namespace ostinato {
namespace test {
namespace {

// A drum line for most tunes.
constexpr const char* kBackbeat = "x.2 r x r x r x x";
// A length stays in force until the next one, so each x here lasts 4 units: 4 x 4 = 16, the whole
// bar. The backbeat above works the same way: eight items of 2 units, with hits at units 0, 4, 8,
// 12 and 14.
constexpr const char* kPulse = "x.4 x x x";
// Eight hits of 2 units and no rest, again 16 units. A new drum line has to add up to 16 as well
// if it is to fill the bar.
constexpr const char* kDrive = "x.2 x x x x x x x";

// Builds the tables as nested aggregates, so the order of the braces must follow the fields of
// TableTunes, SongTunes and PatternText. Two ways of counting meet here: a sequence numbers
// patterns from 1, while slot_songs indexes songs from 0. A song inserted in the middle of a list
// therefore shifts the slot indexes of those after it. The channel texts are pointers to string
// literals, which live as long as the program, so the structures can be copied and returned
// freely.
std::vector<TableTunes> make_tunes() {
  // Slots 0 to 4 play the songs in order and the last three are empty. In the main theme, "A4.t2
  // B4 C5 D5.4 E5.8" shows the triplets: three t2 notes share the time of one 4, so each lasts 32
  // ticks, and 3 x 32 + 96 + 192 = 384.
  const TableTunes title_screen = {
      RomBuilder::kTitleScreenTable,
      0x1918f,  // the pitch table follows
      {
          // TitleIntro
          {{{0x18, {"C5.2 G4 E4 G4 C5.4 r", "E4.4 C4 E4.8", "C3.8 G3", ""}}}, {1}},
          // TitleThemeStart
          {{{0x18, {"A4.4 C5 E5 D5", "E4.8 F4", "A2.4 E3 A2 E3", kBackbeat}},
            {0x18, {"C5.4 B4 A4.8", "G#4.8 E4", "E3.4 A2 E3 G#3", kBackbeat}}},
           {1, 2}},
          // TitleThemeBuildup: voicing bytes instead of a tempo
          {{{0x00, {"E5.2 D5 C5 B4 A4 G4 F4 E4", "C4.4 A3 D4 B3", "A2.4 F3 D3 E3", kPulse},
             0x90, 0x04}},
           {1, 1}},
          // TitleThemeMain
          {{{0x18, {"A4.t2 B4 C5 D5.4 E5.8", "C4.8 E4", "A2.4 A2 A2 A2", kBackbeat}},
            {0x18, {"F5.4 E5 D5 C5", "A4.8 F4", "F3.4 F3 G3 G3", kBackbeat}},
            {0x18, {"E5.6 D5.1 C5 B4.8", "G#4.8 E4", "E3.4 E3 E3 E3", "x.4 r x r"}}},
           {1, 2, 1, 3}},
          // TitleThemeBreakdown: a short drum line, ended by a 0 byte
          {{{0x18, {"A4.8 E4", "C4.8 B3", "A2.6 A2.2 E3.8", "x.4"}}}, {1, 1}},
      },
      {0, 1, 2, 3, 4, -1, -1, -1}};

  // Four songs serve five slots: slots 2 and 3 both play index 2, the battle theme, and slot 4
  // plays the fanfare at index 3. The room ends where the town table begins. In the fanfare a t4
  // with a t2 fills one 4: 64 + 32 = 96 ticks.
  const TableTunes overworld = {
      RomBuilder::kOverworldTable,
      RomBuilder::kTownTable,
      {
          // OverworldIntro
          {{{0x18, {"G4.2 C5 E5 G5.6 r.4", "E4.4 G4 C5.8", "C3.8 C3", ""}}}, {1}},
          // OverworldTheme
          {{{0x20, {"C5.3 G4.1 C5.4 D5.2 E5 F5 D5", "E4.8 F4", "C3.4 G3 F3 G3", kBackbeat}},
            {0x20, {"E5.4 C5 D5.2 B4 G4.4", "G4.8 D4", "C3.4 E3 G3 G3", kBackbeat}}},
           {1, 2, 1, 2}},
          // BattleTheme
          {{{0x10,
             {"A4.1 A4 C5 A4 D5 A4 C5 A4 A4 A4 C5 A4 E5 D5 C5 B4", "A3.4 A3 A3 G#3",
              "A2.2 A2 A2 A2 A2 A2 E3 E3", kDrive}},
            {0x10, {"F5.2 E5 D5 C5 B4.4 G#4", "D4.8 E4", "D3.2 D3 D3 D3 E3 E3 E3 E3", kDrive}}},
           {1, 1, 2}},
          // CaveItemFanfare
          {{{0x18, {"G4.t2 C5 E5 G5.t4 E5.t2 G5.8", "E4.t2 G4 C5 E5.t4 C5.t2 E5.8",
                    "C3.4 r r C3", ""}}},
           {1}},
      },
      {0, 1, 2, 2, 3, -1, -1, -1}};

  // The slots are shared as in the overworld table: 2 and 3 both play index 2, here the house
  // theme. That theme lists its one pattern twice in its sequence, so it lasts two bars, 768
  // ticks.
  const TableTunes town = {
      RomBuilder::kTownTable,
      RomBuilder::kPalaceTable,
      {
          // TownIntro
          {{{0x20, {"E4.2 G4 C5 G4 E5.8", "C4.8 E4", "C3.8 G3", ""}}}, {1}},
          // TownTheme
          {{{0x20, {"G4.2 A4 G4 E4 C4.4 D4", "E4.4 F4 E4 B3", "C3.4 G3 C3 G3", kPulse}},
            {0x20, {"E4.2 F4 G4 A4 G4.8", "C4.8 B3", "F3.4 C3 G3 C3", kPulse}}},
           {1, 2, 1, 2}},
          // HouseTheme: voicing bytes instead of a tempo
          {{{0x00, {"A4.3 G4.1 F4.4 E4 D4", "F4.8 B3", "D3.8 G3", ""}, 0x8c, 0x06}}, {1, 1}},
          // TownItemFanfare
          {{{0x18, {"G4.t2 C5 E5 G5.8 r.4", "E4.t2 G4 C5 E5.8 r.4", "C3.4 G3 C3.8", ""}}},
           {1}},
      },
      {0, 1, 2, 2, 3, -1, -1, -1}};

  // The slots have a gap here: 1 and 2 share the palace theme, 5 is empty, and 6 plays index 4,
  // the crystal fanfare. Its drum text "x.4" covers only 96 of the 384 ticks, unlike the full bars
  // of the other drum lines in this table.
  const TableTunes palace = {
      RomBuilder::kPalaceTable,
      RomBuilder::kGreatPalaceTable,
      {
          // PalaceIntro
          {{{0x18, {"A4.4 E4 F4 D4", "C4.8 A3", "A2.8 D3", ""}}}, {1}},
          // PalaceTheme
          {{{0x10, {"A4.2 E5 D5 C5 B4 C5 A4.4", "E4.4 E4 F4 E4", "A2.2 A2 E3 A2 D3 D3 E3 E3",
                    kBackbeat}},
            {0x10, {"F5.2 E5 D5 C5 Bb4.4 A4", "D4.8 C4", "D3.4 F3 E3 A2", kBackbeat}}},
           {1, 2}},
          // BossTheme: voicing bytes instead of a tempo
          {{{0x00, {"E4.1 F4 E4 F4 E4 F4 E4 F4 G#4.4 A4", "B3.4 B3 E4 E4",
                    "E3.2 E3 E3 E3 E3 E3 E3 E3", "x.1 x x x x x x x x.2 x x x"},
             0x88, 0x03}},
           {1, 1, 1}},
          // PalaceItemFanfare
          {{{0x18, {"A4.t2 C5 E5 A5.8 r.4", "E4.t2 A4 C5 E5.8 r.4", "A2.4 E3 A2.8", ""}}},
           {1}},
          // CrystalFanfare
          {{{0x18, {"E5.2 C5 A4 E4 A4.8", "A4.4 E4 C5.8", "A2.8 A2", "x.4"}}}, {1}},
      },
      {0, 1, 1, 2, 3, -1, 4, -1}};

  // Seven songs fill slots 0 to 6 one to one. Voicing bytes belong to a pattern, not to a song, so
  // both patterns of the Zelda theme carry them. The palace theme's sequence {1, 2, 1, 3} makes
  // four bars, 1536 ticks, from three patterns.
  const TableTunes great_palace = {
      RomBuilder::kGreatPalaceTable,
      0x1c000,  // the end of the music bank
      {
          // GreatPalaceIntro
          {{{0x18, {"D5.4 A4 F4 D4", "F4.8 A3", "D3.8 D3", ""}}}, {1}},
          // GreatPalaceTheme
          {{{0x18, {"D4.2 F4 A4 D5 C5 A4 F4.4", "A3.4 D4 C4 A3", "D3.2 D3 A2 A2 F3 F3 C3 C3",
                    "x.2 x x r x x x r"}},
            {0x18, {"E4.2 G4 Bb4 E5 D5 Bb4 G4.4", "Bb4.4 G4 E4 G4", "C3.2 C3 G3 G3 E3 E3 C3 C3",
                    "x.2 x x r x x x r"}},
            {0x18, {"F4.4 E4 D4.8", "A3.4 G#3 A3.8", "D3.4 E3 A2.8", "x.4 r x r"}}},
           {1, 2, 1, 3}},
          // ZeldaTheme: voicing bytes instead of a tempo
          {{{0x00, {"G4.6 A4.2 B4.4 D5", "D4.8 G4", "G3.8 D3", ""}, 0x86, 0x02},
            {0x00, {"C5.6 B4.2 A4.8", "E4.8 D4", "A2.8 D3", ""}, 0x86, 0x02}},
           {1, 2}},
          // CreditsTheme
          {{{0x18, {"C5.4 G4.2 A4 B4.4 C5", "E4.8 G4", "C3.4 G3 E3 G3", kPulse}},
            {0x18, {"D5.4 C5.2 B4 A4.4 G4", "F4.8 D4", "F3.4 A3 G3 G3", kPulse}}},
           {1, 2, 1, 2}},
          // GreatPalaceItemFanfare
          {{{0x18, {"D5.t2 F5 A5 D5.8 r.4", "A4.t2 D5 F5 A4.8 r.4", "D3.4 A3 D3.8", ""}}},
           {1}},
          // TriforceFanfare
          {{{0x18, {"C5.2 C5 C5 C5 Bb4.4 D5", "E4.2 E4 E4 E4 D4.4 F4", "C3.8 G3", "x.2 x x x x.4 x"}},
            {0x18, {"E5.4 D5 C5.8", "G4.4 F4 E4.8", "C3.4 G3 C3.8", "x.4 r r r"}}},
           {1, 2}},
          // FinalBossTheme
          {{{0x0c, {"E5.1 D5 C5 B4 A4 G#4 A4 B4 C5.2 B4 A4 G#4", "A3.2 A3 A3 A3 G#3 G#3 G#3 G#3",
                    "A2.2 A2 A2 A2 E3 E3 E3 E3", kDrive}}},
           {1, 1}},
      },
      {0, 1, 2, 3, 4, 5, 6, -1}};

  // Keep this order: the header promises it to callers, who may pick a table by its position.
  return {title_screen, overworld, town, palace, great_palace};
}

}  // namespace

const std::vector<TableTunes>& sample_tunes() {
  // Built on the first call and never deleted, so the reference stays valid even for code that
  // runs while static objects are being destroyed.
  static const std::vector<TableTunes>* const kTunes = new std::vector<TableTunes>(make_tunes());
  return *kTunes;
}

}  // namespace test
}  // namespace ostinato

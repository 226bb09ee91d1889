// The NSF file byte by byte: header, init and play code with its tables, the copy of the
// image's banks 6 and 7, the metadata with the track list, and where the code goes.
#include "ostinato/sound/nsf.h"

#include <cstdio>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostinato/image/image.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using test::RomBuilder;

// Bytes as lower-case hexadecimal pairs, 16 to a line, so that a difference shows where.
std::string hex(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char pair[4];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    out += pair;
    out += (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ";
  }
  return out;
}

// Bytes from hexadecimal pairs, spaces and line feeds between them ignored.
std::string unhex(const std::string& text) {
  std::string bytes;
  std::string digits;
  for (char c : text) {
    if (c == ' ' || c == '\n') continue;
    digits += c;
    if (digits.size() == 2) {
      bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

// A 32-byte header text field.
std::string field(const std::string& text) { return text + std::string(32 - text.size(), '\0'); }

// An image with standard loaders, and bytes at the two entry points that are not 0xff.
RomBuilder base_image() {
  RomBuilder b;
  b.standard_loaders();
  b.bytes(0x18000, {0xa5, 0xea, 0x60});
  b.bytes(0x19000, {0xa5, 0xeb, 0x60});
  return b;
}

Image load(const RomBuilder& b) { return Image::from_file_bytes(b.file_bytes()); }

// The four tables: worlds, request bytes ($EA, $EB), requests 1 << slot and entry pages,
// in title order (the title screen's 5 songs, then the overworld's 4, the town's 4, the
// palace's 5 and the great palace's 7).
const char kTables[] =
    "00 00 00 00 00  00 00 00 00  01 01 01 01  03 03 03 03 03  05 05 05 05 05 05 05"
    "ea ea ea ea ea  eb eb eb eb  eb eb eb eb  eb eb eb eb eb  eb eb eb eb eb eb eb"
    "01 02 04 08 10  01 02 04 10  01 02 04 10  01 02 08 10 40  01 02 04 08 10 20 40"
    "80 80 80 80 80  90 90 90 90  90 90 90 90  90 90 90 90 90  90 90 90 90 90 90 90";

TEST(NsfCodeTest, FreeRunCodeByteByByte) {
  const NsfCode code = nsf_code(0xd010, false);
  EXPECT_EQ(code.init, 0xd010);
  EXPECT_EQ(code.play, 0xd032);
  EXPECT_EQ(hex(std::string(code.bytes.begin(), code.bytes.end())),
            hex(unhex("aa"           // TAX
                      "bd 35 d0"     // LDA $D035,X  worlds
                      "8d 07 07"     // STA $0707
                      "bd 4e d0"     // LDA $D04E,X  request bytes
                      "a8"           // TAY
                      "bd 67 d0"     // LDA $D067,X  requests
                      "99 00 00"     // STA $0000,Y
                      "a9 4c"        // LDA #$4C
                      "8d f0 7f"     // STA $7FF0
                      "a9 00"        // LDA #$00
                      "8d f1 7f"     // STA $7FF1
                      "bd 80 d0"     // LDA $D080,X  entry pages
                      "8d f2 7f"     // STA $7FF2
                      "60"           // RTS
                      "6c f1 7f"     // $D032: JMP ($7FF1), the play routine
                      + std::string(kTables))));
}

TEST(NsfCodeTest, NinthPageCodeByteByByte) {
  const NsfCode code = nsf_code(0xf000, true);
  EXPECT_EQ(code.init, 0xf000);
  EXPECT_EQ(code.play, 0x7ff0);
  EXPECT_EQ(hex(std::string(code.bytes.begin(), code.bytes.end())),
            hex(unhex("aa bd 3a f0 8d 07 07 bd 53 f0 a8 bd 6c f0 99 00 00"
                      "a9 4c 8d f0 7f a9 00 8d f1 7f bd 85 f0 8d f2 7f"
                      "a9 8d 8d f3 7f"  // $7FF3: STA $5FFF
                      "a9 ff 8d f4 7f"
                      "a9 5f 8d f5 7f"
                      "a9 60 8d f6 7f"  // $7FF6: RTS
                      "a9 07"           // LDA #$07: bank 7's last page
                      "4c f3 7f"        // JMP $7FF3
                      + std::string(kTables))));
}

TEST(NsfFileTest, FreeRunHeaderProgramAndTrackList) {
  RomBuilder b = base_image();
  b.fill(0x1d000, 0x200, 0xff);
  for (uint32_t a = 0x18100; a < 0x18200; ++a) b.byte(a, static_cast<uint8_t>(a));
  const Image image = load(b);
  NsfLayout layout;
  const std::string nsf = nsf_file(image, "game.nes", &layout);
  ASSERT_FALSE(layout.bank_switched);
  EXPECT_EQ(layout.code, Address(0x1d010));

  const std::string header = unhex("4e 45 53 4d 1a 02 19 01 00 80 10 d0 32 d0") +
                             field("ostinato: game.nes") + field("<?>") + field("<?>") +
                             unhex("1a 41  00 00 00 00 00 00 00 00  20 4e 00 00 80 00 80 00");
  ASSERT_EQ(header.size(), kNsfHeaderSize);
  EXPECT_EQ(hex(nsf.substr(0, kNsfHeaderSize)), hex(header));

  // Banks 6 and 7 as the image holds them, but for the code.
  std::string program = b.file_bytes().substr(16 + 0x18000, 0x8000);
  const NsfCode code = nsf_code(0xd010, false);
  program.replace(0x5010, code.bytes.size(), std::string(code.bytes.begin(), code.bytes.end()));
  EXPECT_EQ(nsf.substr(kNsfHeaderSize, 0x8000), program);

  std::string labels;
  for (const char* name :
       {"TitleIntro", "TitleThemeStart", "TitleThemeBuildup", "TitleThemeMain",
        "TitleThemeBreakdown", "OverworldIntro", "OverworldTheme", "BattleTheme",
        "CaveItemFanfare", "TownIntro", "TownTheme", "HouseTheme", "TownItemFanfare",
        "PalaceIntro", "PalaceTheme", "BossTheme", "PalaceItemFanfare", "CrystalFanfare",
        "GreatPalaceIntro", "GreatPalaceTheme", "ZeldaTheme", "CreditsTheme",
        "GreatPalaceItemFanfare", "TriforceFanfare", "FinalBossTheme"}) {
    labels += std::string(name) + '\0';
  }
  ASSERT_EQ(labels.size(), 0x16cu);
  const std::string metadata =
      unhex("1a 00 00 00") + "auth" + std::string("game.nes\0<?>\0<?>\0ostinato\0", 26) +
      unhex("6c 01 00 00") + "tlbl" + labels + unhex("00 00 00 00") + "NEND";
  EXPECT_EQ(hex(nsf.substr(kNsfHeaderSize + 0x8000)), hex(metadata));
}

TEST(NsfFileTest, NinthPageWhenNoRunFits) {
  const Image image = load(base_image());
  NsfLayout layout;
  const std::string nsf = nsf_file(image, "game.nes", &layout);
  ASSERT_TRUE(layout.bank_switched);
  // Init $F000, play $7FF0; pages 0 to 6, then the ninth page at $F000; 0x9000 bytes.
  EXPECT_EQ(hex(nsf.substr(0x0a, 4)), hex(unhex("00 f0 f0 7f")));
  EXPECT_EQ(hex(nsf.substr(0x70, 8)), hex(unhex("00 01 02 03 04 05 06 08")));
  EXPECT_EQ(hex(nsf.substr(0x7c, 4)), hex(unhex("80 00 90 00")));
  EXPECT_EQ(nsf.substr(kNsfHeaderSize, 0x8000),
            load(base_image()).file_bytes().substr(16 + 0x18000, 0x8000));
  const NsfCode code = nsf_code(0xf000, true);
  std::string page(std::string(code.bytes.begin(), code.bytes.end()));
  page += std::string(kNsfPageSize - page.size(), '\xff');
  EXPECT_EQ(nsf.substr(kNsfHeaderSize + 0x8000, kNsfPageSize), page);
  EXPECT_EQ(nsf.substr(kNsfHeaderSize + 0x9000, 8), unhex("1a 00 00 00") + "auth");
}

TEST(NsfLayoutTest, LongestRunOfBankSevenFirstThenBankSix) {
  // The free-run code with its tables, and a margin of 16 bytes at each end of the run.
  const size_t needed = nsf_code(0, false).bytes.size() + 2 * kRunMargin;
  ASSERT_EQ(needed, 169u);
  struct Run {
    uint32_t address;
    size_t length;
  };
  struct Case {
    const char* what;
    std::vector<Run> runs;
    bool bank_switched;
    uint32_t code;
  };
  const Case cases[] = {
      {"bank 7 before a longer run of bank 6", {{0x1a000, 0x1000}, {0x1d000, needed}},
       false, 0x1d010},
      {"the longest run of bank 7", {{0x1c100, 0x100}, {0x1e000, 0x300}, {0x1f000, 0x200}},
       false, 0x1e010},
      {"bank 6 when bank 7's run is a byte short", {{0x1d000, needed - 1}, {0x1b000, needed}},
       false, 0x1b010},
      {"runs on both sides of the bank boundary count apart",
       {{0x1bf80, 0x80}, {0x1c000, 0x80}}, true, 0},
      {"the first of two runs of one length", {{0x1c103, 0x1ab}, {0x1e005, 0x1ab}}, false,
       0x1c113},
      {"a run at an odd address that ends bank 7", {{0x1fefd, 0x103}}, false, 0x1ff0d},
      {"a run that one byte inside an eight-byte word ends",
       {{0x1c001, 0x100}, {0x1c102, 0x180}}, false, 0x1c112},
      {"the whole of bank 7", {{0x1c000, 0x4000}}, false, 0x1c010},
      {"no run that fits", {{0x18100, needed - 1}, {0x1c100, needed - 1}}, true, 0},
      {"no run at all", {}, true, 0},
  };
  for (const Case& c : cases) {
    RomBuilder b = base_image();
    for (const Run& run : c.runs) b.fill(run.address, run.length, 0xff);
    const NsfLayout layout = nsf_layout(load(b));
    EXPECT_EQ(layout.bank_switched, c.bank_switched) << c.what;
    if (!c.bank_switched) {
      EXPECT_EQ(layout.code, Address(c.code)) << c.what;
    }
  }
}

TEST(NsfFileTest, LongImageNamesAreCutWholeCharactersFirst) {
  const Image image = load(base_image());
  struct Case {
    std::string name;
    std::string title;
  };
  const Case cases[] = {
      {"a-long-name-of-forty-characters-long.nes", "ostinato: a-long-name-of-forty-c"},
      // "é" takes the title's bytes 30 and 31; only 31 fit.
      {"twenty-letters-long-é.nes", "ostinato: twenty-letters-long-"},
  };
  for (const Case& c : cases) {
    const std::string nsf = nsf_file(image, c.name);
    EXPECT_EQ(nsf.substr(0x0e, 32), field(c.title.substr(0, 31))) << c.name;
    // The metadata keeps the whole name.
    EXPECT_NE(nsf.find(c.name + '\0'), std::string::npos) << c.name;
  }
}

TEST(NsfTrackTest, TracksFollowTitleOrder) {
  EXPECT_EQ(nsf_track(SongTitle::kTitleIntro), 0);
  EXPECT_EQ(nsf_track(SongTitle::kOverworldIntro), 5);
  EXPECT_EQ(nsf_track(SongTitle::kFinalBossTheme), 24);
}

}  // namespace
}  // namespace ostinato

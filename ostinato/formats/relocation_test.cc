// Tests of moving a song table on an Image: the byte walk that rewrites the LDA
// absolute,Y operands of the loader code, and the table address that a loader names.
#include "ostinato/formats/relocation.h"

#include <string>
#include <vector>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/image/image.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using ::testing::_;
using ::testing::ElementsAreArray;

// The table address that each of the five loaders names in image, in loader order.
std::vector<Address> tables(const Image& image) {
  std::vector<Address> addresses;
  for (const SongTable& table : kSongTables) {
    const absl::StatusOr<Address> address = loader_table_address(image, table.loader);
    addresses.push_back(address.ok() ? *address : Address(0));
  }
  return addresses;
}

// The loaders' addresses, in table order.
constexpr Address kOverworldLoader = kSongTables[1].loader;
constexpr Address kPalaceLoader = kSongTables[3].loader;
constexpr Address kGreatPalaceLoader = kSongTables[4].loader;

struct Case {
  const char* what;
  uint32_t loader;              // the loader address passed
  uint32_t code;                // where the code bytes below lie
  std::vector<uint8_t> before;  // the code bytes
  uint16_t new_address;
  std::vector<uint8_t> after;    // the same bytes after the move
  std::vector<std::string> log;  // severity letter and message
};

// Overworld loader code from 11 bytes before its LDA at 0x19b90 (operand 0xa000): an LDA
// in the lead-in whose operand lies below the table and looks like a JMP in its low byte
// (the walk steps over it), the loader, one more LDA, a JMP and an LDA behind the JMP that
// the walk never reaches.
constexpr uint32_t kOverworld = 0x19b90;
const std::vector<uint8_t> kOverworldCode = {
    0xb9, 0x4c, 0x9f, 0xa8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0x19b85
    0xb9, 0x00, 0xa0,                                                  // 0x19b90
    0xb9, 0x01, 0xa0,                                                  // 0x19b93
    0x4c, 0x00, 0x80,                                                  // 0x19b96
    0xb9, 0x02, 0xa0,                                                  // 0x19b99
};

// The overworld code with the three reachable operands replaced.
std::vector<uint8_t> overworld_code(uint16_t lead_in, uint16_t loader, uint16_t next) {
  std::vector<uint8_t> code = kOverworldCode;
  code[1] = static_cast<uint8_t>(lead_in);
  code[2] = static_cast<uint8_t>(lead_in >> 8);
  code[12] = static_cast<uint8_t>(loader);
  code[13] = static_cast<uint8_t>(loader >> 8);
  code[15] = static_cast<uint8_t>(next);
  code[16] = static_cast<uint8_t>(next >> 8);
  return code;
}

const std::vector<Case>& cases() {
  static const std::vector<Case>* const kCases = new std::vector<Case>{
      {"the same address rewrites every operand with itself",
       kOverworld,
       kOverworld - 11,
       kOverworldCode,
       0xa000,
       kOverworldCode,
       {"I Found LDA, replacing 0x9f4c with 0x9f4c", "I Found LDA, replacing 0xa000 with 0xa000",
        "I Found LDA, replacing 0xa001 with 0xa001", "I Found JMP, done moving table"}},
      {"operands move by the table's distance, the one below the table too",
       kOverworld,
       kOverworld - 11,
       kOverworldCode,
       0xa100,
       overworld_code(0xa04c, 0xa100, 0xa101),
       {"I Found LDA, replacing 0x9f4c with 0xa04c", "I Found LDA, replacing 0xa000 with 0xa100",
        "I Found LDA, replacing 0xa001 with 0xa101", "I Found JMP, done moving table"}},
      {"below 0: the replacement wraps to 16 bits",
       kOverworld,
       kOverworld - 11,
       kOverworldCode,
       0x0000,
       overworld_code(0xff4c, 0x0000, 0x0001),
       {"I Found LDA, replacing 0x9f4c with 0xff4c", "I Found LDA, replacing 0xa000 with 0x0000",
        "I Found LDA, replacing 0xa001 with 0x0001", "I Found JMP, done moving table"}},
      {"above 0xffff: the replacement wraps to 16 bits",
       kOverworld,
       kOverworld - 11,
       kOverworldCode,
       0xffff,
       overworld_code(0xff4b, 0xffff, 0x0000),
       {"I Found LDA, replacing 0x9f4c with 0xff4b", "I Found LDA, replacing 0xa000 with 0xffff",
        "I Found LDA, replacing 0xa001 with 0x0000", "I Found JMP, done moving table"}},
      // From 0x19c40 on: the great palace LDA at 0x19c4b, zeros up to the bound 0x19c73, an
      // LDA just past it at 0x19c74, which is still moved, then a 0 that stops the walk.
      {"the walk ends at the first other byte past 0x19c73",
       0x19c4b,
       0x19c4b,
       {0xb9, 0x36, 0xa9},
       0xa000,
       {0xb9, 0x00, 0xa0},
       {"I Found LDA, replacing 0xa936 with 0xa000", "I Found LDA, replacing 0xa940 with 0xa00a",
        "I Got to music reset code, done moving table"}},
      {"an address that is no loader is patched all the same",
       0x19000,
       0x19000,
       {0xb9, 0x00, 0xa0, 0x4c},
       0xa100,
       {0xb9, 0x00, 0xa1, 0x4c},
       {"I Found LDA, replacing 0xa000 with 0xa100", "I Found JMP, done moving table"}},
      {"a walk that would start before the image stops at once",
       0x00005,
       0x00005,
       {0xb9, 0x00, 0xa0},
       0xa100,
       {0xb9, 0x00, 0xa0},
       {"I Got to music reset code, done moving table"}},
  };
  return *kCases;
}

TEST(RelocateTest, WalksTheLoaderCode) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    test::RomBuilder b;
    b.standard_loaders();
    b.bytes(c.code, c.before);
    b.bytes(0x19c74, {0xb9, 0x40, 0xa9, 0x00, 0xb9, 0x41, 0xa9});  // see the bound case
    Image image = Image::from_file_bytes(b.file_bytes());
    const std::vector<Address> tables_before = tables(image);

    std::vector<std::string> lines;
    {
      absl::ScopedMockLog log;
      EXPECT_CALL(log, Log(_, _, _))
          .WillRepeatedly([&](absl::LogSeverity s, const std::string&, const std::string& m) {
            lines.push_back(std::string(1, absl::LogSeverityName(s)[0]) + " " + m);
          });
      log.StartCapturingLogs();
      EXPECT_TRUE(patch_loader_code(image, Address(c.loader), Address(c.new_address)).ok());
    }
    EXPECT_THAT(lines, ElementsAreArray(c.log));

    std::vector<uint8_t> after;
    for (size_t i = 0; i < c.after.size(); ++i) {
      after.push_back(image.getc(Address(c.code) + static_cast<int64_t>(i)).value());
    }
    EXPECT_EQ(after, c.after);

    // Only the named loader's code changes: every other loader names its table still.
    std::vector<Address> expected = tables_before;
    const std::vector<Address> now = tables(image);
    for (size_t i = 0; i < kSongTables.size(); ++i) {
      if (kSongTables[i].loader == Address(c.loader)) expected[i] = now[i];
    }
    EXPECT_EQ(now, expected);
  }
}

TEST(RelocateTest, TheBoundStopsAfterTheLastLoaderByte) {
  test::RomBuilder b;
  b.standard_loaders();
  b.bytes(0x19c74, {0xb9, 0x40, 0xa9, 0x00, 0xb9, 0x41, 0xa9});
  Image image = Image::from_file_bytes(b.file_bytes());
  EXPECT_TRUE(patch_loader_code(image, kGreatPalaceLoader, Address(0xa000)).ok());
  // The LDA at 0x19c74 moved with the table; the one behind the 0 at 0x19c77 did not.
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 7; ++i) bytes.push_back(image.getc(Address(0x19c74 + i)).value());
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xb9, 0x0a, 0xa0, 0x00, 0xb9, 0x41, 0xa9}));
}

TEST(RelocateTest, ASecondMoveStartsFromTheFirst) {
  test::RomBuilder b;
  b.standard_loaders();
  b.bytes(kOverworld - 11, kOverworldCode);
  Image image = Image::from_file_bytes(b.file_bytes());
  EXPECT_TRUE(patch_loader_code(image, kOverworldLoader, Address(0xa100)).ok());
  EXPECT_TRUE(patch_loader_code(image, kOverworldLoader, Address(0xb000)).ok());
  std::vector<uint8_t> code;
  for (size_t i = 0; i < kOverworldCode.size(); ++i) {
    code.push_back(image.getc(Address(kOverworld - 11) + static_cast<int64_t>(i)).value());
  }
  EXPECT_EQ(code, overworld_code(0xaf4c, 0xb000, 0xb001));
  EXPECT_EQ(loader_table_address(image, kOverworldLoader).value(), Address(0x1b000));
}

// Loaders packed with no JMP between them: the walk from one runs on into the next one's
// LDA, and moving its table would re-point that loader too. Such a move is refused, before
// any byte changes; with a JMP after each loader every walk ends in its own code.
TEST(RelocateTest, AWalkThatReachesAnotherLoaderIsRefused) {
  test::RomBuilder packed;
  packed.standard_loaders();
  Image image = Image::from_file_bytes(packed.file_bytes());
  const std::string problem =
      "Cannot move the song table of the palace loader at 0x019c0e: its loader code "
      "reaches, with no JMP before it, the great palace loader at 0x019c4b, whose operand "
      "the move would re-point too while that table stays where it is";
  EXPECT_EQ(walk_problem(image, kPalaceLoader), problem);
  EXPECT_EQ(walk_loader_code(image, kPalaceLoader).other_loader, kGreatPalaceLoader);
  // The last loader reaches no other.
  EXPECT_EQ(walk_problem(image, kGreatPalaceLoader), "");
  const std::string before = image.file_bytes();
  const absl::Status refused = patch_loader_code(image, kPalaceLoader, Address(0xb000));
  EXPECT_EQ(refused.code(), absl::StatusCode::kFailedPrecondition);
  EXPECT_EQ(refused.message(), problem);
  EXPECT_EQ(image.file_bytes(), before);
  EXPECT_EQ(loader_table_address(image, kPalaceLoader).value(), Address(0x1a62f));

  test::RomBuilder jumps;
  jumps.standard_loaders().jumps_after_loaders();
  const Image apart = Image::from_file_bytes(jumps.file_bytes());
  for (const SongTable& table : kSongTables) {
    const Address loader = table.loader;
    SCOPED_TRACE(loader.value());
    EXPECT_EQ(walk_problem(apart, loader), "");
    EXPECT_EQ(walk_loader_code(apart, loader).other_loader, Address(0));
  }
}

// A 0xb9 byte two bytes before a loader's opcode reads as an LDA absolute,Y whose operand
// takes that opcode: re-pointing it would overwrite the loader, its own or the next one's.
// Such a move is refused, before any byte changes.
TEST(RelocateTest, AWalkWhoseOperandTakesALoaderOpcodeIsRefused) {
  const struct {
    const char* what;
    bool jumps;      // a JMP after each loader, else the loaders packed
    Address moved;   // the loader whose table moves
    Address taken;   // the loader whose opcode the stray LDA's operand takes
  } cases[] = {
      {"its own loader", true, kOverworldLoader, kOverworldLoader},
      {"the next loader", false, kPalaceLoader, kGreatPalaceLoader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::RomBuilder b;
    b.standard_loaders();
    if (c.jumps) b.jumps_after_loaders();
    b.bytes(c.taken.value() - 2, {0xb9});
    Image image = Image::from_file_bytes(b.file_bytes());
    const LoaderWalk walk = walk_loader_code(image, c.moved);
    EXPECT_EQ(walk.swallowed_loader, c.taken);
    const std::string problem = walk_problem(image, c.moved);
    EXPECT_THAT(problem, ::testing::HasSubstr(
                             "takes that loader's opcode as its operand, which the move "
                             "would overwrite"));
    const std::string before = image.file_bytes();
    const absl::Status refused = patch_loader_code(image, c.moved, Address(0xb000));
    EXPECT_EQ(refused.code(), absl::StatusCode::kFailedPrecondition);
    EXPECT_EQ(refused.message(), problem);
    EXPECT_EQ(image.file_bytes(), before);
  }
}

// A JMP in the 11 bytes before a loader ends the walk before the loader's own LDA: moving
// its table would leave the loader reading the old place, and the songs written at the new
// one would never play. Such a move is refused too, before any byte changes.
TEST(RelocateTest, AWalkThatEndsBeforeItsLoaderIsRefused) {
  for (const uint32_t lead_in : {11u, 9u}) {
    SCOPED_TRACE(lead_in);
    test::RomBuilder b;
    b.standard_loaders().jumps_after_loaders();
    b.bytes(kOverworld - lead_in, {0x4c, 0x00, 0x80});  // JMP $8000
    Image image = Image::from_file_bytes(b.file_bytes());
    const std::string problem =
        "Cannot move the song table of the overworld loader at 0x019b90: its loader code "
        "ends at the JMP at " + std::string(lead_in == 11 ? "0x019b85" : "0x019b87") +
        ", before the loader itself, whose operand the move would not re-point";
    EXPECT_EQ(walk_problem(image, kOverworldLoader), problem);
    const std::string before = image.file_bytes();
    const absl::Status refused = patch_loader_code(image, kOverworldLoader, Address(0xb000));
    EXPECT_EQ(refused.code(), absl::StatusCode::kFailedPrecondition);
    EXPECT_EQ(refused.message(), problem);
    EXPECT_EQ(image.file_bytes(), before);
  }
}

}  // namespace
}  // namespace ostinato

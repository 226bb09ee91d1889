// Tests of a whole Rom's save: what its modules refuse reaches the caller before any file
// is written, and the Rom stays as it was.
#include <string>
#include <vector>

#include "absl/log/globals.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/blank_image.h"
#include "testing/loaded_rom.h"
#include "testing/log_capture.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using SongTitle = Rom::SongTitle;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A song of one unsequenced pattern whose channel 0 plays the periods given, as quarters.
Song song_of_periods(const std::vector<uint16_t>& periods) {
  std::vector<Note> notes;
  for (uint16_t period : periods) notes.emplace_back(Pitch(period), Note::kFour);
  Song song;
  song.add_pattern(Pattern(Byte(0x18), notes, {}, {}, {}));
  return song;
}

TEST(RomCommitTest, ThirtyOnePitchesAreRefusedBeforeTheFile) {
  test::TempDir dir;
  Rom rom = test::load_file(dir.file("no such file.nes"));  // no songs, empty pitch table
  std::vector<uint16_t> sounding;
  for (uint16_t p = 200; p < 231; ++p) sounding.push_back(p);
  std::vector<uint16_t> with_rest(sounding.begin(), sounding.end() - 1);
  with_rest.push_back(0);  // the rest counts like any pitch: 30 sounding + rest is 31
  const std::string out = dir.file("out.nes");
  for (const std::vector<uint16_t>& periods : {sounding, with_rest}) {
    rom.song(SongTitle::kFinalBossTheme) = song_of_periods(periods);
    const absl::StatusOr<PitchLUT> rebuilt = rebuild_pitch_table(rom.songs(), rom.engine());
    EXPECT_EQ(rebuilt.status().code(), absl::StatusCode::kResourceExhausted);
    // The music's own rebuild refuses alike, and leaves its table as it was.
    LoadedMusic music(rom.engine());
    music.songs = rom.songs();
    EXPECT_EQ(music.rebuild_pitch_lut(), rebuilt.status());
    EXPECT_TRUE(music.pitch_lut.entries().empty());
    EXPECT_TRUE(rom.pitch_lut().entries().empty());
    EXPECT_EQ(rom.save(out), rebuilt.status());
    EXPECT_FALSE(test::file_exists(out));  // the rebuild comes before the file
  }
}

// Whether a loader line placed the table of loader (MusicState::placed_by_user).
bool placed_by_user(const Rom& rom, Address loader) {
  return rom.music_state().placed_by_user[song_table_index(loader)];
}

// The five recorded table addresses, in loader order.
std::vector<Address> tables(const Rom& rom) {
  std::vector<Address> addresses;
  for (Address loader : Rom::kLoaders) addresses.push_back(rom.song_table(loader));
  return addresses;
}

// A table move records the new address of the named loader's table only, in the music
// bank; an address that is no loader is patched all the same, with an ERROR, and no
// table's address changes.
TEST(RomCommitTest, ATableMoveRecordsTheNamedLoadersTableOnly) {
  test::RomBuilder b;
  b.standard_loaders().jumps_after_loaders();
  b.bytes(0x19000, {0xb9, 0x00, 0xa0, 0x4c});
  Rom rom = test::from_bytes(b.file_bytes());
  const std::vector<Address> before = tables(rom);

  EXPECT_TRUE(rom.move_song_table(Rom::kOverworldLoader, Address(0xa100)).ok());
  std::vector<Address> expected = before;
  expected[1] = Address(0x1a100);
  EXPECT_EQ(tables(rom), expected);
  EXPECT_TRUE(placed_by_user(rom, Rom::kOverworldLoader));
  EXPECT_FALSE(placed_by_user(rom, Rom::kTownLoader));

  EXPECT_THAT(test::logged([&] {
                EXPECT_TRUE(rom.move_song_table(Address(0x19000), Address(0xa100)).ok());
              }),
              ElementsAre("E Unsure what loader is at 0x019000, need manual update",
                          "I Found LDA, replacing 0xa000 with 0xa100",
                          "I Found JMP, done moving table"));
  EXPECT_EQ(tables(rom), expected);
  EXPECT_EQ(rom.image().getc(Address(0x19002)).value(), 0xa1);
}

// Loaders packed with no JMP between them: the move is refused before any byte or
// record of the Rom changes.
TEST(RomCommitTest, ARefusedTableMoveChangesNothing) {
  test::RomBuilder packed;
  packed.standard_loaders();
  Rom rom = test::from_bytes(packed.file_bytes());
  const std::string before = rom.file_bytes();
  const absl::Status refused = rom.move_song_table(Rom::kPalaceLoader, Address(0xb000));
  EXPECT_EQ(refused.code(), absl::StatusCode::kFailedPrecondition);
  EXPECT_EQ(rom.file_bytes(), before);
  EXPECT_FALSE(placed_by_user(rom, Rom::kPalaceLoader));
  EXPECT_EQ(rom.song_table(Rom::kPalaceLoader), Address(0x1a62f));
}

// A refused save is stopped before the image or the file is written: a new file is not
// made, an existing one keeps its bytes, and so does the image.
TEST(RomCommitTest, ARefusedSaveWritesNothing) {
  test::TempDir dir;
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kError);
  Rom rom = test::from_bytes(test::blank_image().file_bytes());
  EXPECT_TRUE(rom.move_song_table(Rom::kTownLoader, Address(0xa000)).ok());
  absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  const std::string before = rom.file_bytes();
  const std::string out = dir.file("out.nes");
  const absl::Status refused = rom.save(out);
  EXPECT_EQ(refused.code(), absl::StatusCode::kFailedPrecondition);
  EXPECT_THAT(std::string(refused.message()),
              HasSubstr("Song table Overworld at 0x01a000 runs into song table Town"));
  EXPECT_FALSE(test::file_exists(out));
  test::write_file(out, "earlier output");
  EXPECT_THAT(std::string(rom.save(out).message()), HasSubstr("runs into song table Town"));
  EXPECT_EQ(test::read_file(out), "earlier output");
  EXPECT_EQ(rom.file_bytes(), before);
}

}  // namespace
}  // namespace ostinato

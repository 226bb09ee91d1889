// Tests of the song titles, and of the loaders that name the song tables.
#include <memory>
#include <string>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/loaded_rom.h"
#include "testing/log_capture.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::_;
using ::testing::AnyNumber;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::InSequence;
using ::testing::Not;

// The period in pitch table entry s of the test images: all 61 differ.
uint16_t period(int s) { return static_cast<uint16_t>(2000 - 30 * s); }

// An image with the five loaders at their places and the pitch table of period().
test::RomBuilder image() {
  test::RomBuilder b;
  b.standard_loaders();
  std::vector<uint16_t> periods;
  // The periods fall by 30 from 2000 at entry 0, so each entry has its own value and a mixed-up
  // index shows as a wrong period.
  for (int s = 0; s < Rom::kPitchLUTEntries; ++s) periods.push_back(period(s));
  b.pitch_table(periods);
  return b;
}

// Loads the file contents from a temporary file, refused or not.
absl::StatusOr<Rom> try_load_file(const std::string& contents) {
  // Rom::load takes a path, so the contents go through a real file. The directory object has to
  // outlive the load, and the returned Rom is used after it has gone out of scope.
  test::TempDir dir;
  test::write_file(dir.file("test.nes"), contents);
  return Rom::load(dir.file("test.nes"));
}

// The same, for contents that load.
std::unique_ptr<Rom> load_file(const std::string& contents) {
  return std::make_unique<Rom>(test::loaded(try_load_file(contents)));
}

std::unique_ptr<Rom> load(const test::RomBuilder& b) { return load_file(b.file_bytes()); }

// Names must match exactly; a name that differs by case or by one trailing blank gives kNone, not
// the nearest title.
TEST(SongTitleTest, TitleByName) {
  const struct {
    const char* name;
    Rom::SongTitle title;
  } cases[] = {
      {"TitleIntro", Rom::SongTitle::kTitleIntro},
      {"FinalBossTheme", Rom::SongTitle::kFinalBossTheme},
      {"TownTheme", Rom::SongTitle::kTownTheme},
      {"titleintro", Rom::SongTitle::kNone},  // letter case matters
      {"finalbosstheme", Rom::SongTitle::kNone},
      {"TownTheme ", Rom::SongTitle::kNone},  // no trimming
      {"", Rom::SongTitle::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rom::title_by_name(c.name), c.title);
  }
  // The numbers matter beyond this test: titles_of casts first_title + i to a SongTitle. The title
  // table starts at 1, and the great palace table ends at 19 + 7 - 1 = 25, so renumbering the enum
  // would plan the wrong songs.
  EXPECT_EQ(static_cast<int>(Rom::title_by_name("TitleIntro")), 1);
  EXPECT_EQ(static_cast<int>(Rom::title_by_name("FinalBossTheme")), 25);
}

// Only the town loader is changed, so the test also shows that each table address comes from its
// own loader's operand and not from a fixed list.
TEST(LoaderTest, LoadingLogsTheFiveTablesInOrder) {
  test::RomBuilder b = image();
  b.loader(0x19bcf, 0x1b123);  // the town loader reads a table elsewhere
  // Other log lines may arrive during the load without failing the test; only the expected ones
  // are held to an order.
  absl::ScopedMockLog log(absl::MockLogDefault::kIgnoreUnexpected);
  {
    // Expectations made while this object lives must be met in the order written. The block ends
    // its life before the load runs.
    InSequence in_order;
    EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _,
                         "Got address 0x0184da, from LSA $84da,y at 0x0182fd"));
    EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _,
                         "Got address 0x01a000, from LSA $a000,y at 0x019b90"));
    EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _,
                         "Got address 0x01b123, from LSA $b123,y at 0x019bcf"));
    EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _,
                         "Got address 0x01a62f, from LSA $a62f,y at 0x019c0e"));
    EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _,
                         "Got address 0x01a936, from LSA $a936,y at 0x019c4b"));
    EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _, "Reading pitch data from 0x01918f"));
  }
  // Capturing starts once all expectations are set, because gMock needs them in place before the
  // first call.
  log.StartCapturingLogs();
  std::unique_ptr<Rom> rom = load(b);
  log.StopCapturingLogs();
  EXPECT_EQ(rom->song_table(Rom::kTownLoader), Address(0x1b123));
  EXPECT_EQ(rom->song_table(Rom::kOverworldLoader), Address(0x1a000));
}

// The operand is widened before the bank base 0x10000 is added, so both ends of the range work:
// $0000 gives 0x10000 and $ffff gives 0x1ffff.
TEST(LoaderTest, OperandPlusBankBase) {
  test::RomBuilder b = image();
  b.loader(0x12000, 0x1a000).loader(0x12010, 0x10000).loader(0x12020, 0x1ffff);
  // The load comes before the strict mock below, which would otherwise fail on the lines that
  // loading itself logs.
  std::unique_ptr<Rom> rom = load(b);
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _,
                       "Got address 0x01a000, from LSA $a000,y at 0x012000"));
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _,
                       "Got address 0x010000, from LSA $0000,y at 0x012010"));
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _,
                       "Got address 0x01ffff, from LSA $ffff,y at 0x012020"));
  log.StartCapturingLogs();
  // Address(0) stands in for an absent result; it equals none of the expected addresses, so a
  // refusal fails the comparison.
  EXPECT_EQ(loader_table_address(rom->image(), Address(0x12000)).value_or(Address(0)), Address(0x1a000));
  EXPECT_EQ(loader_table_address(rom->image(), Address(0x12010)).value_or(Address(0)), Address(0x10000));
  EXPECT_EQ(loader_table_address(rom->image(), Address(0x12020)).value_or(Address(0)), Address(0x1ffff));
}

TEST(LoaderTest, ImageWithoutALoaderIsRefusedBeforeAnySong) {
  const struct {
    uint32_t loader;
    const char* message;
  } cases[] = {
      {0x182fd, "The title screen loader at 0x0182fd holds 0xad where LDA absolute,Y (0xb9) "
                "should be: the file does not look like a ROM image of Zelda 2"},
      {0x19b90, "The overworld loader at 0x019b90 holds 0xad where LDA absolute,Y (0xb9) "
                "should be: the file does not look like a ROM image of Zelda 2"},
      {0x19bcf, "The town loader at 0x019bcf holds 0xad where LDA absolute,Y (0xb9) "
                "should be: the file does not look like a ROM image of Zelda 2"},
      {0x19c0e, "The palace loader at 0x019c0e holds 0xad where LDA absolute,Y (0xb9) "
                "should be: the file does not look like a ROM image of Zelda 2"},
      {0x19c4b, "The great palace loader at 0x019c4b holds 0xad where LDA absolute,Y (0xb9) "
                "should be: the file does not look like a ROM image of Zelda 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh image for each case leaves the other four loaders intact, so the message must name
    // the one that was changed.
    test::RomBuilder b = image();
    b.byte(c.loader, 0xad);  // LDA absolute, without the Y
    // The pitch table is read after the loaders and before the songs.
    absl::StatusOr<Rom> rom;
    // The lambda stores the result in rom by reference, so one load yields both the log lines and
    // the status checked below.
    EXPECT_THAT(test::logged([&] { rom = try_load_file(b.file_bytes()); }),
                Not(Contains(HasSubstr("Reading pitch data"))));
    EXPECT_EQ(rom.status().code(), absl::StatusCode::kInvalidArgument);
    EXPECT_EQ(rom.status().message(), c.message);
  }
}

TEST(LoaderTest, FileCutBeforeTheLoadersIsRefused) {
  // The 16 bytes are the iNES header before the image. The cut at 0x18000 lies below the first
  // loader at 0x182fd, whose opcode then reads as 0x00.
  const std::string file = image().file_bytes().substr(0, 16 + 0x18000);
  EXPECT_EQ(try_load_file(file).status().message(),
            "The title screen loader at 0x0182fd holds 0x00 where LDA absolute,Y (0xb9) "
            "should be: the file does not look like a ROM image of Zelda 2");
}

TEST(LoaderTest, FileCutAfterTheLoadersLoadsEmptySongs) {
  // The last loader's operand ends at 0x19c4d; the song tables from 0x1a000 on are cut off.
  std::unique_ptr<Rom> rom = load_file(image().file_bytes().substr(0, 16 + 0x19c4e));
  EXPECT_EQ(rom->song_table(Rom::kGreatPalaceLoader), Address(0x1a936));
  // In the tables past the cut a slot byte reads 0, so read_song starts at the table itself, meets
  // a 0 byte as its first entry and returns a song without patterns.
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    SCOPED_TRACE(info.name);
    // An assertion rather than an expectation, so that song() is not called for a title without a
    // song.
    ASSERT_TRUE(rom->has_song(info.title));
    EXPECT_EQ(rom->song(info.title).pattern_count(), 0u);
  }
}

TEST(LoaderTest, MissingFileLoadsNothingAndLogsNothing) {
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(_, _, _)).Times(0);
  log.StartCapturingLogs();
  test::TempDir dir;
  // This helper takes a path, unlike the load_file above, which takes contents and would write
  // them to a file first.
  const Rom rom = test::load_file(dir.file("missing.nes"));
  EXPECT_FALSE(rom.loaded());
  EXPECT_FALSE(rom.has_song(Rom::SongTitle::kTitleIntro));
  // A table address is there even though no loader was read; the overworld's is the one its loader
  // names in the standard image.
  EXPECT_EQ(rom.song_table(Rom::kOverworldLoader), Address(0x1a000));
}

}  // namespace
}  // namespace ostinato

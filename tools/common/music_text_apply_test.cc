// Tests of a music text applied to a Rom: the messages in order, the loader moves among
// them, and what changes.
#include "tools/common/music_text_apply.h"

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "absl/log/globals.h"
#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/loaded_rom.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::_;
using ::testing::ElementsAre;

// A log line: severity letter and message text.
using Message = std::pair<char, std::string>;

// A Rom loaded from a synthetic image: the five loaders, each followed by a JMP that
// ends a table move, a pitch table, and no music.
class MusicTextApplyTest : public ::testing::Test {
 protected:
  MusicTextApplyTest() {
    test::RomBuilder builder;
    builder.standard_loaders();
    for (Address loader : Rom::kLoaders) builder.bytes(loader.value() + 3, {0x4c, 0x00, 0x80});
    builder.pitch_table({0, 0, 1709, 854, 427, 253});
    builder.write(dir_.file("in.nes"));
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kWarning);
    rom_ = std::make_unique<Rom>(test::load_file(dir_.file("in.nes")));
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
  }

  // Runs process_modfile on text and returns every message it logged, in order.
  std::vector<Message> apply(const std::string& text) {
    std::vector<Message> messages;
    absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
    EXPECT_CALL(log, Log(_, _, _))
        .WillRepeatedly([&](absl::LogSeverity severity, const std::string&,
                            const std::string& message) {
          messages.emplace_back(absl::LogSeverityName(severity)[0], message);
        });
    log.StartCapturingLogs();
    std::istringstream input(text);
    process_modfile(*rom_, input);
    log.StopCapturingLogs();
    return messages;
  }

  test::TempDir dir_;
  std::unique_ptr<Rom> rom_;
};

// Songs that the text does not name keep what was loaded; so does everything on an
// empty text.
TEST_F(MusicTextApplyTest, SongsNotNamedStay) {
  Song before = rom_->song(Rom::SongTitle::kHouseTheme);
  apply("song TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 1\n");
  EXPECT_EQ(rom_->song(Rom::SongTitle::kHouseTheme), before);
}

// The song a text fills replaces the Rom's, with the lines its notes were given on.
TEST_F(MusicTextApplyTest, SongAndItsLines) {
  apply("song TownTheme\n# one pattern\npattern 0x18\nC4.4\nC4.4\n\n\nsequence 1\n");
  EXPECT_EQ(rom_->song(Rom::SongTitle::kTownTheme).pattern_count(), 1u);
  EXPECT_EQ(rom_->music_state().text_lines.line(Rom::SongTitle::kTownTheme, 0, Pattern::kChannel0), 4u);
  EXPECT_EQ(rom_->music_state().text_lines.line(Rom::SongTitle::kTownTheme, 0, Pattern::kChannel1), 5u);
}

// The move is carried out at its place among the messages: the relocation's own lines
// come before the reader's line about it.
TEST_F(MusicTextApplyTest, LoaderMovesTableAtOnce) {
  EXPECT_THAT(apply("loader Town 0xa400\n"),
              ElementsAre(Message{'I', "Found LDA, replacing 0xa3ca with 0xa400"},
                          Message{'I', "Found JMP, done moving table"},
                          Message{'I', "Moving loader Town to 0x00a400"},
                          Message{'I', "Parsed 1 lines of music data"}));
  EXPECT_EQ(rom_->song_table(Rom::kTownLoader), Address(0x1a400));
  EXPECT_EQ(rom_->image().getw(Rom::kTownLoader + 1), LittleEndianWord(0xa400));
}

// A refusal is FATAL, after the messages before it: exit status 1.
TEST_F(MusicTextApplyTest, RefusalIsFatal) {
  EXPECT_EXIT(
      {
        std::istringstream input("song TownTheme\npattern 0x18\nC4.5\nsong\n");
        process_modfile(*rom_, input);
      },
      ::testing::ExitedWithCode(1),
      "Clearing song TownTheme\n[^\n]*\\] <stdin>:3:1: note 1 \\(C4\\.\\?\\?\\)[^\n]*\n$");
  EXPECT_EXIT(
      {
        std::istringstream input("song Nope\n");
        process_modfile(*rom_, input);
      },
      ::testing::ExitedWithCode(1),
      "\\] <stdin>:1:6: Unknown song name Nope; the nearest are TownTheme, BossTheme "
      "\\(scorelist --list lists all 25\\)\n");
}

// The value form: the first refusal, place first, and nothing after it carried out; the
// empty string for a text carried out to its end.
TEST_F(MusicTextApplyTest, FirstRefusalAsValue) {
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(absl::LogSeverity::kInfo, _, _)).Times(::testing::AnyNumber());
  EXPECT_CALL(log, Log(absl::LogSeverity::kWarning, _, _)).Times(0);
  EXPECT_CALL(log, Log(absl::LogSeverity::kFatal, _, _)).Times(0);
  log.StartCapturingLogs();
  std::istringstream bad("song TownTheme\npattern 0x18\nC4.5\nsong Nope\n");
  EXPECT_EQ(apply_music_text(*rom_, bad, "town.txt"),
            "town.txt:3:1: note 1 (C4.?\?) has a duration that the game cannot store; the "
            "durations are 1, 2, 3, 4, 6, 8, t2 and t4");
  EXPECT_EQ(rom_->song(Rom::SongTitle::kTownTheme).pattern_count(), 0u);
  std::istringstream good("song TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 1\n");
  EXPECT_EQ(apply_music_text(*rom_, good, "town.txt"), "");
  EXPECT_EQ(rom_->song(Rom::SongTitle::kTownTheme).pattern_count(), 1u);
  log.StopCapturingLogs();
}

}  // namespace
}  // namespace ostinato

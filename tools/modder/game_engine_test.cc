// End-to-end tests of --game_engine on the game-like image: scorelist's text through
// modder and back, the bytes a save keeps, each refusal, and the image without the flag.
#include <algorithm>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/game_like_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::file_exists;
using testing::log_messages;
using testing::read_file;
using testing::run;
using testing::write_file;

// The number of lines of text that begin with prefix.
int count_lines(const std::string& text, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : testing::split_lines(text)) {
    if (line.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

class GameEngineTest : public ::testing::Test {
 protected:
  GameEngineTest() : image_(testing::game_like_rom(&layout_)) { image_.write(rom_); }

  // scorelist on rom with the extra arguments; its whole result.
  testing::RunResult scorelist(const std::string& rom, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {SCORELIST_PATH, "--rom", rom};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  // modder applying text to rom, saving to output, with the extra arguments.
  testing::RunResult modder(const std::string& rom, const std::string& text,
                            const std::string& output, const std::vector<std::string>& args) {
    write_file(music_, text);
    std::vector<std::string> argv = {TOOL_PATH, music_, "--rom", rom, "--output", output};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }
  // The file's bytes of the image from a to end.
  std::string image_part(const std::string& path, uint32_t a, uint32_t end) {
    return read_file(path).substr(16 + a, end - a);
  }

  testing::TempDir dir_;
  testing::GameLikeLayout layout_;
  testing::RomBuilder image_;
  const std::string rom_ = dir_.file("game.nes");
  const std::string music_ = dir_.file("music.txt");
  const std::string saved_ = dir_.file("saved.nes");
};

TEST_F(GameEngineTest, TextGoesThroughModderAndBackUnchanged) {
  const testing::RunResult listed = scorelist(rom_, {"--game_engine"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(count_lines(listed.out, "song "), 20);
  EXPECT_EQ(count_lines(listed.out, "song Title"), 0);

  const testing::RunResult saved = modder(rom_, listed.out, saved_, {"--game_engine"});
  ASSERT_EQ(saved.exit_code, 0) << saved.err;
  EXPECT_THAT(log_messages(saved.err, 'W'), IsEmpty());
  const testing::RunResult again = scorelist(saved_, {"--game_engine"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, listed.out);

  // The title-screen table, its data and its period table keep their bytes.
  EXPECT_EQ(image_part(saved_, layout_.title_table, layout_.title_periods_end),
            image_part(rom_, layout_.title_table, layout_.title_periods_end));
  // Each packed table ends where it ended, and the free space behind the last stays 0xff.
  for (uint32_t end : layout_.ends) {
    EXPECT_EQ(image_part(saved_, end, end + 8), image_part(rom_, end, end + 8)) << end;
  }
  EXPECT_EQ(image_part(saved_, layout_.ends[3], layout_.free_end),
            std::string(layout_.free_end - layout_.ends[3], '\xff'));

  // A second save of the same text is accepted and writes the same image.
  const std::string second = dir_.file("second.nes");
  const testing::RunResult twice = modder(saved_, listed.out, second, {"--game_engine"});
  ASSERT_EQ(twice.exit_code, 0) << twice.err;
  EXPECT_EQ(read_file(second), read_file(saved_));
}

TEST_F(GameEngineTest, Refusals) {
  struct Case {
    const char* text;
    const char* fatal;
  };
  const Case kCases[] = {
      {"song TownTheme\nsong TitleThemeMain\n",
       "Line 2 (song TitleThemeMain): TitleThemeMain is a title-screen song, which the title "
       "screen plays with a sound engine of its own: --game_engine keeps the title-screen songs "
       "as loaded and does not change them"},
      {"\nloader Title 0x84da\n",
       "Line 2 (loader Title 0x84da): the title-screen song table belongs to the title screen's "
       "own sound engine: --game_engine keeps it, and its loader, as loaded"},
      // The second note of channel 3 would be the byte 0x00.
      {"song TownTheme\npattern 0x18\nC4.4\n\n\nx.2 r.1\nsequence 1\n",
       "Line 6: note 2 (r.1) of channel 3 is a rest of one unit, which the noise channel cannot "
       "store: it keeps its rests at pitch offset 0, and with the duration 1 that is the byte "
       "0x00, which ends the channel"},
  };
  for (const Case& c : kCases) {
    const testing::RunResult r = modder(rom_, c.text, saved_, {"--game_engine"});
    EXPECT_EQ(r.exit_code, 1) << c.text;
    EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre(c.fatal));
    EXPECT_FALSE(file_exists(saved_));
  }
  // Without the flag the same lines are accepted (the pitch limit aside).
  const testing::RunResult plain =
      modder(rom_, "song TitleThemeMain\n\nloader Title 0x84da\n", saved_, {});
  EXPECT_THAT(log_messages(plain.err, 'F'),
              ElementsAre("There are only slots for 30 unique pitches."));
}

TEST_F(GameEngineTest, WithoutTheFlagTheLimitRefusesAndModderPointsAtTheFlag) {
  const testing::RunResult listed = scorelist(rom_, {});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_EQ(count_lines(listed.out, "song "), 25);

  const testing::RunResult r = modder(rom_, listed.out, saved_, {});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(log_messages(r.err, 'W'),
              ElementsAre("The songs use 32 distinct pitches, more than the 30 slots; read as "
                          "the game's own sound engines play them, without the title-screen "
                          "songs and with channel 3's notes of pitch offset 0 as rests, they use "
                          "30: for the game's own image, run scorelist and modder with "
                          "--game_engine"));
  EXPECT_THAT(log_messages(r.err, 'F'),
              ElementsAre("There are only slots for 30 unique pitches."));
  // The hint comes first, before the save begins.
  const std::vector<std::string> all = log_messages(r.err);
  const auto hint = std::find(all.begin(), all.end(), log_messages(r.err, 'W')[0]);
  const auto rebuild = std::find(all.begin(), all.end(), "Rebuilding pitch LUT");
  EXPECT_LT(hint, rebuild);
  EXPECT_FALSE(file_exists(saved_));
}

}  // namespace
}  // namespace ostinato

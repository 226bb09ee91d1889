// The round trip through the programs: soundcheck --midi of a song, given to transcribe
// for the same song (with the same --rom and --game_engine), prints the music text that
// scorelist prints for it. For every song of the sample image and of the game-like image,
// with and without --game_engine, but these:
// - with --game_engine the sample image's title-screen table is no title engine's (its
//   notes last no frame there): soundcheck refuses to play those five songs;
// - without --game_engine three of the game-like image's title-screen songs have
//   channels that run on past channel 0's end, which never play, so no MIDI file holds
//   them.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/game_like_rom.h"
#include "testing/sample_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using test::RunResult;
using test::run;

struct Mode {
  const char* name;
  bool game_like;
  bool game_engine;
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class MidiRoundTripTest : public ::testing::TestWithParam<Mode> {};

TEST_P(MidiRoundTripTest, EverySongReadsBackAsScorelistPrintsIt) {
  const Mode mode = GetParam();
  test::TempDir dir;
  const std::string rom = dir.file("image.nes");
  (mode.game_like ? test::game_like_rom() : test::sample_rom()).write(rom);
  const std::string midi = dir.file("song.mid");
  std::vector<std::string> flags = {"--rom=" + rom};
  if (mode.game_engine) flags.push_back("--game_engine");
  // scorelist's text of every song, by name.
  std::vector<std::string> args = {SCORELIST_PATH};
  args.insert(args.end(), flags.begin(), flags.end());
  const RunResult all = run(args);
  ASSERT_EQ(all.exit_code, 0) << all.err;
  std::map<std::string, std::string> listed;
  for (size_t at = 0; at < all.out.size();) {
    const size_t next = all.out.find("\nsong ", at);
    const size_t end = next == std::string::npos ? all.out.size() : next + 1;
    const std::string block = all.out.substr(at, end - at);
    listed[block.substr(5, block.find('\n') - 5)] = block;
    at = end;
  }
  ASSERT_EQ(listed.size(), 25u);
  int compared = 0;
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    const bool title_screen = info.loader == Rom::kTitleScreenLoader;
    if (title_screen && mode.game_engine && !mode.game_like) continue;
    const std::string name = info.name;
    if (mode.game_like && !mode.game_engine &&
        (name == "TitleThemeStart" || name == "TitleThemeBuildup" || name == "TitleThemeMain")) {
      continue;
    }
    SCOPED_TRACE(info.name);
    args = {SOUNDCHECK_PATH, "--song=" + std::string(info.name), "--midi=" + midi};
    args.insert(args.end(), flags.begin(), flags.end());
    const RunResult written = run(args);
    ASSERT_EQ(written.exit_code, 0) << written.err;
    args = {TOOL_PATH, midi, "--song=" + std::string(info.name)};
    args.insert(args.end(), flags.begin(), flags.end());
    const RunResult read = run(args);
    ASSERT_EQ(read.exit_code, 0) << read.err;
    EXPECT_EQ(read.out, listed[name]);
    // Nothing had to change; but TitleIntro's channel 2, run past channel 0, is cut
    // where a duration cannot end, and that is said.
    if (!(title_screen && mode.game_like && !mode.game_engine)) {
      EXPECT_EQ(test::log_messages(read.err, 'W'), std::vector<std::string>()) << read.err;
    }
    ++compared;
  }
  EXPECT_EQ(compared, mode.game_engine && !mode.game_like ? 20
                      : mode.game_like && !mode.game_engine ? 22
                                                             : 25);
}

INSTANTIATE_TEST_SUITE_P(Images, MidiRoundTripTest,
                         ::testing::Values(Mode{"Sample", false, false},
                                           Mode{"SampleGameEngine", false, true},
                                           Mode{"GameLike", true, false},
                                           Mode{"GameLikeGameEngine", true, true}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace ostinato

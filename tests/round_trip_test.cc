// The round-trip property over random valid images (tests/random_image.h):
//   1. decoding, saving without a music text and decoding again gives the same songs,
//      credits and the rebuilt pitch table;
//   2. when every pitch of the songs is the conversion of its own name, the music text
//      that scorelist prints, applied by modder and printed again, is the same text.
// Cases run in-process through the library and the tools' code; a few also through the
// programs. Seeds 0 to 249 mix arbitrary periods into the pitch tables, seeds 250 to 499
// use note-name periods only.
#include <cctype>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "absl/base/log_severity.h"
#include "absl/log/globals.h"
#include "absl/log/log_sink.h"
#include "absl/log/log_sink_registry.h"
#include "gtest/gtest.h"
#include "ostinato/music/pattern.h"
#include "ostinato/rom.h"
#include "tests/random_image.h"
#include "testing/loaded_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"
#include "tools/common/music_text_apply.h"
#include "tools/scorelist/song_listing.h"
#include "tools/tonelist/pitch_grid.h"

namespace ostinato {
namespace {

constexpr uint32_t kCases = 500;
constexpr uint32_t kFirstNamesOnlySeed = 250;

bool names_only(uint32_t seed) { return seed >= kFirstNamesOnlySeed; }

// Collects WARNING and worse messages, which no case should produce, and names the seed
// when a FATAL message is about to end the program.
class ProblemSink : public absl::LogSink {
 public:
  void Send(const absl::LogEntry& entry) override {
    if (entry.log_severity() == absl::LogSeverity::kFatal) {
      std::cerr << "round trip: FATAL in the case of seed " << seed << "\n";
    }
    messages.emplace_back(entry.text_message());
  }
  uint32_t seed = 0;
  std::vector<std::string> messages;
};

class RoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kWarning);
    absl::SetStderrThreshold(absl::LogSeverityAtLeast::kInfinity);
    absl::AddLogSink(&sink_);
  }
  void TearDown() override {
    absl::RemoveLogSink(&sink_);
    absl::SetMinLogLevel(absl::LogSeverityAtLeast::kInfo);
    absl::SetStderrThreshold(absl::LogSeverityAtLeast::kError);
  }
  ProblemSink sink_;
};

std::string music_text(const Rom& rom) {
  std::ostringstream out;
  dump_songs(rom, std::nullopt, out);
  return out.str();
}
std::string pitch_text(const PitchLUT& lut) {
  std::ostringstream out;
  print_pitch_grid(out, lut);
  return out.str();
}
// The bytes that saving rom writes (Rom::file_bytes after the commit of a save).
std::string saved(Rom rom) {
  EXPECT_TRUE(rom.commit().ok());
  return rom.file_bytes();
}
// Whether every pitch in the songs' music text reads back as itself. Only octaves 1 to 8
// are note text at all.
bool pitches_are_names(const Rom& rom) {
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    for (const Pitch& pitch : rom.song(info.title).pitches_used()) {
      if (pitch.is_rest()) continue;
      const std::string name = pitch.to_string();
      const char octave = name.back();
      if (octave < '1' || octave > '8' || isdigit(name[name.size() - 2])) return false;
      const std::vector<Note> read = Pattern::parse_notes(name + ".1");
      if (read.size() != 1 || read[0].pitch() != pitch) return false;
    }
  }
  return true;
}

// Property 1 for the image of seed.
void check_save_round_trip(uint32_t seed) {
  const test::RandomImage image = test::random_image(seed, names_only(seed));
  const Rom rom = test::from_bytes(image.file_bytes);
  ASSERT_TRUE(rom.loaded());
  for (int k = 0; k < Credits::kEntries; ++k) {
    ASSERT_EQ(rom.credits().texts[k].line1, image.credits.texts[k].line1) << k;
  }

  Rom committed = rom;
  EXPECT_TRUE(committed.commit().ok());
  const Rom again = test::from_bytes(committed.file_bytes());
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    EXPECT_TRUE(again.song(info.title) == rom.song(info.title)) << info.name;
  }
  EXPECT_EQ(music_text(again), music_text(rom));
  EXPECT_TRUE(again.credits() == rom.credits());
  // The rebuilt entries, then what the image held behind them.
  PitchLUT expected = committed.pitch_lut();
  for (size_t i = expected.size(); i < image.periods.size(); ++i) {
    expected.add_pitch(Pitch(image.periods[i]));
  }
  EXPECT_EQ(pitch_text(again.pitch_lut()), pitch_text(expected));
  // A second save changes nothing more.
  EXPECT_TRUE(saved(again) == committed.file_bytes());
}

// Whether message is one of the warnings that the music text of a random image may give
// by design: a tempo byte between the rows of the length table, a period beyond the
// console's timers. They say what the game plays; the text still reads back unchanged.
bool is_playing_warning(const std::string& message) {
  return message.find(": tempo byte ") != std::string::npos ||
         message.find("is more than the console's 11-bit timer holds") != std::string::npos;
}

// Property 2 for the image of seed; false when its pitches are not all note names.
// messages holds what was logged; modder warns about each song without sequence entries,
// which scorelist prints as its song line and an empty sequence line (the last song as its
// song line alone), and about nothing else but the playing warnings.
bool check_text_round_trip(uint32_t seed, std::vector<std::string>* messages) {
  const Rom rom = test::from_bytes(test::random_image(seed, names_only(seed)).file_bytes);
  if (!pitches_are_names(rom)) return false;
  const std::string text = music_text(rom);
  Rom modded = rom;
  std::istringstream input(text);
  process_modfile(modded, input);
  std::vector<std::string> expected;
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    if (!rom.song(info.title).sequence().empty()) continue;
    expected.push_back(std::string(info.title == Rom::SongTitle::kFinalBossTheme
                                       ? "Reached end of file with unsequenced song: "
                                       : "Song changed without setting sequence: ") +
                       info.name + " has no sequence entries, and the game plays nothing for it");
  }
  std::vector<std::string> found;
  for (const std::string& message : *messages) {
    if (is_playing_warning(message)) continue;
    const size_t place_end = message.find(": ", message.find(':', message.find(':') + 1));
    EXPECT_EQ(message.rfind("<stdin>:", 0), 0u) << message;
    found.push_back(place_end == std::string::npos ? message : message.substr(place_end + 2));
  }
  EXPECT_EQ(found, expected);
  messages->clear();
  EXPECT_EQ(music_text(test::from_bytes(saved(modded))), text);
  return true;
}

TEST_F(RoundTripTest, RandomImages) {
  uint32_t text_cases = 0;
  for (uint32_t seed = 0; seed < kCases; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    sink_.seed = seed;
    check_save_round_trip(seed);
    EXPECT_EQ(sink_.messages, std::vector<std::string>());
    sink_.messages.clear();
    const bool text_checked = check_text_round_trip(seed, &sink_.messages);
    if (names_only(seed)) {
      EXPECT_TRUE(text_checked);
    }
    text_cases += text_checked ? 1 : 0;
    EXPECT_EQ(sink_.messages, std::vector<std::string>());
    sink_.messages.clear();
    if (HasFailure()) break;  // the first failing seed is the one to look at
  }
  std::cout << "round trip: " << kCases << " images saved and decoded again, " << text_cases
            << " music texts through modder\n";
  EXPECT_GE(text_cases, kCases - kFirstNamesOnlySeed);
}

// The same properties through the programs, for a few images.
TEST_F(RoundTripTest, ThroughThePrograms) {
  for (uint32_t seed : {3u, 260u, 499u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::TempDir dir;
    const test::RandomImage image = test::random_image(seed, names_only(seed));
    test::write_file(dir.file("in.nes"), image.file_bytes);
    const Rom rom = test::from_bytes(image.file_bytes);

    const test::RunResult listed = test::run({SCORELIST_PATH, "--rom", dir.file("in.nes")});
    ASSERT_EQ(listed.exit_code, 0) << listed.err.substr(0, 2000);
    EXPECT_EQ(listed.out, music_text(rom));

    // No music text: the saved image is what the library saves.
    test::RunResult r = test::run(
        {MODDER_PATH, "--rom", dir.file("in.nes"), "--output", dir.file("plain.nes")}, "");
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
    EXPECT_TRUE(test::read_file(dir.file("plain.nes")) == saved(rom));

    if (!names_only(seed)) continue;
    r = test::run({MODDER_PATH, "--rom", dir.file("in.nes"), "--output", dir.file("out.nes")},
                     listed.out);
    ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 2000);
    r = test::run({SCORELIST_PATH, "--rom", dir.file("out.nes")});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, listed.out);
  }
}

}  // namespace
}  // namespace ostinato

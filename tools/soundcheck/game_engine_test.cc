// End-to-end tests of soundcheck running the image's own sound code: --game_engine renders
// the WAV through it, --nsf writes it out. The images carry the stand-in engines of
// testing/stand_in_engines.h, whose tone tells which engine ran on which request.
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/sound/nsf.h"
#include "testing/game_like_rom.h"
#include "testing/stand_in_engines.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"
#include "tools/soundcheck/test_image.h"
#include "tools/soundcheck/test_outputs.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using test::log_messages;
using test::notes_of;
using test::read_file;
using test::read_wave;
using test::RunResult;
using namespace std::string_literals;

// The stand-in engines' tones (period 0x302 on pulse 2 for TownTheme, 0x101 on the
// triangle for TitleIntro) as sign changes a second.
constexpr double kTownThemeChanges = 2 * 1789773.0 / (16 * (0x302 + 1));
constexpr double kTitleIntroChanges = 2 * 1789773.0 / (32 * (0x101 + 1));
// The first 50 ms are left out of the counts.
constexpr size_t kSettle = 2205;

class GameEngineTest : public ::testing::Test {
 protected:
  // The image of soundcheck_test.cc (TownTheme one A4 of 24 frames) with the stand-in
  // engines, and the same without them.
  void SetUp() override {
    test::RomBuilder b = test::one_note_image();
    plain_ = dir_.file("plain.nes");
    b.write(plain_);
    test::put_stand_in_engines(b);
    rom_ = dir_.file("in.nes");
    b.write(rom_);
  }

  RunResult soundcheck(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), TOOL_PATH);
    return test::run(args, input);
  }

  test::TempDir dir_;
  std::string rom_;
  std::string plain_;
};

TEST_F(GameEngineTest, WavIsOnePassPlayedByTheSoundCode) {
  const std::string wav = dir_.file("town.wav");
  const std::string midi = dir_.file("town.mid");
  const std::string nsf = dir_.file("town.nsf");
  const RunResult r = soundcheck({"--rom=" + rom_, "--song=TownTheme", "--game_engine",
                                  "--wav=" + wav, "--midi=" + midi, "--nsf=" + nsf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(log_messages(r.err, 'W'), IsEmpty());
  // 24 frames, and the stand-in's tone for TownTheme, not the synthesis's A4.
  const test::Wave wave = read_wave(wav, kSettle);
  EXPECT_EQ(wave.samples, 17611);
  EXPECT_NEAR(wave.crossings, kTownThemeChanges * (17611 - kSettle) / 44100.0, 2.0);
  // The MIDI file still comes from the song's events; the NSF is the one of --nsf alone.
  EXPECT_THAT(notes_of(read_file(midi), 1), ElementsAre("0 144 69", "96 128 69"));
  const std::string alone = dir_.file("alone.nsf");
  ASSERT_EQ(soundcheck({"--rom=" + rom_, "--nsf=" + alone}).exit_code, 0);
  EXPECT_EQ(read_file(nsf), read_file(alone));
}

TEST_F(GameEngineTest, SecondsAndTheTitleScreenSongs) {
  struct Case {
    std::vector<std::string> args;
    long samples;
    double changes;  // sign changes a second
  };
  const Case cases[] = {
      {{"--song=TownTheme", "--seconds=0.5"}, 22050, kTownThemeChanges},
      {{"--song=TitleIntro", "--seconds=0.25"}, 11025, kTitleIntroChanges},
      {{"--song=TitleIntro"}, 30 * 44100, kTitleIntroChanges},
  };
  for (const Case& c : cases) {
    const std::string wav = dir_.file("s.wav");
    std::vector<std::string> args = {"--rom=" + rom_, "--game_engine", "--wav=" + wav};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = soundcheck(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const test::Wave wave = read_wave(wav, kSettle);
    EXPECT_EQ(wave.samples, c.samples) << c.args[0];
    EXPECT_NEAR(wave.crossings, c.changes * static_cast<double>(c.samples - kSettle) / 44100.0,
                2.0 + c.samples / 44100.0)
        << c.args[0];
  }
  const RunResult r =
      soundcheck({"--rom=" + rom_, "--game_engine", "--wav=" + dir_.file("t.wav"),
                  "--song=TitleThemeMain", "--seconds=0.1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const RunResult title = soundcheck(
      {"--rom=" + rom_, "--game_engine", "--wav=" + dir_.file("t.wav"), "--song=TitleIntro"});
  EXPECT_THAT(log_messages(title.err, 'I'),
              ::testing::Contains("TitleIntro is a title-screen song, whose length soundcheck "
                                  "does not read: rendering 30 s of the title music from its "
                                  "start (--seconds sets another length)"));
}

TEST_F(GameEngineTest, NsfHoldsEveryTrackWithoutSong) {
  const std::string nsf = dir_.file("out.nsf");
  const RunResult r = soundcheck({"--rom=" + rom_, "--nsf=" + nsf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string bytes = read_file(nsf);
  // No run of 0xff in this image: the ninth page, 0x9000 bytes of program.
  ASSERT_GT(bytes.size(), kNsfHeaderSize + 0x9000);
  EXPECT_EQ(bytes.substr(0, 8), std::string("NESM\x1a\x02\x19\x01", 8));
  EXPECT_EQ(bytes.substr(kNsfHeaderSize, 0x8000), read_file(rom_).substr(16 + 0x18000, 0x8000));
  EXPECT_THAT(log_messages(r.err, 'I'),
              ::testing::Contains("Wrote " + nsf + ": 25 tracks, " +
                                  std::to_string(bytes.size()) +
                                  " bytes, the init code in a ninth page, bank-switched"));
}

TEST_F(GameEngineTest, NsfToStandardOutputOfAnImageFromStandardInput) {
  const std::string file = dir_.file("file.nsf");
  ASSERT_EQ(soundcheck({"--rom=" + rom_, "--nsf=" + file}).exit_code, 0);
  const RunResult r = soundcheck({"--rom=-", "--nsf=-"}, read_file(rom_));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The same file but for the image's name in the header and the metadata.
  const std::string title = "ostinato: standard input";
  EXPECT_EQ(r.out.substr(0x0e, title.size() + 1), title + '\0');
  EXPECT_EQ(r.out.substr(kNsfHeaderSize, 0x9000), read_file(file).substr(kNsfHeaderSize, 0x9000));
  EXPECT_NE(r.out.find("standard input\0<?>\0<?>\0ostinato\0"s), std::string::npos);
}

// Edits of the game-like image (which holds the stand-in engines), with the length row of
// tempo 0x20.
class GameEngineEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RomBuilder b = test::game_like_rom();
    test::put_length_row(b, 0x20, test::kTempo20Frames);
    rom_ = dir_.file("game.nes");
    b.write(rom_);
  }

  test::TempDir dir_;
  std::string rom_;
};

TEST_F(GameEngineEditTest, MusicTextSetsTheLengthOfOnePass) {
  // C4 of 48 ticks at tempo 0x20: 16 frames.
  const std::string wav = dir_.file("changed.wav");
  const RunResult r =
      test::run({TOOL_PATH, "--rom=" + rom_, "--song=TownTheme", "--game_engine",
                 "--wav=" + wav, "-"},
                "song TownTheme\npattern 0x20\nC4.2\n\n\n\nsequence 1\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_wave(wav).samples, 11741);
}

// The NSF of an edit holds the banks that modder saves for the same edit, but for the
// init code, which the game-like image's free space in bank 6 takes.
TEST_F(GameEngineEditTest, NsfOfAnEditHoldsWhatModderSaves) {
  const std::string text = dir_.file("town.txt");
  test::write_file(text, "song TownTheme\npattern 0x20\nC4.2 D4 E4.4\n\n\n\nsequence 1 1\n");
  const std::string saved = dir_.file("saved.nes");
  const RunResult m =
      test::run({MODDER_PATH, "--game_engine", text, "--rom=" + rom_, "--output=" + saved});
  ASSERT_EQ(m.exit_code, 0) << m.err;
  const std::string banks = read_file(saved).substr(16 + 0x18000, 0x8000);
  ASSERT_NE(banks, read_file(rom_).substr(16 + 0x18000, 0x8000));

  const std::string nsf = dir_.file("game.nsf");
  const RunResult r = test::run({TOOL_PATH, text, "--rom=" + rom_, "--nsf=" + nsf});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string bytes = read_file(nsf);
  const size_t init = static_cast<unsigned char>(bytes[0x0a]) |
                      static_cast<unsigned char>(bytes[0x0b]) << 8;
  ASSERT_GE(init, 0x8000u);
  ASSERT_LT(init, 0xc000u);  // in bank 6: bank 7 of the game-like image is all zero
  const size_t code = init - 0x8000;
  const size_t code_size = nsf_code(0, false).bytes.size();
  std::string program = bytes.substr(kNsfHeaderSize, 0x8000);
  EXPECT_EQ(program.substr(0, code), banks.substr(0, code));
  EXPECT_EQ(program.substr(code + code_size), banks.substr(code + code_size));
  EXPECT_EQ(banks.substr(code - kRunMargin, code_size + 2 * kRunMargin),
            std::string(code_size + 2 * kRunMargin, '\xff'));
}

TEST_F(GameEngineTest, Refusals) {
  const std::string wav = dir_.file("x.wav");
  const std::string nsf = dir_.file("x.nsf");
  const std::string no_code =
      plain_ + " holds no sound code to run: the title-screen engine's entry at CPU $8000 "
               "(image 0x018000) is not 6502 code: 0x00 at 0x018000 is BRK";
  const std::string seconds_alone =
      "--seconds sets the length of a WAV that the image's sound code renders: give it "
      "with --game_engine and --wav, without --synth";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--rom=" + plain_, "--song=TownTheme", "--game_engine", "--wav=" + wav},
       no_code + "; --synth renders the song without it"},
      {{"--rom=" + plain_, "--nsf=" + nsf}, no_code},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=" + wav, "--seconds=1"}, seconds_alone},
      {{"--rom=" + rom_, "--song=TownTheme", "--game_engine", "--synth", "--wav=" + wav,
        "--seconds=1"},
       seconds_alone},
      {{"--rom=" + rom_, "--song=TownTheme", "--game_engine", "--midi=" + wav, "--seconds=1"},
       seconds_alone},
      {{"--rom=" + rom_, "--song=TownTheme", "--game_engine", "--wav=" + wav, "--seconds=-1"},
       "--seconds must be more than 0 and at most 3600: got -1"},
      {{"--rom=" + rom_, "--song=TownTheme", "--game_engine", "--wav=" + wav,
        "--seconds=3600.5"},
       "--seconds must be more than 0 and at most 3600: got 3600.5"},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=" + wav, "--nsf=" + wav},
       "--wav and --nsf name the same file " + wav},
      {{"--rom=" + rom_, "--song=TownTheme", "--wav=-", "--nsf=-"},
       "--wav and --nsf cannot both write to standard output"},
      {{"--rom=" + rom_, "--nsf=" + rom_}, "--nsf names the ROM image " + rom_ +
                                               ": soundcheck never writes the image"},
      {{"--rom=" + rom_, "--wav=" + wav, "--nsf=" + nsf},
       "--song is required: the name of one of the 25 songs, such as TownTheme"},
  };
  for (const Case& c : cases) {
    const RunResult r = soundcheck(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.message;
    EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre(c.message)) << r.err;
  }
  EXPECT_FALSE(test::file_exists(wav));
  EXPECT_FALSE(test::file_exists(nsf));
}

}  // namespace
}  // namespace ostinato

// End-to-end tests of soundcheck's pictures: the SVG piano roll read back by libxml2, the
// differences --against marks, and the site opened in a real browser.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/patch/patch.h"
#include "testing/music_builder.h"
#include "testing/pitches.h"
#include "testing/game_like_rom.h"
#include "testing/sample_rom.h"
#include "testing/stand_in_engines.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"
#include "tools/soundcheck/piano_roll_svg.h"
#include "tools/soundcheck/test_image.h"
#include "tools/soundcheck/test_outputs.h"
#include "tools/soundcheck/test_pictures.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::log_messages;
using test::note_byte;
using test::Picture;
using test::PictureBar;
using test::read_file;
using test::read_picture;
using test::run;
using test::RunResult;

constexpr int kSlotRest = 0;
constexpr int kSlotA4 = test::kSlotA4;  // period 253
constexpr int kSlotC4 = test::kSlotC4;  // period 427
constexpr int kSlotA3 = 4;              // period 507

// The town's intro and theme: TownIntro one pattern of tempo 0x18, TownTheme the
// sequence 1 2 1 of a pattern of tempo 0x18 and one of 0x20 (frames: test_image.h).
// edited replaces the A4 of the theme's second pattern by a C4.
test::RomBuilder picture_image(bool edited = false) {
  test::RomBuilder b = test::engine_image();
  test::TableBytes town;
  town.patterns = {
      // TownIntro: A4 24 frames, C4 12; triangle A3 36; noise hits of 6 frames.
      {0x18,
       {note_byte(0xc0, kSlotA4), note_byte(0x80, kSlotC4), 0x00},
       {},
       {note_byte(0x01, kSlotA3)},
       {note_byte(0x00, kSlotA4), 0x00}},
      // Theme pattern 1: C4 18, A3 18; pulse 2 A4 24 and a rest of 12.
      {0x18,
       {note_byte(0x40, kSlotC4), note_byte(0x40, kSlotA3), 0x00},
       {note_byte(0xc0, kSlotA4), note_byte(0x80, kSlotRest)},
       {},
       {}},
      // Theme pattern 2 at tempo 0x20: A4 32; triangle C4 21, A3 11.
      {0x20,
       {note_byte(0xc0, edited ? kSlotC4 : kSlotA4), 0x00},
       {},
       {note_byte(0xc1, kSlotC4), note_byte(0x81, kSlotA3)},
       {}},
  };
  town.sequences = {{}, {0}, {1, 2, 1}};
  town.slots = {1, 2, 0, 0, 0, 0, 0, 0};  // TownIntro, TownTheme; the rest empty
  test::put_table(b, test::RomBuilder::kTownTable, town);
  return b;
}

// A bar as the test expects it.
struct Bar {
  std::string lane;
  int64_t start;
  int64_t length;
  int period;
  std::string name;
};

std::vector<std::string> bars_of(const Picture& picture, const std::string& kind) {
  std::vector<std::string> out;
  for (const PictureBar& bar : picture.bars) {
    if (bar.kind != kind) continue;
    out.push_back(bar.lane + " " + std::to_string(bar.start) + " " +
                  std::to_string(bar.length) + " " + std::to_string(bar.period));
  }
  return out;
}

TEST(PianoRollSvgTest, TextIsEscapedAndTheDifferencesCounted) {
  EXPECT_EQ(xml_escaped("a&b<c>\"d'\x01"), "a&amp;b&lt;c&gt;&quot;d&apos;?");
  PianoRoll roll;
  roll.title = "TownTheme";
  roll.image = "new & <better>.nes";
  roll.lanes[0] = {{0, 24, test::kA4}, {24, 24, test::kC4}};
  roll.length = 48;
  PianoRoll original = roll;
  original.image = "old.nes";
  original.lanes[0][1].pitch = test::kA4;
  const test::Picture picture = test::read_picture(piano_roll_svg(roll, &original));
  ASSERT_EQ(picture.error, "");
  EXPECT_EQ(picture.title, "TownTheme (new & <better>.nes)");
  EXPECT_THAT(picture.texts[1], HasSubstr("old.nes: 1 note differs, 1 of its notes is gone"));
  ASSERT_EQ(picture.bars.size(), 4u);  // the original's two under the new two
  EXPECT_EQ(picture.bars[0].kind, "original");
  EXPECT_EQ(picture.bars[1].kind, "original gone");
  EXPECT_EQ(picture.bars[2].kind, "note");
  EXPECT_EQ(picture.bars[3].kind, "note differs");
}

class PictureTest : public ::testing::Test {
 protected:
  RunResult soundcheck(std::vector<std::string> args, const std::string& input = "") {
    args.insert(args.begin(), TOOL_PATH);
    return run(args, input);
  }

  test::TempDir dir_;
};

TEST_F(PictureTest, SvgBarsAreTheIntrosAndTheSongsNotes) {
  const std::string rom = dir_.file("town.nes");
  picture_image().write(rom);
  const std::string svg = dir_.file("town.svg");
  const RunResult r = soundcheck({"--rom=" + rom, "--song=TownTheme", "--svg=" + svg});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Picture picture = read_picture(read_file(svg));
  ASSERT_EQ(picture.error, "");
  // The intro lasts 36 frames; the theme's patterns 36, 32 and 36 from there.
  const Bar expected[] = {
      {"pulse1", 0, 24, 253, "A4"},    {"pulse1", 24, 12, 427, "C4"},
      {"pulse1", 36, 18, 427, "C4"},   {"pulse1", 54, 18, 507, "A3"},
      {"pulse1", 72, 32, 253, "A4"},   {"pulse1", 104, 18, 427, "C4"},
      {"pulse1", 122, 18, 507, "A3"},  {"pulse2", 36, 24, 253, "A4"},
      {"pulse2", 104, 24, 253, "A4"},  {"triangle", 0, 36, 507, "A3"},
      {"triangle", 72, 21, 427, "C4"}, {"triangle", 93, 11, 507, "A3"},
      {"noise", 0, 6, 253, "hit"},     {"noise", 6, 6, 253, "hit"},
      {"noise", 12, 6, 253, "hit"},    {"noise", 18, 6, 253, "hit"},
      {"noise", 24, 6, 253, "hit"},    {"noise", 30, 6, 253, "hit"},
  };
  ASSERT_EQ(picture.bars.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Bar& want = expected[i];
    const PictureBar& bar = picture.bars[i];
    EXPECT_EQ(bar.kind, "note") << i;
    EXPECT_EQ(bar.lane, want.lane) << i;
    EXPECT_EQ(bar.start, want.start) << i;
    EXPECT_EQ(bar.length, want.length) << i;
    EXPECT_EQ(bar.period, want.period) << i;
    // Time in seconds: 100 pixels a second from x = 64.
    EXPECT_NEAR(bar.x, 64 + want.start / 60.0988 * 100, 0.01) << i;
    if (want.lane != "noise") {
      EXPECT_NEAR(bar.width, want.length / 60.0988 * 100 - 1, 0.02) << i;
    }
    // The note's name stays text.
    EXPECT_EQ(bar.text.substr(0, bar.text.find(' ')), want.name) << i;
  }
  EXPECT_EQ(picture.bars[4].text, "A4 at 1.20 s for 0.53 s");
  // Each pattern's number where it starts, the loop at the theme's start.
  EXPECT_THAT(picture.pattern_frames, ElementsAre(0, 36, 72, 104));
  EXPECT_THAT(picture.pattern_numbers, ElementsAre("1", "1", "2", "1"));
  EXPECT_EQ(picture.loop, 36);
  // The title and the image at the top, a labelled line at each C, the lanes named.
  EXPECT_EQ(picture.title, "TownTheme (town.nes)");
  EXPECT_EQ(picture.texts[0], "TownTheme");
  EXPECT_THAT(picture.texts[1], HasSubstr("town.nes"));
  for (const char* text : {"pulse 1", "pulse 2", "triangle", "noise", "C4", "0 s", "2 s"}) {
    EXPECT_NE(std::find(picture.texts.begin(), picture.texts.end(), text),
              picture.texts.end())
        << text;
  }
  EXPECT_THAT(log_messages(r.err, 'I').back(),
              "Wrote " + svg + " of TownTheme from " + rom);
}

TEST_F(PictureTest, NamesAreEscapedAndTheSvgGoesToStandardOutput) {
  const std::string rom = dir_.file("a&b <c>'\".nes");
  picture_image().write(rom);
  const RunResult r = soundcheck({"--rom=" + rom, "--song=HouseTheme", "--svg=-"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Picture picture = read_picture(r.out);
  ASSERT_EQ(picture.error, "");
  EXPECT_EQ(picture.title, "HouseTheme (a&b <c>'\".nes)");
  EXPECT_TRUE(picture.bars.empty());  // a song without sequence entries plays nothing
  EXPECT_EQ(picture.loop, 0);
}

TEST_F(PictureTest, AgainstMarksExactlyTheEditedNote) {
  const std::string rom = dir_.file("town.nes");
  picture_image().write(rom);
  const std::string edited = dir_.file("edited.nes");
  picture_image(true).write(edited);
  // The same edit as a music text: the theme as scorelist prints it, its second
  // pattern's A4 a C4.
  const RunResult listed = run({SCORELIST_PATH, rom, "--song=TownTheme"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  std::string text = listed.out;
  const size_t at = text.find("A4.4", text.find("pattern 0x20"));
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 4, "C4.4");
  const std::string music = dir_.file("edit.txt");
  test::write_file(music, text);
  // And as a patch to apply, which the original is read without.
  const auto patch = make_patch(PatchFormat::kIps, read_file(rom), read_file(edited));
  ASSERT_TRUE(patch.ok()) << patch.status();
  const std::string ips = dir_.file("edit.ips");
  test::write_file(ips, *patch);
  const std::string copy = dir_.file("copy.nes");
  test::write_file(copy, read_file(rom));

  // Another image; the image as loaded, before the text; the same from standard input;
  // the image and another of the same bytes with a patch applied.
  struct Way {
    std::vector<std::string> args;
    std::string from;      // the image, as the summary names it
    std::string original;  // the original, as the summary names it
  };
  const Way ways[] = {
      {{"--rom=" + edited, "--against=" + rom}, edited, "town.nes"},
      {{music, "--rom=" + rom, "--against=" + rom}, rom, "town.nes"},
      {{"--rom=-", "--against=-", "--music=" + music}, "standard input", "standard input"},
      {{"--rom=" + rom, "--apply=" + ips, "--against=" + rom}, rom, "town.nes"},
      {{"--rom=" + rom, "--apply=" + ips, "--against=" + copy}, rom, "copy.nes"},
  };
  for (const Way& way : ways) {
    std::vector<std::string> args = way.args;
    const std::string svg = dir_.file("diff.svg");
    args.push_back("--song=TownTheme");
    args.push_back("--svg=" + svg);
    const RunResult r = soundcheck(args, read_file(rom));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Picture picture = read_picture(read_file(svg));
    ASSERT_EQ(picture.error, "");
    // The new note, in a colour of its own, and the original's note under it; every
    // other note of the original is drawn once in grey under the same note.
    EXPECT_THAT(bars_of(picture, "note differs"), ElementsAre("pulse1 72 32 427")) << args[0];
    EXPECT_THAT(bars_of(picture, "original gone"), ElementsAre("pulse1 72 32 253"));
    EXPECT_EQ(bars_of(picture, "note").size(), 17u);
    EXPECT_EQ(bars_of(picture, "original").size(), 17u);
    EXPECT_EQ(log_messages(r.err, 'I').back(),
              "Wrote " + svg + " of TownTheme from " + way.from + ", 1 note differs from " +
                  way.original + ", 1 of its notes is gone");
  }
}

TEST_F(PictureTest, Refusals) {
  const std::string rom = dir_.file("town.nes");
  picture_image().write(rom);
  const std::string file = dir_.file("file");
  test::write_file(file, "");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--svg=" + dir_.file("x.svg")},
       "--song is required: the name of one of the 25 songs, such as TownTheme"},
      {{"--song=TownTheme", "--wav=" + dir_.file("x.wav"), "--against=" + rom},
       "--against draws the songs of another image under the pictures: give it with --svg "
       "FILE or --site FOLDER"},
      {{"--site=-"},
       "--site writes a folder of files: give it the folder's path, not - (standard output)"},
      {{"--site=" + file}, "--site names " + file + ", which is not a folder"},
      {{"--site=" + rom},
       "--site names the ROM image " + rom + ": soundcheck never writes the image"},
      {{"--song=TownTheme", "--svg=" + file, "--against=" + file},
       "--svg names the original image " + file +
           ": soundcheck never writes the original image"},
      {{"--song=TownTheme", "--svg=" + dir_.file("x.svg"), "--against=-", "--apply=-"},
       "The original image and the patch to apply cannot both come from standard input"},
      {{"--song=TownTheme", "--svg=-", "--midi=-"},
       "--midi and --svg cannot both write to standard output"},
      {{"--song=TownTheme", "--svg=" + dir_.file("x.svg"), "--against=" + dir_.file("none.nes")},
       ""},  // the image that cannot be read: an ERROR line
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--rom=" + rom);
    const RunResult r = soundcheck(args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    if (c.message.empty()) {
      EXPECT_THAT(log_messages(r.err, 'E'), ::testing::Not(::testing::IsEmpty()));
    } else {
      EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre(c.message)) << r.err;
    }
  }
}

// The path of Debian's chromium, or "" when it is not installed.
std::string chromium() {
  struct stat info;
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (stat(path, &info) == 0) return path;
  }
  return "";
}

TEST_F(PictureTest, SiteOpensInABrowserWithItsLanesAndSounds) {
  const std::string browser = chromium();
  if (browser.empty()) {
    // CI installs it (scripts/setup.sh --browser) and sets OSTINATO_REQUIRE_BROWSER.
    if (std::getenv("OSTINATO_REQUIRE_BROWSER") != nullptr) {
      FAIL() << "chromium is not installed";
    }
    GTEST_SKIP() << "chromium is not installed: bash scripts/setup.sh --browser installs "
                    "Debian's chromium";
  }
  const std::string rom = dir_.file("sample.nes");
  test::sample_rom().write(rom);
  // An edit of one note of TownTheme's first pattern, which its sequence plays twice.
  const RunResult listed = run({SCORELIST_PATH, rom, "--song=TownTheme"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  std::string text = listed.out;
  const size_t at = text.find("G4.2 A4 ");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 8, "G4.2 B4 ");
  const std::string music = dir_.file("edit.txt");
  test::write_file(music, text);
  const std::string site = dir_.file("site");
  const RunResult r = soundcheck({music, "--rom=" + rom, "--site=" + site, "--against=" + rom});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(log_messages(r.err, 'I').back(),
              "Wrote " + site + " from " + rom +
                  ", 2 notes differ from sample.nes, 2 of its notes are gone");
  const std::string html = read_file(site + "/index.html");
  EXPECT_THAT(html, HasSubstr("11. TownTheme</h2>\n<p class=\"differs\">2 notes differ, 2 of "
                              "the original's are gone</p>"));
  EXPECT_THAT(bars_of(read_picture(read_file(site + "/11-TownTheme.svg")), "note differs"),
              // B4 (period 225), the theme's second note of 15 frames: after the 120 frames
              // of TownIntro, and again a pass of patterns 1 and 2 (240 frames) later.
              ElementsAre("pulse1 135 15 225", "pulse1 375 15 225"));

  // Every sound the page names exists and decodes: one per song that plays.
  const std::vector<std::string> sounds = test::links_of(html, "audio");
  EXPECT_EQ(sounds.size(), 25u);
  for (const std::string& sound : sounds) {
    EXPECT_GT(test::decoded_frames(site + "/" + sound), 44100 / 10) << sound;
  }
  const std::vector<std::string> pictures = test::links_of(html, "img");
  EXPECT_EQ(pictures.size(), 25u);
  for (const std::string& picture : pictures) {
    EXPECT_EQ(read_picture(read_file(site + "/" + picture)).error, "") << picture;
  }
  EXPECT_EQ(pictures[10], "11-TownTheme.svg");
  EXPECT_EQ(sounds[10], "11-TownTheme.flac");

  // The browser draws the lanes: the page's first songs fill the screenshot with each
  // lane's colour.
  const std::string shot = dir_.file("shot.png");
  const RunResult b = run({browser, "--headless", "--no-sandbox", "--disable-gpu",
                           "--hide-scrollbars", "--force-color-profile=srgb",
                           "--user-data-dir=" + dir_.file("profile"),
                           "--window-size=1200,1600", "--screenshot=" + shot,
                           "file://" + site + "/index.html"});
  ASSERT_EQ(b.exit_code, 0) << b.err;
  const test::Screenshot picture = test::read_png(shot);
  ASSERT_EQ(picture.width, 1200);
  for (const char* colour : {"#0072B2", "#009E73", "#E69F00", "#CC79A7"}) {
    EXPECT_GT(test::pixels_of(picture, colour), 500) << colour;
  }
  EXPECT_EQ(test::pixels_of(picture, "#D55E00", 0), 0);  // the first songs are unchanged
}

TEST_F(PictureTest, SiteWithTheGameEngineSoundsAsTheImagesSoundCode) {
  const std::string rom = dir_.file("game.nes");
  test::game_like_rom().write(rom);
  const std::string site = dir_.file("site");
  const RunResult r = soundcheck({"--rom=" + rom, "--site=" + site, "--game_engine"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // BossTheme has no intro: its sound is the stand-in engine's tone for it, for one pass.
  const std::string html = read_file(site + "/index.html");
  EXPECT_THAT(test::links_of(html, "audio"), ::testing::Contains("16-BossTheme.flac"));
  const test::Wave wave = test::read_wave(site + "/16-BossTheme.flac", 2205);
  ASSERT_GT(wave.samples, 44100 / 10);
  const Rom::SongTitle boss = Rom::SongTitle::kBossTheme;
  const double cycles = (test::stand_in_plays_triangle(boss) ? 32.0 : 16.0) *
                        (test::stand_in_period(boss) + 1);
  const double changes = 2 * 1789773.0 / cycles;  // sign changes a second
  EXPECT_NEAR(wave.crossings / ((wave.samples - 2205) / 44100.0), changes, changes * 0.02);
  // The title screen's songs are drawn in the title engine's frames, TitleThemeStart
  // after TitleIntro, from whose end the theme loops at a pattern's start.
  const Picture title = read_picture(read_file(site + "/02-TitleThemeStart.svg"));
  ASSERT_EQ(title.error, "");
  EXPECT_GT(title.loop, 0);
  EXPECT_THAT(title.pattern_frames, ::testing::Contains(title.loop));
  EXPECT_THAT(bars_of(title, "note"), ::testing::Contains(HasSubstr("pulse1 ")));
}

TEST_F(PictureTest, ReadmePictureIsWhatSoundcheckDrawsNow) {
  const std::string rom = dir_.file("sample.nes");
  test::sample_rom().write(rom);
  const RunResult r = soundcheck({"--rom=" + rom, "--song=TownTheme", "--svg=-"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, read_file(std::string(SOURCE_DIR) + "/docs/towntheme.svg"))
      << "bash scripts/readme_picture.sh draws it again";
}

}  // namespace
}  // namespace ostinato

// End-to-end tests of patches: modder --patch writes IPS and BPS patches of its save, and
// every tool reads an image with --apply. The images are the sample and the game-like
// ones, edited through scorelist's text as a musician does.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/patch/bps.h"
#include "ostinato/patch/patch.h"
#include "testing/game_like_rom.h"
#include "testing/sample_rom.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using test::file_exists;
using test::log_messages;
using test::read_file;
using test::run;
using test::RunResult;
using test::write_file;

// The first note line of TownTheme's first pattern in the game-like image, read the game's
// way, and the same notes at other pitches that its pitch table holds: one pattern's
// edit, of four note bytes.
const char kTownLine[] = "F5.2 G5.1 r A5.2 B5.4\n";
const char kTownEdit[] = "A5.2 F5.1 r G5.2 A5.4\n";
// The first note line of OverworldTheme's first pattern, and its last note split in two:
// the table grows by a byte and moves to the free run behind the great-palace table.
const char kOverworldLine[] = "G4.2 A4.1 r B4.2 C5.4\n";
const char kOverworldEdit[] = "G4.2 A4.1 r B4.2 C5 C5\n";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// How many bytes of a and b differ, counting those only one of them has.
size_t changed_bytes(const std::string& a, const std::string& b) {
  size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) count += a[i] != b[i];
  return count;
}

class PatchOutputTest : public ::testing::Test {
 protected:
  PatchOutputTest() {
    test::game_like_rom().write(rom_);
    original_ = read_file(rom_);
  }

  // The text that scorelist prints of song, the game's way, from the image at rom (with
  // extra arguments such as --apply).
  std::string song_text(const std::string& song, std::vector<std::string> extra = {}) {
    std::vector<std::string> argv = {SCORELIST_PATH, "--rom", rom_, "--game_engine", "--song",
                                     song, "--minloglevel=1"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const RunResult r = run(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  // Runs modder --game_engine on rom_ with the music text text and arguments args.
  RunResult modder(const std::string& text, std::vector<std::string> args) {
    write_file(music_, text);
    std::vector<std::string> argv = {TOOL_PATH, music_, "--rom", rom_, "--game_engine"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }

  // The patch of format file, applied to the image as it was by our reader.
  std::string applied(const std::string& patch) {
    absl::StatusOr<std::string> result = apply_patch(original_, patch);
    EXPECT_TRUE(result.ok()) << result.status();
    return result.ok() ? *result : "";
  }

  test::TempDir dir_;
  const std::string rom_ = dir_.file("game.nes");
  const std::string music_ = dir_.file("edit.txt");
  const std::string out_ = dir_.file("out.nes");
  std::string original_;
};

struct Edit {
  const char* name;
  std::string song;
  std::string from, to;  // one line of the song's text, and what it becomes
};

// Each edit through modder, saved as an image and as a patch of each format: the patch
// applied to the image as read is the saved image, byte for byte, and its size is about
// that of the bytes changed. The figures go to the test's log.
TEST_F(PatchOutputTest, PatchAppliedToTheImageIsTheSavedImage) {
  const std::vector<Edit> edits = {
      {"no change", "TownTheme", "", ""},
      {"one pattern's notes", "TownTheme", kTownLine, kTownEdit},
      {"a table that moves", "OverworldTheme", kOverworldLine, kOverworldEdit},
  };
  for (const Edit& edit : edits) {
    const std::string text = replaced(song_text(edit.song), edit.from, edit.to);
    for (const char* format : {"bps", "ips"}) {
      SCOPED_TRACE(std::string(edit.name) + " " + format);
      const std::string patch_path = dir_.file(std::string("hack.") + format);
      const RunResult r = modder(text, {"--output", out_, "--patch", patch_path});
      ASSERT_EQ(r.exit_code, 0) << r.err;
      const std::string saved = read_file(out_);
      const std::string patch = read_file(patch_path);
      EXPECT_TRUE(applied(patch) == saved);
      const size_t changed = changed_bytes(original_, saved);
      std::vector<std::string> info = log_messages(r.err, 'I');
      ASSERT_FALSE(info.empty());
      // The closing line: the save's summary, then the patch's.
      EXPECT_THAT(info.back(),
                  ::testing::EndsWith(std::string("; wrote ") +
                                      (format[0] == 'b' ? "BPS" : "IPS") + " patch " +
                                      patch_path + ": " + std::to_string(patch.size()) +
                                      " bytes for " + std::to_string(changed) +
                                      " changed bytes of the 262160-byte file"));
      if (changed == 0) {
        // IPS: the magic and the end marker. BPS: the sizes, one SourceRead, the CRC32s.
        EXPECT_EQ(patch.size(), format[0] == 'i' ? 8u : 4u + 3 + 3 + 1 + 3 + 12);
        EXPECT_EQ(patch.substr(0, 4), format[0] == 'i' ? "PATC" : "BPS1");
      } else {
        // The format's overhead, and a record or an action per changed run; a moved table
        // is one SourceCopy in BPS, not its bytes.
        EXPECT_LE(patch.size(), changed + 40);
      }
      std::cout << "[ figures  ] " << edit.name << ", " << format << ": " << patch.size()
                << " bytes of patch for " << changed << " changed bytes\n";
    }
  }
}

TEST_F(PatchOutputTest, MovedTableIsACopyInBps) {
  const std::string text =
      replaced(song_text("OverworldTheme"), kOverworldLine, kOverworldEdit);
  const std::string bps = dir_.file("hack.bps");
  ASSERT_EQ(modder(text, {"--output", out_, "--patch", bps}).exit_code, 0);
  const size_t changed = changed_bytes(original_, read_file(out_));
  ASSERT_GT(changed, 100u);
  EXPECT_LT(read_file(bps).size(), changed / 2 + 24);
}

// A patch alone, to a file or to standard output, and in a format set by --patch_format.
TEST_F(PatchOutputTest, WritesThePatchAloneWhereverItIsSent) {
  const std::string text = replaced(song_text("TownTheme"), kTownLine, kTownEdit);
  const std::string patch_path = dir_.file("hack.bps");
  ASSERT_EQ(modder(text, {"--output", out_}).exit_code, 0);
  const std::string saved = read_file(out_);

  RunResult r = modder(text, {"--patch", patch_path});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(applied(read_file(patch_path)) == saved);

  r = modder(text, {"--patch", "-", "--patch_format=ips"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 5), "PATCH");
  EXPECT_TRUE(applied(r.out) == saved);

  const std::string odd_name = dir_.file("hack.patch");
  r = modder(text, {"--patch", odd_name, "--patch_format", "BPS"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(odd_name).substr(0, 4), "BPS1");
}

// What modder refuses before it writes anything: exit status 1, one ERROR line, and no
// file made.
TEST_F(PatchOutputTest, RefusesAPatchItCannotWrite) {
  const std::string text = replaced(song_text("TownTheme"), kTownLine, kTownEdit);
  write_file(dir_.file("applied.bps"), make_bps(original_, original_));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no format", {"--patch", dir_.file("hack.txt")},
       "Cannot tell the format of patch " + dir_.file("hack.txt") +
           " from its name: name it *.bps or *.ips, or give --patch_format=bps or "
           "--patch_format=ips"},
      {"unknown format", {"--patch", dir_.file("hack.bps"), "--patch_format=ups"},
       "Unknown --patch_format ups: give bps or ips"},
      {"over the image", {"--patch", rom_, "--patch_format=bps", "--output", out_},
       "--patch names the ROM image " + rom_ + ": modder never writes a patch over it"},
      {"over the music", {"--patch", music_, "--patch_format=ips"},
       "--patch names the music text " + music_ + ": modder never writes a patch over it"},
      {"over the applied patch",
       {"--patch", dir_.file("applied.bps"), "--apply", dir_.file("applied.bps")},
       "--patch names the patch given to --apply " + dir_.file("applied.bps") +
           ": modder never writes a patch over it"},
      {"over the output", {"--patch", out_, "--patch_format=bps", "--output", out_},
       "--patch names the --output image " + out_ + ": modder never writes a patch over it"},
      {"both to standard output", {"--patch", "-", "--patch_format=bps", "--output", "-"},
       "--output and --patch cannot both write to standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = modder(text, c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(log_messages(r.err, 'E'), ::testing::ElementsAre(c.error));
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_FALSE(file_exists(out_));
    EXPECT_FALSE(file_exists(dir_.file("hack.txt")));
    EXPECT_FALSE(file_exists(dir_.file("hack.bps")));
    EXPECT_EQ(read_file(rom_), original_);
    EXPECT_EQ(read_file(music_), text);
  }
}

// IPS cannot cut a file: an image file longer than a ROM file's, whose save is one, gets
// no IPS patch and no image either.
TEST_F(PatchOutputTest, RefusesAnIpsPatchOfAFileThatShrinks) {
  write_file(rom_, original_ + "tail");
  const std::string ips = dir_.file("hack.ips");
  const RunResult r = modder("", {"--patch", ips, "--output", out_});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(log_messages(r.err, 'E'),
              ::testing::ElementsAre("Cannot write patch " + ips +
                                     ": IPS cannot make a file shorter: the image is 262164 "
                                     "bytes long and the patched one would be 262160"));
  EXPECT_FALSE(file_exists(ips));
  EXPECT_FALSE(file_exists(out_));
  // BPS can: the patch applies to the longer file.
  const std::string bps = dir_.file("hack.bps");
  ASSERT_EQ(modder("", {"--patch", bps}).exit_code, 0);
  EXPECT_EQ(apply_patch(original_ + "tail", read_file(bps)).value(), original_);
}

// Every tool that reads an image reads it with --apply's patch applied: its output is that
// of the saved image.
TEST_F(PatchOutputTest, EveryToolReadsThePatchedImage) {
  const std::string text = replaced(song_text("TownTheme"), kTownLine, kTownEdit);
  const std::string bps = dir_.file("hack.bps");
  const std::string ips = dir_.file("hack.ips");
  ASSERT_EQ(modder(text, {"--output", out_, "--patch", bps}).exit_code, 0);
  ASSERT_EQ(modder(text, {"--patch", ips}).exit_code, 0);
  // The image through scorelist, tonelist, rollcall and soundcheck, and modder's save of
  // an empty music text (its image and the patch from the file as read).
  const std::string again = dir_.file("again.nes");
  const std::string cumulative = dir_.file("again.bps");
  const auto outputs = [&](const std::string& image, const std::vector<std::string>& apply) {
    std::vector<std::string> outs;
    const std::vector<std::vector<std::string>> commands = {
        {SCORELIST_PATH, "--rom", image, "--game_engine", "--minloglevel=1"},
        {TONELIST_PATH, image, "--minloglevel=1"},
        {ROLLCALL_PATH, image},
        {SOUNDCHECK_PATH, "--rom", image, "--song", "TownTheme", "--midi", "-",
         "--minloglevel=1"},
        {TOOL_PATH, "--rom", image, "--game_engine", "--output", again, "--minloglevel=1"},
    };
    for (std::vector<std::string> argv : commands) {
      argv.insert(argv.end() - (argv[0] == ROLLCALL_PATH ? 1 : 0), apply.begin(), apply.end());
      const RunResult r = run(argv);
      EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.err;
      outs.push_back(argv[0] == TOOL_PATH ? read_file(again) : r.out);
    }
    return outs;
  };
  const std::vector<std::string> expected = outputs(out_, {});
  EXPECT_NE(expected[0], song_text("TownTheme"));
  EXPECT_EQ(outputs(rom_, {"--apply", bps}), expected);
  EXPECT_EQ(outputs(rom_, {"--apply=" + ips}), expected);
  // A patch made after --apply is of the file as read: it applies to the original.
  ASSERT_EQ(run({TOOL_PATH, "--rom", rom_, "--apply", bps, "--game_engine", "--patch",
                 cumulative},
                "")
                .exit_code,
            0);
  EXPECT_TRUE(applied(read_file(cumulative)) == read_file(out_));
}

// A patch that does not fit the image, or is damaged: exit status 1, the reason, and no
// output at all.
TEST_F(PatchOutputTest, RefusesAPatchMadeForAnotherImageOrDamaged) {
  const std::string text = replaced(song_text("TownTheme"), kTownLine, kTownEdit);
  const std::string bps = dir_.file("hack.bps");
  const std::string ips = dir_.file("hack.ips");
  ASSERT_EQ(modder(text, {"--patch", bps}).exit_code, 0);
  ASSERT_EQ(modder(text, {"--patch", ips}).exit_code, 0);
  const std::string other = dir_.file("other.nes");
  test::sample_rom().write(other);
  char crc[2][16];
  std::snprintf(crc[0], sizeof crc[0], "0x%08x", crc32_of(original_));
  std::snprintf(crc[1], sizeof crc[1], "0x%08x", crc32_of(read_file(other)));
  const std::string bad_bps = dir_.file("bad.bps");
  const std::string bad_ips = dir_.file("bad.ips");
  const std::string patch = read_file(bps);
  write_file(bad_bps, patch.substr(0, patch.size() - 1));
  write_file(bad_ips, read_file(ips).substr(0, 12));
  struct Case {
    std::string image, patch, message;
  };
  const std::vector<Case> cases = {
      {other, bps,
       bps + " was made for an image with CRC32 " + crc[0] + ", and " + other + " has " +
           crc[1]},
      {rom_, bad_bps, bad_bps + " is damaged or truncated: it says its CRC32 is"},
      {rom_, bad_ips, bad_ips + " is not a valid IPS patch: the record at byte 5 needs"},
      {rom_, dir_.file("none.bps"),
       "Cannot read patch " + dir_.file("none.bps") + ": No such file or directory"},
      {rom_, rom_, rom_ + " is neither an IPS nor a BPS patch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.patch);
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {SCORELIST_PATH, "--rom", c.image, "--apply", c.patch},
             {ROLLCALL_PATH, "--apply", c.patch, c.image},
             {TOOL_PATH, "--rom", c.image, "--apply", c.patch, "--output", out_}}) {
      const RunResult r = run(argv, "");
      EXPECT_EQ(r.exit_code, 1) << argv[0];
      EXPECT_THAT(r.out, IsEmpty());
      const std::vector<std::string> fatal = log_messages(r.err, 'F');
      ASSERT_EQ(fatal.size(), 1u) << r.err;
      EXPECT_THAT(fatal[0], ::testing::StartsWith(c.message));
      EXPECT_FALSE(file_exists(out_));
    }
  }
}

TEST_F(PatchOutputTest, SoundcheckNeverWritesOverThePatchItApplies) {
  const std::string bps = dir_.file("hack.bps");
  const std::string patch = make_bps(original_, original_);
  write_file(bps, patch);
  const RunResult r = run({SOUNDCHECK_PATH, "--rom", rom_, "--apply", bps, "--song",
                           "TownTheme", "--midi", bps});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(log_messages(r.err, 'F'),
              ::testing::ElementsAre("--midi names the patch to apply " + bps +
                                     ": soundcheck never writes the patch"));
  EXPECT_EQ(read_file(bps), patch);
}

}  // namespace
}  // namespace ostinato

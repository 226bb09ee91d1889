// End-to-end tests of editing the game's own image as a musician does, on the game-like
// image: scorelist's text of one song or of all, edited or not, through modder
// --game_engine, with the bytes each save changes counted, and the dry run's report of
// each; and a generated image whose tables read bytes far apart.
#include <algorithm>
#include <functional>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/rom.h"
#include "testing/game_like_rom.h"
#include "testing/music_builder.h"
#include "testing/note_lengths.h"
#include "testing/subprocess.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using test::file_exists;
using test::log_messages;
using test::read_file;
using test::run;
using test::split_lines;
using test::write_file;

constexpr uint32_t kHeader = 16;
constexpr uint32_t kMusicBankBase = 0x10000;

// "0x01a2d2", as the tools print addresses.
std::string hex(uint32_t a) {
  std::ostringstream out;
  out << Address(a);
  return out.str();
}

// The image addresses at which two ROM files differ.
std::vector<uint32_t> changed_bytes(const std::string& a, const std::string& b) {
  std::vector<uint32_t> changed;
  for (size_t i = kHeader; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) changed.push_back(static_cast<uint32_t>(i - kHeader));
  }
  return changed;
}

// The image byte at a of a ROM file's contents, and the little-endian word there.
uint8_t byte_at(const std::string& file, uint32_t a) {
  return static_cast<uint8_t>(file[kHeader + a]);
}
uint32_t word_at(const std::string& file, uint32_t a) {
  return byte_at(file, a) | byte_at(file, a + 1) << 8;
}

// The address of the first note byte of channel 0 of the first pattern of title, found
// through the loader, the slot, the sequence and the metadata of a ROM file's contents.
uint32_t first_note_address(const std::string& file, Rom::SongTitle title) {
  const Rom::TitleInfo& info = Rom::title_info(title);
  const uint32_t table = word_at(file, info.loader.value() + 1) + kMusicBankBase;
  const uint32_t sequence = table + byte_at(file, table + info.slot);
  const uint32_t metadata = table + byte_at(file, sequence);
  return word_at(file, metadata + 1) + kMusicBankBase;
}

// text with the first note of the first note line after the first "pattern" line replaced
// by replacement.
std::string with_first_note(const std::string& text, const std::string& replacement) {
  const size_t line = text.find('\n', text.find("\npattern ") + 1) + 1;
  const size_t end = text.find_first_of(" \n", line);
  return text.substr(0, line) + replacement + text.substr(end);
}

// The first note of the first note line of text.
std::string first_note(const std::string& text) {
  const size_t line = text.find('\n', text.find("\npattern ") + 1) + 1;
  return text.substr(line, text.find_first_of(" \n", line) - line);
}

// The last note of the first note line after the first "pattern" line of text, and text
// with it replaced by replacement.
std::string last_note(const std::string& text) {
  const size_t line = text.find('\n', text.find("\npattern ") + 1) + 1;
  const size_t end = text.find('\n', line);
  const size_t begin = text.rfind(' ', end) + 1;
  return text.substr(begin, end - begin);
}
std::string with_last_note(const std::string& text, const std::string& replacement) {
  const size_t line = text.find('\n', text.find("\npattern ") + 1) + 1;
  const size_t end = text.find('\n', line);
  const size_t begin = text.rfind(' ', end) + 1;
  return text.substr(0, begin) + replacement + text.substr(end);
}

// The number of the line (from 1) of text on which at begins.
int line_of(const std::string& text, size_t at) {
  int line = 1;
  for (size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

// The report lines of the free runs (or, with header "Freed", of the freed ones): the header
// and one line per run, in address order.
std::vector<std::string> free_room_lines(const std::vector<std::pair<uint32_t, uint32_t>>& runs,
                                         const std::string& header = "Free room") {
  std::vector<std::string> lines = {header + std::string(13 - header.size(), ' ') +
                                    "Address   Last byte     Size"};
  for (const auto& run : runs) {
    std::ostringstream line;
    line << "             " << hex(run.first) << "  " << hex(run.second - 1) << "  ";
    const std::string size = std::to_string(run.second - run.first);
    line << std::string(8 - size.size(), ' ') << size;
    lines.push_back(line.str());
  }
  return lines;
}

class GameImageTest : public ::testing::Test {
 protected:
  GameImageTest() {
    test::game_like_rom(&layout_).write(rom_);
    loaded_ = read_file(rom_);
  }

  // scorelist --game_engine on rom with the extra arguments; its standard output.
  std::string scorelist(const std::string& rom, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {SCORELIST_PATH, "--game_engine", "--rom", rom};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::RunResult r = run(argv);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }
  // The text of one song.
  std::string song_text(const std::string& rom, const std::string& song) {
    return scorelist(rom, {"--song", song});
  }
  // modder --game_engine applying text to rom, saving to output (a dry run when output is
  // empty).
  test::RunResult modder(const std::string& rom, const std::string& text,
                         const std::string& output) {
    write_file(music_, text);
    std::vector<std::string> argv = {TOOL_PATH, music_, "--rom", rom, "--game_engine"};
    if (output.empty()) {
      argv.push_back("--dry_run");
    } else {
      argv.insert(argv.end(), {"--output", output});
    }
    return run(argv);
  }

  // The free runs of the game-like image as loaded: behind the title screen's data, right
  // behind the great-palace table, and the large one further on.
  std::vector<std::pair<uint32_t, uint32_t>> loaded_runs() const {
    return {{layout_.title_end, layout_.title_room_end},
            {layout_.ends[3], layout_.free_end},
            {layout_.room_begin, layout_.room_end}};
  }

  test::TempDir dir_;
  test::GameLikeLayout layout_;
  const std::string rom_ = dir_.file("game.nes");
  const std::string music_ = dir_.file("music.txt");
  std::string loaded_;
};

// What one music text does to the game-like image.
struct Edit {
  std::string name;
  std::string text;
  // The image addresses whose bytes the save changes, exactly; or, when any_within is not
  // empty, the regions (begin, end) that hold every changed byte.
  std::vector<uint32_t> changed;
  std::vector<std::pair<uint32_t, uint32_t>> any_within;
  // Messages that the save logs at INFO, and its refusal ("" when it saves).
  std::vector<std::string> info;
  std::string refusal;
  // The text that scorelist prints of the saved image for the song edited ("" for the whole
  // text of the image); and the dry run's free runs after its table lines, and the runs
  // that the save frees.
  std::string song;
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  std::vector<std::pair<uint32_t, uint32_t>> freed = {};
};

TEST_F(GameImageTest, EachTextSavesOnlyTheBytesItChanges) {
  const std::string whole = scorelist(rom_);
  std::vector<Edit> edits;
  // Every song's own text (the title screen's too), and the whole text, go back unchanged:
  // not one byte changes.
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    edits.push_back({info.name, song_text(rom_, info.name), {}, {}, {}, "", info.name,
                     loaded_runs()});
  }
  edits.push_back({"whole text", whole, {}, {}, {}, "", "", loaded_runs()});

  // One note to a name the pitch table holds: its note byte alone.
  const std::string town = song_text(rom_, "TownTheme");
  const uint32_t town_note = first_note_address(loaded_, Rom::SongTitle::kTownTheme);
  const std::string held = first_note(town).rfind("D4", 0) == 0 ? "F4.2" : "D4.2";
  edits.push_back({"held pitch", with_first_note(town, held), {town_note}, {}, {}, "",
                   "TownTheme", loaded_runs()});
  // One note to a name it does not hold: the note byte and the word of slot 0, the lowest
  // slot that no note uses.
  edits.push_back({"new pitch", with_first_note(town, "C#4.2"),
                   {0x1918f, 0x19190, town_note}, {}, {}, "", "TownTheme", loaded_runs()});

  // One byte more in the overworld table, packed between others: it moves to the smallest
  // free run that holds it, right behind the great-palace table, and the bytes it took
  // become free room.
  const std::string overworld = song_text(rom_, "OverworldTheme");
  const std::string last = last_note(overworld);
  const uint32_t moved_to = layout_.ends[3];
  const uint32_t size = layout_.ends[0] - layout_.tables[0] + 1;
  std::ostringstream move;
  move << "Song table Overworld does not fit at " << hex(layout_.tables[0]) << " and moves to "
       << hex(moved_to) << ": it needs " << size << " bytes, and the free run "
       << hex(layout_.ends[3]) << "-" << hex(layout_.free_end - 1) << " holds "
       << layout_.free_end - layout_.ends[3];
  // Its last note, of 4 units after one of 2, split in two of 2 units.
  ASSERT_EQ(last.substr(last.find('.')), ".4");
  const std::string name = last.substr(0, last.find('.'));
  edits.push_back({"growing", with_last_note(overworld, name + " " + name),
                   {},
                   {{Rom::kOverworldLoader.value() + 1, Rom::kOverworldLoader.value() + 3},
                    {moved_to, moved_to + size},
                    {layout_.tables[0], layout_.ends[0]}},
                   {move.str()},
                   "",
                   "OverworldTheme",
                   {loaded_runs()[0],
                    {moved_to + size, layout_.free_end},
                    loaded_runs()[2]},
                   {{layout_.tables[0], layout_.ends[0]}}});

  // Three pitches that the table does not hold, and two free slots: the first two notes of
  // the first pattern's channel 0 and the first of the second pattern's channel 1.
  std::string three = with_first_note(town, "C#4.2");
  const size_t after = three.find("C#4.2 ") + 6;
  three = three.substr(0, after) + "D#4.1" + three.substr(three.find(' ', after));
  const size_t second = three.find("\npattern ", three.find("\npattern ") + 1);
  const size_t channel1 = three.find('\n', three.find('\n', second + 1) + 1) + 1;
  three = three.substr(0, channel1) + "F#4" +
          three.substr(three.find('.', channel1));
  const int line0 = line_of(three, three.find("C#4.2"));
  const int line1 = line_of(three, channel1);
  std::ostringstream too_many;
  too_many << "Found 33 unique pitches used, and the pitch table has slots for 32: the "
           << "image's pitch table does not hold C#4 (first used by TownTheme pattern 1, line "
           << line0 << "), D#4 (first used by TownTheme pattern 1, line " << line0
           << ") and F#4 (first used by TownTheme pattern 2, line " << line1 << ")";
  edits.push_back({"too many pitches", three, {}, {}, {}, too_many.str(), "", loaded_runs()});

  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    const std::string saved = dir_.file("saved.nes");
    std::remove(saved.c_str());
    const test::RunResult r = modder(rom_, edit.text, saved);
    if (!edit.refusal.empty()) {
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_THAT(log_messages(r.err, 'F'), ElementsAre(edit.refusal));
      EXPECT_FALSE(file_exists(saved));
    } else {
      ASSERT_EQ(r.exit_code, 0) << r.err;
      EXPECT_THAT(log_messages(r.err, 'W'), IsEmpty());
      for (const std::string& info : edit.info) {
        EXPECT_THAT(log_messages(r.err, 'I'), Contains(info));
      }
      const std::string bytes = read_file(saved);
      const std::vector<uint32_t> changed = changed_bytes(loaded_, bytes);
      if (edit.any_within.empty()) {
        EXPECT_THAT(changed, ElementsAreArray(edit.changed));
      } else {
        EXPECT_THAT(changed, Not(IsEmpty()));
        for (uint32_t a : changed) {
          bool within = false;
          for (const auto& region : edit.any_within) {
            within = within || (region.first <= a && a < region.second);
          }
          EXPECT_TRUE(within) << hex(a);
        }
      }
      // The song reads back as edited; the same text saved again changes nothing more.
      if (edit.song.empty()) {
        EXPECT_EQ(scorelist(saved), edit.text);
      } else {
        EXPECT_EQ(song_text(saved, edit.song), edit.text);
      }
      const std::string again = dir_.file("again.nes");
      const test::RunResult twice = modder(saved, edit.text, again);
      ASSERT_EQ(twice.exit_code, 0) << twice.err;
      EXPECT_THAT(log_messages(twice.err, 'W'), IsEmpty());
      EXPECT_EQ(read_file(again), bytes);
    }

    // The dry run: the tables, the free runs, what the room rule moves, the refusal.
    const test::RunResult dry = modder(rom_, edit.text, "");
    EXPECT_EQ(dry.exit_code, edit.refusal.empty() ? 0 : 1) << dry.err;
    const std::vector<std::string> lines = split_lines(dry.out);
    ASSERT_GE(lines.size(), 6u) << dry.out;
    EXPECT_EQ(lines[0], "Song table   Address   Last byte     Used  Footprint  To next table");
    std::vector<std::string> expected = free_room_lines(edit.runs);
    if (!edit.freed.empty()) {
      for (const std::string& line : free_room_lines(edit.freed, "Freed")) {
        expected.push_back(line);
      }
    }
    for (const std::string& info : edit.info) expected.push_back("Move: " + info);
    if (!edit.refusal.empty()) expected.push_back("Refused: " + edit.refusal);
    expected.push_back(edit.refusal.empty() ? "The save would go ahead."
                                            : "The save would be refused.");
    EXPECT_THAT(std::vector<std::string>(lines.begin() + 6, lines.end()),
                ElementsAreArray(expected));
  }
}

// The record of pattern k (from 0) of title in a ROM file's contents: the k-th distinct
// metadata offset of its sequence, found through the loader and the slot.
uint32_t record_address(const std::string& file, Rom::SongTitle title, size_t k) {
  const Rom::TitleInfo& info = Rom::title_info(title);
  const uint32_t table = word_at(file, info.loader.value() + 1) + kMusicBankBase;
  std::vector<uint8_t> records;
  for (uint32_t a = table + byte_at(file, table + info.slot); byte_at(file, a) != 0; ++a) {
    if (std::find(records.begin(), records.end(), byte_at(file, a)) == records.end()) {
      records.push_back(byte_at(file, a));
    }
  }
  return table + records.at(k);
}

// The first note byte of channel c of the pattern whose record is at record.
uint32_t channel_address(const std::string& file, uint32_t record, int c) {
  const uint32_t notes = word_at(file, record + 1) + kMusicBankBase;
  static const int kOffsetByte[4] = {0, 4, 3, 5};
  return c == 0 ? notes : notes + byte_at(file, record + kOffsetByte[c]);
}

// text, a song's text, with the note line of channel c of pattern k (from 0) given to edit.
std::string with_channel(const std::string& text, size_t k, int c,
                         const std::function<std::string(const std::string&)>& edit) {
  size_t at = 0;
  for (size_t i = 0; i <= k; ++i) at = text.find("\npattern ", at) + 1;
  for (int i = 0; i <= c; ++i) at = text.find('\n', at) + 1;
  const size_t end = text.find('\n', at);
  return text.substr(0, at) + edit(text.substr(at, end - at)) + text.substr(end);
}

// The runs (begin, end) of the addresses, which are in order.
std::vector<std::pair<uint32_t, uint32_t>> runs_of(const std::vector<uint32_t>& addresses) {
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  for (uint32_t a : addresses) {
    if (runs.empty() || runs.back().second != a) {
      runs.push_back({a, a + 1});
    } else {
      ++runs.back().second;
    }
  }
  return runs;
}

// The traits of the game's own tables, edited as a musician does: a note of a pattern
// whose note data lies out of metadata order, a note that the game plays after a channel
// that is one frame short, a pattern dropped, a song replaced, and a pattern that grows
// out of its place and leaves free room that the next edit takes. Each save changes only
// the bytes it must, frees (0xff) what it stops using, as its dry run says, reads back as
// edited, and saves again unchanged.
TEST_F(GameImageTest, EditsKeepTheGamesLayout) {
  using Title = Rom::SongTitle;
  const std::string boss = song_text(rom_, "BossTheme");
  const std::string house = song_text(rom_, "HouseTheme");
  const std::string theme = song_text(rom_, "GreatPalaceTheme");
  // Pattern 1 of HouseTheme: channel 1 holds five notes of 2 units and the note of 1 unit
  // that the game plays because row 0x10 makes the five one frame short of channel 0.
  ASSERT_EQ(with_channel(house, 0, 1, [](const std::string& line) {
              EXPECT_EQ(line, "C2.2 D2 E2 F2 G2 A2.1");
              return line;
            }),
            house);
  const uint32_t house_record = record_address(loaded_, Title::kHouseTheme, 0);
  const uint32_t house2_record = record_address(loaded_, Title::kHouseTheme, 1);
  // A note of one unit more at the end of a note line, as scorelist writes it: a rest, or
  // on the noise channel a hit.
  const auto one_more = [](const std::string& note) {
    return [note](const std::string& line) {
      const std::string after = line.substr(line.rfind('.') + 1);
      return line + " " + note + (after.substr(0, after.find(' ')) == "1" ? "" : ".1");
    };
  };
  const auto longer = one_more("r");

  struct Case {
    std::string name;
    std::string song;
    std::string text;
    // The bytes that change exactly, or (when empty) the region (begin, end) that holds
    // every changed byte.
    std::vector<uint32_t> changed;
    std::pair<uint32_t, uint32_t> within;
  };
  std::string dropped = house.substr(0, house.find("\npattern ", house.find("\npattern ") + 1) + 1);
  dropped += "sequence 1 1\n\n";
  const Case kCases[] = {
      {"a note of BossTheme, whose notes lie after both fanfares'", "BossTheme",
       with_channel(boss, 0, 0, [](const std::string& line) { return "D4" + line.substr(2); }),
       {channel_address(loaded_, record_address(loaded_, Title::kBossTheme, 0), 0)},
       {}},
      {"the note that the game plays after a channel one frame short", "HouseTheme",
       with_channel(house, 0, 1,
                    [](const std::string& line) { return line.substr(0, line.size() - 4) + "B2.1"; }),
       {channel_address(loaded_, house_record, 1) + 5},
       {}},
      {"HouseTheme without its second pattern", "HouseTheme", dropped, {},
       {layout_.tables[1], layout_.ends[1]}},
      {"TownItemFanfare replaced", "TownItemFanfare",
       "song TownItemFanfare\npattern 0x18\nC4.8\nE3.8\nC2.8\n\nsequence 1\n\n", {},
       {layout_.tables[1], layout_.ends[1]}},
      {"a GreatPalaceTheme pattern grown out of its place", "GreatPalaceTheme",
       with_channel(with_channel(with_channel(theme, 0, 0, longer), 0, 1, longer), 0, 2, longer),
       {},
       {layout_.tables[3], layout_.free_end}},
  };
  std::string without_pattern;  // the image that HouseTheme's dropped pattern left
  std::vector<uint32_t> dropped_bytes;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string saved = dir_.file("saved.nes");
    const test::RunResult r = modder(rom_, c.text, saved);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(log_messages(r.err, 'W'), IsEmpty());
    const std::string bytes = read_file(saved);
    const std::vector<uint32_t> changed = changed_bytes(loaded_, bytes);
    if (!c.changed.empty()) {
      EXPECT_THAT(changed, ElementsAreArray(c.changed));
    } else {
      ASSERT_THAT(changed, Not(IsEmpty()));
      EXPECT_GE(changed.front(), c.within.first) << hex(changed.front());
      EXPECT_LT(changed.back(), c.within.second) << hex(changed.back());
    }
    EXPECT_EQ(song_text(saved, c.song), c.text);
    const std::string again = dir_.file("again.nes");
    ASSERT_EQ(modder(saved, c.text, again).exit_code, 0);
    EXPECT_EQ(read_file(again), bytes);

    // The bytes that became 0xff are the runs that the dry run says it frees.
    std::vector<uint32_t> freed;
    for (uint32_t a : changed) {
      if (byte_at(bytes, a) == 0xff) freed.push_back(a);
    }
    const std::vector<std::string> report = split_lines(modder(rom_, c.text, "").out);
    const auto header = std::find(report.begin(), report.end(),
                                  "Freed        Address   Last byte     Size");
    std::vector<std::string> listed;
    if (header != report.end()) {
      for (auto line = header; line != report.end() && !line->empty() &&
                               (line == header || line->front() == ' ');
           ++line) {
        listed.push_back(*line);
      }
    }
    EXPECT_EQ(listed, freed.empty() ? std::vector<std::string>{}
                                    : free_room_lines(runs_of(freed), "Freed"));
    if (c.text == dropped) {
      without_pattern = bytes;
      dropped_bytes = freed;
      // The dropped pattern's record and first note byte are among them.
      EXPECT_THAT(freed, Contains(house2_record));
      EXPECT_THAT(freed, Contains(channel_address(loaded_, house2_record, 0)));
    }
  }

  // The next growing edit takes the freed bytes: TownTheme's second pattern's channel 3,
  // one note longer, needs a byte more than it has where it is, and goes to the room that
  // the dropped pattern left.
  ASSERT_FALSE(dropped_bytes.empty());
  const std::string first = dir_.file("first.nes");
  write_file(first, without_pattern);
  const std::string town = song_text(first, "TownTheme");
  const std::string next = with_channel(town, 1, 3, one_more("x"));
  const std::string saved = dir_.file("next.nes");
  const test::RunResult r = modder(first, next, saved);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(song_text(saved, "TownTheme"), next);
  const std::vector<uint32_t> changed = changed_bytes(without_pattern, read_file(saved));
  size_t reused = 0;
  for (uint32_t a : changed) {
    EXPECT_GE(a, layout_.tables[1]) << hex(a);
    EXPECT_LT(a, layout_.ends[1]) << hex(a);
    reused += std::count(dropped_bytes.begin(), dropped_bytes.end(), a);
  }
  // All six bytes of the longer channel 3 lie in the freed room.
  EXPECT_EQ(reused, 6u);
}

// The room rule leaves a table that a loader line places where the line says, and a
// table that no free run holds is refused with the largest free run.
TEST_F(GameImageTest, UserAddressesStayAndNoRoomRefusesWithTheLargestRun) {
  const std::string overworld = song_text(rom_, "OverworldTheme");
  const std::string last = last_note(overworld);
  const std::string name = last.substr(0, last.find('.'));
  const std::string grown = with_last_note(overworld, name + " " + name);
  // 20 patterns of 250 notes: about 5 KiB, more than any free run.
  std::string huge = "song GreatPalaceTheme\n";
  std::string notes = "C4.1";
  for (int i = 1; i < 250; ++i) notes += " C4";
  for (int p = 0; p < 20; ++p) huge += "pattern 0x18\n" + notes + "\n\n\n\n";
  huge += "sequence 1\n";

  const std::string largest = "; and no free run of the music bank holds its ";
  std::ostringstream run;
  run << " bytes: the largest is " << hex(layout_.room_begin) << "-" << hex(layout_.room_end - 1)
      << ", " << layout_.room_end - layout_.room_begin << " bytes";
  struct Case {
    std::string text;
    std::string refusal_begins;
    std::vector<std::string> refusal_holds;
  };
  const Case kCases[] = {
      {"loader Overworld 0xa000\n" + grown,
       "Song table Overworld at 0x01a000 grows past the bytes that its songs took when the "
       "image was loaded",
       {}},
      {huge, "Song table GreatPalace at " + hex(layout_.tables[3]) + " grows past", {largest,
       run.str()}},
  };
  for (const Case& c : kCases) {
    const std::string saved = dir_.file("saved.nes");
    const test::RunResult r = modder(rom_, c.text, saved);
    EXPECT_EQ(r.exit_code, 1);
    const std::vector<std::string> fatal = log_messages(r.err, 'F');
    ASSERT_EQ(fatal.size(), 1u) << r.err;
    EXPECT_THAT(fatal[0], ::testing::StartsWith(c.refusal_begins));
    for (const std::string& part : c.refusal_holds) {
      EXPECT_THAT(fatal[0], ::testing::HasSubstr(part));
    }
    EXPECT_FALSE(file_exists(saved));
    // The dry run refuses alike and moves nothing.
    const test::RunResult dry = modder(rom_, c.text, "");
    EXPECT_EQ(dry.exit_code, 1);
    EXPECT_THAT(split_lines(dry.out), Contains("Refused: " + fatal[0]));
    EXPECT_THAT(dry.out, Not(::testing::HasSubstr("Move: ")));
  }
}

// Where spread_image() put things.
struct SpreadLayout {
  uint32_t title_table = 0x184da;
  uint32_t title_end = 0;
  uint32_t town_table = 0;
  uint32_t palace_table = 0;
  uint32_t overworld_gap = 0;        // where the overworld's second pattern's notes were
  uint32_t overworld_far = 0x1a400;  // where they lie
  uint32_t far_size = 0;             // and their size
};

// An image whose song tables read bytes far apart, so that the span from the lowest to
// the highest byte that each table's songs read covers other data: the town table lies
// just below the title-screen table and keeps its note data behind it, the palace table
// lies just below the pitch table and keeps its note data behind that, and the overworld
// table keeps its second pattern's note data far behind the rest, over other data. The
// music bank is other data (0xea bytes) but for a free run from 0x1b000 to 0x1bfff, in
// which the great-palace table lies (at kGreatPalace).
constexpr uint32_t kGreatPalace = 0x1b800;
test::RomBuilder spread_image(SpreadLayout* l) {
  test::RomBuilder b;
  b.fill(0x18000, 0x4000, 0xea);
  b.fill(0x1b000, 0x1000, 0xff);
  std::vector<uint16_t> periods = {0, 0, 427, 380, 338, 284};  // r r C4 D4 E4 G4
  b.pitch_table(periods);
  // The first five rows of the note length table (the patterns play row 0x18), which end
  // below the palace table.
  test::put_note_lengths(b, 5);
  const auto pattern = [](int a, int c) {
    return test::PatternBytes{0x18,
                              {test::note_byte(0xc0, a), test::note_byte(0x80, c), 0x00},
                              {test::note_byte(0xc0, c), test::note_byte(0x80, a)},
                              {},
                              {}};
  };
  // One song in every slot: the table, its sequence, the empty one and one record.
  const auto one_song = [&](int a, int c, uint32_t note_data) {
    test::TableBytes t;
    t.slots = {0, 0, 0, 0, 0, 1, 1, 1};
    t.sequences = {{0}, {}};
    t.patterns = {pattern(a, c)};
    t.note_data = note_data;
    return t;
  };
  const uint32_t head = 8 + 2 + 1 + 6;
  l->title_end = test::put_table(b, l->title_table, one_song(2, 3, 0)).end;
  l->town_table = l->title_table - head - 3;
  test::put_table(b, l->town_table, one_song(3, 4, l->title_end + 0x100));
  l->palace_table = 0x1918f - head - 3;
  test::put_table(b, l->palace_table, one_song(4, 5, 0x19300));
  test::put_table(b, kGreatPalace, one_song(5, 2, 0));

  // The overworld: its four songs of one pattern each, laid out as a save writes them, but
  // the second pattern's note data is moved far behind, and other data takes its place.
  test::TableBytes overworld;
  overworld.slots = {0, 1, 2, 2, 3, 4, 4, 4};
  overworld.sequences = {{0}, {1}, {2}, {3}, {}};
  overworld.patterns = {pattern(2, 4), pattern(3, 5), pattern(4, 2), pattern(5, 3)};
  const test::TableLayout placed = test::put_table(b, 0x1a000, overworld);
  l->overworld_gap = placed.note_data[1];
  l->far_size = placed.note_data[2] - placed.note_data[1];
  for (uint32_t i = 0; i < l->far_size; ++i) {
    b.byte(l->overworld_far + i, b.at(placed.note_data[1] + i));
    b.byte(placed.note_data[1] + i, 0xea);
  }
  b.word_le(0x1a000 + placed.metadata_offsets[1] + 1,
            static_cast<uint16_t>(l->overworld_far - kMusicBankBase));

  const std::array<uint32_t, 5> tables = {l->title_table, 0x1a000, l->town_table,
                                          l->palace_table, kGreatPalace};
  for (size_t k = 0; k < tables.size(); ++k) b.loader(Rom::kLoaders[k].value(), tables[k]);
  b.jumps_after_loaders();
  return b;
}

// With --game_engine a table owns its span, from its first byte to its last, but for what
// other structures use: an unchanged text saves nothing, and the overworld's first pattern
// grows in place over the other data that lies between its note data and the second
// pattern's, far behind. Without the flag the overworld table, written over bytes that
// its songs did not read, draws the footprint warning.
TEST(SpreadTablesTest, ATableOwnsItsSpan) {
  test::TempDir dir;
  SpreadLayout l;
  const std::string rom = dir.file("spread.nes");
  spread_image(&l).write(rom);
  const std::string loaded = read_file(rom);
  const std::string music = dir.file("music.txt");

  const test::RunResult listed = run({SCORELIST_PATH, "--game_engine", "--rom", rom});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  // The main engine's songs: the title table here holds no songs of the title engine's
  // format, so its songs stay as loaded.
  const std::string main_songs = listed.out.substr(listed.out.find("song OverworldIntro"));
  write_file(music, main_songs);
  const std::string saved = dir.file("saved.nes");
  const test::RunResult r =
      run({TOOL_PATH, music, "--rom", rom, "--game_engine", "--output", saved});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_file(saved), loaded);

  // OverworldIntro's channels 0 and 1 one note longer: its note data grows in place by two
  // bytes over the other data behind it, its record's offsets follow, and nothing else
  // changes.
  std::string grown = main_songs;
  const size_t channel0 = grown.find('\n', grown.find("pattern ")) + 1;
  const size_t channel1 = grown.find('\n', channel0) + 1;
  grown.insert(grown.find('\n', channel1), " r.1");
  grown.insert(grown.find('\n', channel0), " r.1");
  write_file(music, grown);
  const test::RunResult g =
      run({TOOL_PATH, music, "--rom", rom, "--game_engine", "--output", saved});
  ASSERT_EQ(g.exit_code, 0) << g.err;
  EXPECT_THAT(log_messages(g.err, 'I'), Not(Contains(::testing::HasSubstr("does not fit"))));
  const std::vector<uint32_t> changed = changed_bytes(loaded, read_file(saved));
  ASSERT_THAT(changed, Not(IsEmpty()));
  EXPECT_GE(changed.front(), 0x1a000u);
  EXPECT_LT(changed.back(), l.overworld_gap + 2) << hex(changed.back());
  const test::RunResult again = run({SCORELIST_PATH, "--game_engine", "--rom", saved});
  EXPECT_EQ(again.out.substr(again.out.find("song OverworldIntro")), grown);

  // Without the flag: the town table would run into the title-screen table, the palace
  // table into the pitch table, and the overworld table is written over other data.
  const test::RunResult plain = run({TOOL_PATH, "--rom", rom, "--dry_run"}, "");
  EXPECT_EQ(plain.exit_code, 1);
  std::ostringstream warning;
  warning << "Warning: Song table Overworld at 0x01a000 is written over " << l.far_size
          << " bytes that its songs did not take when the image was loaded, from "
          << hex(l.overworld_gap) << " on, which may hold other data of "
          << "the game";
  EXPECT_THAT(split_lines(plain.out), Contains(warning.str())) << plain.out;
}

}  // namespace
}  // namespace ostinato

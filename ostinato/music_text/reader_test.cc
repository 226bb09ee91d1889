// Unit tests of the music text reader, fed from std::istringstream.
#include "ostinato/music_text/reader.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/image/image.h"
#include "ostinato/music_text/text_buffer.h"
#include "ostinato/music_text/text_encoding.h"
#include "ostinato/music_text/whole_number.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A message of the reader: severity letter and message text, place first.
using Message = std::pair<char, std::string>;

// The music texts read against a synthetic image of the main engine: the five loaders,
// each followed by a JMP that ends a table move, a pitch table, and no music.
class ModfileTest : public ::testing::Test {
 protected:
  ModfileTest() {
    test::RomBuilder builder;
    builder.standard_loaders();
    for (const SongTable& table : kSongTables) {
      builder.bytes(table.loader.value() + 3, {0x4c, 0x00, 0x80});
    }
    builder.pitch_table({0, 0, 1709, 854, 427, 253});
    image_ = Image::from_file_bytes(builder.file_bytes());
    pitch_lut_ = read_pitch_table(image_, kPitchTableAddress);
  }

  // What the texts are read against.
  TextTarget target() const {
    return TextTarget{Engine::main_engine(), image_, pitch_lut_, title_tables_};
  }

  // Reads text and keeps what it read. A text in memory (a TextBuffer) is read by other
  // ways than any stream: read so too, it gives the same.
  const MusicTextRead& read(const std::string& text) {
    std::istringstream input(text);
    read_ = read_music_text(input, kStdinName, target());
    std::string bytes = text;
    TextBuffer buffer;
    buffer.reset(&bytes[0], bytes.size());
    std::istream in_memory(&buffer);
    EXPECT_EQ(everything(read_music_text(in_memory, kStdinName, target())), everything(read_));
    return read_;
  }

  // All that read gives, in a text: its messages, its refusal, and its songs.
  static std::string everything(const MusicTextRead& read) {
    std::string text;
    for (const TextMessage& message : read.messages) {
      text += absl::LogSeverityName(message.severity)[0] + message.text(read.name) + "\n";
    }
    text += "refusal " + read.refusal_text() + "\n";
    for (const auto& [title, song] : read.songs) text += describe(song) + "\n";
    return text;
  }

  // Reads text, which the reader is to carry out whole, and returns every message it
  // gave, in order.
  std::vector<Message> apply(const std::string& text) {
    read(text);
    EXPECT_EQ(read_.refusal_text(), "");
    std::vector<Message> messages;
    for (const TextMessage& message : read_.messages) {
      messages.emplace_back(absl::LogSeverityName(message.severity)[0],
                            message.text(read_.name));
    }
    return messages;
  }

  // The song of name as the last text left it, in a compact text: one line per pattern
  // (tempo, voicing, the four channels in note text), then the sequence entries as stored.
  std::string describe(const std::string& name) {
    return describe(read_.songs.at(title_by_name(name)));
  }
  static std::string describe(const Song& song) {
    std::ostringstream out;
    for (const Pattern& p : song.patterns()) {
      out << p.tempo() << " " << p.voicing1() << " " << p.voicing2();
      for (Pattern::Channel c : Pattern::kChannels) out << " [" << p.dump_notes(c) << "]";
      out << "\n";
    }
    out << "sequence";
    for (Byte entry : song.sequence()) out << " " << entry;
    return out.str();
  }

  Image image_;
  PitchLUT pitch_lut_;
  TitleTables title_tables_;
  MusicTextRead read_;
};

// The worked example: the messages in order and the song it builds.
TEST_F(ModfileTest, WorkedExample) {
  const std::string text =
      "song TownTheme\n"
      "transpose -12\n"
      "pattern 0x18\n"
      "C5.4 E5 G5 C6\n"
      "E4.4 G4 C5 E5\n"
      "C3.8 C3\n"
      "r.8 r\n"
      "sequence 1 1\n";
  EXPECT_THAT(apply(text), ElementsAre(Message{'I', "Clearing song TownTheme"},
                                       Message{'I', "Transpose set to -12"},
                                       Message{'I', "Added pattern 1"},
                                       Message{'I', "Sequence set"},
                                       Message{'I', "Parsed 4 lines of music data"}));
  EXPECT_EQ(describe("TownTheme"),
            "0x18 0x00 0x00 [C4.4 E4 G4 C5] [E3.4 G3 C4 E4] [C2.8 C2] [r.8 r]\n"
            "sequence 0x00 0x00");
  // The notes themselves: C5 an octave down is C4, period 427; the rests stay rests.
  const Pattern& pattern = read_.songs.at(SongTitle::kTownTheme).patterns().at(0);
  EXPECT_EQ(pattern.notes(Pattern::kChannel0).at(0), Note(Pitch(427), Note::kFour));
  EXPECT_EQ(pattern.notes(Pattern::kChannel2).at(0), Note(Pitch(1709), Note::kEight));
  EXPECT_EQ(pattern.notes(Pattern::kChannel3),
            (std::vector<Note>{Note(Pitch(), Note::kEight), Note(Pitch(), Note::kEight)}));
}

// One music text, every message it logs, and the resulting songs.
struct Case {
  const char* title;
  std::string text;
  std::vector<Message> messages;
  std::vector<std::pair<std::string, std::string>> songs;  // name, describe()
};

// The warnings about a song without sequence entries, left by a song line or by the end
// of the text; line is that of its song line.
Message changed(int line, const std::string& song) {
  return {'W', "<stdin>:" + std::to_string(line) + ": Song changed without setting sequence: " +
                   song + " has no sequence entries, and the game plays nothing for it"};
}
Message end(int line, const std::string& song) {
  return {'W', "<stdin>:" + std::to_string(line) + ": Reached end of file with unsequenced song: " +
                   song + " has no sequence entries, and the game plays nothing for it"};
}

// Three patterns with one note each in channel 0, for the sequence cases.
const std::string kThree =
    "song TownTheme\npattern 8\nC4.1\n\n\n\npattern 16\nD4.1\n\n\n\npattern 24\nE4.1\n\n\n\n";
const std::vector<Message> kThreeMessages = {{'I', "Clearing song TownTheme"},
                                             {'I', "Added pattern 1"},
                                             {'I', "Added pattern 2"},
                                             {'I', "Added pattern 3"}};
const std::string kThreePatterns =
    "0x08 0x00 0x00 [C4.1] [] [] []\n0x10 0x00 0x00 [D4.1] [] [] []\n"
    "0x18 0x00 0x00 [E4.1] [] [] []\n";

std::vector<Message> three_then(std::vector<Message> more) {
  std::vector<Message> all = kThreeMessages;
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

const Case kCases[] = {
    {"empty text", "", {{'I', "Parsed 0 lines of music data"}}, {}},
    // Empty and blank command lines are counted but do nothing.
    {"blank lines", "\n  \t\n\r\n", {{'I', "Parsed 3 lines of music data"}}, {}},
    {"song then song",
     "song TownTheme\nsong HouseTheme\n",
     {{'I', "Clearing song TownTheme"},
      changed(1, "TownTheme"),
      {'I', "Clearing song HouseTheme"},
      {'I', "Parsed 2 lines of music data"},
      end(2, "HouseTheme")},
     {{"TownTheme", "sequence"}, {"HouseTheme", "sequence"}}},
    {"patterns without a sequence, then another song",
     "song TownTheme\npattern 0x18\nC4.4\n\n\n\nsong HouseTheme\nsequence\n",
     {{'I', "Clearing song TownTheme"},
      {'I', "Added pattern 1"},
      changed(1, "TownTheme"),
      {'I', "Clearing song HouseTheme"},
      {'I', "Sequence set"},
      {'I', "Parsed 4 lines of music data"},
      end(7, "HouseTheme")},  // a sequence line without numbers gives no entry
     {{"TownTheme", "0x18 0x00 0x00 [C4.4] [] [] []\nsequence"}, {"HouseTheme", "sequence"}}},
    {"sequence numbers in every form",
     kThree + "sequence 1 0x02 03\n",
     three_then({{'I', "Sequence set"}, {'I', "Parsed 5 lines of music data"}}),
     {{"TownTheme", kThreePatterns + "sequence 0x00 0x01 0x02"}}},
    // Reading stops at the first word that is not a number.
    {"sequence stops at a word", kThree + "sequence 1 2 x 3\n",
     three_then({{'I', "Sequence set"}, {'I', "Parsed 5 lines of music data"}}),
     {{"TownTheme", kThreePatterns + "sequence 0x00 0x01"}}},
    // Numbers that name no pattern are reported and still stored as n - 1.
    {"sequence names missing patterns", kThree + "sequence 0 4 2\n",
     three_then({{'E', "<stdin>:17:10: No such pattern: 0x00 (3)"},
                 {'E', "<stdin>:17:12: No such pattern: 0x04 (3)"},
                 {'I', "Sequence set"},
                 {'I', "Parsed 5 lines of music data"}}),
     {{"TownTheme", kThreePatterns + "sequence 0xff 0x03 0x01"}}},
    {"pattern and sequence after the sequence",
     "song TownTheme\npattern 8\nC4.1\n\n\n\nsequence 1\npattern 16\nD4.1\n\n\n\nsequence 2\n",
     {{'I', "Clearing song TownTheme"},
      {'I', "Added pattern 1"},
      {'I', "Sequence set"},
      {'W', "<stdin>:8:1: Song already sequenced"},
      {'I', "Added pattern 2"},
      {'W', "<stdin>:13:1: Song already sequenced"},
      {'I', "Sequence set"},
      {'I', "Parsed 5 lines of music data"}},
     {{"TownTheme",
       "0x08 0x00 0x00 [C4.1] [] [] []\n0x10 0x00 0x00 [D4.1] [] [] []\nsequence 0x01"}}},
    // Two numbers are the voicing bytes; the tempo byte is then 0.
    {"pattern kinds",
     "song TownTheme\npattern 0x18 0x20\n\n\n\n\npattern 0\n\n\n\n\npattern 0x18 up\n\n\n\n\n"
     "sequence 1 2 3\n",
     {{'I', "Clearing song TownTheme"},
      {'I', "Added pattern 1"},
      {'I', "Added pattern 2"},
      {'I', "Added pattern 3"},
      {'I', "Sequence set"},
      {'I', "Parsed 5 lines of music data"}},
     {{"TownTheme",
       "0x00 0x18 0x20 [] [] [] []\n0x00 0x00 0x00 [] [] [] []\n"
       "0x18 0x00 0x00 [] [] [] []\nsequence 0x00 0x01 0x02"}}},
    // The blank line is channel 0, so the other channels are never played; the fourth line
    // of notes is read as a command line.
    {"blank line before the notes",
     "song TownTheme\npattern 0x18\n\nC4.4\nD4.4\nE4.4\nr.4\nsequence 1\n",
     {{'I', "Clearing song TownTheme"},
      {'W', "<stdin>:4: channel 1 of TownTheme pattern 1 lasts 4 units, and channel 0 0 units: its "
            "last note is never played, since the pattern ends with channel 0"},
      {'W', "<stdin>:5: channel 2 of TownTheme pattern 1 lasts 4 units, and channel 0 0 units: its "
            "last note is never played, since the pattern ends with channel 0"},
      {'W', "<stdin>:6: channel 3 of TownTheme pattern 1 lasts 4 units, and channel 0 0 units: its "
            "last note is never played, since the pattern ends with channel 0"},
      {'I', "Added pattern 1"},
      {'W', "<stdin>:7:1: Unknown keyword 'r.4'"},
      {'I', "Sequence set"},
      {'I', "Parsed 4 lines of music data"}},
     {{"TownTheme", "0x18 0x00 0x00 [] [C4.4] [D4.4] [E4.4]\nsequence 0x00"}}},
    // Note lines are taken as they are, even when they look like command lines.
    {"note lines are not commands",
     "song TownTheme\npattern 0x18\nC4.4\nsequence 1\n\n\nsequence 1\n",
     {{'I', "Clearing song TownTheme"},
      {'W', "<stdin>:4:3: Unknown char 'q' when parsing notes: 'sequence' is dropped: a note "
            "is written like C#4.2, r.4 or x.t2"},
      {'W', "<stdin>:4:10: '1' is dropped: a note is written like C#4.2, r.4 or x.t2"},
      {'I', "Added pattern 1"},
      {'I', "Sequence set"},
      {'I', "Parsed 3 lines of music data"}},
     {{"TownTheme", "0x18 0x00 0x00 [C4.4] [] [] []\nsequence 0x00"}}},
    {"missing note lines at the end", "song TownTheme\npattern 0x18\nC4.4\nD4.4",
     {{'I', "Clearing song TownTheme"},
      {'I', "Added pattern 1"},
      {'I', "Parsed 2 lines of music data"},
      end(1, "TownTheme")},
     {{"TownTheme", "0x18 0x00 0x00 [C4.4] [D4.4] [] []\nsequence"}}},
    // A line whose first character other than a space or tab is '#' is a comment.
    {"leading white space, letter case and comments",
     "  \tsong TownTheme\nSong HouseTheme\n# comment\n \t#sequence 1\nsequence\n",
     {{'I', "Clearing song TownTheme"},
      {'W', "<stdin>:2:1: Unknown keyword 'Song'"},
      {'I', "Sequence set"},
      {'I', "Parsed 5 lines of music data"},
      end(1, "TownTheme")},
     {{"TownTheme", "sequence"}}},
    // The transpose is decimal or hexadecimal (0x10 is 16, not 0 and a word); one before
    // the song line is reset by it.
    {"transpose forms",
     "transpose 5\nsong TownTheme\npattern 8\nC4.1\n\n\n\ntranspose 0x10\npattern 8\nC4.1\n\n\n\n"
     "transpose +2\npattern 8\nC4.1\n\n\n\nsequence 1 2 3\n",
     {{'W', "<stdin>:1:1: 'transpose 5' outside a song changes nothing: each song line "
            "starts at transpose 0, so put it after the song line"},
      {'I', "Transpose set to 5"},
      {'I', "Clearing song TownTheme"},
      {'I', "Added pattern 1"},
      {'I', "Transpose set to 16"},
      {'I', "Added pattern 2"},
      {'I', "Transpose set to 2"},
      {'I', "Added pattern 3"},
      {'I', "Sequence set"},
      {'I', "Parsed 8 lines of music data"}},
     {{"TownTheme",
       "0x08 0x00 0x00 [C4.1] [] [] []\n0x08 0x00 0x00 [E5.1] [] [] []\n"
       "0x08 0x00 0x00 [D4.1] [] [] []\nsequence 0x00 0x01 0x02"}}},
    {"the same song twice",
     "song TownTheme\npattern 8\nC4.1\n\n\n\nsequence 1\nsong TownTheme\npattern 16\nD4.1\n\n\n\n"
     "sequence 1 1\n",
     {{'I', "Clearing song TownTheme"},
      {'I', "Added pattern 1"},
      {'I', "Sequence set"},
      {'I', "Clearing song TownTheme"},
      {'I', "Added pattern 1"},
      {'I', "Sequence set"},
      {'I', "Parsed 6 lines of music data"}},
     {{"TownTheme", "0x10 0x00 0x00 [D4.1] [] [] []\nsequence 0x00 0x00"}}},
    // A file saved on Windows: the carriage returns go from both kinds of line.
    {"carriage returns",
     "song TownTheme\r\npattern 0x18\r\nC4.4 D4\r\n\r\nr.8\r\n\r\nsequence 1\r\n",
     {{'I', "Clearing song TownTheme"},
      {'I', "Added pattern 1"},
      {'I', "Sequence set"},
      {'I', "Parsed 3 lines of music data"}},
     {{"TownTheme", "0x18 0x00 0x00 [C4.4 D4] [] [r.8] []\nsequence 0x00"}}},
    // Words after the arguments are ignored.
    {"trailing words",
     "song TownTheme again\npattern 0x18 0x20 0x30\n\n\n\n\nsequence 1 then\n",
     {{'I', "Clearing song TownTheme"},
      {'I', "Added pattern 1"},
      {'I', "Sequence set"},
      {'I', "Parsed 3 lines of music data"}},
     {{"TownTheme", "0x00 0x18 0x20 [] [] [] []\nsequence 0x00"}}},
};

TEST_F(ModfileTest, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.title);
    EXPECT_THAT(apply(c.text), ElementsAreArray(c.messages));
    for (const auto& [name, expected] : c.songs) EXPECT_EQ(describe(name), expected) << name;
  }
}

// Refused input: the first refusal, place first.
struct FatalCase {
  std::string text;
  std::string message;
};

const FatalCase kFatalCases[] = {
    // The place is the word at fault, or where the missing word would be.
    {"song\n", "<stdin>:1:5: Song requires name"},
    // An unknown song name comes with the nearest titles.
    {"song Nope\n", "<stdin>:1:6: Unknown song name Nope; the nearest are TownTheme, "
                    "BossTheme (scorelist --list lists all 25)"},
    {"  song townTheme\n", "<stdin>:1:8: Unknown song name townTheme; the nearest is "
                           "TownTheme (scorelist --list lists all 25)"},
    {"loader\n", "<stdin>:1:7: Loader requires name and address"},
    {"loader Town\n", "<stdin>:1:12: Loader requires name and address"},
    {"loader Town there\n", "<stdin>:1:13: Loader requires name and address"},
    {"loader town 0xa3ca\n", "<stdin>:1:8: Unknown loader name: town"},
    {"transpose\n", "<stdin>:1:10: Transpose requires offset"},
    {"transpose up\n", "<stdin>:1:11: Transpose requires offset"},
    {"pattern 0x18\nC4.4\n\n\n\n", "<stdin>:1:1: Pattern set with no song"},
    {"transpose 2\nloader Town 0xa3ca\npattern 0x18\n", "<stdin>:3:1: Pattern set with no song"},
    {"song TownTheme\npattern\n", "<stdin>:2:8: Pattern requires tempo"},
    {"song TownTheme\npattern fast\n", "<stdin>:2:9: Pattern requires tempo"},
    // Numbers are read whole, within their range, or refused at their place.
    {"loader Town 0xa400junk\n",
     "<stdin>:1:13: the loader address '0xa400junk' is not a whole number (decimal, or "
     "hexadecimal after 0x)"},
    {"transpose 5x\n", "<stdin>:1:11: Transpose requires offset: '5x' is not a whole number "
                       "(decimal, or hexadecimal after 0x)"},
    {"transpose 1.5\n", "<stdin>:1:11: Transpose requires offset: '1.5' is not a whole "
                        "number (decimal, or hexadecimal after 0x)"},
    {"transpose 99999999999999999999\n",
     "<stdin>:1:11: Transpose requires offset: 99999999999999999999 is out of range "
     "(-2147483648 to 2147483647)"},
    {"transpose -2147483649\n", "<stdin>:1:11: Transpose requires offset: -2147483649 is out "
                                "of range (-2147483648 to 2147483647)"},
    {"song TownTheme\npattern 0x18x\n", "<stdin>:2:9: Pattern requires tempo: '0x18x' is not "
                                         "a whole number (decimal, or hexadecimal after 0x)"},
    {"song TownTheme\npattern 256\n",
     "<stdin>:2:9: Pattern requires tempo: 256 is out of range (0 to 255)"},
    {"song TownTheme\npattern 0x8a 5-\n", "<stdin>:2:14: Pattern requires voicing bytes: '5-' "
                                           "is not a whole number (decimal, or hexadecimal after "
                                           "0x)"},
    {"song TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 1 1x\n",
     "<stdin>:7:12: Sequence requires pattern numbers: '1x' is not a whole number (decimal, or "
     "hexadecimal after 0x)"},
    {"song TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 257\n",
     "<stdin>:7:10: Sequence requires pattern numbers: 257 is out of range (0 to 255)"},
    {"song TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 09\n",
     "<stdin>:7:10: Sequence requires pattern numbers: '09' is not a whole number (decimal, or "
     "hexadecimal after 0x)"},
    {"sequence 1\n", "<stdin>:1:1: Sequence set with no song"},
    // A ROM image where the music text belongs.
    {std::string("NES\x1a\x08\x00\n\x00", 8),
     "<stdin>:1: this is a ROM image (it starts with NES and 0x1a), not a music text: name "
     "the image with --rom, and give a music text or none"},
    // A duration that cannot be read is refused at its token.
    {"song TownTheme\npattern 0x18\nC4.-1\n",
     "<stdin>:3:1: 'C4.-1' has no duration that can be read: a duration cannot be negative: "
     "the durations are 1, 2, 3, 4, 6, 8, t2 and t4"},
    {"song TownTheme\npattern 0x18\nC4.4\nC4.4 D4.x\n",
     "<stdin>:4:6: 'D4.x' has no duration that can be read: a duration needs a number: the "
     "durations are 1, 2, 3, 4, 6, 8, t2 and t4"},
    // Line numbers count every line of the file, note lines and comments included.
    {"song TownTheme\npattern 0x18\nC4.4 D4.5\n",
     "<stdin>:3:6: note 2 (D4.\?\?) has a duration that the game cannot store; the durations "
     "are 1, 2, 3, 4, 6, 8, t2 and t4"},
    {"song TownTheme\n\npattern 0x18\nC4.4\n\n\n\npattern 0x18\nC4.4\n# bass\nr.2\n  C2.t1 D2\n",
     "<stdin>:12:3: note 1 (C2.\?\?) has a duration that the game cannot store; the durations "
     "are 1, 2, 3, 4, 6, 8, t2 and t4"},
};

// Every form of a number, and the words that only begin like one.
TEST(WholeNumberTest, ReadsWholeWordsOnly) {
  struct Case {
    const char* word;
    bool octal;
    NumberRead read;
    int64_t value;
  };
  const Case cases[] = {
      {"24", true, NumberRead::kNumber, 24},
      {"0x18", true, NumberRead::kNumber, 24},
      {"0X1a", true, NumberRead::kNumber, 26},
      {"030", true, NumberRead::kNumber, 24},
      {"030", false, NumberRead::kNumber, 30},
      {"0", true, NumberRead::kNumber, 0},
      {"-12", true, NumberRead::kNumber, -12},
      {"+7", true, NumberRead::kNumber, 7},
      {"9223372036854775807", true, NumberRead::kNumber, INT64_MAX},
      {"-9223372036854775808", true, NumberRead::kNumber, INT64_MIN},
      {"9223372036854775808", true, NumberRead::kOutOfRange, 0},
      {"99999999999999999999", true, NumberRead::kOutOfRange, 0},
      {"0xa400junk", true, NumberRead::kJunk, 0},
      {"5x", true, NumberRead::kJunk, 0},
      {"1.5", true, NumberRead::kJunk, 0},
      {"0x", true, NumberRead::kJunk, 0},
      {"08", true, NumberRead::kJunk, 0},
      {"99999999999999999999x", true, NumberRead::kJunk, 0},
      {"fast", true, NumberRead::kNoNumber, 0},
      {"-", true, NumberRead::kNoNumber, 0},
      {"", true, NumberRead::kNoNumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    int64_t value = -1;
    EXPECT_EQ(read_whole_number(c.word, &value, c.octal), c.read);
    if (c.read == NumberRead::kNumber) {
      EXPECT_EQ(value, c.value);
    }
  }
  int64_t value = 0;
  EXPECT_EQ(describe_number_problem("0x100", 0, 255, &value), "0x100 is out of range (0 to 255)");
  EXPECT_EQ(describe_number_problem("0xff", 0, 255, &value), "");
  EXPECT_EQ(value, 255);
}

TEST_F(ModfileTest, FatalInput) {
  for (const FatalCase& c : kFatalCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read(c.text).refusal_text(), c.message);
    EXPECT_EQ(read_.refusal->severity, absl::LogSeverity::kFatal);
  }
}

// A bad note stops the reader at its line: nothing after it is carried out.
TEST_F(ModfileTest, BadNoteStopsAtItsLine) {
  read("song TownTheme\npattern 0x18\nC4.5\nsong\n");
  ASSERT_EQ(read_.messages.size(), 1u);
  EXPECT_EQ(read_.messages[0].message, "Clearing song TownTheme");
  EXPECT_THAT(read_.refusal_text(), ::testing::StartsWith("<stdin>:3:1: note 1 (C4.?\?)"));
  EXPECT_EQ(read_.songs.at(SongTitle::kTownTheme).pattern_count(), 0u);
}

// A loader line is a move of the value, kept with its place and with the message before
// which it is carried out.
TEST_F(ModfileTest, LoaderLineIsAMove) {
  EXPECT_THAT(apply("song TownTheme\nloader Town 0xa400\nsequence\n"),
              ElementsAre(Message{'I', "Clearing song TownTheme"},
                          Message{'I', "Moving loader Town to 0x00a400"},
                          Message{'I', "Sequence set"},
                          Message{'I', "Parsed 3 lines of music data"},
                          end(1, "TownTheme")));
  ASSERT_EQ(read_.loader_moves.size(), 1u);
  const LoaderMove& move = read_.loader_moves[0];
  EXPECT_EQ(move.loader, kSongTables[2].loader);
  EXPECT_EQ(move.address, Address(0xa400));
  EXPECT_EQ(move.place.text(kStdinName), "<stdin>:2:8: ");
  EXPECT_EQ(move.before_message, 1u);
}

// Each note line's findings, at their line and column; comment lines among the note lines
// are skipped, and bar lines read silently. (Channel 3 may be shorter than channel 0.)
TEST_F(ModfileTest, NoteLineWarningsAtTheirPlaces) {
  const std::string text =
      "song TownTheme\n"
      "pattern 0x18\n"
      "# the tune\n"
      "C4.2 | D4 | E4.12 F4.4.\n"
      "  # the harmony, after a tab\n"
      "C4.4\tD4.4 E4.6\n"
      "R.4\r\n"
      "C4.4 E G\n"
      "sequence 1\n";
  EXPECT_THAT(
      apply(text),
      ElementsAre(
          Message{'I', "Clearing song TownTheme"},
          Message{'W', "<stdin>:4:13: 'E4.12' reads as E4.2: the durations are 1, 2, 3, 4, 6, "
                       "8, t2 and t4"},
          Message{'W', "<stdin>:4:19: 'F4.4.' reads as F4.4: the note text has no dotted "
                       "notes (that would be .6)"},
          Message{'W', "<stdin>:6:5: Unknown char '\\t' when parsing notes: 'C4.4\\tD4.4' "
                       "reads as D4.4: separate notes with spaces"},
          Message{'W', "<stdin>:7:1: Unknown char 'R' when parsing notes: 'R.4' is dropped: a "
                       "rest is written r or -"},
          Message{'W', "<stdin>:8:6: 'E' is dropped: a note needs an octave, 1 to 8"},
          Message{'W', "<stdin>:8:8: 'G' is dropped: a note needs an octave, 1 to 8"},
          Message{'I', "Added pattern 1"}, Message{'I', "Sequence set"},
          Message{'I', "Parsed 3 lines of music data"}));
}

// A UTF-8 byte-order mark is skipped: the first line is a song line like any other.
TEST_F(ModfileTest, Utf8ByteOrderMarkIsSkipped) {
  EXPECT_THAT(apply("\xef\xbb\xbfsong TownTheme\npattern 0x18\nC4.4\n\n\n\nsequence 1\n"),
              ElementsAre(Message{'I', "Clearing song TownTheme"},
                          Message{'I', "Added pattern 1"}, Message{'I', "Sequence set"},
                          Message{'I', "Parsed 3 lines of music data"}));
  EXPECT_EQ(describe("TownTheme"), "0x18 0x00 0x00 [C4.4] [] [] []\nsequence 0x00");
}

TEST(TextEncodingTest, WideEncodingsAreRefused) {
  const std::pair<std::string, std::string> cases[] = {
      {"song x", ""},
      {"\xef\xbb\xbfsong x", ""},
      {std::string("\xff\xfes\0", 4), "the music text is UTF-16 (little-endian)"},
      {std::string("\xfe\xff\0s", 4), "the music text is UTF-16 (big-endian)"},
      {std::string("\xff\xfe\0\0", 4), "the music text is UTF-32 (little-endian)"},
      {std::string("\0\0\xfe\xff", 4), "the music text is UTF-32 (big-endian)"},
      {std::string("s\0o\0", 4), "the music text has NUL bytes in its first line"},
  };
  for (const auto& [line, refusal] : cases) {
    std::string first = line;
    const std::string problem = check_encoding(&first);
    EXPECT_EQ(problem.substr(0, refusal.size()), refusal);
    if (refusal.empty()) {
      EXPECT_EQ(problem, "");
      EXPECT_EQ(first, "song x");
    } else {
      EXPECT_THAT(problem, ::testing::EndsWith(": save it as UTF-8 or ASCII"));
    }
  }
}

TEST(RtrimTest, RemovesTrailingWhiteSpaceOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"song x \t\n\v\f\r", "song x"},
      {"  song x", "  song x"},  // leading white space stays
      {"a b", "a b"},
      {" \t\r", ""},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    std::string line = text;
    rtrim(line);
    EXPECT_EQ(line, expected);
  }
}

TEST(ReadLineTest, EndsLinesAtLineFeedCarriageReturnOrBoth) {
  const std::string text = "one \n\ntwo\r\nthree\rfour\r\rfive\n\rlast";
  // From any stream, and from a text in memory, which is read by another way.
  std::istringstream from_stream(text);
  std::string bytes = text;
  TextBuffer buffer;
  buffer.reset(&bytes[0], bytes.size());
  std::istream from_memory(&buffer);
  for (std::istream* input : {static_cast<std::istream*>(&from_stream), &from_memory}) {
    for (const char* line : {"one ", "", "two", "three", "four", "", "five", "", "last"}) {
      EXPECT_EQ(read_line(*input), line);
      EXPECT_FALSE(input->fail()) << line;
    }
    EXPECT_EQ(read_line(*input), "");  // the end
    EXPECT_TRUE(input->fail());
  }
}

// A text in memory reads to the same lines as from any stream, with the same end and
// failure at each.
TEST(ReadLineTest, TextsInMemoryReadAsStreamsDo) {
  for (const std::string text : {"", "a", "a\n", "a\r", "a\r\n", "\r\n\r", "a\n\nb\r\r\n",
                                 "\n", "\r", "ab\rc"}) {
    SCOPED_TRACE(::testing::PrintToString(text));
    std::istringstream from_stream(text);
    std::string bytes = text;
    TextBuffer buffer;
    buffer.reset(&bytes[0], bytes.size());
    std::istream from_memory(&buffer);
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(read_line(from_memory), read_line(from_stream)) << k;
      EXPECT_EQ(from_memory.eof(), from_stream.eof()) << k;
      EXPECT_EQ(from_memory.fail(), from_stream.fail()) << k;
    }
    EXPECT_TRUE(from_memory.fail());
  }
}

// The same music text with each kind of line end reads to the same song and logs the
// same messages, each at the same line.
TEST_F(ModfileTest, LineEndsReadAlike) {
  const std::string text =
      "song TownTheme\npattern 0x18\nC4.4 E4 G4 C5\nE3.4 G3 C4 E4\nC2.8 C2\nr.8 r\n"
      "sequence 1 1\nbogus\n";
  const std::vector<Message> lf_messages = apply(text);
  const std::string lf_song = describe("TownTheme");
  EXPECT_THAT(lf_messages, ::testing::Contains(Message('W', "<stdin>:8:1: Unknown keyword 'bogus'")));
  EXPECT_EQ(lf_song, "0x18 0x00 0x00 [C4.4 E4 G4 C5] [E3.4 G3 C4 E4] [C2.8 C2] [r.8 r]\n"
                     "sequence 0x00 0x00");
  for (const std::string end : {"\r\n", "\r"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : "CRLF");
    std::string with_ends = text;
    for (size_t at = 0; (at = with_ends.find('\n', at)) != std::string::npos;
         at += end.size()) {
      with_ends.replace(at, 1, end);
    }
    EXPECT_EQ(apply(with_ends), lf_messages);
    EXPECT_EQ(describe("TownTheme"), lf_song);
  }
}

TEST(LoaderNameTest, TheFiveLoaders) {
  EXPECT_EQ(get_loader_by_name("Title"), kSongTables[0].loader);
  EXPECT_EQ(get_loader_by_name("Overworld"), kSongTables[1].loader);
  EXPECT_EQ(get_loader_by_name("Town"), kSongTables[2].loader);
  EXPECT_EQ(get_loader_by_name("Palace"), kSongTables[3].loader);
  EXPECT_EQ(get_loader_by_name("GreatPalace"), kSongTables[4].loader);
  EXPECT_EQ(get_loader_by_name("TitleScreen"), Address(0));
  EXPECT_EQ(get_loader_by_name("palace"), Address(0));
  EXPECT_EQ(get_loader_by_name(""), Address(0));
}

}  // namespace
}  // namespace ostinato

// Tests of the title engine's note data on an Image: decoding each channel, the reader's
// lengths carried across patterns, the encoder's length commands, and the game-like image
// decoded and encoded again to its own bytes.
#include "ostinato/formats/title_format.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/image/image.h"
#include "ostinato/formats/title_reader.h"
#include "testing/game_like_rom.h"
#include "testing/log_capture.h"
#include "testing/music_builder.h"
#include "testing/rom_builder.h"
#include "testing/title_notes.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using test::frames_text;

constexpr uint32_t kNotes = 0x18600;

// The game-like image's title engine tables, with bytes at kNotes.
Image image_with(const std::vector<uint8_t>& bytes) {
  test::RomBuilder b = test::game_like_rom();
  b.bytes(kNotes, bytes);
  return Image::from_file_bytes(b.file_bytes());
}

// A title-engine note: the period that note byte code plays in tables, or the rest (code
// -1), lasting units of 8 frames, with or without a length command of its own.
Note played(const TitleTables& tables, int code, int units, bool length_command) {
  const Note::Duration duration = Note::title_duration(units * Note::kTitleFramesPerUnit);
  if (code < 0) return Note::title(Pitch(), duration, length_command);
  return Note::title(tables.period(static_cast<uint8_t>(code)), duration, length_command);
}

// A title-engine noise note of sound (0 to 4), lasting units of 8 frames.
Note noise(int sound, int units, bool length_command) {
  return Note::title_noise(static_cast<uint8_t>(2 + 4 * sound),
                           Note::title_duration(units * Note::kTitleFramesPerUnit),
                           length_command);
}

std::vector<uint8_t> values(const std::vector<Byte>& bytes) {
  std::vector<uint8_t> v;
  for (Byte b : bytes) v.push_back(b.value());
  return v;
}

TEST(TitleFormatTest, DecodesAChannel) {
  struct Case {
    std::vector<uint8_t> bytes;
    Pattern::Channel channel;
    uint64_t frames;  // channel 0's, for the other channels
    int length_in;
    const char* notes;
    uint64_t frames_read;
    int length_out;
  };
  const Case kCases[] = {
      {{0x83, 0x30, 0x38, 0x00, 0x3e}, Pattern::kChannel0, 0, 0, "C4.32! E4.32", 64, 32},
      // The length comes in from the pattern before; a repeated command is kept.
      {{0x30, 0x83, 0x38, 0x83, 0x3e, 0x00}, Pattern::kChannel0, 0, 16,
       "C4.16 E4.32! G4.32!", 80, 32},
      {{0x02, 0x8a, 0x02, 0x00}, Pattern::kChannel0, 0, 8, "r.8 r.80!", 88, 80},
      // Only the low 4 bits count; 11 frames have no duration but last.
      {{0x90, 0x30, 0x88, 0x34, 0x00}, Pattern::kChannel0, 0, 0, "C4.8! D4.0!", 19, 11},
      // Channels 1 and 2 end with channel 0's length; 0x00 is C2 there.
      {{0x85, 0x00, 0x04, 0x38}, Pattern::kChannel2, 128, 0, "C2.64! D2.64", 128, 64},
      {{0x82, 0x00, 0x00, 0x83, 0x02}, Pattern::kChannel1, 64, 0, "C2.16! C2.16 r.32!", 64, 32},
      {{0x30}, Pattern::kChannel1, 0, 32, "", 0, 32},
      // The noise channel ends at its 0x00 (it loops) or with channel 0.
      {{0x82, 0x02, 0x06, 0x00, 0x0a}, Pattern::kChannel3, 96, 0, "n0.16! n1.16", 32, 16},
      {{0x82, 0x02, 0x06, 0x0a}, Pattern::kChannel3, 32, 0, "n0.16! n1.16", 32, 16},
      {{0x80, 0x12, 0x04, 0x00}, Pattern::kChannel3, 32, 0, "n4.8! n?.8", 16, 8},
  };
  for (const Case& c : kCases) {
    const Image image = image_with(c.bytes);
    const TitleTables tables = TitleTables::read(image);
    int length = c.length_in;
    ByteSet touched;
    const TitleChannel read = TitleChannelReader(image, tables)
                                  .read(Address(kNotes), c.channel, c.frames, &length, &touched);
    EXPECT_EQ(frames_text(read.notes), c.notes) << c.notes;
    EXPECT_EQ(read.frames, c.frames_read) << c.notes;
    EXPECT_EQ(length, c.length_out) << c.notes;
  }
}

TEST(TitleFormatTest, EncodesLengthCommandsWhereTheNotesHaveThem) {
  const TitleTables tables = TitleTables::read(image_with({}));
  struct Case {
    const char* what;  // the notes, as the note text writes them
    std::vector<Note> notes;
    Pattern::Channel channel;
    bool pad;
    std::vector<uint8_t> bytes;
  };
  const Case kCases[] = {
      {"C4.4 C4.4 D4 r.12",
       {played(tables, 0x30, 4, true), played(tables, 0x30, 4, true),
        played(tables, 0x34, 4, false), played(tables, -1, 12, true)},
       Pattern::kChannel0, true, {0x83, 0x30, 0x83, 0x30, 0x34, 0x86, 0x02, 0x00}},
      {"C2.10 D2.16 C#7.1",
       {played(tables, 0x00, 10, true), played(tables, 0x04, 16, true),
        played(tables, 0x7a, 1, true)},
       Pattern::kChannel2, false, {0x8a, 0x00, 0x87, 0x04, 0x80, 0x7a}},
      {"F2.3 F2", {played(tables, 0x0a, 3, true), played(tables, 0x0a, 3, false)},
       Pattern::kChannel1, false, {0x81, 0x0a, 0x0a}},
      {"n0.2 n1 n4.6", {noise(0, 2, true), noise(1, 2, false), noise(4, 6, true)},
       Pattern::kChannel3, true, {0x82, 0x02, 0x06, 0x84, 0x12, 0x00}},
      {"", {}, Pattern::kChannel0, true, {0x00}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(values(encode_title_channel(c.notes, c.channel, tables, c.pad)), c.bytes)
        << c.what;
  }
  // A note that the first note of its channel gets from the pattern before is given its
  // length command: the pattern then plays the same wherever it is played.
  const std::vector<Note> carried = {Note::title(tables.period(0x30), Note::kFour, false)};
  EXPECT_EQ(values(encode_title_channel(carried, Pattern::kChannel0, tables, true)),
            (std::vector<uint8_t>{0x83, 0x30, 0x00}));
}

// Each title-screen song of the game-like image decodes and encodes to its own bytes:
// every record and every pattern's note data.
TEST(TitleFormatTest, GameLikeSongsEncodeToTheirOwnBytes) {
  test::GameLikeLayout layout;
  const Image image = Image::from_file_bytes(test::game_like_rom(&layout).file_bytes());
  const TitleTables tables = TitleTables::read(image);
  const TitleReader reader(image, tables);
  const Address table(layout.title_table);
  int records = 0;
  for (int slot = 0; slot < 5; ++slot) {
    const Song song = reader.read_song(table, Byte(slot), nullptr);
    bool ended = false;
    const std::vector<Byte> offsets =
        decode_sequence(image, table + image.getc(table + slot).value(), 255, &ended, nullptr);
    ASSERT_TRUE(ended);
    ASSERT_EQ(offsets.size(), song.sequence().size());
    for (size_t i = 0; i < offsets.size(); ++i) {
      const Address record = table + offsets[i].value();
      const Pattern& pattern = song.patterns()[song.sequence()[i].value()];
      const Metadata metadata = decode_metadata(image, record);
      std::array<uint64_t, 4> channel_bytes = {};
      const std::vector<Byte> notes = encode_title_note_data(pattern, tables, &channel_bytes);
      std::vector<Byte> in_image(notes.size());
      image.read(in_image.data(), metadata.note_data, notes.size());
      EXPECT_EQ(notes, in_image) << "slot " << slot << " entry " << i;
      std::vector<Byte> record_bytes(8);
      image.read(record_bytes.data(), record, 8);
      EXPECT_EQ(encode_metadata(metadata_of(pattern, metadata.note_data, channel_bytes)),
                record_bytes)
          << "slot " << slot << " entry " << i;
      ++records;
    }
  }
  EXPECT_EQ(records, 7);  // six patterns, one played twice
}

// A channel is at most 256 bytes long, for the engine reaches its bytes through a one-byte
// index: notes that run on past them, with no end byte there and not yet lasting channel
// 0's frames, end after the 256th byte, with a WARNING. The bytes behind are not read.
TEST(TitleFormatTest, AChannelEndsAfterItsFirst256Bytes) {
  std::vector<uint8_t> bytes = {0x83};  // 32 frames a note
  bytes.resize(300, 0x30);              // C4, with no end byte in the first 256 bytes
  bytes.push_back(0x00);                // the end byte of channel 0 and the noise channel
  const Image image = image_with(bytes);
  const TitleTables tables = TitleTables::read(image);
  for (Pattern::Channel channel :
       {Pattern::kChannel0, Pattern::kChannel1, Pattern::kChannel3}) {
    SCOPED_TRACE(channel);
    // Frames that 255 notes of 32 frames do not reach, for the channels after the first.
    const uint64_t frames = channel == Pattern::kChannel0 ? 0 : 300 * 32;
    int length = 0;
    ByteSet touched;
    TitleChannel read;
    EXPECT_THAT(test::logged([&] {
                  read = TitleChannelReader(image, tables)
                             .read(Address(kNotes), channel, frames, &length, &touched);
                }),
                ElementsAre("W The title-screen notes at 0x018600 end within 256 bytes neither "
                            "with an end byte nor after " + std::to_string(frames) +
                            " frames; they end there"));
    EXPECT_EQ(read.notes.size(), 255u);
    EXPECT_EQ(read.frames, 255u * 32);
    ASSERT_EQ(touched.runs().size(), 1u);  // the first 256 bytes, and no byte behind them
    EXPECT_EQ(touched.runs()[0].begin, Address(kNotes));
    EXPECT_EQ(touched.runs()[0].end, Address(kNotes + 256));
  }
}

// A channel's length holds from one pattern to the next in playing order.
TEST(TitleFormatTest, ReaderCarriesLengthsAcrossPatterns) {
  test::RomBuilder b = test::game_like_rom();
  test::TableBytes t;
  t.patterns = {
      {0, {0x84, 0x30, 0x00}, {}, {}, {}, 0x00, 0x00},
      {0, {0x34, 0x82, 0x38, 0x00}, {}, {}, {}, 0x18, 0x30},
  };
  t.sequences = {{0, 1, 1}, {}};
  t.slots = {0, 1, 1, 1, 1, 1, 1, 1};
  test::put_table(b, 0x18800, t);
  const Image image = Image::from_file_bytes(b.file_bytes());
  const TitleTables tables = TitleTables::read(image);
  const Song song = TitleReader(image, tables).read_song(Address(0x18800), Byte(0), nullptr);
  ASSERT_EQ(song.patterns().size(), 2u);
  EXPECT_EQ(frames_text(song.patterns()[0].notes(Pattern::kChannel0)), "C4.48!");
  // D4 takes the 48 frames that the first pattern set.
  EXPECT_EQ(frames_text(song.patterns()[1].notes(Pattern::kChannel0)), "D4.48 E4.16!");
  EXPECT_EQ(song.patterns()[1].voicing1(), Byte(0x18));
  EXPECT_EQ(song.patterns()[1].voicing2(), Byte(0x30));
  EXPECT_EQ(title_song_frames(song), 48u + 2 * 64u);
}

TEST(TitleFormatTest, PatternRules) {
  const TitleTables tables = TitleTables::read(image_with({}));
  // C4.4 D4, E4.8, C2.6 D2.2 and n0.2.
  const Pattern good(Byte(0x30), Byte(0x18),
                     {played(tables, 0x30, 4, true), played(tables, 0x34, 4, false)},
                     {played(tables, 0x38, 8, true)},
                     {played(tables, 0x00, 6, true), played(tables, 0x04, 2, true)},
                     {noise(0, 2, true)});
  EXPECT_EQ(title_envelope_problem(good), "");
  for (Pattern::Channel channel : Pattern::kChannels) {
    EXPECT_EQ(title_length_problem(good, channel), "") << channel;
  }
  EXPECT_TRUE(title_pad(good, Pattern::kChannel3));
  EXPECT_FALSE(title_pad(good, Pattern::kChannel1));
  // C4.4, E4.2, no notes and n0.8.
  const Pattern bad(Byte(0x31), Byte(0x18), {played(tables, 0x30, 4, true)},
                    {played(tables, 0x38, 2, true)}, {}, {noise(0, 8, true)});
  EXPECT_EQ(title_envelope_problem(bad),
            "the envelope base 0x31 of channel 0 is none of the title engine's three, 0x00, "
            "0x18 and 0x30");
  EXPECT_EQ(title_length_problem(bad, Pattern::kChannel2), "");  // no notes
  EXPECT_NE(title_length_problem(bad, Pattern::kChannel1), "");
  EXPECT_NE(title_length_problem(bad, Pattern::kChannel3), "");
  EXPECT_FALSE(title_pad(bad, Pattern::kChannel3));
  // A main-engine pattern, with a tempo byte, is no title-screen pattern.
  EXPECT_NE(title_envelope_problem(Pattern()), "");
  EXPECT_EQ(title_unstorable(Note(tables.period(0x30), Note::kTripletTwo), Pattern::kChannel0,
                             tables),
            "has a duration that the title engine cannot store; its durations are 1, 2, 3, 4, "
            "6, 8, 10, 12 and 16 units of 8 frames");
}

}  // namespace
}  // namespace ostinato

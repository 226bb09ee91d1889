// Tests of the credits codec: characters and records, the credits table, and the room that
// writing the credits may use.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "absl/log/scoped_mock_log.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/formats/credits_codec.h"
#include "ostinato/image/image.h"
#include "testing/credits_builder.h"
#include "testing/loaded_rom.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using ::absl::LogSeverity;
using ::testing::_;
using ::testing::InSequence;
using test::credits_lines_group;
using test::credits_packed;
using test::credits_record_bytes;
using test::credits_table_entry;
using test::credits_title_group;
using test::kCreditsTable;
using test::RomBuilder;

// A builder with what every image needs to load: the five loaders.
RomBuilder base_image() {
  RomBuilder b;
  b.standard_loaders();
  return b;
}

// The image that b holds with what loading it reads of the credits: the credits at the
// credits table and their room. Made empty, it stands for a file that did not load: an
// image of zeros, no credits and no room.
struct CreditsImage {
  CreditsImage() = default;
  explicit CreditsImage(const RomBuilder& b)
      : image(Image::from_file_bytes(b.file_bytes())),
        credits(read_credits(image, kCreditsTableAddress)),
        room(credits_room(image, kCreditsTableAddress)) {}

  // The end of the room's run at the credits table (credits_room_end).
  Address room_end() const { return credits_room_end(room, kCreditsTableAddress); }
  // Writes the credits at the credits table when they fit the room (write_credits).
  void commit() { write_credits(image, credits, kCreditsTableAddress, room_end()); }

  Image image;
  Credits credits;
  ByteSet room;
};

// Where image first differs from b's, as a text; empty when they are the same.
std::string difference(const Image& image, const RomBuilder& b) {
  for (uint32_t a = 0; a < Image::kSize; ++a) {
    if (image.getc(Address(a)).value() != b.at(a)) {
      std::ostringstream out;
      out << "at " << Address(a) << ": " << image.getc(Address(a)) << " instead of "
          << Byte(b.at(a));
      return out.str();
    }
  }
  return "";
}

// The count bytes of image from a on.
std::vector<uint8_t> bytes_at(const Image& image, uint32_t a, size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) bytes.push_back(image.getc(Address(a) + i).value());
  return bytes;
}

Credits::Text text(const std::string& title, const std::string& line1,
                   const std::string& line2) {
  return Credits::Text{title, line1, line2};
}

TEST(CreditsStringTest, RecordsReadAndWriteBack) {
  struct Case {
    std::vector<uint8_t> chars;  // the record's characters in the image
    std::string text;            // what they read as
    std::vector<uint8_t> back;   // what writing the text stores after the length byte
    std::string read_error;      // the ERROR of reading, if any
    std::string write_error;     // the ERROR of writing, if any
  };
  const Case cases[] = {
      {{0xda, 0xdb, 0xdc}, "ABC", {0xda, 0xdb, 0xdc}, "", ""},
      {{0xf3, 0xf4, 0xda}, "Z A", {0xf3, 0xf4, 0xda}, "", ""},
      {{0x07, 0xce, 0xcf}, "!/.", {0x07, 0xce, 0xcf}, "", ""},
      {{0xd0, 0xd5, 0xd9}, "059", {0xd0, 0xd5, 0xd9}, "", ""},
      // The second space code reads as a space and is written as the first.
      {{0xf5}, " ", {0xf4}, "", ""},
      // Length 0: an empty text, still reported as found.
      {{}, "", {}, "", ""},
      // An undecodable byte becomes a NUL, which writes as 0x00.
      {{0xda, 0x41, 0xdb},
       std::string("A\0B", 3),
       {0xda, 0x00, 0xdb},
       "Cannot decode byte '0x41'",
       std::string("Cannot encode character '") + '\0' + "'"},
      {{0xff}, std::string(1, '\0'), {0x00}, "Cannot decode byte '0xff'",
       std::string("Cannot encode character '") + '\0' + "'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RomBuilder b = base_image();
    credits_record_bytes(b, 0x15300, 0x47, c.chars);
    b.fill(0x15400, 8, 0xee);  // where the text is written back
    CreditsImage in(b);

    absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
    {
      InSequence in_order;
      if (!c.read_error.empty()) EXPECT_CALL(log, Log(LogSeverity::kError, _, c.read_error));
      EXPECT_CALL(log, Log(LogSeverity::kInfo, _,
                           "Found string at 0x015300 - [" + c.text + "]"));
      if (!c.write_error.empty()) EXPECT_CALL(log, Log(LogSeverity::kError, _, c.write_error));
    }
    log.StartCapturingLogs();
    EXPECT_EQ(read_string(in.image, Address(0x15300)), c.text);
    EXPECT_EQ(write_string(in.image, Address(0x15400), c.text), Address(0x15401 + c.back.size()));

    std::vector<uint8_t> expected = {static_cast<uint8_t>(c.back.size())};
    expected.insert(expected.end(), c.back.begin(), c.back.end());
    expected.push_back(0xee);  // the byte after the text is left alone
    EXPECT_EQ(bytes_at(in.image, 0x15400, expected.size()), expected);
  }
}

TEST(CreditsStringTest, WritingOnlyCases) {
  struct Case {
    std::string text;
    std::vector<uint8_t> stored;  // the length byte and the characters
    std::string error;            // the ERROR, if any
  };
  const Case cases[] = {
      {"abc", {0x03, 0xda, 0xdb, 0xdc}, ""},  // lower case as upper case
      {"Zz", {0x02, 0xf3, 0xf3}, ""},
      {"A?", {0x02, 0xda, 0x00}, "Cannot encode character '?'"},
      {"", {0x00}, ""},
      // Only the length modulo 256 counts: 256 characters store none.
      {std::string(256, 'A'), {0x00}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RomBuilder b = base_image();
    b.fill(0x15400, 8, 0xee);
    CreditsImage in(b);
    absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
    if (!c.error.empty()) EXPECT_CALL(log, Log(LogSeverity::kError, _, c.error));
    log.StartCapturingLogs();
    EXPECT_EQ(write_string(in.image, Address(0x15400), c.text), Address(0x15400) + c.stored.size());
    std::vector<uint8_t> expected = c.stored;
    expected.push_back(0xee);
    EXPECT_EQ(bytes_at(in.image, 0x15400, expected.size()), expected);
  }
}

TEST(CreditsStringTest, LongTextKeepsItsLengthModulo256) {
  CreditsImage in(base_image());
  const Address end = write_string(in.image, Address(0x15400), std::string(300, 'b'));
  EXPECT_EQ(end, Address(0x15400 + 1 + 44));
  EXPECT_EQ(bytes_at(in.image, 0x15400, 1), std::vector<uint8_t>{44});
  EXPECT_EQ(bytes_at(in.image, 0x15401, 44), std::vector<uint8_t>(44, 0xdb));
  EXPECT_EQ(bytes_at(in.image, 0x15401 + 44, 1), std::vector<uint8_t>{0x00});  // untouched
}

TEST(CreditsStringTest, EveryByteDecodesAsTheGameDrawsIt) {
  RomBuilder b = base_image();
  for (int v = 0; v < 256; ++v) {
    credits_record_bytes(b, 0x15400 + 4 * v, 0x47, {static_cast<uint8_t>(v)});
  }
  CreditsImage in(b);
  absl::ScopedMockLog log;
  EXPECT_CALL(log, Log(LogSeverity::kInfo, _, _)).Times(256);
  EXPECT_CALL(log, Log(LogSeverity::kError, _, _)).Times(256 - 41);  // 41 bytes decode
  log.StartCapturingLogs();
  for (int v = 0; v < 256; ++v) {
    SCOPED_TRACE(v);
    char expected = '\0';
    if (v == 0x07) expected = '!';
    if (v == 0xce) expected = '/';
    if (v == 0xcf) expected = '.';
    if (v >= 0xd0 && v <= 0xd9) expected = "0123456789"[v - 0xd0];
    if (v >= 0xda && v <= 0xf3) expected = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v - 0xda];
    if (v == 0xf4 || v == 0xf5) expected = ' ';
    EXPECT_EQ(read_string(in.image, Address(0x15400 + 4 * v)), std::string(1, expected));
  }
}

TEST(CreditsStringTest, NoRecordReadsEmptyAndSilently) {
  RomBuilder b = base_image();
  b.bytes(0x15300, {0x21, 0x47, 0x01, 0xda});  // not 0x22: no record
  b.bytes(0x3fffd, {0x21, 0x22, 0x47});
  CreditsImage in(b);
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  log.StartCapturingLogs();
  EXPECT_EQ(read_string(in.image, Address(0x15300)), "");
  EXPECT_EQ(read_string(in.image, Address(0x40000)), "");  // outside the image
}

// Entry 0: a title and one line. Entry 1: no title record, an empty first line and a
// second. Entry 2: a title and an empty line. Entry 3: the groups of entry 2. The rest
// point at nothing.
RomBuilder small_credits_image() {
  RomBuilder b = base_image();
  credits_title_group(b, 0x15300, "LINK");
  credits_lines_group(b, 0x15310, "HERO 1", "");
  b.bytes(0x15320, {0x00});  // a title pointer to this names no record
  credits_lines_group(b, 0x15330, "", "X");
  credits_title_group(b, 0x15340, "T");
  credits_lines_group(b, 0x15350, "", "");
  credits_table_entry(b, kCreditsTable, 0, 0x15300, 0x15310);
  credits_table_entry(b, kCreditsTable, 1, 0x15320, 0x15330);
  credits_table_entry(b, kCreditsTable, 2, 0x15340, 0x15350);
  credits_table_entry(b, kCreditsTable, 3, 0x15340, 0x15350);
  // Entries 4 to 8 keep pointer 0x0000: image address 0xc000, a zero byte.
  return b;
}

TEST(CreditsTableTest, ReadsEntriesThroughTheCreditsBankPointers) {
  const CreditsImage in(small_credits_image());
  Credits expected;
  expected.texts[0] = text("LINK", "HERO 1", "");
  expected.texts[1] = text("", "", "X");
  expected.texts[2] = text("T", "", "");
  expected.texts[3] = text("T", "", "");  // the same title group reads twice
  EXPECT_EQ(in.credits, expected);

  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  {
    InSequence in_order;
    EXPECT_CALL(log, Log(LogSeverity::kInfo, _, "Found string at 0x015300 - [LINK]"));
    EXPECT_CALL(log, Log(LogSeverity::kInfo, _, "Found string at 0x015310 - [HERO 1]"));
    // Entry 1's second record follows its empty first one.
    EXPECT_CALL(log, Log(LogSeverity::kInfo, _, "Found string at 0x015330 - []"));
    EXPECT_CALL(log, Log(LogSeverity::kInfo, _, "Found string at 0x015333 - [X]"));
    for (int i = 0; i < 2; ++i) {
      EXPECT_CALL(log, Log(LogSeverity::kInfo, _, "Found string at 0x015340 - [T]"));
      EXPECT_CALL(log, Log(LogSeverity::kInfo, _, "Found string at 0x015350 - []"));
    }
  }
  log.StartCapturingLogs();
  EXPECT_EQ(read_credits(in.image, kCreditsTableAddress), expected);
}

// Credits whose packed layout reads back as the same credits: an empty title only where
// the entries before have none either.
Credits packable_credits() {
  Credits c;
  c.texts[0] = text("", "A", "");
  c.texts[1] = text("B", "", "C");
  c.texts[2] = text("D", "", "");
  c.texts[3] = text("THE END", "1987 / 2024.", "");
  c.texts[4] = text("MUSIC", "SOMEONE", "SOMEONE ELSE!");
  c.texts[5] = text("0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", " ");
  c.texts[6] = text("X", "Y", "Z");
  c.texts[7] = text("LAST BUT", "ONE", "");
  c.texts[8] = text("LAST", "", "");
  return c;
}

// The packed credits, with the word before the table naming no record.
RomBuilder packed_image(const Credits& credits, uint32_t* end) {
  RomBuilder b = base_image();
  b.word_le(kCreditsTable - 4, 0x1234);  // image 0x1e234: zero, no record
  *end = credits_packed(b, kCreditsTable, credits);
  b.byte(*end, 0x4c);  // whatever the game keeps behind the credits
  return b;
}

TEST(CreditsTableTest, CommitWritesTheTableAndPacksTheGroupsBehindIt) {
  uint32_t end = 0;
  const RomBuilder b = packed_image(packable_credits(), &end);
  CreditsImage in(b);
  EXPECT_EQ(in.credits, packable_credits());
  EXPECT_EQ(in.room_end(), Address(end));

  // Wipe the room so that only what the commit writes is there.
  in.image.write(kCreditsTableAddress,
            std::vector<Byte>(end - kCreditsTable, Byte(0x00)));
  in.commit();
  EXPECT_EQ(difference(in.image, b), "");

  // The first three entries, byte by byte.
  const std::vector<uint8_t> table = {
      0x34, 0x12, 0x7d, 0x92,  // entry 0: the word before the table; lines at 0x1527d
      0x82, 0x92, 0x87, 0x92,  // entry 1: title at 0x15282, lines at 0x15287
      0x8f, 0x92, 0x94, 0x92,  // entry 2: title at 0x1528f, lines at 0x15294
  };
  EXPECT_EQ(bytes_at(in.image, 0x15259, table.size()), table);
  const std::vector<uint8_t> groups = {
      0x22, 0x8b, 0x01, 0xda, 0xff,                    // entry 0's lines: "A"
      0x22, 0x47, 0x01, 0xdb, 0xff,                    // entry 1's title: "B"
      0x22, 0x8b, 0x00, 0x22, 0xcb, 0x01, 0xdc, 0xff,  // entry 1's lines: "", "C"
      0x22, 0x47, 0x01, 0xdd, 0xff,                    // entry 2's title: "D"
      0x22, 0x8b, 0x00, 0xff,                          // entry 2's lines: both empty
  };
  EXPECT_EQ(bytes_at(in.image, 0x1527d, groups.size()), groups);
}

TEST(CreditsTableTest, EmptyTitleTakesThePointerOfTheEntryBefore) {
  Credits credits = packable_credits();
  credits.texts[6].title = "";  // packed, entry 6 shares entry 5's title group
  uint32_t end = 0;
  const RomBuilder good = packed_image(credits, &end);
  RomBuilder damaged = good;
  damaged.word_le(kCreditsTable + 4 * 6, 0x0000);  // entry 6's title: no record
  CreditsImage in(damaged);
  EXPECT_EQ(in.credits.texts[6], text("", "Y", "Z"));
  in.commit();
  EXPECT_EQ(difference(in.image, good), "");

  // Read as packed, the shared group gives entry 6 the title of entry 5.
  EXPECT_EQ(CreditsImage(good).credits.texts[6], text("0123456789", "Y", "Z"));
}

// The game's layout: entries 0, 1 and 2 share one title group, so writing one title
// group per entry needs 2 * 9 bytes more than loading read. fill 0xff bytes follow the
// groups, then a byte of other data.
RomBuilder shared_title_image(int fill, uint32_t* read_end) {
  RomBuilder b = base_image();
  const uint32_t shared = kCreditsTable + 36;
  uint32_t p = credits_title_group(b, shared, "ZELDA");  // 9 bytes
  for (int k = 0; k < 9; ++k) {
    const std::string n(1, static_cast<char>('1' + k));
    uint32_t title = shared;
    if (k >= 3) {
      title = p;
      p = credits_title_group(b, p, "TITLE " + n);
    }
    credits_table_entry(b, kCreditsTable, k, title, p);
    p = credits_lines_group(b, p, "LINE " + n, k % 2 == 0 ? "MORE " + n : "");
  }
  *read_end = p;
  b.fill(p, fill, 0xff);
  b.byte(p + fill, 0x4c);
  return b;
}

TEST(CreditsRoomTest, CommitWritesOnlyWhenTheCreditsFit) {
  struct Case {
    int fill;  // 0xff bytes behind the groups
    bool written;
  };
  const Case cases[] = {
      {0, false},
      {17, false},  // one byte short
      {18, true},   // exactly the room needed
      {40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    uint32_t read_end = 0;
    const RomBuilder b = shared_title_image(c.fill, &read_end);
    CreditsImage in(b);
    EXPECT_EQ(in.credits.texts[2], text("ZELDA", "LINE 3", "MORE 3"));
    EXPECT_EQ(in.room_end(), Address(read_end + c.fill));
    const uint32_t needed = read_end - kCreditsTable + 18;

    absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
    if (!c.written) {
      std::ostringstream message;
      message << "Credits left as loaded: they need " << needed
              << " bytes at 0x015259 but their room holds " << needed - 18 + c.fill
              << " (it ends at " << Address(read_end + c.fill) << ")";
      EXPECT_CALL(log, Log(LogSeverity::kWarning, _, message.str()));
    }
    log.StartCapturingLogs();
    in.commit();

    RomBuilder expected = b;
    if (c.written) {
      EXPECT_EQ(credits_packed(expected, kCreditsTable, in.credits),
                kCreditsTable + needed);
    }
    EXPECT_EQ(difference(in.image, expected), "");
  }
}

TEST(CreditsRoomTest, UnloadedRomHasNoRoomAndWritesNothing) {
  CreditsImage in;
  EXPECT_EQ(in.credits, Credits());
  EXPECT_EQ(in.room_end(), kCreditsTableAddress);
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(LogSeverity::kWarning, _,
                       "Credits left as loaded: they need 72 bytes at 0x015259 but their "
                       "room holds 0 (it ends at 0x015259)"));
  log.StartCapturingLogs();
  in.commit();
  EXPECT_EQ(difference(in.image, RomBuilder()), "");  // all zero still
}

// The room is the bytes read: a pointer that leads to no record, far behind the groups,
// adds its one byte (and the 0xff bytes right behind it), not the other data between. Here
// the groups need more bytes than loading read, which the room does not hold, so the
// credits stay as loaded.
TEST(CreditsRoomTest, APointerToNoRecordAddsOnlyItsByte) {
  uint32_t read_end = 0;
  RomBuilder b = shared_title_image(0, &read_end);
  b.fill(read_end, 0x40, 0x4c);  // other data behind the groups
  const uint32_t stray = read_end + 0x40;
  b.byte(stray, 0x00);  // no record
  b.fill(stray + 1, 8, 0xff);
  // Entry 8's title now leads there, and its old title group is read no more.
  const uint32_t title8 = (b.at(kCreditsTable + 32) | b.at(kCreditsTable + 33) << 8) + 0xc000;
  b.word_le(kCreditsTable + 4 * 8, test::credits_pointer(stray));
  const CreditsImage in(b);
  EXPECT_EQ(in.credits.texts[8].title, "");
  EXPECT_EQ(in.room_end(), Address(title8));
  EXPECT_TRUE(in.room.contains(Address(read_end - 1)));
  EXPECT_TRUE(in.room.contains(Address(stray)));
  EXPECT_TRUE(in.room.contains(Address(stray + 8)));  // and the 0xff behind it
  EXPECT_FALSE(in.room.contains(Address(read_end)));
  EXPECT_FALSE(in.room.contains(Address(stray - 1)));

  CreditsImage committed = in;
  absl::ScopedMockLog log(absl::MockLogDefault::kDisallowUnexpected);
  EXPECT_CALL(log, Log(LogSeverity::kWarning, _, ::testing::StartsWith("Credits left as loaded")));
  log.StartCapturingLogs();
  committed.commit();
  log.StopCapturingLogs();
  EXPECT_EQ(difference(committed.image, b), "");
}

}  // namespace
}  // namespace ostinato

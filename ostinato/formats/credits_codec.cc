// The end credits in the image: the game's character encoding, the credits table and the
// screen-text records it points at.
//
// Text record: 0x22 and the low byte of the screen position (2 bytes), the number of
// characters n (1 byte), the characters (n bytes). A group is a run of records and 0xff.
// Table entry: title group pointer, lines group pointer (2 bytes each, low byte first),
// CPU addresses of the credits bank: pointer p names Address p + 0xc000.
//
// Example: the record 0x22 0x47 0x03 0xda 0xdb 0xdc reads as "ABC".
#include "ostinato/formats/credits_codec.h"

#include <cstdint>
#include <string>

#include "absl/log/log.h"
#include "ostinato/image/logging.h"

namespace ostinato {
namespace {

// The high byte of every record's screen position; reading tests it.
constexpr Byte kRecordMark{0x22};
// The low bytes of the screen positions that writing uses: title, first and second line.
constexpr Byte kTitlePosition{0x47};
constexpr Byte kLine1Position{0x8b};
constexpr Byte kLine2Position{0xcb};
// The byte that closes a group.
constexpr Byte kGroupEnd{0xff};
// The bytes of one table entry, and of the whole table.
constexpr int kEntrySize = 4;
constexpr int kTableSize = Credits::kEntries * kEntrySize;
// A credits pointer is Address - this, in 16 bits.
constexpr uint32_t kCreditsBankBase = 0xc000;

// The character of a byte; false when the byte is not a character of the game.
bool decode_char(uint8_t b, char* c) {
  if (b == 0x07) {
    *c = '!';
  } else if (b == 0xce) {
    *c = '/';
  } else if (b == 0xcf) {
    *c = '.';
  } else if (b >= 0xd0 && b <= 0xd9) {
    *c = static_cast<char>('0' + (b - 0xd0));
  } else if (b >= 0xda && b <= 0xf3) {
    *c = static_cast<char>('A' + (b - 0xda));
  } else if (b == 0xf4 || b == 0xf5) {
    *c = ' ';
  } else {
    return false;
  }
  return true;
}

// The byte of a character, lower case as upper case; false when the game has none.
bool encode_char(char c, uint8_t* b) {
  if (c == '!') {
    *b = 0x07;
  } else if (c == '/') {
    *b = 0xce;
  } else if (c == '.') {
    *b = 0xcf;
  } else if (c >= '0' && c <= '9') {
    *b = static_cast<uint8_t>(0xd0 + (c - '0'));
  } else if (c >= 'A' && c <= 'Z') {
    *b = static_cast<uint8_t>(0xda + (c - 'A'));
  } else if (c >= 'a' && c <= 'z') {
    *b = static_cast<uint8_t>(0xda + (c - 'a'));
  } else if (c == ' ') {
    *b = 0xf4;
  } else {
    return false;
  }
  return true;
}

// The image address that a credits pointer names.
Address from_pointer(LittleEndianWord p) { return Address(p.value() + kCreditsBankBase); }

// The credits pointer of an image address.
LittleEndianWord to_pointer(Address a) {
  return LittleEndianWord(static_cast<uint16_t>(a.value() - kCreditsBankBase));
}

// The number of characters that a text takes in its record.
int stored_length(const std::string& text) { return static_cast<int>(text.size() % 256); }

// The bytes commit_credits writes for entry: its groups, the table entry not counted.
int64_t encoded_size(const Credits::Text& entry) {
  int64_t size = 0;
  if (!entry.title.empty()) size += 3 + stored_length(entry.title) + 1;
  size += 3 + stored_length(entry.line1);
  if (!entry.line2.empty()) size += 3 + stored_length(entry.line2);
  return size + 1;
}

}  // namespace

std::string read_string(const Image& image, Address a) {
  if (a.value() >= Image::kSize || image.getc(a) != kRecordMark) return "";
  const int n = image.getc(a + 2).value();
  std::string text;
  for (int i = 0; i < n; ++i) {
    const Byte b = image.getc(a + 3 + i);
    char c = '\0';
    if (!decode_char(b.value(), &c)) LOG(ERROR) << "Cannot decode byte '" << b << "'";
    text.push_back(c);
  }
  OSTINATO_INFO << "Found string at " << a << " - [" << text << "]";
  return text;
}

Address write_string(Image& image, Address a, const std::string& text) {
  const int n = stored_length(text);
  image.putc(a, Byte(static_cast<uint8_t>(n)));
  for (int i = 0; i < n; ++i) {
    uint8_t b = 0x00;
    if (!encode_char(text[i], &b)) LOG(ERROR) << "Cannot encode character '" << text[i] << "'";
    image.putc(a + 1 + i, Byte(b));
  }
  return a + 1 + n;
}

Credits read_credits(const Image& image, Address table) {
  Credits credits;
  for (int k = 0; k < Credits::kEntries; ++k) {
    const Address e = table + kEntrySize * k;
    Credits::Text& entry = credits.texts[k];
    entry.title = read_string(image, from_pointer(image.getw(e)));
    const Address lines = from_pointer(image.getw(e + 2));
    entry.line1 = read_string(image, lines);
    // The second record, when there is one, follows the first line's characters.
    entry.line2 = read_string(image, lines + 3 + static_cast<int64_t>(entry.line1.size()));
  }
  return credits;
}

ByteSet credits_room(const Image& image, Address table) {
  ByteSet room;
  // Adds count bytes from a on and the 0xff bytes right behind them: unused space in the
  // image is filled with 0xff, and it belongs to the room too.
  const auto take = [&image, &room](Address a, uint64_t count) {
    uint64_t end = uint64_t{a.value()} + count;
    if (end < Image::kSize) {
      end += leading_run(image.bytes(Address(static_cast<uint32_t>(end)), Image::kSize),
                         kGroupEnd.value());
    }
    if (end > Image::kSize) end = Image::kSize;
    if (end > a.value()) room.add(a, end - a.value());
  };
  take(table, kTableSize);
  // Takes what read_string(a) looks at; gives the record's length.
  const auto look = [&image, &take](Address a) -> int {
    if (a.value() >= Image::kSize) return 0;
    const bool record = image.getc(a) == kRecordMark;
    const int n = record ? image.getc(a + 2).value() : 0;
    take(a, record ? 3 + n : 1);
    return n;
  };
  for (int k = 0; k < Credits::kEntries; ++k) {
    const Address e = table + kEntrySize * k;
    look(from_pointer(image.getw(e)));
    const Address lines = from_pointer(image.getw(e + 2));
    look(lines + 3 + look(lines));
  }
  return room;
}

Address credits_room_end(const ByteSet& room, Address table) {
  for (const Region& run : room.runs()) {
    if (run.contains(table)) return run.end;
  }
  return table;
}

namespace {

// The bytes that commit_credits needs for credits at a table: the table and every group.
int64_t credits_size(const Credits& credits) {
  int64_t needed = kTableSize;
  for (const Credits::Text& entry : credits.texts) needed += encoded_size(entry);
  return needed;
}

// The bytes from table up to room_end, the end of the credits' room; 0 when table lies
// outside the room.
int64_t credits_room(Address table, Address room_end) {
  return table >= kCreditsTableAddress && room_end > table
             ? room_end.value() - table.value()
             : 0;
}

}  // namespace

Address credits_write_end(const Credits& credits, Address table, Address room_end) {
  const int64_t needed = credits_size(credits);
  return needed > credits_room(table, room_end) ? table : table + needed;
}

void write_credits(Image& image, const Credits& credits, Address table, Address room_end) {
  if (credits_write_end(credits, table, room_end) == table) {
    LOG(WARNING) << "Credits left as loaded: they need " << credits_size(credits)
                 << " bytes at " << table << " but their room holds "
                 << credits_room(table, room_end) << " (it ends at "
                 << room_end << ")";
    return;
  }

  Address p = table + kTableSize;
  for (int k = 0; k < Credits::kEntries; ++k) {
    const Address e = table + kEntrySize * k;
    const Credits::Text& entry = credits.texts[k];
    if (!entry.title.empty()) {
      image.putw(e, to_pointer(p));
      image.putc(p, kRecordMark);
      image.putc(p + 1, kTitlePosition);
      const Address q = write_string(image, p + 2, entry.title);
      image.putc(q, kGroupEnd);
      p = q + 1;
    } else {
      // No title group: the entry shows the title of the entry before it.
      image.putc(e, image.getc(e - 4));
      image.putc(e + 1, image.getc(e - 3));
    }
    image.putw(e + 2, to_pointer(p));
    image.putc(p, kRecordMark);
    image.putc(p + 1, kLine1Position);
    Address q = write_string(image, p + 2, entry.line1);
    if (!entry.line2.empty()) {
      image.putc(q, kRecordMark);
      image.putc(q + 1, kLine2Position);
      q = write_string(image, q + 2, entry.line2);
    }
    image.putc(q, kGroupEnd);
    p = q + 1;
  }
}

}  // namespace ostinato

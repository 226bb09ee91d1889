// The byte-order marks of the Unicode encodings, and the NUL bytes of the wide ones.
#include "ostinato/music_text/text_encoding.h"

#include <array>

namespace ostinato {
namespace {

// A byte-order mark and its encoding; the longer marks come first, since the UTF-32
// little-endian mark begins with the UTF-16 one.
struct Mark {
  const char* bytes;
  size_t size;
  const char* encoding;  // null for UTF-8, which is read
};
constexpr std::array<Mark, 5> kMarks = {{
    {"\xff\xfe\x00\x00", 4, "UTF-32 (little-endian)"},
    {"\x00\x00\xfe\xff", 4, "UTF-32 (big-endian)"},
    {"\xef\xbb\xbf", 3, nullptr},
    {"\xff\xfe", 2, "UTF-16 (little-endian)"},
    {"\xfe\xff", 2, "UTF-16 (big-endian)"},
}};

constexpr char kSaveAs[] = ": save it as UTF-8 or ASCII";

}  // namespace

std::string check_encoding(std::string* first_line) {
  // A ROM file's header starts "NES" and 0x1a: the image given where the text belongs.
  if (first_line->compare(0, 4, "NES\x1a", 4) == 0) {
    return "this is a ROM image (it starts with NES and 0x1a), not a music text: name the "
           "image with --rom, and give a music text or none";
  }
  for (const Mark& mark : kMarks) {
    if (first_line->compare(0, mark.size, mark.bytes, mark.size) != 0) continue;
    if (mark.encoding == nullptr) {
      first_line->erase(0, mark.size);
      break;
    }
    return std::string("the music text is ") + mark.encoding + ", which modder cannot read" +
           kSaveAs;
  }
  if (first_line->find('\0') != std::string::npos) {
    return std::string("the music text has NUL bytes in its first line, as UTF-16 and UTF-32 "
                       "text has, which modder cannot read") +
           kSaveAs;
  }
  return "";
}

}  // namespace ostinato

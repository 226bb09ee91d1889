// A stream buffer over bytes held elsewhere, such as a music text read whole into memory.
// It reads them without a copy, and shows read_line (reader.h) what is left, so that a long
// line is taken at once rather than byte by byte.
//
// Example:
//   std::string bytes = "song TownTheme\n";
//   TextBuffer buffer;
//   buffer.reset(&bytes[0], bytes.size());
//   std::istream input(&buffer);
//   read_line(input);   // "song TownTheme"
#ifndef OSTINATO_MUSIC_TEXT_TEXT_BUFFER_H_
#define OSTINATO_MUSIC_TEXT_TEXT_BUFFER_H_

#include <cstddef>
#include <streambuf>

#include "absl/strings/string_view.h"

namespace ostinato {

class TextBuffer : public std::streambuf {
 public:
  // Reads the size bytes at data from their start; they must outlive the reading.
  void reset(char* data, size_t size) { setg(data, data, data + size); }
  // The bytes not read yet.
  absl::string_view unread() const {
    return absl::string_view(gptr(), static_cast<size_t>(egptr() - gptr()));
  }
  // Counts the first n of them (at most unread().size()) as read.
  void skip(size_t n) { setg(eback(), gptr() + n, egptr()); }
};

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_TEXT_BUFFER_H_

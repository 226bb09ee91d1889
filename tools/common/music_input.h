// Where modder and soundcheck read a music text from: a file, or standard input for "-".
// The whole text is read before any line is carried out, up to kMaxMusicTextBytes, so
// that a text that never ends (/dev/zero, a FIFO kept open) is refused, not read forever;
// a regular file longer than that is refused by its size, unread.
//
// Example:
//   MusicText text;
//   const std::string error = read_music_input(path, &text);
//   if (!error.empty()) ...;              // nothing of the text was carried out
//   process_modfile(rom, text.stream(), music_input_name(path));
#ifndef TOOLS_COMMON_MUSIC_INPUT_H_
#define TOOLS_COMMON_MUSIC_INPUT_H_

#include <cstddef>
#include <istream>
#include <string>

#include "ostinato/music_text/text_buffer.h"

namespace ostinato {

// The path that names standard input.
inline bool is_standard_input(const std::string& path) { return path == "-"; }

// The longest music text read: 64 MiB, far beyond the 25 songs that an image holds.
inline constexpr size_t kMaxMusicTextBytes = size_t{64} << 20;

// A music text read into memory, and a stream that reads it line by line without a copy.
class MusicText {
 public:
  MusicText() : stream_(&buffer_) {}
  MusicText(const MusicText&) = delete;
  MusicText& operator=(const MusicText&) = delete;

  // The bytes read.
  const std::string& bytes() const { return bytes_; }
  // A stream over bytes(), from their start; valid while this lives.
  std::istream& stream() { return stream_; }
  // Frees the bytes once they are read: bytes() is empty then, and stream() at its end.
  void release() {
    std::string().swap(bytes_);
    buffer_.reset(&bytes_[0], 0);
  }

 private:
  friend std::string read_music_input(const std::string& path, MusicText* text);
  std::string bytes_;
  TextBuffer buffer_;  // reads bytes_ as they are
  std::istream stream_;
};

// Reads the whole music text at path into *text. For "-", standard input, with a WARNING
// first when that is a terminal (kTerminalInputWarning: the user is to type the text, and
// how to end it). A file that cannot be opened, or a folder, is FATAL with the path and
// the reason ("Cannot open music text <path>: <reason>"), and so is a standard output that
// is the text's file ("Cannot write standard output: it is the music text <path>"). Returns "" when the text was
// read, else the message: "Cannot read the music text from standard input: <reason>",
// "Cannot read the music text <path>: <reason>", or, past kMaxMusicTextBytes, "Music text
// <name> is longer than 67108864 bytes (64 MiB), the most that is read".
std::string read_music_input(const std::string& path, MusicText* text);
extern const char kTerminalInputWarning[];

// The name that messages give the music text at path: "<stdin>" for "-", else path.
std::string music_input_name(const std::string& path);

}  // namespace ostinato

#endif  // TOOLS_COMMON_MUSIC_INPUT_H_

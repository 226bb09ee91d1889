// The music text from a file or from standard input, read whole and bounded.
#include "tools/common/music_input.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "absl/log/log.h"
#include "ostinato/image/file_io.h"
#include "ostinato/music_text/reader.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ostinato {
namespace {

// Reads a music text whole into a MusicText, choosing between descriptor 0 and a file opened here,
// then points the text's buffer and stream at the bytes. A file that cannot be opened ends the
// process, while a failed read or an overlong text is returned as a message. Only the descriptor
// opened here is closed; standard input stays open.
void close_descriptor(int fd) {
#ifdef _WIN32
  _close(fd);
#else
  ::close(fd);
#endif
}

}  // namespace

const char kTerminalInputWarning[] =
    "Reading the music text from standard input, a terminal: type it and end it with "
    "Ctrl-D at the start of a line (Ctrl-C stops without writing anything)";

std::string read_music_input(const std::string& path, MusicText* text) {
  const bool from_stdin = is_standard_input(path);
  if (output_is_input("-", path)) {
    LOG(QFATAL) << "Cannot write standard output: it is the music text "
                << (from_stdin ? "on standard input" : path);
  }
  std::string error;
  uint64_t size = 0;
  if (from_stdin) {
    if (is_terminal(0)) LOG(WARNING) << kTerminalInputWarning;
    struct stat st;
    // A folder opens as standard input (</), and reads as an error or as nothing.
    if (::fstat(0, &st) == 0 && S_ISDIR(st.st_mode)) {
      error = std::strerror(EISDIR);
    } else {
      error = read_descriptor(0, kMaxMusicTextBytes, &text->bytes_, &size);
    }
  } else {
    struct stat st;
    // Cleared so that an error left by an earlier call is not reported as the reason; if it is
    // still 0 after a failure, the general wording is used.
    errno = 0;
    int fd = -1;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
    } else {
      fd = open_for_reading(path);
    }
    if (fd < 0) {
      LOG(QFATAL) << "Cannot open music text " << path << ": "
                  << (errno != 0 ? std::strerror(errno) : "cannot be opened");
    }
    // A regular file that is too long is refused by its size, without reading 64 MiB of it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) > kMaxMusicTextBytes) {
      // With error still empty, this size alone makes too_long true below.
      size = static_cast<uint64_t>(st.st_size);
    } else {
      error = read_descriptor(fd, kMaxMusicTextBytes, &text->bytes_, &size);
    }
    close_descriptor(fd);
  }
  // Exactly 67108864 bytes are accepted; 67108865 are too long.
  const bool too_long = error.empty() && size > kMaxMusicTextBytes;
  if (too_long) text->bytes_.clear();
  // This has to follow the last change to bytes_, because the buffer reads the string in place and
  // a reallocation would leave it pointing at freed memory.
  text->buffer_.reset(&text->bytes_[0], text->bytes_.size());
  // Drops end-of-file and failure flags left by earlier reading.
  text->stream_.clear();
  if (too_long) {
    return "Music text " + music_input_name(path) + " is longer than " +
           std::to_string(kMaxMusicTextBytes) + " bytes (64 MiB), the most that is read";
  }
  if (error.empty()) return "";
  return from_stdin ? "Cannot read the music text from standard input: " + error
                    : "Cannot read the music text " + path + ": " + error;
}

std::string music_input_name(const std::string& path) {
  return is_standard_input(path) ? kStdinName : path;
}

}  // namespace ostinato

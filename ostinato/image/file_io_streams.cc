// The standard streams' side of file_io.h: std::cout through a buffer that keeps the
// reason of a failed write, and the checks of standard output and input at the end. The
// same on POSIX systems and Windows: it writes through write_fd and asks is_terminal, and
// the C library's fstat tells a closed descriptor on both.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>

#include "ostinato/image/file_io.h"

namespace ostinato {
namespace {

std::string reason(int error) { return std::strerror(error); }

// std::cout's buffer after watch_stdout: writes with write_fd and keeps the first error.
class StdoutBuffer : public std::streambuf {
 public:
  StdoutBuffer() : line_buffered_(is_terminal(1)) { setp(buffer_, buffer_ + sizeof buffer_); }
  // The reason of the first failed write; empty when none failed.
  const std::string& error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!flush_buffer()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
      if (line_buffered_ && c == '\n' && !flush_buffer()) return traits_type::eof();
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize put = std::streambuf::xsputn(s, n);
    if (line_buffered_ && std::memchr(s, '\n', static_cast<size_t>(put)) != nullptr) {
      flush_buffer();
    }
    return error_.empty() ? put : 0;
  }
  int sync() override { return flush_buffer() ? 0 : -1; }

 private:
  // Writes what is buffered; after a failure, drops it and every later byte.
  bool flush_buffer() {
    const size_t size = static_cast<size_t>(pptr() - pbase());
    if (size > 0 && error_.empty()) error_ = write_fd(1, absl::string_view(pbase(), size));
    setp(buffer_, buffer_ + sizeof buffer_);
    return error_.empty();
  }

  char buffer_[1 << 16];
  const bool line_buffered_;
  std::string error_;
};

StdoutBuffer* watched_stdout = nullptr;

}  // namespace

void watch_stdout() {
  if (watched_stdout != nullptr) return;
  watched_stdout = new StdoutBuffer();  // lives to the end: output at exit goes through it
  std::cout.rdbuf(watched_stdout);
}

std::string close_stdout() {
  std::cout.flush();
  if (watched_stdout != nullptr && !watched_stdout->error().empty()) {
    std::fclose(stdout);
    return watched_stdout->error();
  }
  const bool stream_failed = std::cout.bad();
  errno = 0;
  const bool flush_failed = std::fflush(stdout) != 0;
  int error = errno;
  const bool failed = stream_failed || flush_failed || std::ferror(stdout) != 0;
  // A write to a closed standard output fails with EBADF and is caught above; closing it
  // then fails the same way, which alone says nothing was lost.
  struct stat st;
  if (failed && error == 0) error = ::fstat(1, &st) != 0 && errno == EBADF ? EBADF : EIO;
  errno = 0;
  if (std::fclose(stdout) != 0 && errno != EBADF && !failed) return reason(errno);
  return failed ? reason(error) : "";
}

}  // namespace ostinato

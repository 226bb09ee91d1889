// The standard-stream checks of file_io.h, the same on every system: they need only the
// C and C++ streams.
#include "ostinato/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace ostinato {

std::string close_stdout() {
  std::cout.flush();
  const bool stream_ok = static_cast<bool>(std::cout);
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout) || !stream_ok) {
    const int error = errno != 0 ? errno : EIO;
    std::fclose(stdout);
    return std::strerror(error);
  }
  // Closed from the start (EBADF) with nothing written to it: nothing was lost.
  if (std::fclose(stdout) != 0 && errno != EBADF) return std::strerror(errno);
  return "";
}

std::string stdin_error() {
  if (!std::cin.bad() && !std::ferror(stdin)) return "";
  return std::strerror(errno != 0 ? errno : EIO);
}

}  // namespace ostinato

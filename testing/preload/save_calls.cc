// A library for LD_PRELOAD in tests of how a save meets the file system.
//   OSTINATO_BLOCK_FSYNC_FIFO=<fifo>: the first fsync writes one byte to the FIFO and then
//     waits for a signal forever, so that a test learns that the save's temporary file is
//     complete and holds the save at that point.
//   OSTINATO_DELAY_FOLDER_FSYNC_FIFO=<fifo>: each fsync of a folder (the rename is done)
//     writes one byte to the FIFO and then waits 300 ms before it syncs, so that a test can
//     send a signal while the save completes.
//   OSTINATO_SAVE_CALLS_LOG=<file>: each fsync and rename appends a line to the file:
//     "fsync file", "fsync folder" or "rename", in the order the calls are made.
// Without the variables fsync and rename are the system's.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <cstring>

namespace {

// Appends line to the log that OSTINATO_SAVE_CALLS_LOG names, when it names one.
void log_call(const char* line) {
  const char* log = std::getenv("OSTINATO_SAVE_CALLS_LOG");
  if (log == nullptr || log[0] == '\0') return;
  const int out = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (out < 0) return;
  const size_t size = std::strlen(line);
  if (::write(out, line, size) != static_cast<ssize_t>(size)) ::_exit(125);
  ::close(out);
}

// The next definition of name after this library's: the system's.
template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  const char* fifo = std::getenv("OSTINATO_BLOCK_FSYNC_FIFO");
  if (fifo != nullptr && fifo[0] != '\0') {
    const int out = ::open(fifo, O_WRONLY);
    if (out >= 0) {
      if (::write(out, "x", 1) != 1) ::_exit(125);
      ::close(out);
    }
    for (;;) ::pause();
  }
  struct stat st;
  const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  const char* delay_fifo = std::getenv("OSTINATO_DELAY_FOLDER_FSYNC_FIFO");
  if (folder && delay_fifo != nullptr && delay_fifo[0] != '\0') {
    const int out = ::open(delay_fifo, O_WRONLY);
    if (out >= 0) {
      if (::write(out, "x", 1) != 1) ::_exit(125);
      ::close(out);
    }
    struct timespec delay = {0, 300 * 1000 * 1000};
    while (::nanosleep(&delay, &delay) != 0) {
    }
  }
  log_call(folder ? "fsync folder\n" : "fsync file\n");
  static const auto system_fsync = next<int (*)(int)>("fsync");
  return system_fsync(fd);
}

extern "C" int rename(const char* from, const char* to) {
  log_call("rename\n");
  static const auto system_rename = next<int (*)(const char*, const char*)>("rename");
  return system_rename(from, to);
}

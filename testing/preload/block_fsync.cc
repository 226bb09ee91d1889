// A library for LD_PRELOAD in tests of a save that a signal interrupts. With
// OSTINATO_BLOCK_FSYNC_FIFO naming a FIFO, the first fsync writes one byte to it and then
// waits for a signal forever: the test learns that the save's temporary file is complete
// and held at a known point. Without the variable fsync is the system's.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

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
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

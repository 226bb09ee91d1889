// POSIX file calls: the save and the writes of file_io.h; reading is in file_read.cc, the
// names in file_names.cc.
#include "ostinato/image/file_io.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "absl/log/log.h"
#include "ostinato/image/path_posix.h"

namespace ostinato {
namespace {

using posix::folder_of;
using posix::name_of;

// The signals that remove the temporary file before they end the process.
constexpr int kCleanupSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The longest piece of the target's name in the temporary name.
constexpr size_t kNamePrefix = 32;

// The temporary file to remove on a signal: a fixed buffer, because the handler may only
// make async-signal-safe calls. Empty when no save is under way.
char temp_path[PATH_MAX + 1];

void remove_temp_and_reraise(int signal_number) {
  if (temp_path[0] != '\0') ::unlink(temp_path);
  // The handler was installed with SA_RESETHAND: raised again, the signal takes its
  // default action once the handler returns, and the exit status is the signal's.
  ::raise(signal_number);
}

// The cleanup signals as a set.
sigset_t cleanup_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kCleanupSignals) sigaddset(&set, s);
  return set;
}

// Whether a save has blocked the cleanup signals from its rename on, and the mask from
// before that, which release_held_signals restores.
bool signals_held = false;
sigset_t mask_before_hold;

// Blocks the cleanup signals for good (until release_held_signals): the rename is about
// to replace the target, and the process is to end as one whose save is complete.
void hold_signals() {
  if (signals_held) return;
  const sigset_t set = cleanup_set();
  pthread_sigmask(SIG_BLOCK, &set, &mask_before_hold);
  signals_held = true;
}

// Blocks the cleanup signals while it lives, so that the temporary name and the handlers
// change together.
class SignalBlock {
 public:
  SignalBlock() {
    const sigset_t set = cleanup_set();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// While it lives, TERM, INT and HUP remove the file that create() made and a write past
// the file-size limit fails with EFBIG instead of ending the process. Signals that were
// ignored stay so.
class TempFileGuard {
 public:
  TempFileGuard() {
    SignalBlock block;
    temp_path[0] = '\0';
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = remove_temp_and_reraise;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kCount; ++i) {
      sigaction(kCleanupSignals[i], nullptr, &old_[i]);
      if (old_[i].sa_handler != SIG_IGN) sigaction(kCleanupSignals[i], &action, nullptr);
    }
    struct sigaction ignore;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old_xfsz_);
  }
  ~TempFileGuard() {
    SignalBlock block;
    for (size_t i = 0; i < kCount; ++i) sigaction(kCleanupSignals[i], &old_[i], nullptr);
    sigaction(SIGXFSZ, &old_xfsz_, nullptr);
    temp_path[0] = '\0';
  }

  // Creates the file of template (mkostemp) and records its name for the handler, with the
  // signals blocked: the file never exists unrecorded, the name is never half copied.
  int create(std::string* name) {
    SignalBlock block;
    const int fd = ::mkostemp(&(*name)[0], O_CLOEXEC);
    if (fd >= 0) std::snprintf(temp_path, sizeof temp_path, "%s", name->c_str());
    return fd;
  }

 private:
  static constexpr size_t kCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];
  struct sigaction old_[kCount];
  struct sigaction old_xfsz_;
};

std::string reason(int error) { return std::strerror(error); }

// Writes all of data to fd; false with errno set when that fails.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes the pieces of contents to fd. "" when all were written; else the system's reason
// for the write that failed (in *error too), or the contents' own reason (*error 0).
std::string write_pieces(int fd, PieceContents contents, int* error) {
  *error = 0;
  std::string problem = contents([fd, error](absl::string_view piece) {
    if (write_all(fd, piece.data(), piece.size())) return true;
    *error = errno;
    return false;
  });
  if (*error != 0) return reason(*error);
  return problem;
}

// Writes contents into the existing file at path that is not a regular file.
std::string write_into(const std::string& path, PieceContents contents) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return reason(errno);
  int error = 0;
  std::string problem = write_pieces(fd, contents, &error);
  if (::close(fd) != 0 && problem.empty()) problem = reason(errno);
  return problem;
}

// Gives the file at fd the owner and group of existing where the process may, and says
// in a WARNING what it could not keep.
void keep_owner(int fd, const struct stat& existing, const std::string& path) {
  if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid()) return;
  if (::fchown(fd, existing.st_uid, existing.st_gid) == 0) return;
  const int error = errno;
  const bool group_kept = ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) == 0;
  struct stat now;
  ::fstat(fd, &now);
  LOG(WARNING) << "Saving " << path << " as a new file owned by " << now.st_uid << ":"
               << now.st_gid << ": its owner " << (group_kept ? "" : "and group ")
               << existing.st_uid << ":" << existing.st_gid << " cannot be kept ("
               << reason(error) << ")";
}

// Writes contents to a temporary file beside target and renames it over target.
std::string replace(const std::string& target, const struct stat* existing,
                    const std::string& path, PieceContents contents) {
  const std::string folder = folder_of(target);
  std::string temp = folder + "/" + name_of(target).substr(0, kNamePrefix) + ".XXXXXX";
  if (temp.size() > PATH_MAX) return reason(ENAMETOOLONG);
  TempFileGuard guard;
  const int fd = guard.create(&temp);
  if (fd < 0) return reason(errno);
  mode_t mode;
  if (existing != nullptr) {
    keep_owner(fd, *existing, path);
    mode = existing->st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // A failure of the contents themselves is no system error: it is returned as it is.
  int error = 0;
  std::string problem;
  bool ok = ::fchmod(fd, mode) == 0;
  if (!ok) error = errno;
  if (ok) {
    problem = write_pieces(fd, contents, &error);
    ok = problem.empty();
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  // From the rename on, the new file may be in place: a signal then waits for the save to
  // be complete, so that dying by it always means the old file. The handler cannot run
  // from here on, so the temporary name is forgotten first.
  if (ok) {
    hold_signals();
    temp_path[0] = '\0';
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return error != 0 || problem.empty() ? reason(error) : problem;
  }
  // The rename is durable once the folder is on disk; a folder that cannot be synced
  // (EINVAL: the file system does not support it) has nothing more to give. One that
  // cannot be opened (it may be written but not read) holds the new file all the same:
  // the save is done, only its surviving a power cut is not known.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    LOG(WARNING) << "Saved " << path << ", but its folder could not be opened to sync it ("
                 << reason(errno) << "): a power cut before the system writes the folder"
                 << " out may undo the save";
    return "";
  }
  const bool synced = ::fsync(dir) == 0 || errno == EINVAL;
  error = errno;
  ::close(dir);
  return synced ? "" : reason(error);
}

}  // namespace

void release_held_signals() {
  if (!signals_held) return;
  signals_held = false;
  pthread_sigmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void remove_pending_temp_file() {
  if (temp_path[0] != '\0') ::unlink(temp_path);
}

std::string write_fd(int fd, absl::string_view contents) {
  return write_all(fd, contents.data(), contents.size()) ? "" : reason(errno);
}

std::string write_fd_pieces(int fd, PieceContents contents) {
  int error = 0;
  return write_pieces(fd, contents, &error);
}

std::string save_file(const std::string& path, absl::string_view contents) {
  return save_file_pieces(path, [contents](PutPiece put) {
    put(contents);
    return std::string();
  });
}

std::string save_file_pieces(const std::string& path, PieceContents contents) {
  struct stat st;
  // What the name opens (links followed by the system, /proc's too, as /dev/stdout is one
  // to a pipe) decides first: a device, FIFO or socket is written into by that name.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return S_ISDIR(st.st_mode) ? reason(EISDIR) : write_into(path, contents);
  }
  const std::string target = resolve_links(path);
  if (target.empty()) return reason(ELOOP);
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) return reason(errno);
    return replace(target, nullptr, path, contents);
  }
  if (S_ISDIR(st.st_mode)) return reason(EISDIR);
  if (!S_ISREG(st.st_mode)) return write_into(target, contents);
  return replace(target, &st, path, contents);
}

}  // namespace ostinato

// POSIX file calls: reading, the save of file_io.h and the file names it follows.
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

namespace ostinato {
namespace {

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

// Reads up to size bytes from fd into destination, to the end of the input; the number
// read, or -1 with errno set on a read error.
int64_t read_up_to(int fd, char* destination, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, destination + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

// The folder part of path ("." when there is none) and the name part.
std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
std::string name_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

std::string resolve_links(const std::string& path) {
  std::string name = path;
  for (int links = 0; links <= 40; ++links) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(name.c_str(), &target[0], target.size());
    if (n < 0) return name;
    target.resize(static_cast<size_t>(n));
    name = (target[0] == '/' || name.find('/') == std::string::npos)
               ? target
               : folder_of(name) + "/" + target;
  }
  errno = ELOOP;
  return "";
}

std::string read_descriptor(int fd, size_t limit, std::string* bytes, uint64_t* size) {
  bytes->clear();
  *size = 0;
  struct stat st;
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && start >= 0;
  const uint64_t left =
      regular && st.st_size > start ? static_cast<uint64_t>(st.st_size - start) : 0;
  // The buffer grows as the input comes, so that a small input of a large limit (a music
  // text) takes what it needs; a regular file's size is known from the start.
  constexpr size_t kChunk = 1 << 16;
  size_t done = 0;
  bytes->resize(std::min<uint64_t>(limit, regular ? std::max<uint64_t>(left, 1) : kChunk));
  for (;;) {
    const int64_t n = read_up_to(fd, &(*bytes)[done], bytes->size() - done);
    if (n < 0) {
      const int error = errno;
      bytes->clear();
      return reason(error);
    }
    done += static_cast<size_t>(n);
    if (done < bytes->size() || done == limit) break;  // the end, or all that is wanted
    if (regular && done == left) {
      // All that the file's size said: one byte more tells whether it grew meanwhile,
      // without room for twice the file.
      char extra;
      const int64_t more = read_up_to(fd, &extra, 1);
      if (more < 0) {
        const int error = errno;
        bytes->clear();
        return reason(error);
      }
      if (more == 0) break;
      bytes->resize(std::min(limit, std::max(done * 2, kChunk)));
      (*bytes)[done++] = extra;
      if (done == limit) break;
      continue;
    }
    bytes->resize(std::min(limit, std::max(done * 2, kChunk)));
  }
  bytes->resize(done);
  uint64_t total = done;
  if (regular) {
    total = std::max<uint64_t>(total, left);
  } else if (done == limit) {
    // A pipe or a device tells its size only by being read to the end, which /dev/zero
    // or a FIFO that is kept open never reaches: one byte more tells that it is longer.
    char extra;
    const int64_t n = read_up_to(fd, &extra, 1);
    if (n < 0) return reason(errno);
    total += static_cast<uint64_t>(n);
  }
  *size = total;
  return "";
}

std::string read_descriptor_into(int fd, char* destination, size_t limit, size_t* got,
                                 uint64_t* size) {
  *got = 0;
  *size = 0;
  struct stat st;
  const off_t start = ::lseek(fd, 0, SEEK_CUR);
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && start >= 0;
  const int64_t n = read_up_to(fd, destination, limit);
  if (n < 0) return reason(errno);
  *got = static_cast<size_t>(n);
  uint64_t total = static_cast<uint64_t>(n);
  if (regular) {
    total = std::max<uint64_t>(total, static_cast<uint64_t>(st.st_size - start));
  } else if (*got == limit) {
    // As read_descriptor: one byte more tells that a pipe or a device is longer.
    char extra;
    const int64_t more = read_up_to(fd, &extra, 1);
    if (more < 0) return reason(errno);
    total += static_cast<uint64_t>(more);
  }
  *size = total;
  return "";
}

int open_for_reading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool is_terminal(int fd) { return ::isatty(fd) != 0; }

bool stderr_is_stdout() {
  struct stat out;
  struct stat err;
  return ::fstat(1, &out) == 0 && ::fstat(2, &err) == 0 && out.st_dev == err.st_dev &&
         out.st_ino == err.st_ino;
}

std::string read_file(const std::string& path, size_t limit, std::string* bytes,
                      uint64_t* size) {
  const int fd = open_for_reading(path);
  if (fd < 0) {
    bytes->clear();
    *size = 0;
    return reason(errno);
  }
  const std::string error = read_descriptor(fd, limit, bytes, size);
  ::close(fd);
  return error;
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

bool is_folder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool output_is_input(const std::string& output, const std::string& input) {
  // "-": the descriptor's file, whatever it was opened by.
  const auto identity = [](const std::string& path, int fd, struct stat* st) {
    return path == "-" ? ::fstat(fd, st) == 0 : ::stat(path.c_str(), st) == 0;
  };
  struct stat out;
  struct stat in;
  if (!identity(output, 1, &out) || !identity(input, 0, &in)) return false;
  // A terminal or /dev/null as both is no file that a write would destroy, nor is a
  // socket that carries both ways.
  return !S_ISCHR(in.st_mode) && !S_ISSOCK(in.st_mode) && out.st_dev == in.st_dev &&
         out.st_ino == in.st_ino;
}

bool same_target(const std::string& a, const std::string& b) {
  if (same_file(a, b)) return true;
  // The resolved folder and the name: equal for two ways of naming one new file.
  const auto key = [](const std::string& path) {
    const std::string target = resolve_links(path);
    if (target.empty()) return std::string();
    char* folder = ::realpath(folder_of(target).c_str(), nullptr);
    if (folder == nullptr) return std::string();
    std::string result = std::string(folder) + "/" + name_of(target);
    std::free(folder);
    return result;
  };
  const std::string key_a = key(a);
  return !key_a.empty() && key_a == key(b);
}

}  // namespace ostinato

// The tools' file reading and writing, and the one place of the platform's file calls:
// file_io.cc (the save), file_read.cc and file_names.cc for POSIX systems, the _windows
// sources for Windows, file_io_streams.cc (the standard streams) for both.
//
// A save replaces a regular file only when the new contents are complete and on disk:
//   1. A symbolic link is followed, a dangling one too, to the name it finally names.
//   2. A target that exists and is not a regular file (a character or block device, a
//      FIFO, a socket) is written straight into: no temporary file, no rename, so that
//      nothing ever replaces a device or a FIFO.
//   3. Otherwise the contents go to a temporary file in the target's folder, whose name
//      is short whatever the target's name ("<up to 32 bytes of the name>.XXXXXX"); it
//      takes the target's permission bits (new files: 0666 less the umask) and, where the
//      process may set them, its owner and group (else a WARNING). It is fsynced, renamed
//      over the target and the folder is fsynced, so that the rename survives a power
//      cut (a folder that cannot be opened to sync it, one that may be written but not
//      read: a WARNING, and the save stands). TERM, INT and HUP during that remove the
//      temporary file and then end the process as the signal would; exceeding the
//      file-size limit is a failed write.
// Renaming replaces the name: another hard link to the old file keeps the old contents.
// On Windows the temporary file replaces the target with ReplaceFileW, which keeps the
// old file's attributes and security, or MoveFileExW with write-through for a new file;
// a console, NUL or a pipe is written straight into; paths are UTF-8 (the programs run
// with the UTF-8 code page). A file's identity there is its volume serial number and
// file index, names are compared without case as Windows compares them, and a device
// (NUL, CON, a pipe) is neither a folder nor a regular file.
//
// Example:
//   const std::string error = save_file("out.nes", bytes);
//   if (!error.empty()) LOG(ERROR) << "Cannot write out.nes: " << error;
#ifndef OSTINATO_IMAGE_FILE_IO_H_
#define OSTINATO_IMAGE_FILE_IO_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "absl/functional/function_ref.h"
#include "absl/strings/string_view.h"

namespace ostinato {

// Contents made piece by piece as they are written, for a file too large to hold whole:
// contents(put) calls put with each piece in turn and returns "" when it made them all,
// else why not. put returns false when a piece could not be written: the contents then
// stop at once, and the save gives the system's reason.
using PutPiece = absl::FunctionRef<bool(absl::string_view)>;
using PieceContents = absl::FunctionRef<std::string(PutPiece)>;

// Writes all of contents to the open file descriptor fd, going on after a signal. Returns
// "" when it was written, else the system's reason.
std::string write_fd(int fd, absl::string_view contents);
// The same, the contents made piece by piece; the contents' own reason when they fail.
std::string write_fd_pieces(int fd, PieceContents contents);

// Reads at most limit bytes from the open descriptor fd (standard input is 0) into *bytes,
// and the size of all that is left in it into *size: for a regular file from its size;
// anything else (a pipe, a device that never ends) is read to one byte past limit at
// most, and *size is then limit + 1 when there was more. Returns "" when it was read, else the
// system's reason.
std::string read_descriptor(int fd, size_t limit, std::string* bytes, uint64_t* size);

// The same into the limit bytes at destination, for a caller that has the buffer already;
// *got is the number of bytes read into it.
std::string read_descriptor_into(int fd, char* destination, size_t limit, size_t* got,
                                 uint64_t* size);

// The same for the file at path ("Is a directory" for a folder).
std::string read_file(const std::string& path, size_t limit, std::string* bytes,
                      uint64_t* size);

// Writes contents to path as above. Returns "" when the file was written, else the
// system's reason ("No space left on device"); nothing of a regular target changes then.
// Once the rename over a regular target has begun, TERM, INT and HUP stay blocked (see
// release_held_signals): one that arrives from then on is held, so that the process may
// end with status 0 with the new file in place.
std::string save_file(const std::string& path, absl::string_view contents);
// The same, the contents made piece by piece while they are written (a regular target
// still changes only when they are complete); the contents' own reason when they fail.
std::string save_file_pieces(const std::string& path, PieceContents contents);

// Lets TERM, INT and HUP act again after save_file held them; one that arrived in the
// meantime then ends the process as it would have. For a tool that has more to do after a
// save; one that ends after it need not call this.
void release_held_signals();

// Removes the temporary file of the save under way, if any: for the out-of-memory handler,
// which ends the process without unwinding. Makes only async-signal-safe calls.
void remove_pending_temp_file();

// Whether path names an existing folder (links followed).
bool is_folder(const std::string& path);
// Whether path names an existing regular file (links followed).
bool is_regular_file(const std::string& path);

// Whether a and b name the same existing file (same device and inode, links followed).
bool same_file(const std::string& a, const std::string& b);

// Whether writing a and writing b would write one file: they name the same existing
// file, or the same name once links are followed and the folders resolved (a file that
// does not exist yet, such as the target of a dangling link).
bool same_target(const std::string& a, const std::string& b);

// Whether writing the output would write the file that the input reads: both one existing
// file (same device and inode, links followed, so /dev/stdin and /proc/self/fd/N count as
// the descriptor they name) that is not a character device or a socket. Each is a path, or "-" for
// the standard stream: standard input (descriptor 0) as the input, standard output
// (descriptor 1) as the output.
bool output_is_input(const std::string& output, const std::string& input);

// The name that path finally stands for: symbolic links followed one by one, the last
// one's target returned even when it does not exist. path itself when it is no link;
// "" with errno ELOOP after 40 links.
std::string resolve_links(const std::string& path);

// Makes std::cout write to standard output (file descriptor 1) through a buffer of its
// own, 64 KiB, flushed at each line feed on a terminal, that keeps the reason of a failed
// write for close_stdout. Call before anything is written to std::cout.
void watch_stdout();

// Flushes and closes standard output (std::cout and stdout). Returns "" when everything
// written to it went out, else the reason (the system's for a failed write, when
// watch_stdout was called). A standard output that was closed from the start counts as
// written when nothing was written to it.
std::string close_stdout();

// Opens the existing file at path for reading its bytes as they are (no text mode on
// Windows). The descriptor, to be closed with close(); -1 with errno set when it cannot
// be opened, EISDIR for a folder on Windows (POSIX systems open one and fail its read).
int open_for_reading(const std::string& path);

// Whether the open descriptor fd (0, 1 or 2: the standard streams) is a terminal; on
// Windows a console, which the NUL device is not.
bool is_terminal(int fd);

// Whether standard output and standard error are the same open file (2>&1, or both a
// pipe to one reader).
bool stderr_is_stdout();

}  // namespace ostinato

#endif  // OSTINATO_IMAGE_FILE_IO_H_

// The tools' file writing, and the one place of the platform's file calls: file_io.cc for
// POSIX systems, file_io_windows.cc for Windows, file_io_streams.cc for both.
//
// A save replaces a regular file only when the new contents are complete and on disk:
//   1. A symbolic link is followed, a dangling one too, to the name it finally names.
//   2. A target that exists and is not a regular file (a character or block device, a
//      FIFO, a socket) is written straight into: no temporary file, no rename, so that
//      nothing ever replaces a device or a FIFO.
//   3. Otherwise the contents go to a temporary file in the target's folder, whose name
//      is short whatever the target's name ("<up to 32 bytes of the name>.XXXXXX"); it
//      takes the target's permission bits (new files: 0666 less the umask). It is
//      fsynced, renamed over the target and the folder is fsynced, so that the rename
//      survives a power cut; exceeding the file-size limit is a failed write.
// Renaming replaces the name: another hard link to the old file keeps the old contents.
// On Windows the temporary file replaces the target with ReplaceFileW, which keeps the
// old file's attributes and security, or MoveFileExW with write-through for a new file;
// a console, NUL or a pipe is written straight into; paths are UTF-8 (the programs run
// with the UTF-8 code page).
//
// Example:
//   const std::string error = save_file("out.nes", bytes);
//   if (!error.empty()) LOG(ERROR) << "Cannot write out.nes: " << error;
#ifndef OSTINATO_FILE_IO_H_
#define OSTINATO_FILE_IO_H_

#include <string>

#include "absl/strings/string_view.h"

namespace ostinato {

// Writes contents to path as above. Returns "" when the file was written, else the
// system's reason ("No space left on device"); nothing of a regular target changes then.
std::string save_file(const std::string& path, absl::string_view contents);

// Whether a and b name the same existing file (same device and inode, links followed).
bool same_file(const std::string& a, const std::string& b);

// The name that path finally stands for: symbolic links followed one by one, the last
// one's target returned even when it does not exist. path itself when it is no link;
// "" with errno ELOOP after 40 links.
std::string resolve_links(const std::string& path);

// Flushes and closes standard output (std::cout and stdout). Returns "" when everything
// written to it went out, else the reason. A standard output that was closed from the
// start counts as written when nothing was written to it.
std::string close_stdout();

// Whether standard input reads without error so far: "" when it does, else the reason.
// For after the input was read to its end through std::cin.
std::string stdin_error();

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

#endif  // OSTINATO_FILE_IO_H_

// Writing into files that are not regular files: character and block devices, FIFOs and
// sockets, such as /dev/null, /dev/stdout or a named pipe. A save never replaces one of
// them: renaming a new file over /dev/stdout would put a regular file in the system's
// place and write nothing where the user meant. Such a file is opened as it is and
// written straight into.
//
// Example:
//   std::string error;
//   if (is_special_file(path) && !write_in_place(path, bytes, &error)) ...
#ifndef OSTINATO_SPECIAL_FILE_H_
#define OSTINATO_SPECIAL_FILE_H_

#include <cstddef>
#include <string>

namespace ostinato {

// Whether path, its links followed, names an existing file that is neither a regular file
// nor a folder.
bool is_special_file(const std::string& path);

// Writes bytes into the existing file path, opened for writing without creating or
// truncating it (a FIFO waits for its reader). True when every byte was written; false
// with the system's reason in *error otherwise.
bool write_in_place(const std::string& path, const std::string& bytes, std::string* error);

// Writes size bytes at data to the open descriptor fd, going on after partial and
// interrupted writes. False with errno set when a write fails.
bool write_all(int fd, const void* data, size_t size);

}  // namespace ostinato

#endif  // OSTINATO_SPECIAL_FILE_H_

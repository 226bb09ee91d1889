// The POSIX side of paths for the file calls (file_io.cc and file_names.cc): the folder
// and name parts of a path.
//
// Example:
//   const std::string temp = posix::folder_of(target) + "/" + posix::name_of(target);
#ifndef OSTINATO_IMAGE_PATH_POSIX_H_
#define OSTINATO_IMAGE_PATH_POSIX_H_

#include <string>

namespace ostinato {
namespace posix {

// The folder part of path: "." when it has none, "/" for a name in the root.
std::string folder_of(const std::string& path);
// The last name of path, after its folder.
std::string name_of(const std::string& path);

}  // namespace posix
}  // namespace ostinato

#endif  // OSTINATO_IMAGE_PATH_POSIX_H_

// The version of the tools, as --version prints it.
#ifndef TOOLS_COMMON_VERSION_H_
#define TOOLS_COMMON_VERSION_H_

namespace ostinato {

// The project's version number, from CMake's project(VERSION), such as "0.1.0".
extern const char kVersion[];
// The git commit the tools were built from, such as "444cf38a1b2c" or "444cf38a1b2c-dirty"
// (tracked files changed); empty when the source is no git checkout.
extern const char kGitCommit[];

}  // namespace ostinato

#endif  // TOOLS_COMMON_VERSION_H_

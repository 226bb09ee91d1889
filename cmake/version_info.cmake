# Writes OUTPUT, a C++ source defining the version strings of the tools: VERSION, and the
# git commit of SOURCE_DIR when it is a git checkout (with "-dirty" when tracked files
# differ from it). Runs at every build, so that a new commit shows without configuring
# again; OUTPUT is rewritten only when its text changes, so nothing else rebuilds.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -P version_info.cmake
set(_commit "")
find_program(_git git)
if(_git)
  execute_process(COMMAND "${_git}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE _commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _status ERROR_QUIET)
  if(NOT _status EQUAL 0)
    set(_commit "")
  else()
    execute_process(COMMAND "${_git}" -C "${SOURCE_DIR}" status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE _changes RESULT_VARIABLE _status ERROR_QUIET)
    if(_status EQUAL 0 AND NOT _changes STREQUAL "")
      string(APPEND _commit "-dirty")
    endif()
  endif()
endif()
set(_text "// Made by cmake/version_info.cmake at build time.
#include \"tools/common/version.h\"

namespace ostinato {

const char kVersion[] = \"${VERSION}\";
const char kGitCommit[] = \"${_commit}\";

}  // namespace ostinato
")
set(_old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUTPUT}" "${_text}")
endif()

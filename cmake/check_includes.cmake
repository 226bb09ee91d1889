# Checks that the library's includes run only downward through its stages:
#   cmake -DSOURCE_DIR=<top of the sources> -P check_includes.cmake
# Each folder of ostinato/ is a stage of the data flow, listed below from the bytes up; the
# files at the top of ostinato/ (the Rom and its tests) are the last stage. A source may include
# the headers of its own stage and of the stages before it, never of one after it. Tests
# (*_test.cc) are held to the same order. Every include that breaks it is listed, with the
# file and line, and the check fails; the exceptions below are the known ones still to be
# removed, each with why it stands; one that no include needs any more fails the check too.

cmake_minimum_required(VERSION 3.24)

# The stages, lowest first: the one place that says the order.
set(_stages image patch music formats music_text sound layout rom)

# Known exceptions, "<file>: <included header>", both under ostinato/ (none at present).
set(_exceptions)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_includes: give -DSOURCE_DIR=<top of the sources>")
endif()

# The stage of a path under ostinato/: its folder, or "rom" for the files at the top.
function(_stage_of path out)
  string(FIND "${path}" "/" _slash)
  if(_slash EQUAL -1)
    set(${out} rom PARENT_SCOPE)
  else()
    string(SUBSTRING "${path}" 0 ${_slash} _folder)
    set(${out} ${_folder} PARENT_SCOPE)
  endif()
endfunction()

file(GLOB_RECURSE _files RELATIVE "${SOURCE_DIR}/ostinato"
     "${SOURCE_DIR}/ostinato/*.h" "${SOURCE_DIR}/ostinato/*.cc")
list(SORT _files)
set(_broken "")
set(_used "")
foreach(_file IN LISTS _files)
  _stage_of("${_file}" _from)
  list(FIND _stages ${_from} _from_rank)
  if(_from_rank EQUAL -1)
    list(APPEND _broken "ostinato/${_file}: folder ${_from} is no stage of the list")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/ostinato/${_file}" _lines)
  set(_line_number 0)
  foreach(_line IN LISTS _lines)
    math(EXPR _line_number "${_line_number} + 1")
    if(NOT _line MATCHES "^#include \"ostinato/([^\"]+)\"")
      continue()
    endif()
    set(_header "${CMAKE_MATCH_1}")
    _stage_of("${_header}" _to)
    list(FIND _stages ${_to} _to_rank)
    if(_to_rank LESS_EQUAL _from_rank AND NOT _to_rank EQUAL -1)
      continue()
    endif()
    list(FIND _exceptions "${_file}: ${_header}" _known)
    if(NOT _known EQUAL -1)
      list(APPEND _used "${_file}: ${_header}")
      continue()
    endif()
    list(APPEND _broken
         "ostinato/${_file}:${_line_number}: ${_from} includes ${_header} of a later stage")
  endforeach()
endforeach()

# An exception that no include needs any more is taken off the list.
foreach(_exception IN LISTS _exceptions)
  if(NOT _exception IN_LIST _used)
    list(APPEND _broken "ostinato/${_exception}: listed as an exception, but no longer included")
  endif()
endforeach()

if(_broken)
  list(JOIN _stages " < " _order)
  list(JOIN _broken "\n" _text)
  message("Includes out of the order of the stages (${_order}):\n${_text}")
  message(FATAL_ERROR "check_includes: the includes break the order of the stages")
endif()
list(LENGTH _files _count)
message(STATUS "check_includes: the includes of ${_count} files run downward")

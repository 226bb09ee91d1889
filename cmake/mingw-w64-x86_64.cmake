# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX threads flavour, which std::thread and Abseil's synchronisation need).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Libraries are looked for in MinGW's own folder and in the prefix where
# scripts/setup-windows.sh installs the cross-built GoogleTest and libsndfile.
# Programs link statically, so that an .exe needs no DLL that Windows lacks; they run
# under Wine (Debian's wine64) for the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)

get_filename_component(OSTINATO_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.cache/windows/x86_64"
                       ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${_triplet} "${OSTINATO_WINDOWS_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the cross-built libraries' .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${OSTINATO_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# zlib's static library rather than its DLL's import library.
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs (and gtest_discover_tests) run under Wine.
find_program(OSTINATO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(OSTINATO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${OSTINATO_WINE}")
endif()

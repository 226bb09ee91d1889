# Installs the documents as they read where they are installed, run by `cmake --install`
# (and by CPack) with the prefix of that install in CMAKE_INSTALL_PREFIX:
# - README.md, music-text.md, the example and the README's picture side by side in DOCDIR,
#   their links to each other rewritten from the source tree's folders to that one folder;
# - the manual pages, gzipped as Debian keeps them, naming DOCDIR under this prefix;
# - the Debian changelog and copyright file that every package's documents hold.
# Set before it runs: SOURCE_DIR, BINARY_DIR (for scratch files), DOCDIR and MANDIR
# (relative to the prefix), TOOLS, VERSION, MAINTAINER.
set(_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" _prefix "${CMAKE_INSTALL_PREFIX}")
# CPack's .tar.gz installs into a folder of its own, which is no prefix the tools will
# run from (package_config.cmake says which package it makes).
if(_prefix STREQUAL "" OR "$ENV{OSTINATO_RELOCATABLE_PACKAGE}" STREQUAL "1")
  # A relocatable archive (CPack's .tar.gz): its folders are those of wherever it is
  # unpacked.
  set(_doc_text "${DOCDIR}")
else()
  set(_doc_text "${_prefix}/${DOCDIR}")
endif()

# install_text(FILE TEXT): writes TEXT into FILE under the prefix and reports it.
function(install_text file text)
  message(STATUS "Installing: ${_root}/${file}")
  file(WRITE "${_root}/${file}" "${text}")
endfunction()

# install_gzipped(FILE TEXT): FILE.gz under the prefix, gzip -9n (no name or time inside).
function(install_gzipped file text)
  get_filename_component(_name "${file}" NAME)
  set(_plain "${BINARY_DIR}/install_docs/${_name}")
  file(WRITE "${_plain}" "${text}")
  message(STATUS "Installing: ${_root}/${file}.gz")
  get_filename_component(_folder "${_root}/${file}" DIRECTORY)
  file(MAKE_DIRECTORY "${_folder}")
  execute_process(COMMAND gzip -9nc "${_plain}" OUTPUT_FILE "${_root}/${file}.gz"
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(READ "${SOURCE_DIR}/README.md" _readme)
string(REPLACE "](docs/music-text.md" "](music-text.md" _readme "${_readme}")
string(REPLACE "](examples/town-waltz.txt)" "](town-waltz.txt)" _readme "${_readme}")
string(REPLACE "](docs/towntheme.svg)" "](towntheme.svg)" _readme "${_readme}")
# The benchmarks are no installed document: their README is named, not linked.
string(REPLACE "[bench/README.md](bench/README.md)" "bench/README.md in the source tree"
       _readme "${_readme}")
install_text("${DOCDIR}/README.md" "${_readme}")

file(READ "${SOURCE_DIR}/docs/music-text.md" _format)
string(REPLACE "](../README.md" "](README.md" _format "${_format}")
string(REPLACE "](../examples/town-waltz.txt)" "](town-waltz.txt)" _format "${_format}")
install_text("${DOCDIR}/music-text.md" "${_format}")

file(READ "${SOURCE_DIR}/examples/town-waltz.txt" _example)
install_text("${DOCDIR}/town-waltz.txt" "${_example}")

file(READ "${SOURCE_DIR}/docs/towntheme.svg" _picture)
install_text("${DOCDIR}/towntheme.svg" "${_picture}")

foreach(_tool ${TOOLS})
  file(READ "${SOURCE_DIR}/docs/man/${_tool}.1" _page)
  string(REPLACE "/usr/share/doc/ostinato" "${_doc_text}" _page "${_page}")
  install_gzipped("${MANDIR}/man1/${_tool}.1" "${_page}")
endforeach()

# A native package's changelog is changelog.gz; the copyright file stays uncompressed.
file(READ "${SOURCE_DIR}/packaging/changelog" _changelog)
string(REPLACE "%VERSION%" "${VERSION}" _changelog "${_changelog}")
string(REPLACE "%MAINTAINER%" "${MAINTAINER}" _changelog "${_changelog}")
install_gzipped("${DOCDIR}/changelog" "${_changelog}")
file(READ "${SOURCE_DIR}/packaging/copyright" _copyright)
install_text("${DOCDIR}/copyright" "${_copyright}")

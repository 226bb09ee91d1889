# Read by CPack before it makes each package, with CPACK_GENERATOR naming that one. The
# .tar.gz may be unpacked anywhere: the documents it installs (install_docs.cmake) then
# name their folder relative to the tools'.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(ENV{OSTINATO_RELOCATABLE_PACKAGE} 1)
else()
  set(ENV{OSTINATO_RELOCATABLE_PACKAGE} 0)
endif()

# A shared library on ELF systems exports only its public API: the symbols
# the headers mark with FPCARD_API, as listed in cmake/fpcard.map. (Windows
# exports only what is marked dllexport.)
if(BUILD_SHARED_LIBS AND NOT WIN32 AND NOT APPLE)
  target_link_options(fpcard PRIVATE "LINKER:--version-script=${PROJECT_SOURCE_DIR}/cmake/fpcard.map")
  set_property(TARGET fpcard APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/fpcard.map)
endif()

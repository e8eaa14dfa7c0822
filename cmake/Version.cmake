# fpcard/Version.h: the version macros, generated from the project's version
# into the build tree and installed with the public headers.
configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.h.in ${PROJECT_BINARY_DIR}/include/fpcard/Version.h @ONLY)
target_include_directories(fpcard PUBLIC $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)

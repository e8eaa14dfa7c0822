# Cross-building for 64-bit Windows with the mingw-w64 toolchain
# (x86_64-w64-mingw32). Use it through the windows-mingw preset, or with
# -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake.
#
# The compilers of the posix thread model are preferred (complete C++11
# threading in the standard library); the runtime libraries are linked
# statically, so the DLL and the programs need nothing beside them but each
# other.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FPCARD_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_CXX_COMPILER NAMES ${FPCARD_MINGW_TRIPLE}-g++-posix ${FPCARD_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${FPCARD_MINGW_TRIPLE}-gcc-posix ${FPCARD_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${FPCARD_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FPCARD_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--exclude-libs,ALL")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

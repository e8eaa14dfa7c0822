# Debian packages, built with CPack from a shared build installed under /usr
# (the "package" presets): libfpcard0 (the shared library and the udev
# rule), libfpcard-dev (headers, the emulator, the CMake package and the .pc
# files), fpcard (the tool) and, when the Python package is built,
# python3-fpcard (its name, section and description are set beside it in
# python/CMakeLists.txt).

set(CPACK_PACKAGE_NAME fpcard)
set(CPACK_PACKAGE_VENDOR "the fpcard authors")
set(CPACK_PACKAGE_CONTACT "the fpcard authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY fpcard)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Runtime Development Tool)
if(TARGET fpcard_python)
  list(APPEND CPACK_COMPONENTS_ALL Python)
endif()
# The PC/SC driver, where it is built, is a package of its own.
if(TARGET fpcard_pcsc_driver)
  list(APPEND CPACK_COMPONENTS_ALL fpcard-pcsc)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The binaries without their debugging information, as Debian ships them.
set(CPACK_STRIP_FILES ON)
# Library dependencies (libc6, libstdc++6, libpng16-16, ...) are read from
# the binaries; the tool's link to libfpcard0 is found in the package's own
# staging folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${PROJECT_BINARY_DIR}/_CPack_Packages/Linux/DEB/fpcard-${PROJECT_VERSION}-Linux/Runtime${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})

# Each description below: the summary line, then the text.
set(fpcard_exact "(= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libfpcard${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "fpcard: driver library for USB fingerprint sensor modules (shared library)
The fpcard library drives USB fingerprint sensor modules and their
contactless card readers. This package holds the shared library and, when
it is built with its libusb backend, the udev rule that gives the logged-in
user access to the modules.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_MULTIARCH same)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libfpcard-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_MULTIARCH same)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libfpcard${PROJECT_VERSION_MAJOR} ${fpcard_exact}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "fpcard: driver library for USB fingerprint sensor modules (development files)
Headers, the CMake package (find_package(fpcard)), the pkg-config files
fpcard.pc and fpcard-emulator.pc, and the module emulator (fpcard::emulator),
a static library that lets an application's tests run without hardware.")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME fpcard)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libfpcard${PROJECT_VERSION_MAJOR} ${fpcard_exact}")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "command-line tool for USB fingerprint sensor modules and their card readers
The fpcard tool identifies modules, captures fingerprint images, reads and
writes the sensor memory, and reads, writes, dumps and restores MIFARE
Classic cards; every command also runs against an emulated module.")

# The Python extension and the PC/SC driver link the shared library when
# there is one (a static build carries the library inside them).
if(TARGET fpcard_python AND BUILD_SHARED_LIBS)
  string(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS ", libfpcard${PROJECT_VERSION_MAJOR} ${fpcard_exact}")
endif()
if(TARGET fpcard_pcsc_driver AND BUILD_SHARED_LIBS)
  string(APPEND CPACK_DEBIAN_FPCARD-PCSC_PACKAGE_DEPENDS ", libfpcard${PROJECT_VERSION_MAJOR} ${fpcard_exact}")
endif()

# Each Debian package carries the license as its copyright file.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  foreach(component ${CPACK_COMPONENTS_ALL})
    string(TOUPPER ${component} upper)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
      RENAME copyright COMPONENT ${component})
  endforeach()
endif()

set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
include(CPack)

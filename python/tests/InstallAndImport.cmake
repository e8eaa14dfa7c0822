# Installs the build into a fresh prefix and imports the package from
# there, with nothing of the build tree on the path.
#   -DBUILD_DIR=  -DPREFIX=  -DPYTHON=  -DPACKAGE_DIR= (relative to the prefix)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(ENV{PYTHONPATH} ${PREFIX}/${PACKAGE_DIR})
execute_process(
  COMMAND ${PYTHON} -c "import fpcard, fpcard.emulator; assert fpcard.__file__.startswith('${PREFIX}/'), fpcard.__file__; print(fpcard.__file__)"
  WORKING_DIRECTORY ${PREFIX}
  COMMAND_ERROR_IS_FATAL ANY)

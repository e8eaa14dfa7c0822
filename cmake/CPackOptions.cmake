# Read by cpack after the generated configuration: each Debian package takes
# its summary from the first line of its own description, not the project's.
unset(CPACK_PACKAGE_DESCRIPTION_SUMMARY)

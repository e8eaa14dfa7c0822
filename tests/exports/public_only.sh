#!/usr/bin/env bash
# That a shared build of the library exports its public API only: the
# members, vtables and type information of the classes the installed
# headers export, and the functions and variables they export; nothing of
# the library's insides or of the C++ library's templates. An ELF library
# is read with nm -D, a Windows DLL through objdump's export table.
#
#     public_only.sh LIBRARY INCLUDE-FOLDER [OBJDUMP]
#
# OBJDUMP reads the DLL (the mingw-w64 one; default objdump). c++filt
# demangles the names (CXXFILT names another). Prints the names that are
# not public API and fails when there are any.
set -euo pipefail
library=$1 include=$2 objdump=${3:-objdump}
fail() { printf 'public_only: %s\n' "$*" >&2; exit 1; }

# The names the installed public headers mark FPCARD_API: classes,
# functions and variables; the emulator's headers are not the library's.
names=$(find "$include/fpcard" -name '*.h' -not -path '*/emulator/*' -exec grep -h 'FPCARD_API' {} + | grep -v '#' |
  sed -nE -e 's/.*class FPCARD_API ([A-Za-z_][A-Za-z0-9_]*).*/\1/p' \
    -e '/class FPCARD_API/!s/.*FPCARD_API[^(;]*[ *&]([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*[(;].*/\1/p' |
  sort -u | paste -sd '|')
[ -n "$names" ] || fail "no FPCARD_API names found in the headers under $include"

case $library in
  *.dll | *.DLL)
    exported=$("$objdump" -p "$library" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p') ;;
  *)
    exported=$(nm -D --defined-only "$library" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }') ;;
esac
[ -n "$exported" ] || fail "no exported names read from $library"

extra=$(printf '%s\n' "$exported" | "${CXXFILT:-c++filt}" |
  grep -Ev "^((vtable|typeinfo|typeinfo name) for )?([A-Za-z_][A-Za-z0-9_]*::)*($names)(::|\(|\[abi:|$)" || true)
[ -z "$extra" ] || fail "$library exports more than the public API:"$'\n'"$extra"
echo "$library: public API only ($(printf '%s\n' "$exported" | wc -l) symbols)"

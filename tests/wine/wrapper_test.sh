#!/bin/sh
# The Wine wrapper's prefix set-up, with stand-ins for wine and wineserver:
# a failed set-up is thrown away and tried once more, the prefix counts as
# ready only after a set-up that worked, and a ready prefix is not set up
# again.
#
#     wrapper_test.sh run-under-wine.sh.in
set -eu
template=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d /tmp/fpcard-wine-wrapper.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The stand-in wine: "wineboot --init" fails as often as the number in
# $work/failures says (leaving a half-made prefix), then makes a whole one.
cat >"$work/wine" <<'STANDIN'
#!/bin/sh
work=$(dirname "$0")
if [ "$1" = wineboot ]; then
  echo boot >>"$work/calls"
  mkdir -p "$WINEPREFIX/drive_c"
  failures=$(cat "$work/failures")
  if [ "$failures" -gt 0 ]; then
    echo $((failures - 1)) >"$work/failures"
    exit 1
  fi
  mkdir -p "$WINEPREFIX/drive_c/windows/system32"
  touch "$WINEPREFIX/drive_c/windows/system32/kernel32.dll"
  exit 0
fi
echo "ran $*"
STANDIN
printf '#!/bin/sh\nexit 0\n' >"$work/wineserver"
chmod +x "$work/wine" "$work/wineserver"
sed -e "s|@FPCARD_WINE_PREFIX@|$work/prefix|" -e "s|@FPCARD_WINE@|$work/wine|" \
  -e "s|@FPCARD_WINESERVER@|$work/wineserver|" "$template" >"$work/run.sh"
chmod +x "$work/run.sh"

fail() { echo "wrapper_test: $*" >&2; exit 1; }
boots() { [ -f "$work/calls" ] && wc -l <"$work/calls" | tr -d ' ' || echo 0; }

# One failed set-up: the second attempt makes the prefix, the program runs.
echo 1 >"$work/failures"
out=$("$work/run.sh" app.exe arg) || fail "the program did not run after one failed set-up"
[ "$out" = "ran app.exe arg" ] || fail "unexpected output: $out"
[ "$(boots)" = 2 ] || fail "expected two set-ups, saw $(boots)"
[ -f "$work/prefix/.fpcard-ready" ] || fail "the prefix was not marked ready"

# A ready prefix is used as it is.
"$work/run.sh" app.exe >/dev/null || fail "the program did not run in a ready prefix"
[ "$(boots)" = 2 ] || fail "a ready prefix was set up again"

# Two failed set-ups: the run fails, and nothing half-made stays behind.
rm -rf "$work/prefix" "$work/calls"
echo 2 >"$work/failures"
if "$work/run.sh" app.exe 2>/dev/null; then fail "the program ran although the set-up failed"; fi
[ ! -e "$work/prefix" ] || fail "a failed set-up left the prefix behind"

# The next run sets the prefix up afresh.
"$work/run.sh" app.exe >/dev/null || fail "the run after a failed set-up did not recover"
[ -f "$work/prefix/.fpcard-ready" ] || fail "the recovered prefix was not marked ready"
echo "wrapper_test: passed"

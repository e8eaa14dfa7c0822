#!/usr/bin/env bash
# The manual page and the bash completion against the tool itself: every
# command, subcommand and option that the tool's help lists is described in
# the manual page and offered by the completion.
#
#     docs_test.sh FPCARD fpcard.1 fpcard.bash-completion
set -euo pipefail
tool=$1 manual=$2 completion=$3
# shellcheck source=/dev/null
source "$completion"

# The manual page's text without roff escapes and fonts.
manual_text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/"//g' "$manual")
problems=0
problem() { echo "docs_test: $*" >&2; problems=$((problems + 1)); }

# The names listed under a heading of a help text: the commands under
# "commands:", the long options (shown with or without a short one) under
# the option headings. Wrapped help lines are indented further.
listed() {  # heading
  awk -v heading="$1" '
    $0 == heading { inside = 1; next }
    /^[^ ]/ { inside = 0 }
    inside && /^  [a-z]/ { print $1 }
    inside && /^  +(-[A-Za-z0-9], )?--[a-z]/ && match($0, /^ +/) && RLENGTH <= 8 {
      for (i = 1; i <= NF; ++i) if ($i ~ /^--/) { print $i; break }
    }' |
    sed -e 's/\[=.*//' -e 's/=.*//' -e 's/,$//'
}

# What the completion offers after these words and the word being typed.
completions() {  # words..., current word
  COMP_WORDS=(fpcard "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _fpcard
  printf '%s\n' "${COMPREPLY[@]}"
}

check_command() {  # words of the command
  local help offered name
  help=$("$tool" "$@" --help)
  if [ $# -gt 0 ] && ! grep -qF -- "$*" <<<"$manual_text"; then problem "the manual page lacks 'fpcard $*'"; fi
  offered=$(completions "$@" "")
  for name in $(listed "commands:" <<<"$help"); do
    grep -qx -- "$name" <<<"$offered" || problem "the completion does not offer '$name' after 'fpcard $*'"
    check_command "$@" "$name"
  done
  offered=$(completions "$@" "--")
  for name in $(listed "options:" <<<"$help") $(listed "global options (accepted by every command):" <<<"$help"); do
    grep -qx -- "$name" <<<"$offered" || problem "the completion does not offer '$name' after 'fpcard $*'"
    grep -qF -- "$name" <<<"$manual_text" || problem "the manual page lacks '$name' of 'fpcard $*'"
  done
}

check_command
[ "$problems" -eq 0 ] || exit 1
echo "docs_test: the manual page and the completion cover every command and option"

#!/usr/bin/env bash
# A manual page as built: groff reads it without a warning, its EXIT STATUS
# section lists the status of a wrong option, and every option of its program's --help is an item of
# its OPTIONS section (not swallowed into the prose, as a --help help2man
# misreads would be, and not forgotten in a page written by hand).
#   manual_test.sh PROGRAM MANUAL.1.gz
set -uo pipefail
program=$1
page=$2
failures=0

# -k: the pages may hold UTF-8 (the window's Chinese labels), as man reads them.
warnings=$(zcat "$page" | groff -k -man -ww -z -Tutf8 2>&1)
if [[ -n $warnings ]]; then
  printf 'FAIL: groff warns about %s:\n%s\n' "$page" "$warnings"
  failures=$((failures + 1))
fi

# The first option named on the tag line of each item of OPTIONS
# ("-h,--help" and ".BR \-h , \-\-help" give --help).
items=$(zcat "$page" | sed -n '/^\.SH OPTIONS/,/^\.SH /p' |
  awk '/^\.(TP|HP)/ { getline; print }' |
  sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' |
  while read -r line; do grep -oE -- '--[a-z][a-z-]*' <<<"$line" | head -n 1; done | sort -u)
help_options=$("$program" --help | grep -oE -- '^ +(-[a-z],)?--[a-z][a-z-]*' |
  sed -e 's/^ *//' -e 's/^-[a-z],//' | sort -u)
missing=$(comm -23 <(echo "$help_options") <(echo "$items"))
if [[ -z $help_options || -n $missing ]]; then
  printf 'FAIL: options of %s --help that are no item of its manual page:\n%s\n' \
    "$(basename "$program")" "${missing:-(none read)}"
  failures=$((failures + 1))
fi

# The statuses the page lists, and the one a wrong option gets, which a
# script tells apart from a failed upgrade.
statuses=$(zcat "$page" | sed -n '/^\.SH "\?EXIT STATUS/,/^\.SH /p' |
  awk '/^\.TP/ { getline; print }' | sed -n 's/^\(\.B \)\?\([0-9]*\)$/\2/p')
if [[ -z $statuses ]]; then
  echo "FAIL: $page has no EXIT STATUS section listing the statuses"
  failures=$((failures + 1))
fi
QT_QPA_PLATFORM=offscreen "$program" --no-such-option </dev/null >/dev/null 2>&1
status=$?
if ! grep -qx "$status" <<<"$statuses"; then
  printf 'FAIL: a wrong option ends %s with status %s, which %s does not list (%s)\n' \
    "$(basename "$program")" "$status" "$page" "$(echo $statuses)"
  failures=$((failures + 1))
fi
exit $((failures > 0))

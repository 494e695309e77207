#!/usr/bin/env bash
# The flasher's manual page as built: groff reads it without a warning, and
# every option of the flasher's --help is an item of its OPTIONS section
# (not swallowed into the prose, as a --help help2man misreads would be).
#   manual_test.sh PELORUN-FLASH MANUAL.1.gz
set -uo pipefail
flash=$1
page=$2
failures=0

warnings=$(zcat "$page" | groff -man -ww -z -Tutf8 2>&1)
if [[ -n $warnings ]]; then
  printf 'FAIL: groff warns about the manual page:\n%s\n' "$warnings"
  failures=$((failures + 1))
fi

# The option each item of OPTIONS begins with ("-h,--help" gives --help).
items=$(zcat "$page" | sed -n '/^\.SH OPTIONS/,/^\.SH /p' |
  awk '/^\.(TP|HP)/ { getline; print }' |
  sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' |
  grep -oE -- '^(-[a-z],)?--[a-z][a-z-]*' | sed 's/^-[a-z],//' | sort -u)
help_options=$("$flash" --help | grep -oE -- '^ +(-[a-z],)?--[a-z][a-z-]*' |
  sed -e 's/^ *//' -e 's/^-[a-z],//' | sort -u)
missing=$(comm -23 <(echo "$help_options") <(echo "$items"))
if [[ -z $help_options || -n $missing ]]; then
  printf 'FAIL: options of --help that are no item of the manual page:\n%s\n' "${missing:-(none read)}"
  failures=$((failures + 1))
fi

# The exit statuses come from --help, down to those of a stop by a signal.
if ! zcat "$page" | sed -n '/^\.SH "\?EXIT STATUS/,/^\.SH /p' | grep -q '^130$'; then
  echo "FAIL: the manual page has no EXIT STATUS section with the statuses of --help"
  failures=$((failures + 1))
fi
exit $((failures > 0))

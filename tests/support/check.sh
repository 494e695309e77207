# Sourced by the test scripts: check WHAT EXPECTED ACTUAL says "ok" or
# "FAILED" with both values, and counts the failures in $failures, which
# the script turns into its exit status at the end.
# shellcheck shell=bash

failures=0
check() {
  if [[ "$2" == "$3" ]]; then
    echo "ok: $1"
  else
    echo "FAILED: $1"; echo "  expected: $2"; echo "  actual:   $3"
    failures=$((failures + 1))
  fi
}

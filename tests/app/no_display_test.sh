#!/usr/bin/env bash
# pelorun started where no display is named (a shell over ssh, a service):
# it says so in a line of its own and exits 1, instead of the toolkit's
# abort; a wrong option is still a usage error once a platform is named.
# Usage: no_display_test.sh PELORUN
set -euo pipefail
pelorun=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
bare() { env -i PATH="$PATH" HOME="$HOME" timeout 20 "$pelorun" "$@"; }

status=0
err=$(bare 2>&1 >/dev/null) || status=$?
[[ $status -eq 1 ]] || fail "no display: exit $status, want 1 (stderr: $err)"
[[ $err == "pelorun: no display to open the window on"* ]] || fail "no display: stderr is: $err"

status=0
bare --help >/dev/null || status=$?
[[ $status -eq 0 ]] || fail "--help without a display: exit $status"

status=0
err=$(bare -platform offscreen --bogus 2>&1 >/dev/null) || status=$?
[[ $status -eq 2 ]] || fail "a wrong option: exit $status, want 2 (stderr: $err)"
echo "ok"

#!/usr/bin/env bash
# pelorun --port PATH on a line that cannot work, as the operator starts it:
# standard error says why once, and again only when the reason changes.
# Usage: named_port_test.sh PELORUN
set -euo pipefail
pelorun=$1
work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- stderr:" >&2; cat "$work/err" >&2; exit 1; }

# The program's own lines (the toolkit may add warnings of its own).
told() { grep -c '^pelorun:' "$work/err" || true; }

# Waits (generously: the machine may be busy) until n lines are told.
wait_for_lines() {
  local n=$1
  for _ in $(seq 1200); do
    (( $(told) >= n )) && return 0
    kill -0 "$pid" 2>/dev/null || fail "pelorun ended"
    sleep 0.05
  done
  fail "no line $n on stderr"
}

start() {
  : >"$work/err"
  XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state QT_QPA_PLATFORM=offscreen \
    "$pelorun" --port "$1" 2>"$work/err" &
  pid=$!
}

stop() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

# A path that is no serial line.
start /dev/null
wait_for_lines 1
grep -q '^pelorun: cannot open /dev/null: not a tty' "$work/err" || fail "/dev/null: not told it is no tty"
sleep 1   # some hundred search cycles on an idle machine, fewer on a busy one
(( $(told) == 1 )) || fail "/dev/null: said more than once"
stop

# Nothing there, then a plain file there: one line for each reason.
line=$work/ttyUSB9
start "$line"
wait_for_lines 1
grep -q "^pelorun: cannot open $line: no such file" "$work/err" || fail "missing: not told there is no such file"
touch "$line"
wait_for_lines 2
grep '^pelorun:' "$work/err" | sed -n 2p | grep -q "^pelorun: cannot open $line: not a tty" || fail "plain file: not told it is no tty"
sleep 1
(( $(told) == 2 )) || fail "plain file: said more than once"
stop
echo "ok"

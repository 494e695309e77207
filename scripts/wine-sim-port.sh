#!/usr/bin/env bash
# A ctest fixture for the Windows serial tests: starts the Linux pelorun-sim
# on a pseudo-terminal and maps a wine COM port onto it, or ends both.
#
# usage: wine-sim-port.sh start PELORUN_SIM COMn STATE_DIR
#        wine-sim-port.sh stop COMn STATE_DIR
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the wine prefix the tests run in}"
action=$1
if [[ $action == start ]]; then
  sim=$2 com=$3 state=$4
else
  com=$2 state=$3
fi
link=$WINEPREFIX/dosdevices/${com,,}

case $action in
start)
  [[ -x $sim ]] || { echo "missing $sim: build the Linux tree first (make build)" >&2; exit 1; }
  mkdir -p "$state" "$WINEPREFIX/dosdevices"
  # Its output goes to a file: a simulator holding ctest's pipe would keep
  # this step from ending.
  # Paced at the line rate, as a real line is: the Windows port drops an
  # answer that comes before its request could have crossed the line.
  "$sim" --throttle >"$state/sim.txt" 2>&1 </dev/null &
  echo $! >"$state/sim.pid"
  for _ in $(seq 100); do
    pty=$(head -n 1 "$state/sim.txt")
    if [[ $pty == /dev/* ]]; then
      ln -sfn "$pty" "$link"
      echo "$com -> $pty"
      exit 0
    fi
    sleep 0.1
  done
  echo "pelorun-sim did not start" >&2
  exit 1
  ;;
stop)
  rm -f "$link"
  if [[ -f $state/sim.pid ]]; then
    kill "$(cat "$state/sim.pid")" 2>/dev/null || true
    rm -f "$state/sim.pid"
  fi
  cat "$state/sim.txt" 2>/dev/null || true
  ;;
esac

# Sourced by the Windows test scripts: a wine prefix of the build's own and
# one persistent wineserver for it, so that each test process starts in a
# fraction of a second instead of seconds. Call wine_start first; the
# server is ended when the sourcing script exits.
# shellcheck shell=bash

wine_start() {
  local build=$1
  export WINEPREFIX=${WINEPREFIX:-$(cd "$build" && pwd)/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
  # wineserver writes to its controlling terminal's stderr when a
  # pseudo-terminal it holds closes (the simulator's): keep that in a file.
  WINE_LOG=$(cd "$build" && pwd)/wine.log
  : >"$WINE_LOG"
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "== making the wine prefix $WINEPREFIX (once)"
    mkdir -p "$WINEPREFIX"  # the server starts only in a folder that exists
  fi
  # A server left from an earlier run of this prefix is ended first: one
  # still shutting down would refuse the new one.
  wineserver -k >>"$WINE_LOG" 2>&1 || true
  wineserver -w >>"$WINE_LOG" 2>&1 || true
  wineserver -p >>"$WINE_LOG" 2>&1
  trap wine_stop EXIT
  # Starts wine's own services now, with the log as their output: started
  # by the first test instead, they would keep its output pipe open and
  # ctest would wait for them.
  wineboot -i >>"$WINE_LOG" 2>&1
  # Windows and dialogs without a display: the window's tests need no X
  # server. (The screenshot uses a prefix of its own with the X11 driver.)
  wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >>"$WINE_LOG" 2>&1
  wine_register_ports
  # wineboot started the desktop before that setting was (re)written, and
  # such a desktop may have chosen a driver that needs a display, so that no
  # window opens in the first tests: start it again under the setting (and
  # the mount manager with the ports).
  wineserver -k >>"$WINE_LOG" 2>&1 || true
  wineserver -w >>"$WINE_LOG" 2>&1 || true
  wineserver -p >>"$WINE_LOG" 2>&1
  wineboot -i >>"$WINE_LOG" 2>&1
}

# The COM ports the tests map onto simulated devices. Windows has a port
# while it lists a device of its name, and so do the programs (a port
# named with --port that is not listed is searched for, as an unplugged
# adapter is); wine lists the ports of this key, made by its mount manager
# when the server starts. Each points nowhere until a test links its
# dosdevices entry to a simulator's pseudo-terminal. COM77 stays unlisted.
WINE_TEST_PORTS=(COM5 COM7 COM8 COM10 COM12)
wine_register_ports() {
  local port reg=$WINEPREFIX/test-ports.reg
  {
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
    for port in "${WINE_TEST_PORTS[@]}"; do
      printf '"%s"="%s"\n' "$port" "$WINEPREFIX/unmapped-${port,,}"
    done
  } >"$reg"
  wine regedit /S "$(winepath -w "$reg")" >>"$WINE_LOG" 2>&1
}

wine_stop() {
  wineserver -k >>"$WINE_LOG" 2>&1 || true
}

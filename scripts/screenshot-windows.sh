#!/usr/bin/env bash
# The Windows window's picture for the README: pelorun-screenshot.exe under
# wine on a virtual X display (Xvfb) upgrades the Linux pelorun-sim on a
# COM port mapped onto its pseudo-terminal, and the screen is saved as
# docs/pelorun-window-windows.png. Wine draws "宋体" with the Song font
# Debian has (AR PL UMing), so the Chinese is text, not boxes.
#
# usage: screenshot-windows.sh [WINDOWS_BUILD [LINUX_BUILD [OUT.png]]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/windows}" && pwd)
linux=$(cd "${2:-$here/build/default}" && pwd)
out=${3:-$here/docs/pelorun-window-windows.png}
shot=$build/win/pelorun-screenshot.exe
for prog in "$shot" "$linux/tools/sim/pelorun-sim" "$linux/tools/samples/pelorun-make-samples"; do
  [[ -x $prog ]] || { echo "missing $prog: make build build-windows" >&2; exit 1; }
done

if [[ -z ${DISPLAY:-} || ${PELORUN_IN_XVFB:-} != 1 ]]; then
  exec env PELORUN_IN_XVFB=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$linux" "$out"
fi

# A prefix of its own: the tests' prefix runs without a display driver.
export WINEPREFIX=$build/wineprefix-x11 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export LC_ALL=C.UTF-8
log=$build/wine-screenshot.log
: >"$log"
mkdir -p "$WINEPREFIX"
wineserver -k >>"$log" 2>&1 || true
wineserver -w >>"$log" 2>&1 || true
wineserver -p >>"$log" 2>&1
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun-winshot.XXXXXX")
cleanup() {
  touch "$work/done"
  "$here/scripts/wine-sim-port.sh" stop COM9 "$work/sim" >>"$log" 2>&1 || true
  wineserver -k >>"$log" 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >>"$log" 2>&1
for face in 宋体 SimSun; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "AR PL UMing CN" /f >>"$log" 2>&1
done

"$linux/tools/samples/pelorun-make-samples" "$work" >/dev/null
cp "$work/sample.dat" "$work/遥控器数据.dat"
cp "$work/sample.JV" "$work/主机程序.JV"
"$here/scripts/wine-sim-port.sh" start "$linux/tools/sim/pelorun-sim" COM9 "$work/sim" >>"$log" 2>&1

: >"$work/shot.out"
wine "$shot" COM9 "$(winepath -w "$work")" >"$work/shot.out" 2>"$work/shot.err" &
shot_pid=$!
for _ in $(seq 1800); do
  grep -qx ready <(tr -d '\r' <"$work/shot.out") && break
  kill -0 "$shot_pid" 2>/dev/null || { cat "$work/shot.err" >&2; exit 1; }
  sleep 0.1
done
grep -qx ready <(tr -d '\r' <"$work/shot.out") || { echo "the window did not finish its upgrade" >&2; exit 1; }
sleep 1  # the last paint
mkdir -p "$(dirname "$out")"
# The screen is black around the window: trimmed to the window and its frame.
import -window root "$work/screen.png"
convert "$work/screen.png" -trim +repage "$out"
touch "$work/done"
wait "$shot_pid" || true
echo "$out"

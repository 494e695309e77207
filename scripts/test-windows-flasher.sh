#!/usr/bin/env bash
# The Windows flasher against the Linux simulated device: pelorun-sim plays
# the device on a pseudo-terminal, a wine COM port is mapped onto it
# (dosdevices/comN -> /dev/pts/K), and `wine pelorun-flash.exe --port COMN`
# must upgrade it with the same log lines, frames and exit status as the
# Linux flasher on the same kind of line; and `pelorun-flash.exe --simulate`
# must upgrade its built-in device, which runs in-process on Windows, as the
# Linux flasher's --simulate does. Run by ctest in the Windows build
# (WINEPREFIX set, a persistent wineserver up: scripts/test-windows.sh).
#
# usage: test-windows-flasher.sh WINDOWS_FLASHER.exe LINUX_BUILD_DIR
set -euo pipefail
win_flash=$1
linux=$2
sim=$linux/tools/sim/pelorun-sim
linux_flash=$linux/tools/flash/pelorun-flash
make_samples=$linux/tools/samples/pelorun-make-samples
for prog in "$sim" "$linux_flash" "$make_samples"; do
  [[ -x $prog ]] || { echo "missing $prog: build the Linux tree first (make build)" >&2; exit 1; }
done
: "${WINEPREFIX:?WINEPREFIX must name the wine prefix the tests run in}"

work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun-winflash.XXXXXX")
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -f "$WINEPREFIX"/dosdevices/com5 "$WINEPREFIX"/dosdevices/com12
  rm -rf "$work"
}
trap cleanup EXIT
"$make_samples" "$work" >/dev/null

# shellcheck source=tests/support/check.sh
source "$(dirname "$0")/../tests/support/check.sh"

# Paced at the line rate, as a real line is: the port keeps line time on
# every port and drops an answer that comes too early. Empty for the runs of
# a device that answers at once, which the flashers are told (--unpaced).
sim_pace=--throttle

# Starts a fresh simulated device; sets sim_pty. Once stopped, its summary
# (the frames it took) is the last line of $1.
start_sim() {
  local out=$1
  shift
  # shellcheck disable=SC2086
  "$sim" $sim_pace "$@" >"$out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 100); do
    sim_pty=$(head -n 1 "$out")
    [[ $sim_pty == /dev/* ]] && return 0
    sleep 0.1
  done
  echo "pelorun-sim did not start" >&2
  exit 1
}

# Ended after the flasher, which keeps the line through its finish pause.
stop_sim() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=
}

from_connection() {
  sed -n '/^主机已连接成功\.$/,$p'
}

# Runs both flashers, each against a fresh simulated device started with
# the given options, and compares what they did.
# usage: compare NAME "SIM OPTIONS" EXPECTED_STATUS FLASHER OPTIONS...
compare() {
  local name=$1 sim_options=$2 expected=$3
  shift 3
  local linux_args=() win_args=()
  for arg in "$@"; do
    linux_args+=("$arg")
    [[ -f $arg ]] && arg=$(winepath -w "$arg")
    win_args+=("$arg")
  done

  # shellcheck disable=SC2086
  start_sim "$work/$name-sim-linux.txt" $sim_options
  set +e
  "$linux_flash" --port "$sim_pty" "${linux_args[@]}" >"$work/$name-linux.out" 2>"$work/$name-linux.err"
  local linux_status=$?
  set -e
  stop_sim

  # shellcheck disable=SC2086
  start_sim "$work/$name-sim-win.txt" $sim_options
  mkdir -p "$WINEPREFIX/dosdevices"
  ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com5"
  set +e
  wine "$win_flash" --port COM5 "${win_args[@]}" >"$work/$name-win.out" 2>"$work/$name-win.err"
  local win_status=$?
  set -e
  stop_sim

  check "$name: exit status $expected on Linux" "$expected" "$linux_status"
  check "$name: the same exit status on Windows" "$linux_status" "$win_status"
  # How often the search is logged before the device first answers depends
  # on timing (wine's start, the paced probe answer); from then on the logs
  # must agree line for line.
  check "$name: the same log lines from the connection on" "$(from_connection <"$work/$name-linux.out")" \
    "$(tr -d '\r' <"$work/$name-win.out" | from_connection)"
  check "$name: the same first line" "$(head -n 1 "$work/$name-linux.out")" \
    "$(tr -d '\r' <"$work/$name-win.out" | head -n 1)"
  # Probes go on while a flasher winds down, as many as its timing allows:
  # only the requests that carry a job are compared.
  check "$name: the same frames taken by the device" \
    "$(tail -n 1 "$work/$name-sim-linux.txt" | sed 's/probes [0-9]*, //')" \
    "$(tail -n 1 "$work/$name-sim-win.txt" | sed 's/probes [0-9]*, //')"
}

compare both-jobs "" 0 --host "$work/sample.JV" --remote "$work/sample.dat"
# A device that answers at once, on a COM port as on a pseudo-terminal:
# told so, both flashers take its answers.
sim_pace=
compare unpaced-both-jobs "" 0 --unpaced --host "$work/sample.JV" --remote "$work/sample.dat"
sim_pace=--throttle
compare hang-up "--hang-up-at 3" 1 --host "$work/sample.JV"
compare refused-remote-block "--refuse 2" 1 --remote "$work/sample.dat"  # ends the remote job
compare missing-file "" 2 --host "$work/missing.JV"
# A line that turns noisy: stray "accepted" bytes after each block answer
# from block 60 on, and the last block (the reset vector's) refused. The
# Windows port keeps line time on every COM port, so the stray bytes never
# stand for an answer: the refused block goes out again and the device takes
# all 74 blocks and the finish. (The Linux flasher is not compared here: on
# a pseudo-terminal it keeps no line time unless it runs its own simulator.)
start_sim "$work/stray-sim-win.txt" --garbage 010101 --garbage-from 60 --refuse 74
ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com5"
set +e
wine "$win_flash" --port COM5 --host "$(winepath -w "$work/sample.JV")" >"$work/stray-win.out" 2>"$work/stray-win.err"
stray_status=$?
set -e
stop_sim
check "stray bytes: exit status 0 on Windows" 0 "$stray_status"
check "  and the device took every block, the refused one twice, and the finish" \
  "host frames 75, remote frames 0, refused 1, finishes 1" \
  "$(tail -n 1 "$work/stray-sim-win.txt" | grep -o 'host frames [0-9]*, remote frames [0-9]*, refused [0-9]*, finishes [0-9]*')"

# A device path in full, as ports above COM9 are written.
start_sim "$work/sim-com12.txt"
ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com12"
set +e
wine "$win_flash" --port '\\.\COM12' --remote "$(winepath -w "$work/sample.dat")" >"$work/com12.out" 2>"$work/com12.err"
com12_status=$?
set -e
stop_sim
check "--port \\\\.\\COM12 upgrades the remote data" 0 "$com12_status"
check "  and logs the remote job's success" "遥控器升级成功." "$(tr -d '\r' <"$work/com12.out" | grep -x '遥控器升级成功.' || true)"

# --simulate: the built-in device runs in-process on Windows (no
# pseudo-terminal there), on a pseudo-terminal on Linux; both flashers must
# upgrade it alike. usage: compare_simulated NAME EXPECTED_STATUS OPTIONS...
compare_simulated() {
  local name=$1 expected=$2
  shift 2
  local win_args=()
  for arg in "$@"; do
    [[ -f $arg ]] && arg=$(winepath -w "$arg")
    win_args+=("$arg")
  done
  set +e
  "$linux_flash" --simulate "$@" >"$work/$name-linux.out" 2>"$work/$name-linux.err"
  local linux_status=$?
  wine "$win_flash" --simulate "${win_args[@]}" >"$work/$name-win.out" 2>"$work/$name-win.err"
  local win_status=$?
  set -e
  check "$name: exit status $expected on Linux" "$expected" "$linux_status"
  check "$name: the same exit status on Windows" "$linux_status" "$win_status"
  check "$name: the same log lines from the connection on" "$(from_connection <"$work/$name-linux.out")" \
    "$(tr -d '\r' <"$work/$name-win.out" | from_connection)"
}

compare_simulated simulate-both-jobs 0 --host "$work/sample.JV" --remote "$work/sample.dat"
compare_simulated simulate-short-frames-refused-block 0 --sim-short-frames --sim-nak 29 \
  --host "$work/sample.JV" --remote "$work/sample.dat"
compare_simulated simulate-hang-up 1 --sim-hangup-after 3 --host "$work/sample.JV"
check "simulate-both-jobs: both jobs succeed on Windows" "遥控器升级成功. 主机升级成功." \
  "$(tr -d '\r' <"$work/simulate-both-jobs-win.out" | grep -x -e '遥控器升级成功.' -e '主机升级成功.' | paste -sd ' ')"
check "simulate-hang-up: the lost line is said on Windows" 1 \
  "$(grep -c 'line to the device on simulated was lost' "$work/simulate-hang-up-win.err" || true)"

# The operators' README's command lines, run in cmd as written, in a folder
# that holds the flasher and files under the names the README gives them:
# those that need no device, and those that name COM5 or \\.\COM12 against
# the simulated device on that port. The line that finds the adapter by
# itself needs a USB adapter, which wine cannot show.
readme=$(cd "$(dirname "$0")/.." && pwd)/docs/windows-readme.txt
examples=$work/examples
mkdir -p "$examples"
cp "$win_flash" "$examples/pelorun-flash.exe"
cp "$work/sample.JV" "$examples/firmware.JV"
cp "$work/sample.dat" "$examples/remotes.dat"
mkdir -p "$examples/固件"
cp "$work/sample.JV" "$examples/固件/主机程序.JV"
example_count=0
while IFS= read -r line; do
  port=
  case $line in
  *--port\ COM5\ *) port=com5 ;;
  *--port\ '\\.\COM12'\ *) port=com12 ;;
  *--check* | *--list-ports* | *--simulate* | *--help*) ;;
  *) echo "not run (needs the adapter): $line"; continue ;;
  esac
  if [[ -n $port ]]; then
    start_sim "$work/example-sim.txt"
    ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/$port"
  fi
  set +e
  (cd "$examples" && LANG=C.UTF-8 wine cmd /c "$line" </dev/null >"$work/example.out" 2>"$work/example.err")
  example_status=$?
  set -e
  if [[ -n $port ]]; then stop_sim; fi
  check "README: '$line' exits 0" 0 "$example_status"
  example_count=$((example_count + 1))
done < <(sed -n 's/^    \(pelorun-flash .*\)$/\1/p' "$readme" | sed 's/  *(.*)$//' | tr -d '\r')
check "README: its command lines that wine can run were run" 8 "$example_count"

# Runs the Windows flasher in $work under a UTF-8 locale; its output goes to
# $work/NAME.out and .err (CR LF made LF), its status to win_status.
# usage: run_win NAME [ENV=VALUE...] -- FLASHER OPTIONS...
run_win() {
  local name=$1 env=(LANG=C.UTF-8)
  shift
  while [[ $1 != -- ]]; do env+=("$1"); shift; done
  shift
  set +e
  (cd "$work" && env "${env[@]}" wine "$win_flash" "$@") >"$work/$name.raw-out" 2>"$work/$name.raw-err"
  win_status=$?
  set -e
  tr -d '\r' <"$work/$name.raw-out" >"$work/$name.out"
  tr -d '\r' <"$work/$name.raw-err" >"$work/$name.err"
}

# Chinese names on the command line reach the flasher whole: the arguments
# are taken from the UTF-16 command line, not in the ANSI code page (1252
# under C.UTF-8, where they became "?"; 936 under zh_CN, where their GBK
# bytes were taken for UTF-8). Written to a file, the output is UTF-8.
mkdir -p "$work/固件"
cp "$work/sample.JV" "$work/固件/主机程序.JV"
cp "$work/sample.dat" "$work/固件/遥控器数据.dat"
locales=${WINEPREFIX%/*}/locales
if [[ ! -d $locales/zh_CN.UTF-8 ]] && command -v localedef >/dev/null; then
  mkdir -p "$locales"
  localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" >/dev/null 2>&1 || true
fi
code_pages=("C.UTF-8")
if [[ -d $locales/zh_CN.UTF-8 ]]; then
  code_pages+=("zh_CN.UTF-8")
else
  echo "skipped: code page 936 (no zh_CN locale could be made; Debian's package locales has its source)"
fi
for locale in "${code_pages[@]}"; do
  locale_env=(LANG="$locale")
  [[ $locale == zh_CN.* ]] && locale_env+=(LOCPATH="$locales")
  run_win "check-$locale" "${locale_env[@]}" -- --check 固件/主机程序.JV 固件/遥控器数据.dat
  check "--check of Chinese names under $locale: exit status 0" 0 "$win_status"
  check "  names the host file as given" "固件/主机程序.JV: host firmware" \
    "$(grep -x '固件/主机程序.JV: host firmware' "$work/check-$locale.out" || true)"
  check "  and the remote file" "固件/遥控器数据.dat: remote data" \
    "$(grep -x '固件/遥控器数据.dat: remote data' "$work/check-$locale.out" || true)"
done

# A whole upgrade of files with Chinese names, recorded in a Chinese folder.
start_sim "$work/chinese-sim.txt"
ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com5"
run_win chinese -- --port COM5 --host 固件/主机程序.JV --record 记录
stop_sim
check "an upgrade from Chinese file names: exit status 0" 0 "$win_status"
check "  logs the host job's success" "主机升级成功." "$(grep -x '主机升级成功.' "$work/chinese.out" || true)"
check "  and records it in the Chinese folder" 1 \
  "$(cat "$work"/记录/pelorun-*.jsonl 2>/dev/null | grep -c '"file":"固件/主机程序.JV"' || true)"

# Written to a console (wine makes one of a terminal), the output is UTF-16.
if command -v script >/dev/null; then
  set +e
  (cd "$work" && LANG=C.UTF-8 script -qec "wine '$win_flash' --check 固件/主机程序.JV" /dev/null) \
    >"$work/console.raw" 2>&1
  set -e
  # The console's own cursor and colour sequences are left out.
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$work/console.raw" >"$work/console.out"
  check "a console shows the Chinese name" "固件/主机程序.JV: host firmware" \
    "$(grep -o '固件/主机程序.JV: host firmware' "$work/console.out" | head -n 1 || true)"
fi

# A port that is not there: the search goes on as for an unplugged adapter,
# and when --wait runs out one line says why, in Windows' words.
run_win com77 -- --port COM77 --host "$work/sample.JV" --wait 1
check "--port COM77: exit status 1" 1 "$win_status"
check "  the log shows the search" "正在寻找通讯口...." "$(grep -x -m 1 '正在寻找通讯口....' "$work/com77.out" || true)"
check "  one line says why" 1 "$(grep -c '^pelorun-flash:' "$work/com77.err" || true)"
check "  that there is no such port, and where to look" 1 \
  "$(grep -c 'could not open COM77 within 1 s: no such port; .*Device Manager.*"Ports (COM & LPT)"' "$work/com77.err" || true)"

# Nothing a Windows user reads speaks of Linux.
run_win help -- --help
check "--help: exit status 0" 0 "$win_status"
check "  names COM ports" 1 "$(grep -q -- '--port COMn' "$work/help.out" && echo 1 || echo 0)"
for word in /dev pseudo-terminal dialout ttyUSB by-path; do
  check "  never says $word" 0 "$(grep -c -- "$word" "$work/help.out" "$work/com77.err" | awk -F: '{n += $2} END {print n}')"
done
run_win linux-port -- --port /dev/ttyUSB0 --host "$work/sample.JV"
check "--port /dev/ttyUSB0: refused at once, exit status 2" 2 "$win_status"
check "  as no COM port's name" 1 "$(grep -c 'not the name of a COM port; .*for example COM5' "$work/linux-port.err" || true)"
run_win wrong-option -- --host "$work/sample.JV" --fast
check "a wrong option: exit status 2" 2 "$win_status"

# A device that answers at once and a flasher not told so: its answers are
# dropped as too early, and the advice names --unpaced in Windows' words.
sim_pace=
start_sim "$work/early-sim.txt"
ln -sfn "$sim_pty" "$WINEPREFIX/dosdevices/com5"
run_win early -- --port COM5 --host "$work/sample.JV" --timeout 1
stop_sim
sim_pace=--throttle
check "an unpaced device without --unpaced: exit status 1" 1 "$win_status"
check "  the advice names --unpaced and a virtual null-modem pair" 1 \
  "$(grep -c 'virtual null-modem pair.*needs --unpaced' "$work/early.err" || true)"
check "  and no pseudo-terminal" 0 "$(grep -c 'pseudo-terminal' "$work/early.err" || true)"


if ((failures > 0)); then
  for f in "$work"/*.out "$work"/*.err "$work"/*.txt; do
    echo "--- $(basename "$f")"; tr -d '\r' <"$f" | tail -n 30
  done
  exit 1
fi

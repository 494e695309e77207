#!/usr/bin/env bash
# Idle CPU of both front ends while they search for an adapter that is not
# there: CPU time (all threads, from /proc/<pid>/task/*/schedstat, in ns)
# divided by wall time over a window of BENCH_IDLE_S seconds (default 5),
# taken after a settling pause so that start-up is not counted. Five
# processes of each kind run side by side; the figure is their median.
# They search this machine's real /sys/class/tty, and then a desktop-like
# fake tree (bench_serial --desktop-tree: 32 on-board ports, USB ttys,
# virtual consoles) named to them by PELORUN_SYSFS_ROOT.
set -euo pipefail
build=${1:-build/default}
window_s=${BENCH_IDLE_S:-5}
procs=${BENCH_IDLE_PROCS:-5}
window=$build/app/pelorun
flash=$build/tools/flash/pelorun-flash
make_samples=$build/tools/samples/pelorun-make-samples
bench_serial=$build/bench/bench_serial
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun_bench_idle.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
"$make_samples" "$work" >/dev/null

cpu_ns() {  # CPU time of every thread of a process, in ns
  local sum=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$t" 2>/dev/null && sum=$((sum + ns))
  done
  echo "$sum"
}

# measure SETTLE_S LABEL COMMAND...: prints the median share of a core.
measure() {
  local settle=$1 label=$2
  shift 2
  pids=()
  for ((i = 0; i < procs; i++)); do
    # Each window gets its own settings folder, so no real settings are read or written.
    mkdir -p "$work/config$i"
    XDG_CONFIG_HOME=$work/config$i QT_QPA_PLATFORM=offscreen "$@" >/dev/null 2>&1 &
    pids+=($!)
  done
  sleep "$settle"
  local -a c0=() shares=()
  local w0 w1 pid
  w0=${EPOCHREALTIME/./}
  for pid in "${pids[@]}"; do c0+=("$(cpu_ns "$pid")"); done
  sleep "$window_s"
  w1=${EPOCHREALTIME/./}
  for i in "${!pids[@]}"; do
    pid=${pids[$i]}
    if [[ ! -d /proc/$pid ]]; then echo "  $label: process $i ended early" >&2; continue; fi
    shares+=("$(awk -v c="$(($(cpu_ns "$pid") - c0[i]))" -v w="$((w1 - w0))" 'BEGIN { printf "%.3f", c / (w * 10) }')")
  done
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
  printf '  %-74s median %6.2f %% of a core  (each: %s)\n' "$label" \
    "$(printf '%s\n' "${shares[@]}" | sort -g | sed -n "$((${#shares[@]} / 2 + 1))p")" "${shares[*]}"
}

printf 'idle CPU (CPU time / wall over %s s, %d processes side by side; machine: %d cores, shared, load %s)\n' \
  "$window_s" "$procs" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)"
printf '  searches this machine'\''s /sys (%d ttys, no adapter)\n' "$(ls /sys/class/tty | wc -l)"
measure 3 "pelorun -platform offscreen --port <a path that does not exist>" \
  "$window" --port "$work/no-such-port"
measure 3 "pelorun -platform offscreen, no adapter (discovery on /sys)" "$window"
measure 1 "pelorun-flash --wait 20 --host sample.JV, no adapter (discovery on /sys)" \
  "$flash" --wait 20 --host "$work/sample.JV"
printf '  searches a desktop-like fake tree (%s)\n' "$("$bench_serial" --desktop-tree "$work/desktop-sys")"
export PELORUN_SYSFS_ROOT=$work/desktop-sys
measure 3 "pelorun -platform offscreen, no adapter (discovery on the fake tree)" "$window"
measure 1 "pelorun-flash --wait 20 --host sample.JV, no adapter (discovery on the fake tree)" \
  "$flash" --wait 20 --host "$work/sample.JV"

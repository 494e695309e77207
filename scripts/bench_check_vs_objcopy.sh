#!/usr/bin/env bash
# Times the whole `pelorun-flash --check` process on the full-size host file
# against `objcopy -I ihex -O binary` on the same file: the median of repeated
# runs of each, and their ratio. The goal is a ratio of 1.0 or less.
set -euo pipefail
build=${1:-build/default}
runs=${BENCH_RUNS:-31}
flash=$build/tools/flash/pelorun-flash
make_samples=$build/tools/samples/pelorun-make-samples
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$make_samples" "$work" >/dev/null
sample=$work/sample.JV

# Median wall time of a command in microseconds, timed without extra processes.
median_us() {
  local -a times=()
  local start end
  for ((i = 0; i < runs; i++)); do
    start=${EPOCHREALTIME/./}
    "$@" >/dev/null 2>&1
    end=${EPOCHREALTIME/./}
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$((runs / 2 + 1))p"
}

"$flash" --check "$sample" >/dev/null || { echo "pelorun-flash refuses the sample" >&2; exit 1; }
flash_us=$(median_us "$flash" --check "$sample")
objcopy_us=$(median_us objcopy -I ihex -O binary "$sample" "$work/sample.bin")
printf 'full-size .JV (%d KiB), median of %d runs each\n' $(($(stat -c %s "$sample") / 1024)) "$runs"
awk -v f="$flash_us" -v o="$objcopy_us" 'BEGIN {
  printf "  pelorun-flash --check      %8.2f ms\n", f / 1000
  printf "  objcopy -I ihex -O binary  %8.2f ms\n", o / 1000
  printf "  ratio flasher/objcopy      %8.2f (goal: 1.00 or less)\n", f / o
}'

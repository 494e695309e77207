#!/usr/bin/env bash
# Times the whole `pelorun-flash --check` process on the full-size host file
# against `objcopy -I ihex -O binary` on the same file, run pair by pair
# (flasher, objcopy, flasher, ...) so that a change of load on this shared
# machine falls on both alike; prints the medians and the median of the
# pairs' ratios (goal: 1.0 or less). Beside them, the parse alone: the first
# load in a fresh process of the benchmark's own (`bench_files --first-load`),
# which is the flasher's work less its start-up and output.
set -euo pipefail
build=${1:-build/default}
runs=${BENCH_RUNS:-21}
flash=$build/tools/flash/pelorun-flash
make_samples=$build/tools/samples/pelorun-make-samples
parse_alone=$build/bench/bench_files
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$make_samples" "$work" >/dev/null
sample=$work/sample.JV
"$flash" --check "$sample" >/dev/null || { echo "pelorun-flash refuses the sample" >&2; exit 1; }

# Wall time of one command in microseconds, from bash's clock around the
# fork and exec to the wait (no extra timing process).
time_us() {
  local start end
  start=${EPOCHREALTIME/./}
  "$@" >/dev/null 2>&1
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}

flash_us=() objcopy_us=() ratios=() parse_ms=()
for ((i = 0; i < runs; i++)); do
  f=$(time_us "$flash" --check "$sample")
  o=$(time_us objcopy -I ihex -O binary "$sample" "$work/sample.bin")
  flash_us+=("$f") objcopy_us+=("$o")
  ratios+=("$(awk -v f="$f" -v o="$o" 'BEGIN { printf "%.4f", f / o }')")
  parse_ms+=("$("$parse_alone" --first-load host "$sample")")
done

median() { printf '%s\n' "$@" | sort -g | sed -n "$(($# / 2 + 1))p"; }
printf 'full-size .JV (%d KiB), %d interleaved pairs; machine: %d cores, shared, load %s\n' \
  $(($(stat -c %s "$sample") / 1024)) "$runs" "$(nproc)" "$(cut -d' ' -f1 /proc/loadavg)"
awk -v f="$(median "${flash_us[@]}")" -v o="$(median "${objcopy_us[@]}")" -v r="$(median "${ratios[@]}")" \
    -v p="$(median "${parse_ms[@]}")" 'BEGIN {
  printf "  %-46s median %8.2f ms\n", "pelorun-flash --check (whole process)", f / 1000
  printf "  %-46s median %8.2f ms\n", "objcopy -I ihex -O binary", o / 1000
  printf "  %-46s median %8.2f (goal: 1.00 or less)\n", "ratio flasher/objcopy, of the pairs", r
  printf "  %-46s median %8.2f ms\n", "the parse alone (first load, fresh process)", p
}'

#!/usr/bin/env bash
# Runs each fuzz target (host file reader, remote data file reader) for a
# bounded time, starting from seeds our own sample writers produce. Fails on
# a crash, a sanitizer report, a time-out (a hang) or a failed invariant;
# the input that did it is kept in BUILD_DIR/fuzz-artifacts.
set -euo pipefail
build=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-30}
bin=$build/tests/fuzz
artifacts=$build/fuzz-artifacts
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun_fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

"$bin/fuzz_seeds" "$work/seeds"
status=0
for pair in host:fuzz_host_file remote:fuzz_remote_file; do
  kind=${pair%%:*}
  prog=$bin/${pair#*:}
  mkdir -p "$work/corpus-$kind"
  echo "== $(basename "$prog"): ${seconds}s"
  if "$prog" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$artifacts/$kind-" "$work/corpus-$kind" "$work/seeds/$kind" >"$work/$kind.log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/$kind.log" || true
    echo "   no crash, no sanitizer report, no hang"
  else
    tail -n 40 "$work/$kind.log"
    echo "FAILED: $(basename "$prog"); the input is in $artifacts" >&2
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Runs each fuzz target (host file reader, remote data file reader, settings
# file reader, the engine's reply handling) for a bounded time, starting from
# seeds our own sample writers produce. Fails on a crash, a sanitizer report,
# a time-out (a hang) or a failed invariant; the input that did it is kept in
# BUILD_DIR/fuzz-artifacts.
set -euo pipefail
build=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-30}
bin=$build/tests/fuzz
artifacts=$build/fuzz-artifacts
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun_fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$artifacts"

# Inputs as long as the largest valid file of each kind, so the seeds are
# taken whole: a host file over the whole program range in records of four
# bytes (about 0.9 MB), the largest data file the loader accepts (5,823,622
# bytes) and one byte more, the longest settings file (8 + 4 x 32,767).
declare -A max_len=([host]=1048576 [remote]=5823623 [settings]=131077 [engine]=65536)

"$bin/fuzz_seeds" "$work/seeds"
status=0
for pair in host:fuzz_host_file remote:fuzz_remote_file settings:fuzz_settings engine:fuzz_engine_replies; do
  kind=${pair%%:*}
  prog=$bin/${pair#*:}
  mkdir -p "$work/corpus-$kind"
  echo "== $(basename "$prog"): ${seconds}s, inputs up to ${max_len[$kind]} bytes"
  if "$prog" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$kind]}" \
       -print_final_stats=1 -artifact_prefix="$artifacts/$kind-" "$work/corpus-$kind" "$work/seeds/$kind" \
       >"$work/$kind.log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$work/$kind.log" || true
    echo "   no crash, no sanitizer report, no hang"
  else
    tail -n 40 "$work/$kind.log"
    echo "FAILED: $(basename "$prog"); the input is in $artifacts" >&2
    status=1
  fi
done
exit $status

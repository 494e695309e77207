#!/usr/bin/env bash
# Runs every benchmark program and every benchmark script; each prints its figures.
set -euo pipefail
build=${1:-build/default}
here=$(cd "$(dirname "$0")" && pwd)
for prog in "$build"/bench/bench_*; do
  [[ -x "$prog" && -f "$prog" ]] || continue
  echo "== $(basename "$prog")"
  "$prog"
done
for script in "$here"/bench_*.sh; do
  [[ -f "$script" ]] || continue
  echo "== $(basename "$script")"
  bash "$script" "$build"
done

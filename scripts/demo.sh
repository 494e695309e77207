#!/usr/bin/env bash
# The whole upgrade on the simulated device: writes the two sample files,
# checks them, then runs both jobs (remote data first, then host firmware)
# through the flasher's built-in simulated device.
set -euo pipefail
build=${1:-build/default}
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== sample files"
"$build/tools/samples/pelorun-make-samples" "$work"

echo "== pelorun-flash --check"
"$build/tools/flash/pelorun-flash" --check "$work/sample.JV" "$work/sample.dat"

echo "== pelorun-flash --simulate --host sample.JV --remote sample.dat"
"$build/tools/flash/pelorun-flash" --simulate --host "$work/sample.JV" --remote "$work/sample.dat"

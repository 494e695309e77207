#!/usr/bin/env bash
# Builds and runs pelorun-screenshot: the window after a successful upgrade
# of both parts on the simulated device, written to docs/pelorun-window.png.
# Offscreen by default; the same picture under X at another scale:
#   QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 xvfb-run -a scripts/screenshot.sh build/default /tmp/window-2x.png
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/default}
out=${2:-$here/docs/pelorun-window.png}
cd "$here"
cmake --build "$build" --target pelorun-screenshot -j 2 >/dev/null
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/app/pelorun-screenshot" "$out"
echo "$out"

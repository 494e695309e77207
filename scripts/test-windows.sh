#!/usr/bin/env bash
# Runs the Windows build's tests under wine through ctest (preset windows),
# with one persistent wineserver for the whole run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/windows}
cd "$here"
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
wine_start "$build"
ctest --preset windows

#!/usr/bin/env bash
# Writes win/pelorun.ico, the Windows window's icon resource, from the
# pictures the Linux build draws of the same icon (pelorun-icon), so both
# windows carry one icon. Run after `make build` when the icon changes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
icons=${1:-$here/build/default/app/icons}
convert "$icons/16x16/pelorun.png" "$icons/32x32/pelorun.png" "$icons/48x48/pelorun.png" "$here/win/pelorun.ico"
identify "$here/win/pelorun.ico"

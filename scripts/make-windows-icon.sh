#!/usr/bin/env bash
# Writes win/pelorun.ico, the icon of both Windows programs, from the
# pictures the Linux build draws of the same icon (pelorun-icon), so the
# windows of both systems carry one icon. Each size Windows shows is drawn,
# not scaled: 16 to 64 pixels for menus, title bars and lists at 100-200 %,
# 256 for large icons, which the icon file keeps as PNG. Run after
# `make build` when the icon changes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
icon_writer=${1:-$here/build/default/app/pelorun-icon}
[[ -x $icon_writer ]] || { echo "missing $icon_writer: run make build" >&2; exit 1; }
sizes=(16 20 24 32 40 48 64 256)
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun-icon.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$icon_writer" "$work" "${sizes[@]}"
pictures=()
for size in "${sizes[@]}"; do pictures+=("$work/${size}x${size}/pelorun.png"); done
convert "${pictures[@]}" "$here/win/pelorun.ico"
identify "$here/win/pelorun.ico"

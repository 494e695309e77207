#!/usr/bin/env bash
# Gathers the Windows edition into dist/windows: the window pelorun.exe,
# the flasher pelorun-flash.exe and the operators' README, and zips them
# when zip is at hand.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/windows}
out=$here/dist/windows
rm -rf "$out"
mkdir -p "$out"
found=0
for exe in win/pelorun.exe tools/flash/pelorun-flash.exe; do
  [[ -f $build/$exe ]] || continue
  cp "$build/$exe" "$out/"
  found=$((found + 1))
done
((found > 0)) || { echo "no Windows programs in $build: run make build-windows" >&2; exit 1; }
# Notepad wants CRLF line ends.
sed 's/$/\r/' "$here/docs/windows-readme.txt" >"$out/README.txt"
if command -v zip >/dev/null; then
  (cd "$here/dist" && rm -f pelorun-windows.zip && zip -qr pelorun-windows.zip windows)
  echo "$here/dist/pelorun-windows.zip"
fi
ls -l "$out"

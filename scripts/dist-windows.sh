#!/usr/bin/env bash
# Gathers the Windows edition into dist/: the folder dist/windows (the
# window pelorun.exe, the flasher pelorun-flash.exe, both stripped, and the
# operators' README.txt), its zip dist/pelorun-windows.zip for copy-anywhere
# use, and the installer dist/pelorun-setup-<version>.exe. The build stages
# the files and makes the installer (packaging/windows).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/windows}
stage=$build/packaging/windows/stage
setups=("$build"/packaging/windows/pelorun-setup-*.exe)
for file in "$stage/pelorun.exe" "$stage/pelorun-flash.exe" "$stage/README.txt" "${setups[0]}"; do
  [[ -f $file ]] || { echo "missing $file: run make build-windows" >&2; exit 1; }
done
out=$here/dist/windows
rm -rf "$out" "$here"/dist/pelorun-setup-*.exe "$here/dist/pelorun-windows.zip"
mkdir -p "$out"
cp "$stage/pelorun.exe" "$stage/pelorun-flash.exe" "$stage/README.txt" "$out/"
cp "${setups[@]}" "$here/dist/"
(cd "$here/dist" && zip -qr pelorun-windows.zip windows)
ls -l "$out" "$here"/dist/pelorun-windows.zip "$here"/dist/pelorun-setup-*.exe

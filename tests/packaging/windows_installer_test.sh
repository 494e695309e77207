#!/usr/bin/env bash
# The Windows installer under wine, for the current user (a silent install
# with /S alone) and for all users (/S /AllUsers): it puts the programs, the
# README, the uninstaller and the Start-menu entry in place, registers the
# uninstaller under that user's or the machine's Uninstall key, and the
# silent uninstall takes every one of them away again. Run by ctest in the
# Windows build (WINEPREFIX set, a persistent wineserver up:
# scripts/test-windows.sh).
#
# usage: windows_installer_test.sh SETUP.exe VERSION
set -euo pipefail
setup=$1
version=$2
[[ -f $setup ]] || { echo "missing $setup: build the Windows tree (make build-windows)" >&2; exit 1; }
: "${WINEPREFIX:?WINEPREFIX must name the wine prefix the tests run in}"
# No menu entries on the Linux desktop for the shortcuts made under wine.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"
key_tail='Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelorun'
deadline_s=60

# shellcheck source=tests/support/check.sh
source "$(dirname "$0")/../support/check.sh"

# A Windows folder the prefix names by a variable, as a Linux path.
folder_of() {
  winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"
}

# The value of NAME under KEY, or nothing when the key or the value is absent.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p" || true
}

has_key() {
  wine reg query "$1" >/dev/null 2>&1 && echo yes || echo no
}

# Whether every thing the install made is gone: polled, since the
# uninstaller runs on from a copy of itself after the one started returns.
all_gone() {
  [[ ! -e $1 && ! -e $2 && $(has_key "$3") == no ]]
}

# usage: install_and_uninstall MODE HIVE PROGRAMS_FOLDER START_MENU_FOLDER [OPTION]
install_and_uninstall() {
  local mode=$1 hive=$2 dir=$3/Pelorun link="$4/Pelorun.lnk"
  shift 4
  local key="$hive\\$key_tail"
  local status=0
  wine "$setup" /S "$@" >/dev/null 2>&1 || status=$?
  check "$mode: the silent install succeeds" 0 "$status"
  for file in pelorun.exe pelorun-flash.exe README.txt uninstall.exe; do
    check "$mode: $file is installed" yes "$([[ -f $dir/$file ]] && echo yes || echo no)"
  done
  check "$mode: the Start-menu entry is made" yes "$([[ -f $link ]] && echo yes || echo no)"
  check "$mode: the uninstaller is registered with the version" "$version" "$(reg_value "$key" DisplayVersion)"
  check "$mode: and knows the install mode" "\"$(winepath -w "$dir")\\uninstall.exe\" /$mode" \
    "$(reg_value "$key" UninstallString)"
  check "$mode: the installed flasher runs" "$version" "$(wine "$dir/pelorun-flash.exe" --version | tr -d '\r')"
  check "$mode: the programs are shipped stripped" "no symbols" \
    "$(x86_64-w64-mingw32-nm "$dir/pelorun.exe" 2>&1 | grep -o 'no symbols' || true)"

  status=0
  wine "$dir/uninstall.exe" /S "/$mode" >/dev/null 2>&1 || status=$?
  check "$mode: the silent uninstall starts" 0 "$status"
  local waited=0
  until all_gone "$dir" "$link" "$key" || ((waited >= deadline_s * 10)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  check "$mode: the install folder is gone" no "$([[ -e $dir ]] && echo yes || echo no)"
  check "$mode: the Start-menu entry is gone" no "$([[ -e $link ]] && echo yes || echo no)"
  check "$mode: the Uninstall key is gone" no "$(has_key "$key")"
}

install_and_uninstall CurrentUser HKCU "$(folder_of LOCALAPPDATA)/Programs" \
  "$(folder_of APPDATA)/Microsoft/Windows/Start Menu/Programs"
install_and_uninstall AllUsers HKLM "$(folder_of ProgramW6432)" \
  "$(folder_of ProgramData)/Microsoft/Windows/Start Menu/Programs" /AllUsers

((failures == 0))

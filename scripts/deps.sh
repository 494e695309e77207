#!/usr/bin/env bash
# Installs the Debian packages a make target needs, only those that are
# missing; silent when everything is there. Each group brings what its
# target needs on top of the groups it names first:
#   scripts/deps.sh GROUP...    demo test bench fuzz windows test-windows
#                               screenshot-windows deb test-deb, or all
set -euo pipefail

declare -A needs includes
# The programs: the flasher, the simulated device, the sample writer and the window.
includes[demo]=""
needs[demo]="
  cmake make g++ pkg-config      # the build
  libcli11-dev                   # the command lines of the flasher and the simulated device
  nettle-dev                     # SHA-256 of the upgrade files in the record (libnettle)
  qt6-base-dev                   # the window (Qt 6 Widgets)
  qt6-translations-l10n          # Qt's own dialog texts in Chinese (qtbase_zh_CN.qm)
  fonts-arphic-uming             # a Song-style CJK font, so the Chinese texts render
"
# Every program a Linux test calls, beyond what a minimal Debian has.
includes[test]="demo"
needs[test]="
  libgtest-dev                   # unit tests
  help2man                       # the manual pages, from the programs' --help
  groff-base                     # groff: the manual page test reads the pages as man does
  bash-completion                # the completion test loads bash's completion library
  nlohmann-json3-dev             # the tests' strict reader of every JSON output
"
includes[bench]="test"
needs[bench]="
  binutils                       # objcopy, the reference in the load benchmark
  time                           # /usr/bin/time: the flasher's own peak memory
"
includes[fuzz]="test"
needs[fuzz]="
  clang libclang-rt-14-dev       # the fuzz targets (libFuzzer)
"
includes[windows]=""
needs[windows]="
  cmake make                     # the build
  g++-mingw-w64-x86-64-posix     # the Windows edition (std::thread needs the posix variant)
  googletest                     # GoogleTest sources, built for Windows
  libcli11-dev                   # the flasher's command line (header-only)
  zip                            # dist/pelorun-windows.zip
  nsis                           # the Windows installer (makensis)
"
# The Windows tests run against the Linux tree's simulated device.
includes[test-windows]="test windows"
needs[test-windows]="
  wine wine64                    # runs the Windows tests
"
includes[screenshot-windows]="test-windows"
needs[screenshot-windows]="
  xvfb imagemagick               # wine on a virtual display, saved and trimmed as PNG
"
includes[deb]="demo"
needs[deb]="
  help2man                       # the manual pages, from the programs' --help
  dpkg-dev file                  # dpkg-shlibdeps computes the package's dependencies
"
includes[test-deb]="deb"
needs[test-deb]="
  debootstrap                    # a clean Debian root to install the package in
  lintian                        # the package checked as Debian checks its own
  fontconfig                     # fc-list: the clean root's Chinese fonts, listed from outside it
"
includes[all]="bench fuzz screenshot-windows test-deb"
needs[all]=""

declare -A seen
packages=()
add_group() {
  local group=$1 inner line
  [[ -v "needs[$group]" ]] || { echo "deps.sh: no group '$group' (${!needs[*]})" >&2; exit 2; }
  [[ -v "seen[$group]" ]] && return
  seen[$group]=1
  for inner in ${includes[$group]}; do add_group "$inner"; done
  while read -r line; do
    line=${line%%#*}
    for pkg in $line; do packages+=("$pkg"); done
  done <<<"${needs[$group]}"
}
(($# > 0)) || set -- all
for group in "$@"; do add_group "$group"; done

missing=()
for pkg in $(printf '%s\n' "${packages[@]}" | sort -u); do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2

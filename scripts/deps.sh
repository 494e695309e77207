#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with,
# only those that are missing; silent when everything is there.
set -euo pipefail

packages=(
  cmake make g++ pkg-config      # the build
  libgtest-dev                   # unit tests
  libcli11-dev                   # the flasher's command line
  qt6-base-dev                   # the window (Qt 6 Widgets) and its tests (Qt Test)
  qt6-translations-l10n          # Qt's own dialog texts in Chinese (qtbase_zh_CN.qm)
  fonts-arphic-uming             # a Song-style CJK font, so the Chinese texts render
  binutils                       # objcopy, the reference in the load benchmark
  time                           # /usr/bin/time: the flasher's own peak memory in the benchmarks
  clang libclang-rt-14-dev       # the fuzz targets (libFuzzer)
  g++-mingw-w64-x86-64-posix     # the Windows edition (std::thread needs the posix variant)
  googletest                     # GoogleTest sources, built for Windows
  wine wine64                    # runs the Windows tests
  nsis zip                       # the Windows installer (makensis) and the zip beside it
  xvfb imagemagick               # the Windows window's screenshot (wine on a virtual display, saved as PNG)
  dpkg-dev file                  # the Debian package: dpkg-shlibdeps computes its dependencies
  help2man                       # the flasher's manual page, from its --help
  bash-completion                # the test of the flasher's bash completion
  debootstrap                    # a clean Debian root to install the package in
  nettle-dev                     # SHA-256 of the upgrade files in the record (libnettle)
  nlohmann-json3-dev             # the tests' strict reader of every JSON output
)

missing=()
for pkg in "${packages[@]}"; do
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

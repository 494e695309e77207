#!/usr/bin/env bash
# Checks the package with lintian, installs it into a clean minimal Debian
# 12 root, checks that the window will have a Chinese font, runs the
# flasher from the installed files against its simulated device and the
# manual pages' examples as they are printed, then purges the package and
# checks that none of its files is left behind.
# Needs root (chroot, mounts); the root is made once by scripts/debroot.sh.
#   scripts/test-deb.sh [BUILD]   BUILD: the package's tree (build/deb)
set -euo pipefail
build=${1:-build/deb}
here=$(cd "$(dirname "$0")" && pwd)

debs=("$build"/pelorun_*_amd64.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
  echo "test-deb: want exactly one pelorun_*_amd64.deb in $build (make deb)" >&2
  exit 1
fi
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
started=$SECONDS
step() { printf '== %s (%ds)\n' "$*" $((SECONDS - started)); }
fail() { echo "test-deb: FAILED: $*" >&2; exit 1; }

# Every error and every warning fails, as Debian's archive would refuse them.
step "lintian"
lintian --fail-on error,warning "$deb" || fail "lintian finds errors or warnings in the package"

step "clean root"
base=$("$here/debroot.sh")
cache=$(dirname "$base")

# A throw-away layer over the cached root: the test never changes the cache.
work=$(mktemp -d "${TMPDIR:-/tmp}/pelorun-debtest.XXXXXX")
root=$work/root
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"
  done
  rm -rf "$work"
}
trap cleanup EXIT
mount_at() {  # mount_at TARGET MOUNT-ARGS...
  local target=$1
  shift
  mount "$@" "$target"
  mounts+=("$target")
}
mkdir -p "$work"/{upper,overlay-work,root} "$cache/archives/partial"
mount_at "$root" -t overlay overlay -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/overlay-work"
mount_at "$root/proc" -t proc proc
mount_at "$root/dev" --bind /dev
mount_at "$root/dev/pts" --bind /dev/pts  # the simulated device's pseudo-terminal
# Downloaded packages are kept across runs; the lists are fetched afresh.
mount_at "$root/var/cache/apt/archives" --bind "$cache/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"

in_root() {
  env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive chroot "$root" "$@"
}
# Every path of the root but the mounts and the test's own scratch.
root_paths() {
  in_root find / -xdev \( -path /var/cache/apt/archives -o -path /tmp -o -path /var/lib/apt/lists \
    -o -path /proc -o -path /dev \) -prune -o -print | sort
}

# A udevadm that notes its calls, and the folder udev runs with: the
# maintainer scripts must reload the rules on install and on removal. It
# sits in /usr/sbin, as apt gives dpkg a PATH without /usr/local.
[[ ! -e $root/usr/sbin/udevadm ]] || fail "the clean root has udev; the test's udevadm would replace it"
mkdir -p "$root/run/udev"
cat >"$root/usr/sbin/udevadm" <<'SHIM'
#!/bin/sh
echo "$*" >>/tmp/udevadm-calls
SHIM
chmod 755 "$root/usr/sbin/udevadm"

step "apt-get update"
in_root apt-get update -qq
root_paths >"$work/before"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get install -y -qq --no-install-recommends "/tmp/$(basename "$deb")" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "the package does not install"; }
dpkg-deb -f "$deb" Depends
grep -q "control --reload-rules" "$root/tmp/udevadm-calls" 2>/dev/null ||
  { cat "$work/install.log"; fail "postinst did not reload the udev rules"; }

# The package's files (not its folders), as the root names them.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' >"$work/files"
while read -r file; do
  [[ -e $root$file ]] || fail "$file is not installed"
done <"$work/files"
for file in /usr/bin/pelorun /usr/bin/pelorun-flash /usr/bin/pelorun-sim /usr/bin/pelorun-make-samples \
  /usr/lib/udev/rules.d/70-pelorun.rules /usr/share/man/man1/pelorun-flash.1.gz \
  /usr/share/man/man1/pelorun.1.gz /usr/share/man/man1/pelorun-sim.1.gz \
  /usr/share/man/man1/pelorun-make-samples.1.gz \
  /usr/share/doc/pelorun/copyright /usr/share/doc/pelorun/changelog.gz \
  /usr/share/bash-completion/completions/pelorun-flash /usr/share/applications/pelorun.desktop \
  /usr/share/icons/hicolor/48x48/apps/pelorun.png; do
  grep -qx "$file" "$work/files" || fail "the package lacks $file"
done
missing=$(in_root sh -c 'ldd /usr/bin/pelorun /usr/bin/pelorun-flash /usr/bin/pelorun-sim' | grep "not found" || true)
[[ -z $missing ]] || fail "libraries the dependencies do not bring: $missing"

step "pelorun-flash --version"
shown=$(in_root pelorun-flash --version)
echo "$shown"
[[ $shown == "$version" ]] || fail "--version says '$shown', the package is $version"

shown=$(in_root env QT_QPA_PLATFORM=offscreen pelorun --version)
[[ $shown == "$version" ]] || fail "the window's --version says '$shown', the package is $version"
for page in pelorun pelorun-flash pelorun-sim pelorun-make-samples; do
  in_root gzip -t /usr/share/man/man1/$page.1.gz || fail "the manual page of $page is no gzip file"
done
in_root bash -n /usr/share/bash-completion/completions/pelorun-flash || fail "the completion is no bash"

# The window draws every Chinese text with a CJK font; without one, boxes.
# The root's fonts are listed by this machine's fontconfig, as its own is
# only there if some dependency happens to bring it.
step "a Chinese font for the window"
fonts=$(FONTCONFIG_SYSROOT=$root fc-list :lang=zh family) || fail "fc-list cannot list the root's fonts"
[[ -n $fonts ]] || fail "no font with Chinese after the install: the window would show boxes"
echo "$fonts"

step "pelorun-flash --simulate --host sample.JV --remote sample.dat"
in_root pelorun-make-samples /tmp/samples >/dev/null || fail "the installed pelorun-make-samples failed"
status=0
in_root pelorun-flash --simulate --host /tmp/samples/sample.JV --remote /tmp/samples/sample.dat \
  | tee "$work/flash.log" || status=$?
[[ $status -eq 0 ]] || fail "the installed flasher ended with exit status $status"
grep -q "主机升级成功" "$work/flash.log" || fail "the host upgrade did not succeed"

# A user of the package has no sample files but what the package writes:
# the examples must run with the installed programs alone. (The window's
# page is not given: its examples open a window.)
step "the manual pages' examples, as printed"
cp "$here/manual-examples.sh" "$root/tmp/"
in_root sh -c 'cd /tmp && sh /tmp/manual-examples.sh /usr/share/man/man1/pelorun-flash.1.gz \
  /usr/share/man/man1/pelorun-sim.1.gz /usr/share/man/man1/pelorun-make-samples.1.gz' ||
  fail "an example of the manual pages does not run as printed"

step "apt-get purge pelorun"
: >"$root/tmp/udevadm-calls"
in_root apt-get purge -y -qq pelorun >"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; fail "the package does not purge"; }
in_root apt-get autoremove --purge -y -qq >>"$work/purge.log" 2>&1 ||
  { cat "$work/purge.log"; fail "its dependencies do not purge"; }
grep -q "control --reload-rules" "$root/tmp/udevadm-calls" ||
  fail "postrm did not reload the udev rules"
[[ -z $(in_root dpkg-query -W -f='${db:Status-Abbrev}' pelorun 2>/dev/null | grep -v '^un') ]] ||
  fail "dpkg still knows pelorun: $(in_root dpkg-query -W pelorun)"
while read -r file; do
  [[ ! -e $root$file ]] || fail "$file is left behind"
done <"$work/files"
root_paths >"$work/after"
left=$(comm -13 "$work/before" "$work/after")
grep -i pelorun <<<"$left" && fail "paths of the package are left behind"
if [[ -n $left ]]; then
  echo "Left by the purged dependencies or by apt and dpkg themselves (not the package's):"
  sed 's/^/  /' <<<"$left"
fi

step "passed"

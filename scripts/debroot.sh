#!/usr/bin/env bash
# Prints the path of a clean minimal Debian 12 root for the package's
# install test. It is made once with debootstrap from the machine's own
# Debian mirror and kept, untouched, in a cache that `make clean` leaves
# alone; every test runs on a throw-away layer above it.
set -euo pipefail
suite=bookworm
cache=${PELORUN_DEBROOT_CACHE:-/var/cache/pelorun}
root=$cache/$suite-minbase

# The machine's Debian entries, "URI SUITE" a line: the root gets the same
# mirror and the same suites (updates, security) as the machine itself.
debian_sources() {
  apt-get indextargets --format '$(ORIGIN) $(REPO_URI) $(RELEASE)' 2>/dev/null |
    awk '$1 == "Debian" && $3 ~ /^'"$suite"'/ { print $2, $3 }' | sort -u
}

mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9  # two tests at once make the root once
if [[ -e $root/.pelorun-complete ]]; then
  echo "$root"
  exit 0
fi

sources=$(debian_sources)
mirror=$(awk -v s="$suite" '$2 == s { print $1; exit }' <<<"$sources")
if [[ -z $mirror ]]; then
  echo "debroot: no Debian $suite mirror in the machine's apt sources" >&2
  exit 1
fi

echo "debroot: debootstrap --variant=minbase $suite from $mirror into $root" >&2
rm -rf "$root.partial"
debootstrap --variant=minbase "$suite" "$root.partial" "$mirror" >&2
awk '{ print "deb", $1, $2, "main" }' <<<"$sources" >"$root.partial/etc/apt/sources.list"
touch "$root.partial/.pelorun-complete"
mv "$root.partial" "$root"
echo "$root"

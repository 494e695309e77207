#!/bin/sh
# Runs, as written, every example of the given manual pages that needs no
# hardware: an example block (.nf ... .fi) that begins with
# pelorun-make-samples. Each block runs in a fresh empty folder with sh -e
# and must end with status 0; the programs are taken from PATH. Plain sh,
# zcat and awk: it runs in a minimal Debian root beside the installed pages.
#   manual-examples.sh PAGE.1.gz...
set -eu
failures=0
blocks=0
for page in "$@"; do
  # The blocks of one page, each followed by a line "--".
  examples=$(zcat "$page" | awk '
    /^\.nf/ { inside = 1; text = ""; first = ""; next }
    /^\.fi/ { if (inside && first ~ /^pelorun-make-samples /) printf "%s--\n", text; inside = 0; next }
    inside && /^\.(RS|RE)/ { next }
    inside { line = $0; gsub(/\\-/, "-", line); if (first == "") first = line; text = text line "\n" }')
  [ -n "$examples" ] || continue
  block=
  while IFS= read -r line; do
    if [ "$line" != "--" ]; then
      block="$block$line
"
      continue
    fi
    blocks=$((blocks + 1))
    echo "== $(basename "$page"):"
    printf '%s' "$block" | sed 's/^/   $ /'
    case $block in
    *\\*) echo "FAIL: an escape left in the example, which the shell would not read as the page shows it"
          failures=$((failures + 1)); block=; continue ;;
    esac
    folder=$(mktemp -d)
    # wait: a device started in the background ends before the next block.
    if ! (cd "$folder" && sh -e -c "$block wait") >"$folder.log" 2>&1; then
      echo "FAIL: the example did not end with status 0:"
      sed 's/^/   | /' "$folder.log"
      failures=$((failures + 1))
    fi
    rm -rf "$folder" "$folder.log"
    block=
  done <<EXAMPLES
$examples
EXAMPLES
done
if [ "$blocks" -eq 0 ]; then
  echo "FAIL: no example that runs without hardware in $*"
  exit 1
fi
echo "$blocks example(s) run, $failures failed"
[ "$failures" -eq 0 ]

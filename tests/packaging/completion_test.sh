#!/usr/bin/env bash
# The hand-written bash completion of pelorun-flash, driven as bash drives
# it, against the flasher's own --help.
#   completion_test.sh PELORUN-FLASH COMPLETION-SCRIPT
set -uo pipefail
flash=$1
source /usr/share/bash-completion/bash_completion
source "$2"

# Prints the completions of LINE (cursor at its end), sorted, one a line.
complete_line() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<<"$line"
  [[ $line == *' ' ]] && COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _pelorun_flash pelorun-flash "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  [[ ${#COMPREPLY[@]} -eq 0 ]] || printf '%s\n' "${COMPREPLY[@]}" | sort
}

failures=0
expect() {  # expect LINE EXPECTED...
  local line=$1
  shift
  local want got
  want=$( ((${#@})) && printf '%s\n' "$@" | sort)
  got=$(complete_line "$line")
  if [[ $got != "$want" ]]; then
    printf 'FAIL: "%s"\n  want: %s\n  got:  %s\n' "$line" "$(echo $want)" "$(echo $got)"
    failures=$((failures + 1))
  fi
}

# Every option the flasher has is offered: an option added to the program
# and not to the completion fails here.
help_options=$("$flash" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
offered=$(complete_line "pelorun-flash --")
missing=$(comm -23 <(echo "$help_options") <(echo "$offered"))
if [[ -n $missing ]]; then
  printf 'FAIL: options of --help the completion does not offer:\n%s\n' "$missing"
  failures=$((failures + 1))
fi

cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
touch firmware.JV old.jv remotes.dat notes.txt
mkdir upgrades

# line                                  completions
expect "pelorun-flash --sim-hangup-"       --sim-hangup-after --sim-hangup-at-finish
expect "pelorun-flash --li"                --list-ports
expect "pelorun-flash --host "             firmware.JV old.jv upgrades
expect "pelorun-flash --remote "           remotes.dat upgrades
expect "pelorun-flash --check firmware.JV " firmware.JV old.jv remotes.dat upgrades
expect "pelorun-flash --json --host f"     firmware.JV
expect "pelorun-flash --wait "
expect "pelorun-flash --sim-nak "
expect "pelorun-flash --json "

exit $((failures > 0))

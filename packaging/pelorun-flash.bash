# bash completion for pelorun-flash.
#
# Written by hand: the flasher's command-line library cannot produce one.
# An option the flasher gains is added here too; the packaging test
# compares this list with `pelorun-flash --help`.

_pelorun_flash_options='--help --version --check --list-ports --host --remote
    --port --unpaced --simulate --station --all-adapters --record --wait --timeout --max-resends --json --quiet
    --sim-nak --sim-short-frames --sim-line-rate --sim-hangup-after
    --sim-silent-after --sim-delay --sim-read-len --sim-stray-from
    --sim-hangup-at-finish --sim-station'

# The serial lines worth offering first: the stable USB names, then the
# kernel's names of USB-to-serial adapters.
_pelorun_flash_ports()
{
    local path
    for path in /dev/serial/by-path/* /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM*; do
        [[ -e $path ]] && printf '%s\n' "$path"
    done
}

_pelorun_flash()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        --host)
            _filedir jv
            return
            ;;
        --remote)
            _filedir dat
            return
            ;;
        --record)
            _filedir -d
            return
            ;;
        --port | --station)
            if [[ $cur == /* && $cur != /dev/serial/* && $cur != /dev/tty* ]]; then
                _filedir
            else
                local IFS=$'\n'
                COMPREPLY=($(compgen -W "$(_pelorun_flash_ports)" -- "$cur"))
            fi
            return
            ;;
        --wait | --timeout | --max-resends | --sim-nak | --sim-hangup-after | --sim-silent-after | \
            --sim-delay | --sim-read-len | --sim-stray-from | --sim-station | --simulate)
            return  # a number
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$_pelorun_flash_options" -- "$cur"))
        return
    fi

    # --check takes every file that follows it, up to the next option.
    local i
    for ((i = cword - 1; i > 0; i--)); do
        if [[ ${words[i]} == -* ]]; then
            [[ ${words[i]} == --check ]] && _filedir '@(jv|dat)'
            return
        fi
    done
}
complete -F _pelorun_flash pelorun-flash

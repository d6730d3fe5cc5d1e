# Bash completion for kelvane: its options, a PNG file after --screenshot,
# nothing after --frames (a number), and folders everywhere else.
# Installed as share/bash-completion/completions/kelvane, loaded on demand.
_kelvane() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    # One word a line, so names with spaces stay whole.
    local IFS=$'\n'

    case $prev in
        --screenshot)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -X '!*.[pP][nN][gG]' -- "$cur") $(compgen -d -- "$cur"))
            return
            ;;
        --frames)
            COMPREPLY=()
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W $'--screenshot\n--frames\n--draw-all\n--keep-inside\n--no-settings\n--size-layout\n--goto\n--summary\n--help\n--version\n--' -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
}
complete -F _kelvane kelvane

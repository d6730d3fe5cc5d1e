# Bash completion for kelvane: its options, a PNG file after --screenshot,
# a saved scan after -f, any file after -o, nothing after --frames, --top,
# --depth (numbers) and --exclude (a pattern), common sizes after --size,
# and folders everywhere else.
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
        --frames|--top|--depth|--exclude)
            COMPREPLY=()
            return
            ;;
        --size)
            COMPREPLY=($(compgen -W $'640x480\n1280x720\n1920x1080\n2560x1440' -- "$cur"))
            return
            ;;
        -f)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -X '!*.json' -- "$cur") $(compgen -f -X '!*.zst' -- "$cur") $(compgen -d -- "$cur"))
            return
            ;;
        -o)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W $'--screenshot\n--frames\n--size\n--fullscreen\n--draw-all\n--keep-inside\n--no-settings\n--size-layout\n--disk-usage\n--apparent-size\n--goto\n--summary\n-x\n--one-file-system\n--top\n--depth\n--files\n--exclude\n--include-kernfs\n--json\n-0\n-f\n-o\n--help\n--version\n--' -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"))
}
complete -F _kelvane kelvane

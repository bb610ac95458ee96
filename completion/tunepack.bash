# bash completion for tunepack, sngdump, sng2mid and sngdisk: their options,
# the values some options take, and the files each one reads (.mid, .sng,
# disk images) or writes. Installed as share/bash-completion/completions/NAME
# for each program, where bash-completion loads it on first use; or load it
# by hand: source completion/tunepack.bash

# Files ending in one of the extensions given ("mid|sng", in lower or upper
# case), and folders. The pattern needs extglob, which is put back as it was.
_tunepack_files()
{
    local cur=$1 pattern="$2|${2^^}" extglob=0
    local IFS=$'\n'
    shopt -q extglob && extglob=1
    shopt -s extglob
    COMPREPLY+=($(compgen -f -X "!*.@($pattern)" -- "$cur"))
    COMPREPLY+=($(compgen -d -- "$cur"))
    ((extglob)) || shopt -u extglob
}

# Completes the word under the cursor from `words` (options), after the
# caller has dealt with option values; after an option that takes its value
# as --option=VALUE no space is added.
_tunepack_options()
{
    COMPREPLY+=($(compgen -W "$1" -- "$2"))
    [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
}

# The songs of a song file, for --song.
_tunepack_songs()
{
    COMPREPLY=($(compgen -W "0 1 2 3 4 5 6 7 8 9" -- "$1"))
}

_tunepack()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    case $prev in
        -d|--directory)
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        -o|--output)
            _tunepack_files "$cur" 'sng'
            return ;;
        --disk)
            _tunepack_files "$cur" 'img|ima|dsk'
            return ;;
        --name)
            return ;;
    esac
    case $cur in
        --report=*)
            COMPREPLY=($(compgen -W "--report=json" -- "$cur"))
            return ;;
        -*)
            _tunepack_options "-q --quiet -o --output= --continue --name= --report --report=json -d --directory= --dos-names --check --disk= -h --help --version --" "$cur"
            return ;;
    esac
    _tunepack_files "$cur" 'mid|midi|kar|rmi|smf|sng'
}

_sngdump()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    case $prev in
        --song)
            _tunepack_songs "$cur"
            return ;;
        -o|--output)
            _tunepack_files "$cur" 'txt|json|svg'
            return ;;
    esac
    case $cur in
        -*)
            _tunepack_options "--json --svg --notes --song= -o --output= -h --help --version --" "$cur"
            return ;;
    esac
    _tunepack_files "$cur" 'sng'
}

_sng2mid()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    case $prev in
        --song)
            _tunepack_songs "$cur"
            return ;;
    esac
    case $cur in
        -*)
            _tunepack_options "--song= -h --help --version --" "$cur"
            return ;;
    esac
    # The song file first, then the MIDI file to write.
    local files=0 i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -* || ${COMP_WORDS[i-1]} == --song ]] || ((files++))
    done
    if ((files == 0)); then
        _tunepack_files "$cur" 'sng'
    else
        _tunepack_files "$cur" 'mid|midi'
    fi
}

_sngdisk()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    case $prev in
        --size)
            COMPREPLY=($(compgen -W "720 1440" -- "$cur"))
            return ;;
        --label|--as)
            return ;;
    esac
    case $cur in
        -*)
            _tunepack_options "--size= --label= --as= --replace --json -q --quiet -h --help --version --" "$cur"
            return ;;
    esac
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "new add list get remove" -- "$cur"))
    elif ((COMP_CWORD == 2)); then
        _tunepack_files "$cur" 'img|ima|dsk'
    else
        _tunepack_files "$cur" 'sng'
    fi
}

complete -F _tunepack tunepack
complete -F _sngdump sngdump
complete -F _sng2mid sng2mid
complete -F _sngdisk sngdisk

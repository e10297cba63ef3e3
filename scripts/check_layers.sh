#!/usr/bin/env bash
# Checks the one direction between the library's folders: a file of a library folder includes headers of
# its own folder, of the folders before it in the order below, and of include/ (the exported interface)
# only; the stand-ins of outside engines and drivers (engines/) include their own headers and the exported
# interface, and besides it only the interprocess objects they link to meet the library across processes
# (the named objects and the shared clipboard block of quindle_ipc); the command-line hosts (tools/*.cpp
# and the headers beside them) include the exported interface and their own headers only. Prints each
# include that runs against that and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."
order=(platform state numeric contours imaging identify ocr documents correction frame barcodes camera)
interprocess=(platform/NamedObjects.h platform/SharedClipboard.h)
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

# The file an include names, as the build finds it: beside the including file, from the top, in include/
# or in platform/. Sets target to its path relative to the top, or to nothing for a header of the system
# or of another package.
resolve() { # file include
    local dir=${1%/*} candidate part
    target=
    [ "$dir" = "$1" ] && dir=.
    for candidate in "$dir/$2" "$2" "include/$2" "platform/$2"; do
        [ -f "$candidate" ] || continue
        local -a kept=()
        local IFS=/
        for part in $candidate; do
            case $part in
            . | '') ;;
            ..) [ ${#kept[@]} -gt 0 ] && unset 'kept[${#kept[@]}-1]' ;;
            *) kept+=("$part") ;;
            esac
        done
        target="${kept[*]}"
        return
    done
}

# Which folders the including file may reach: a library folder ranks by the order; stand-ins (engines/)
# and hosts (tools/*.cpp and the headers beside them) reach the exported interface.
bad=0
while IFS=$'\t' read -r file inc; do
    folder=${file%%/*}
    kind=library
    case $file in engines/*) kind=standin ;; tools/*/*) ;; tools/*) kind=host ;; esac
    resolve "$file" "$inc"
    [ -n "$target" ] || continue
    tfolder=${target%%/*}
    [ "$tfolder" = include ] && continue
    case $kind in
    standin)
        case $target in engines/*) continue ;; esac
        case " ${interprocess[*]} " in *" $target "*) continue ;; esac
        echo "$file: \"$inc\" is not of the exported interface"
        bad=$((bad + 1))
        ;;
    host)
        case $target in tools/*) continue ;; esac
        echo "$file: \"$inc\" is not of the exported interface"
        bad=$((bad + 1))
        ;;
    *)
        if [ -z "${rank[$tfolder]+x}" ]; then
            echo "$file: \"$inc\" lies outside the library ($tfolder/)"
            bad=$((bad + 1))
        elif [ "${rank[$tfolder]}" -gt "${rank[$folder]}" ]; then
            echo "$file: \"$inc\" ($tfolder/ stands above $folder/)"
            bad=$((bad + 1))
        fi
        ;;
    esac
done < <({
    find "${order[@]}" engines -type f \( -name '*.cpp' -o -name '*.h' \)
    find tools -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \)
} | sort | xargs -d '\n' grep -H '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
    sed -n 's/^\([^:]*\):[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1\t\2/p')

if [ $bad -gt 0 ]; then
    echo "check_layers: $bad includes run against the order ${order[*]}" >&2
    exit 1
fi
echo "check_layers: every include follows the order ${order[*]}"

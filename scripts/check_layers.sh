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

# The folder a header belongs to: include/, a library folder, or another (tools/, tests/, ...).
resolve() { # file include -> path relative to the top, or nothing
    local from=$1 inc=$2 dir
    dir=$(dirname "$from")
    for candidate in "$dir/$inc" "$inc" "include/$inc" "platform/$inc"; do
        if [ -f "$candidate" ]; then
            realpath -m --relative-to=. "$candidate"
            return
        fi
    done
}

bad=0
while IFS= read -r file; do
    folder=${file%%/*}
    standin=0 host=0
    case $file in engines/*) standin=1 ;; tools/*/*) ;; tools/*) host=1 ;; esac
    while IFS= read -r inc; do
        target=$(resolve "$file" "$inc")
        [ -n "$target" ] || continue
        tfolder=${target%%/*}
        [ "$tfolder" = include ] && continue
        if [ $standin -eq 1 ]; then
            case $target in engines/*) continue ;; esac
            case " ${interprocess[*]} " in *" $target "*) continue ;; esac
            echo "$file: \"$inc\" is not of the exported interface"
            bad=$((bad + 1))
        elif [ $host -eq 1 ]; then
            case $target in tools/*) continue ;; esac
            echo "$file: \"$inc\" is not of the exported interface"
            bad=$((bad + 1))
        elif [ -z "${rank[$tfolder]+x}" ]; then
            echo "$file: \"$inc\" lies outside the library ($tfolder/)"
            bad=$((bad + 1))
        elif [ "${rank[$tfolder]}" -gt "${rank[$folder]}" ]; then
            echo "$file: \"$inc\" ($tfolder/ stands above $folder/)"
            bad=$((bad + 1))
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <({
    find "${order[@]}" engines -type f \( -name '*.cpp' -o -name '*.h' \)
    find tools -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \)
} | sort)

if [ $bad -gt 0 ]; then
    echo "check_layers: $bad includes run against the order ${order[*]}" >&2
    exit 1
fi
echo "check_layers: every include follows the order ${order[*]}"

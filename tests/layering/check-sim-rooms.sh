#!/usr/bin/env bash
# The rooms of sim/ under ROOT (default: the repository), as sim/rooms.txt orders them:
#  - each room stands only on rooms written before it in the list, so that the order has no loop;
#  - every folder of sim/ with sources is a room of the list;
#  - a source includes a header of sim/ by its room's name (<trace/TraceWriter.h>), and only of
#    its own room or one it stands on, directly or through another;
#  - a room's target links only the targets of rooms it stands on in the same way.
# Prints every line that breaks a rule, and fails if there is one.
set -uo pipefail
shopt -s lastpipe
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2
status=0

report() { # the place, then what is wrong there
    echo "$1: $2"
    status=1
}

declare -A below seen
order=()
number=0
while IFS= read -r line; do
    number=$((number + 1))
    [[ $line =~ ^([a-z]+):(.*)$ ]] || continue
    room=${BASH_REMATCH[1]}
    closure=" $room "
    for under in ${BASH_REMATCH[2]}; do
        if [ -z "${seen[$under]:-}" ]; then
            report "sim/rooms.txt:$number" "$room stands on $under, which is not a room written before it"
            continue
        fi
        for reached in ${below[$under]}; do
            [[ $closure == *" $reached "* ]] || closure+="$reached "
        done
    done
    below[$room]=$closure
    seen[$room]=1
    order+=("$room")
done <sim/rooms.txt

for folder in sim/*/; do
    room=$(basename "$folder")
    if [ -z "${seen[$room]:-}" ] &&
        [ -n "$(find "$folder" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \))" ]; then
        report "$folder" "a folder of sources that is no room of sim/rooms.txt"
    fi
done

include_pattern='include[[:space:]]*([<"])([^>"]+)[>"]'
# Whether the header is one of sim/'s, by the name it was included with.
is_room_header() { [ -f "sim/$1" ] && [ -n "${seen[${1%%/*}]:-}" ]; }

for room in "${order[@]}"; do
    [ -d "sim/$room" ] || continue
    find "sim/$room" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' \) | sort |
        while IFS= read -r file; do
            grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]+[>"]' "$file" |
                while IFS= read -r found; do
                    number=${found%%:*}
                    [[ $found =~ $include_pattern ]] || continue
                    quote=${BASH_REMATCH[1]} header=${BASH_REMATCH[2]}
                    if [ "$quote" = '"' ] || [[ $header != */* ]]; then
                        if [ -f "sim/$room/${header##*/}" ] || compgen -G "sim/*/${header##*/}" >/dev/null; then
                            report "$file:$number" "includes $header without its room's name"
                        fi
                        continue
                    fi
                    is_room_header "$header" || continue
                    reached=${header%%/*}
                    [[ ${below[$room]} == *" $reached "* ]] ||
                        report "$file:$number" "$room reaches into $reached, which it does not stand on"
                done
        done
done

# The targets' links, in sim/CMakeLists.txt: halvio_ROOM, and halvio-host and halvio for the rooms
# host and halvio.
target_room() {
    case $1 in
        halvio-host) echo host ;;
        halvio) echo halvio ;;
        halvio_*) echo "${1#halvio_}" ;;
    esac
}
tr '\n' ' ' <sim/CMakeLists.txt | grep -oE 'target_link_libraries\([^)]*\)' |
    while IFS= read -r link; do
        words=${link#target_link_libraries(}
        words=${words%)}
        read -r target rest <<<"$words"
        room=$(target_room "$target")
        [ -n "$room" ] && [ -n "${seen[$room]:-}" ] || continue
        for linked in $rest; do
            other=$(target_room "$linked")
            [ -n "$other" ] && [ -n "${seen[$other]:-}" ] && [ "$other" != "$room" ] || continue
            [[ ${below[$room]} == *" $other "* ]] ||
                report "sim/CMakeLists.txt" "$target links $linked, a room $room does not stand on"
        done
    done

exit $status

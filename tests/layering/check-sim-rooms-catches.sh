#!/usr/bin/env bash
# The check of sim/'s rooms fails on each kind of break planted in a copy of sim/, and passes on
# the copy as it is.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -R "$repo/sim" "$copy/"
"$here/check-sim-rooms.sh" "$copy" >/dev/null || { echo "the unchanged copy fails the check"; exit 1; }

failures=0
# file to plant in | the line planted (for the list of rooms, how it is edited) | what the check
# must say
plants=(
    "sim/host/HostProtocol.cpp|#include <runner/CommandForm.h>|host reaches into runner, which it does not stand on"
    "sim/script/ScriptLine.h|#include <trace/TraceWriter.h>|script reaches into trace, which it does not stand on"
    "sim/matrix/MatrixPage.cpp|#include <serve/Show.h>|matrix reaches into serve, which it does not stand on"
    "sim/device/SimulatedDevice.cpp|#include \"CommandForm.h\"|includes CommandForm.h without its room's name"
    "sim/runner/LineRunner.cpp|#include <LineOutcome.h>|includes LineOutcome.h without its room's name"
    "sim/CMakeLists.txt|target_link_libraries(halvio_profile PUBLIC halvio_runner)|halvio_profile links halvio_runner, a room profile does not stand on"
    "sim/CMakeLists.txt|target_link_libraries(halvio-host PRIVATE halvio_device)|halvio-host links halvio_device, a room host does not stand on"
    "sim/rooms.txt|s/^script: support$/script: support trace/|script stands on trace, which is not a room written before it"
    "sim/extra/Planted.cpp|int planted = 0;|a folder of sources that is no room"
)
for plant in "${plants[@]}"; do
    IFS='|' read -r file line message <<<"$plant"
    mkdir -p "$(dirname "$copy/$file")"
    touch "$copy/$file"
    cp "$copy/$file" "$copy/$file.kept"
    if [ "$file" = sim/rooms.txt ]; then
        sed -i "$line" "$copy/$file"
        cmp -s "$copy/$file" "$copy/$file.kept" && { echo "nothing planted by $line"; failures=1; }
    else
        echo "$line" >>"$copy/$file"
    fi
    if output=$("$here/check-sim-rooms.sh" "$copy"); then
        echo "not caught: $line in $file"
        failures=1
    elif ! grep -qF "$message" <<<"$output" || ! grep -q "^${file%/*}" <<<"$output"; then
        echo "caught, but not said as expected for $line in $file: $output"
        failures=1
    fi
    mv "$copy/$file.kept" "$copy/$file"
    [ -s "$copy/$file" ] || rm -f "$copy/$file"
done
exit $failures

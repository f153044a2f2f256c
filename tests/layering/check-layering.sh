#!/usr/bin/env bash
# The layering of the sources under ROOT (default: the repository):
#  - the deliverables (tweak/, prefs/, switch/) name nothing of the platform's own namespace and
#    include no header of the device tree, nor anything outside their folder by a relative path;
#  - the frameworks' headers include no header of the device tree, which would hand it to the
#    deliverables;
#  - the device tree (platform/Device/) includes no framework's header.
# Prints every line that breaks a rule, and fails if there is one.
set -uo pipefail
shopt -s lastpipe
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2
status=0

report() { # rule, then grep -n output lines on standard input
    local rule=$1 line
    while IFS= read -r line; do
        echo "$line: $rule"
        status=1
    done
}

sources() { find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort; }

frameworks=()
for folder in platform/*/; do
    name=$(basename "$folder")
    [ "$name" != Device ] && frameworks+=("$name")
done
framework_pattern=$(IFS='|'; echo "${frameworks[*]}")

deliverables=$(sources tweak prefs switch)
if [ -n "$deliverables" ]; then
    # shellcheck disable=SC2086
    grep -nE '\bplatform::|namespace[[:space:]]+platform\b' $deliverables |
        report "a deliverable names the platform's own namespace"
    # shellcheck disable=SC2086
    grep -nE '#[[:space:]]*include[[:space:]]*[<"](\.\./)*Device/' $deliverables |
        report "a deliverable includes a header of the device tree"
    # shellcheck disable=SC2086
    grep -nE '#[[:space:]]*include[[:space:]]*[<"][^>"]*\.\./' $deliverables |
        report "a deliverable includes a header outside its folder"
fi

framework_headers=$(for name in "${frameworks[@]}"; do sources "platform/$name" | grep '\.h$'; done)
if [ -n "$framework_headers" ]; then
    # shellcheck disable=SC2086
    grep -nE '#[[:space:]]*include[[:space:]]*[<"]Device/' $framework_headers |
        report "a framework's header includes a header of the device tree"
fi

device=$(sources platform/Device)
if [ -n "$device" ] && [ -n "$framework_pattern" ]; then
    # shellcheck disable=SC2086
    grep -nE "#[[:space:]]*include[[:space:]]*[<\"]($framework_pattern)/" $device |
        report "the device tree includes a framework's header"
fi

exit $status

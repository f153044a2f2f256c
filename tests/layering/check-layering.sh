#!/usr/bin/env bash
# The layering of the sources under ROOT (default: the repository):
#  - the deliverables (tweak/, prefs/, switch/) name nothing of the platform's own namespace,
#    neither by "platform::" nor by the name of anything the frameworks' headers declare in it
#    (the codec, the run loop: names a phone does not have), and include no header of the
#    device tree, nor anything outside their folder by a relative path;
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

# What the frameworks' headers declare in the platform's namespace, which a phone does not have:
# each namespace inside it, written "NAME::" where it is used, and each class, type, function and
# constant declared at its top level (clang-format keeps those at the start of a line).
private_names() {
    local header
    for name in "${frameworks[@]}"; do sources "platform/$name" | grep '\.h$'; done |
        while IFS= read -r header; do
            awk '
                /^namespace platform::[A-Za-z_]/ {
                    sub(/^namespace platform::/, ""); sub(/[^A-Za-z0-9_].*/, "")
                    print $0 "::"; next
                }
                /^namespace platform \{/ { inside = 1; next }
                /^\} \/\/ namespace platform$/ { inside = 0; next }
                inside && /^(class|struct|enum class|enum|using) [A-Za-z_]/ {
                    sub(/^(class|struct|enum class|enum|using) /, ""); sub(/[^A-Za-z0-9_].*/, "")
                    print; next
                }
                inside && /^[A-Za-z_][^(]*[ *&][A-Za-z_][A-Za-z0-9_]*\(/ {
                    sub(/\(.*/, ""); sub(/.*[ *&]/, ""); print
                }' "$header"
        done | sort -u
}
private_pattern=$(private_names | sed -E 's/^([A-Za-z0-9_]+)$/\1\\b/' | paste -sd"|" -)

deliverables=$(sources tweak prefs switch)
if [ -n "$deliverables" ]; then
    # shellcheck disable=SC2086
    grep -nE '\bplatform::|namespace[[:space:]]+platform\b' $deliverables |
        report "a deliverable names the platform's own namespace"
    if [ -n "$private_pattern" ]; then
        # shellcheck disable=SC2086
        grep -nE "\\b($private_pattern)" $deliverables |
            grep -vE '^[^:]*:[0-9]+:[[:space:]]*(#|//)' |
            report "a deliverable names what the frameworks keep in the platform's own namespace"
    fi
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

#!/usr/bin/env bash
# Runs the commands of docs/HALVIO.md's "Test your own change" on a build, as a person would
# right after ./run demo (the tests off, halvio alone built) or ./run test: the device at the
# prompt, the script written under tests/scripts, then halvio run and matrix on it and on the
# folder. Bash and awk only, as a machine that ran ./run demo alone has no Python.
#   bash tests/docs/check-workflow.sh [--build] BUILD_DIR
# With --build the section's cmake --build runs too (a fresh machine after ./run demo); without
# it the build is left as it is, for ctest runs this while other tests use it.
set -euo pipefail

build_too=0
if [ "${1:-}" = --build ]; then
  build_too=1
  shift
fi
[ $# -eq 1 ] || { echo "usage: check-workflow.sh [--build] BUILD_DIR" >&2; exit 2; }
project=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

section=$(awk '/^## Test your own change$/ { on = 1; next } /^## / { on = 0 } on' \
  "$project/docs/HALVIO.md")
[ -n "$section" ] || { echo "HALVIO.md has no section 'Test your own change'" >&2; exit 1; }

# The lines of the Nth fenced block of a kind ("" for a plain block, or halvio), unindented.
block() {
  awk -v kind="$1" -v want="$2" '
    /^ *```/ {
      fence = $0
      sub(/^ *```/, "", fence)
      if (!inside) { inside = 1; n += (fence == kind); taking = (fence == kind && n == want) }
      else { inside = 0; taking = 0 }
      next
    }
    taking { sub(/^   /, ""); print }' <<<"$section"
}

# A documented command as it runs here: halvio of the build given, the device root in the
# scratch folder.
local_command() {
  sed -e "s#build/default/#$build/#g" -e "s#/tmp/phone#$work/phone#g" <<<"$1"
}

fail() {
  echo "check-workflow: $*" >&2
  exit 1
}

# Step 1: the build, and a device at the prompt fed step 2's lines.
mapfile -t start < <(block "" 1)
[ "${#start[@]}" -eq 2 ] || fail "step 1 should be a build and a halvio line: ${start[*]}"
[[ ${start[0]} == "cmake --build "* ]] || fail "step 1 builds with cmake, not: ${start[0]}"
if [ "$build_too" -eq 1 ]; then
  (cd "$project" && eval "$(local_command "${start[0]}")") >"$work/build.log" 2>&1 ||
    { cat "$work/build.log" >&2; fail "the build failed: ${start[0]}"; }
fi
prompt=$(block "" 2)
typed=$(sed -n 's/^halvio> //p' <<<"$prompt")
answered=$(cd "$work" && eval "$(local_command "${start[1]}")" <<<"$typed" 2>&1) ||
  fail "the device at the prompt failed: $answered"
while IFS= read -r shown; do
  grep -qxF -- "$shown" <<<"$answered" || fail "the prompt did not show '$shown': $answered"
done < <(grep -v '^halvio> ' <<<"$prompt")
[ -f "$work/phone/var/mobile/Library/Preferences/com.tovalde.halviopro.plist" ] ||
  fail "the device root kept no settings file"

# Step 3: the script, written where step 4 runs it, beside the project's own scripts.
mkdir -p "$work/tests"
cp -r "$project/tests/scripts" "$work/tests/"
mapfile -t runs < <(block "" 3)
script=$(grep -o 'tests/scripts/[^ ]*\.halvio' <<<"${runs[0]}" | head -n 1)
[ -n "$script" ] || fail "step 4 runs no script of tests/scripts: ${runs[0]}"
block halvio 1 >"$work/$script"

# Step 4: every command ends with 0; the matrix names its results and how to open them.
for command in "${runs[@]}"; do
  output=$(cd "$work" && eval "$(local_command "$command")" 2>&1) ||
    fail "'$command' ended with $?: $output"
  if [[ $command == *" matrix "* ]]; then
    grep -q '^open them with: halvio show halvio-results$' <<<"$output" ||
      fail "'$command' did not say how to open its results: $output"
  fi
done
echo "check-workflow: the ${#runs[@]} commands of step 4 and the prompt of step 2 ran on $build"

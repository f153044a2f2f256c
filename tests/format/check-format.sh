#!/usr/bin/env bash
# Every C++ file of the sources under ROOT (default: the repository) as clang-format writes it
# with the repository's .clang-format; prints each difference, and fails if there is one.
# `./run format` rewrites them.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
find platform sim tweak prefs switch tests bench -type f \( -name '*.cpp' -o -name '*.h' \) \
    -print0 | sort -z | xargs -0 clang-format --dry-run -Werror

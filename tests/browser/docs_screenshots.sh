#!/bin/sh
# Makes the docs' pictures of the three pages (docs/serve-page.png, trace-page.png,
# report-page.png) from real runs: the browser tests that reach each page, told to keep one
# picture of it in docs/. Run from anywhere after a build: tests/browser/docs_screenshots.sh
# [PRESET], default the default preset.
set -eu
cd "$(dirname "$0")/../.."
HALVIO_DOCS_SCREENSHOTS=$PWD/docs ctest --preset "${1:-default}" --output-on-failure \
  -R '^browser\.page(\.replay|\.report)?$'

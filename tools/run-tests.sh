#!/usr/bin/env bash
# Runs the whole test suite of a build tree under Wine on a virtual display.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; shift
cd "$build"
exec bash "$here/with-display.sh" "$build/wine" \
    ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"

#!/usr/bin/env bash
# Runs the whole test suite of a build tree under Wine on a virtual display.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; shift
cd "$build"
# A private print scheduler with a PDF printer for the print tests.
. "$here/cups-session.sh"
kinloom_cups_start
trap kinloom_cups_stop EXIT
bash "$here/with-display.sh" "$build/wine" \
    ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"

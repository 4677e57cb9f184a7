#!/usr/bin/env bash
# Kinloom's one entry for people and CI.
#   bash build.sh run    set up, build, and start Kinloom under Wine
#   bash build.sh test   set up, build, and run the whole test suite
#   bash build.sh build  set up and build only
# Set-up needs root on a fresh Debian 12 machine; it is cached and does no work
# once done. BUILD_DIR chooses the build tree (default: build).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$top/build}"
cmd="${1:-build}"; shift || true

case "$cmd" in run|test|build) ;; *) echo "usage: bash build.sh run|test|build" >&2; exit 2 ;; esac

bash "$top/tools/setup.sh"

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)"

case "$cmd" in
    run)  exec bash "$top/tools/run-kinloom.sh" "$build" "$@" ;;
    test) exec bash "$top/tools/run-tests.sh" "$build" "$@" ;;
esac

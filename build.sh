#!/usr/bin/env bash
# Kinloom's one entry for people and CI.
#   bash build.sh run    set up, build, and start Kinloom under Wine
#   bash build.sh test   set up, build, and run the whole test suite; then build
#                        the i686 tree (compiled and linked only)
#   bash build.sh build  set up and build only
#   bash build.sh i686   set up and build the i686 tree only
# Set-up needs root on a fresh Debian 12 machine; it is cached and does no work
# once done. BUILD_DIR chooses the build tree (default: build); the i686 tree is
# its folder i686 (BUILD_I686_DIR chooses another).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${BUILD_DIR:-$top/build}"
build_i686="${BUILD_I686_DIR:-$build/i686}"
cmd="${1:-build}"; shift || true

case "$cmd" in run|test|build|i686) ;; *) echo "usage: bash build.sh run|test|build|i686" >&2; exit 2 ;; esac

bash "$top/tools/setup.sh"

# The 32-bit build proves that the code stays 32-bit clean: every library,
# program and test program of the same CMake files, compiled and linked for
# i686. This machine cannot run 32-bit code, so nothing of it runs. No debug
# information: nothing will be debugged here.
build_i686_tree() {
    if [ ! -f "$build_i686/build.ninja" ]; then
        cmake -S "$top" -B "$build_i686" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
    fi
    echo "[build] the i686 tree: $build_i686"
    # The test programs' source folder is compiled into them as a path of the
    # checkout; no i686 program runs, so the compiler cache may ignore it and
    # every clone and worktree shares the i686 objects.
    CCACHE_IGNOREOPTIONS='-DKINLOOM_TEST_SOURCE_DIR=*' cmake --build "$build_i686" -j "$(nproc)"
}

if [ "$cmd" = i686 ]; then
    build_i686_tree
    exit 0
fi

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)"

case "$cmd" in
    run)  exec bash "$top/tools/run-kinloom.sh" "$build" "$@" ;;
    test)
        bash "$top/tools/run-tests.sh" "$build" "$@"
        build_i686_tree
        ;;
esac

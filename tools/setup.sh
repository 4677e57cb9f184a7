#!/usr/bin/env bash
# Prepares a Debian 12 machine (as root) to build and test Kinloom: the cross
# toolchains for both Windows architectures, Wine, Xvfb, fonts, and every
# dependency cross-built from its Debian source package for each architecture
# into a cache outside the checkout. Idempotent: a second run checks and does
# no work.
set -euo pipefail

# x86_64 is built and tested; i686 is built only (this machine runs no 32-bit code).
TRIPLES=(x86_64-w64-mingw32 i686-w64-mingw32)
CACHE="${KINLOOM_CACHE:-/var/cache/kinloom}"
JOBS="$(nproc)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
log() { printf '[setup] %s\n' "$*"; }

mkdir -p "$CACHE"
exec 8>"$CACHE/setup.lock"
flock 8

PACKAGES=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
    g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
    libz-mingw-w64-dev cmake ninja-build make dpkg-dev tcl googletest
    wine wine64 xvfb xauth x11-utils imagemagick
    fonts-arphic-uming fonts-arphic-ukai fonts-wqy-zenhei fonts-liberation2
    libopencc-data opencc python3 ca-certificates xz-utils bzip2 ccache
    # the layout of the code (.clang-format), checked by the test suite
    clang-format
    # printing for real: Wine's CUPS path to a PDF printer, and the PDF's text read back
    cups cups-client printer-driver-cups-pdf libcups2 poppler-utils
    # the audio fixtures of the viewer's tests (viewer/tests/data/make-audio.sh)
    sox lame ffmpeg
    # Windows Media audio under Wine: wmvcore reads through GStreamer (the ASF
    # demuxer is among the "ugly" plug-ins, the decoder in libav)
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav
)

# 1. Debian packages (only when one is missing).
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
need_update=0
if [ ${#missing[@]} -gt 0 ]; then need_update=1; fi

# 2. Source entries, derived from the machine's own apt sources (so no host name
# is written anywhere by us).
SRC_LIST=/etc/apt/sources.list.d/kinloom-src.sources
if [ ! -f "$SRC_LIST" ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed -e 's/^Types:.*/Types: deb-src/' \
            -e '/^Components:/{/non-free\( \|$\)/!s/$/ non-free/}' \
            /etc/apt/sources.list.d/debian.sources > "$SRC_LIST"
    elif [ -f /etc/apt/sources.list ]; then
        grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' \
            -e '/ non-free\( \|$\)/!s/$/ non-free/' > /etc/apt/sources.list.d/kinloom-src.list
        touch "$SRC_LIST"
    fi
    need_update=1
fi
if [ $need_update = 1 ]; then
    log "apt-get update"
    apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    log "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine runs in the Chinese locale. Its Unix side needs that locale to exist in
# glibc: without it file names are converted as ASCII and every file with a
# Chinese name (each genealogy is one) fails to open.
locales_now=$(locale -a 2>/dev/null || true)
if ! grep -qix 'zh_CN.utf8' <<<"$locales_now"; then
    log "generating the zh_CN.UTF-8 locale"
    if [ -f /etc/locale.gen ] && grep -q '^# *zh_CN.UTF-8 UTF-8' /etc/locale.gen; then
        sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo 'zh_CN.UTF-8 UTF-8' >>/etc/locale.gen
    fi
    locale-gen >/dev/null
fi

# 3. Dependencies from source packages, for each architecture. Each lands in
# $CACHE/<triple>/<package>-<upstream version>/ with a stamp; a stamped folder is
# reused as it is. The recipes below read the architecture from these variables.
use_triple() {
    TRIPLE="$1"
    DEPS="$CACHE/$TRIPLE"
    CXX_X="$TRIPLE-g++-posix"; CC_X="$TRIPLE-gcc-posix"; AR_X="$TRIPLE-ar"
    TOOLCHAIN="$(cd "$here/.." && pwd)/cmake/mingw-w64-${TRIPLE%%-*}.cmake"
    case "$TRIPLE" in
        x86_64-*) JPEG_PROCESSOR=AMD64 ;;
        *)        JPEG_PROCESSOR=i686 ;;
    esac
    mkdir -p "$DEPS"
}

upstream_version() {   # newest source version of a package, without epoch and Debian revision
    local v
    v=$(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -n 1)
    if [ -z "$v" ]; then
        apt-get update -qq
        v=$(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2}' | sort -V | tail -n 1)
    fi
    [ -n "$v" ] || { echo "no source package $1" >&2; return 1; }
    v="${v#*:}"; echo "${v%-*}"
}

# Fetches the original tarball of a source package and unpacks it into $2.
# The Debian part of some packages is missing from the mirror; only the
# upstream source is needed, so a failure after the tarball arrived is fine.
fetch_source() {
    local pkg="$1" work="$2"
    rm -rf "$work"; mkdir -p "$work"
    (cd "$work" && apt-get source --download-only -qq "$pkg" >fetch.log 2>&1 || true)
    local tarball
    tarball=$(ls "$work"/*.orig.tar.* 2>/dev/null | grep -v -- '-www\.\|\.asc$' | head -n 1)
    [ -n "$tarball" ] || { cat "$work/fetch.log" >&2; echo "could not fetch the source of $pkg" >&2; return 1; }
    mkdir -p "$work/src"
    tar -xf "$tarball" -C "$work/src" --strip-components=1
}

cmake_dep() {   # source dir, prefix, cmake options...
    local src="$1" prefix="$2"; shift 2
    cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR= "$@" >"$src/_configure.log" 2>&1 \
        || { tail -n 30 "$src/_configure.log" >&2; return 1; }
    cmake --build "$src/_build" --target install -j "$JOBS" >"$src/_build.log" 2>&1 \
        || { tail -n 30 "$src/_build.log" >&2; return 1; }
}

build_sqlite3() {
    local src="$1" prefix="$2"
    mkdir -p "$src/_amalg" "$prefix/lib" "$prefix/include"
    (cd "$src/_amalg" && ../configure --disable-tcl >configure.log 2>&1 && make sqlite3.c >make.log 2>&1)
    # Single-threaded use is chosen at start-up, so the library stays thread-capable.
    # The page cipher must see every page: no memory-mapped I/O, no WAL, 1024-byte pages.
    "$CC_X" -O2 -c "$src/_amalg/sqlite3.c" -o "$src/_amalg/sqlite3.o" \
        -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_WAL=1 -DSQLITE_MAX_MMAP_SIZE=0 -DSQLITE_DEFAULT_MMAP_SIZE=0 \
        -DSQLITE_DEFAULT_PAGE_SIZE=1024 -DSQLITE_OMIT_LOAD_EXTENSION=1 -DSQLITE_WIN32_MALLOC=0
    "$AR_X" rcs "$prefix/lib/libsqlite3.a" "$src/_amalg/sqlite3.o"
    cp "$src/_amalg/sqlite3.h" "$src/_amalg/sqlite3ext.h" "$prefix/include/"
}

build_libpng1.6() {
    cmake_dep "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

build_tiff() {
    cmake_dep "$1" "$2" -DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
        -Dtiff-docs=OFF -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF \
        -Dlibdeflate=OFF -Dpixarlog=OFF -Dcxx=OFF
}

build_libjpeg-turbo() {
    cmake_dep "$1" "$2" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_JPEG7=ON -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=OFF -DCMAKE_SYSTEM_PROCESSOR="$JPEG_PROCESSOR"
}

build_libmad() {
    local src="$1" prefix="$2"
    # Its 2004 configure asks for two optimiser switches that today's GCC has dropped.
    sed -i 's/ -fforce-mem//; s/ -fforce-addr//' "$src/configure"
    (cd "$src" && ./configure --host="$TRIPLE" --disable-shared --enable-static --enable-fpm=64bit \
        --prefix="$prefix" CC="$CC_X" >_configure.log 2>&1 && make -j "$JOBS" >_build.log 2>&1 \
        && make install >_install.log 2>&1) || { tail -n 30 "$src"/_*.log >&2; return 1; }
}

build_unrar-nonfree() {
    local src="$1" prefix="$2"
    # The sources name two system headers in mixed case; MinGW ships them in lower case.
    mkdir -p "$src/_shim" "$prefix/lib" "$prefix/include/unrar"
    echo '#include <powrprof.h>' >"$src/_shim/PowrProf.h"
    echo '#include <wbemidl.h>' >"$src/_shim/Wbemidl.h"
    local flags="-O2 -w -DRAR_SMP -DUNICODE -D_UNICODE -DSILENT -I_shim"
    # The Unix makefile's "lib" target compiles the library's objects (then fails to
    # link a .so for Windows, which is not wanted); isnt.cpp is Windows-only.
    (cd "$src" && make -j "$JOBS" -k lib CXX="$CXX_X" AR="$AR_X" LIBFLAGS= CXXFLAGS="$flags" DEFINES= \
        >_build.log 2>&1 || true)
    (cd "$src" && "$CXX_X" $flags -DRARDLL -c isnt.cpp -o isnt.o)
    "$CXX_X" -O2 -c "$here/deps/comsupp.cpp" -o "$src/kinloom_comsupp.o"
    rm -f "$prefix/lib/libunrar.a"
    (cd "$src" && "$AR_X" rcs "$prefix/lib/libunrar.a" *.o)
    local symbols
    symbols=$("$TRIPLE-nm" "$prefix/lib/libunrar.a" 2>/dev/null)
    # i686 names the library's stdcall entries _RAROpenArchiveEx@4.
    grep -qE ' T _?RAROpenArchiveEx(@[0-9]+)?$' <<<"$symbols" || { echo "libunrar is incomplete" >&2; return 1; }
    cp "$src/dll.hpp" "$prefix/include/unrar/dll.hpp"
}

declare -A DIRS VERSIONS
declare -A RECIPE=([unrar-nonfree]=2)
PACKAGES_FROM_SOURCE=(sqlite3 libpng1.6 tiff libjpeg-turbo libmad unrar-nonfree)
for pkg in "${PACKAGES_FROM_SOURCE[@]}"; do
    # A change to how we build a package makes a new cache entry.
    VERSIONS[$pkg]="$(upstream_version "$pkg")-k${RECIPE[$pkg]:-1}"
done

for triple in "${TRIPLES[@]}"; do
    use_triple "$triple"
    for pkg in "${PACKAGES_FROM_SOURCE[@]}"; do
        ver="${VERSIONS[$pkg]}"
        dest="$DEPS/$pkg-$ver"
        DIRS[$pkg]="$dest"
        [ -f "$dest/.built" ] && continue
        log "building $pkg $ver for $TRIPLE"
        work="$CACHE/work/$TRIPLE/$pkg"
        fetch_source "$pkg" "$work"
        rm -rf "$dest"
        "build_$pkg" "$work/src" "$dest"
        touch "$dest/.built"
        rm -rf "$work"
    done

    # 4. Where CMake finds them.
    deps_file="$DEPS/deps.cmake"
    tmp="$deps_file.tmp"
    {
        echo "# Written by tools/setup.sh."
        echo "set(KINLOOM_DEP_SQLITE3 \"${DIRS[sqlite3]}\")"
        echo "set(KINLOOM_DEP_LIBPNG \"${DIRS[libpng1.6]}\")"
        echo "set(KINLOOM_DEP_TIFF \"${DIRS[tiff]}\")"
        echo "set(KINLOOM_DEP_JPEG \"${DIRS[libjpeg-turbo]}\")"
        echo "set(KINLOOM_DEP_LIBMAD \"${DIRS[libmad]}\")"
        echo "set(KINLOOM_DEP_UNRAR \"${DIRS[unrar-nonfree]}\")"
    } >"$tmp"
    if cmp -s "$tmp" "$deps_file"; then rm -f "$tmp"; else mv "$tmp" "$deps_file"; fi
    log "ready ($DEPS)"
done

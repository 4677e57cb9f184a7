# Sourced: the environment every Wine process of the project runs in.
# KINLOOM_WINEPREFIX names the prefix (one per build tree).
export WINEPREFIX="${KINLOOM_WINEPREFIX:?KINLOOM_WINEPREFIX must name the Wine prefix}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Chinese locale for Wine: ANSI code page 936, user locale 0x0804.
# Run Wine itself with LC_ALL=zh_CN.UTF-8 (set per command: bash has no such locale).
# Its locale data comes from the cache (tools/setup.sh builds it): with the
# locale missing, Wine would treat Unix file names as ASCII.
KINLOOM_LOCALE_DIR="${KINLOOM_CACHE:-/var/cache/kinloom}/locale"
if [ -d "$KINLOOM_LOCALE_DIR/zh_CN.UTF-8" ]; then export LOCPATH="$KINLOOM_LOCALE_DIR"; fi

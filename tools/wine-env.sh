# Sourced: the environment every Wine process of the project runs in.
# KINLOOM_WINEPREFIX names the prefix (one per build tree).
export WINEPREFIX="${KINLOOM_WINEPREFIX:?KINLOOM_WINEPREFIX must name the Wine prefix}"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINELOADER=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
# Chinese locale for Wine: ANSI code page 936, user locale 0x0804.
# Run Wine itself with LC_ALL=zh_CN.UTF-8, set per command. tools/setup.sh makes
# that glibc locale: with it missing, Wine would treat Unix file names as ASCII.

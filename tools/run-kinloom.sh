#!/usr/bin/env bash
# Starts Kinloom under Wine. With no display it runs on a virtual one, waits
# for the program to settle, saves a screenshot and ends it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; shift
exe="$build/bin/Kinloom.exe"
# Kinloom starts Updater.exe from its own folder at every start (a silent check).
if [ -f "$build/bin/Updater.exe" ]; then
    echo "Updater: $build/bin/Updater.exe (beside Kinloom.exe)"
else
    echo "Updater: missing beside Kinloom.exe (the update check is skipped)"
fi
if [ -n "${DISPLAY:-}" ]; then
    exec bash "$here/with-display.sh" "$build/wine" env LC_ALL=zh_CN.UTF-8 /usr/lib/wine/wine64 "$exe" "$@"
fi
shot="$build/screenshots/kinloom.png"
mkdir -p "$build/screenshots"
bash "$here/with-display.sh" "$build/wine" bash -c '
    env LC_ALL=zh_CN.UTF-8 "$WINELOADER" "$1" & pid=$!
    sleep "${KINLOOM_SETTLE:-8}"
    import -window root "$2" 2>/dev/null || true
    if kill -0 "$pid" 2>/dev/null; then echo "Kinloom is running; screenshot: $2"; else echo "Kinloom ended; screenshot: $2"; fi
    kill "$pid" 2>/dev/null || true
' run-kinloom "$exe" "$shot"

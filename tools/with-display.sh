#!/usr/bin/env bash
# Runs a command with an X display and one persistent wineserver for the
# prefix: the current display when there is one, else a private Xvfb.
# usage: with-display.sh PREFIX COMMAND...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export KINLOOM_WINEPREFIX="${1:?prefix}"; shift
"$here/wine-prefix.sh" "$KINLOOM_WINEPREFIX"
. "$here/wine-env.sh"

xvfb_pid=""
cleanup() {
    "$WINESERVER" -k >/dev/null 2>&1 || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1 || true
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    # Pick a free display number and wait until the server answers.
    for n in $(seq 90 190); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { disp=":$n"; break; }
    done
    Xvfb "$disp" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY="$disp"
    for _ in $(seq 1 100); do
        xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break
        sleep 0.1
    done
fi

# One wineserver for the whole run: every later Wine process starts in a fraction of a second.
"$WINESERVER" -p >/dev/null 2>&1 </dev/null
# Top-level windows are handed to the window manager only when one runs. With
# none (the virtual display), Wine waits two seconds for a manager's answer each
# time it hides a managed window; unmanaged windows it handles itself at once.
managed=N
if xprop -display "$DISPLAY" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then managed=Y; fi
# This also starts Wine's own services now, with no pipe of ours inherited: later
# programs find them running, and a caller reading a program's output is not held
# open by a service that outlives it.
env LC_ALL=zh_CN.UTF-8 "$WINELOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f \
    >/dev/null 2>&1 </dev/null || true
"$@"

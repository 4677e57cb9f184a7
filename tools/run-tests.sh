#!/usr/bin/env bash
# Runs the whole test suite of a build tree under Wine on a virtual display.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; shift
cd "$build"
# DirectSound needs an ALSA device. For the test run only, ALSA's null device is
# the default, so the music player plays for real to nowhere; the user's own ALSA
# settings stay as they are.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$build/alsa-null.conf"
alsa_config="$build/alsa-null.conf"
[ -f /usr/share/alsa/alsa.conf ] && alsa_config="/usr/share/alsa/alsa.conf:$alsa_config"
export ALSA_CONFIG_PATH="$alsa_config"
# A private print scheduler with a PDF printer for the print tests.
. "$here/cups-session.sh"
trap kinloom_cups_stop EXIT
kinloom_cups_start
bash "$here/with-display.sh" "$build/wine" \
    ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"

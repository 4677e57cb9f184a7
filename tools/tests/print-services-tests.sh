#!/usr/bin/env bash
# The print tests' services fail loudly: a test run whose PDF printer cannot
# come up fails, and the scripts that read printed PDFs back fail (never
# skip) without a printer. Each case runs the real script or function in a
# setting that lacks what it needs.
# usage: print-services-tests.sh SOURCE_DIR
set -uo pipefail
top="${1:?source dir}"
status=0
fail() { echo "FAIL: $*"; status=1; }

# No cupsd, lpadmin or anything else on the path: the start fails and starts nothing.
out=$(PATH=/nonexistent "$BASH" -c '. "$1"; kinloom_cups_start; rc=$?; echo "rc=$rc pid=[$kinloom_cups_pid]"' _ \
    "$top/tools/cups-session.sh" 2>&1)
case "$out" in
    *"rc=0 "*) fail "kinloom_cups_start succeeded without cupsd: $out" ;;
    *"pid=[]"*) echo "ok: no scheduler without cupsd ($(echo "$out" | head -n 1))" ;;
    *) fail "kinloom_cups_start without cupsd: $out" ;;
esac

# The PDF read-back scripts without a printer in the run: exit 1, before the test program runs.
for script in printing/tests/print-to-pdf.sh shell/tests/ui/print-book-to-pdf.sh; do
    env -u CUPS_SERVER bash "$top/$script" /nonexistent-build /nonexistent-program >/dev/null 2>&1
    rc=$?
    if [ "$rc" = 1 ]; then echo "ok: $script fails without a printer"; else fail "$script exited $rc without a printer"; fi
done
exit $status

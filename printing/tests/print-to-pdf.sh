#!/usr/bin/env bash
# Prints the test book through Wine's printing path to the PDF printer of
# the test run (tools/cups-session.sh), then reads the PDF back: its page
# count and, page by page, the Chinese text it holds.
# usage: print-to-pdf.sh BUILD_DIR TEST_PROGRAM
set -euo pipefail
build="${1:?build dir}"; program="${2:?test program}"
if [ -z "${CUPS_SERVER:-}" ] || ! command -v pdfinfo >/dev/null 2>&1; then
    # The set-up installs the PDF printer and poppler: without them the run fails.
    echo "no PDF printer or poppler in this run (tools/run-tests.sh starts the printer)"; exit 1
fi
work="$(mktemp -d /tmp/kinloom-print.XXXXXX)"
trap 'rm -rf "$work"' EXIT
job="kinloom-print-$$-$RANDOM"
outdir="$HOME/PDF"
export KINLOOM_PRINT_JOB="$job"
export KINLOOM_PRINT_EXPECT="Z:${work//\//\\}\\expected.txt"
"$build/wine-run.sh" "$program" --gtest_filter='RealPrint.*' --gtest_color=no

expected="$work/expected.txt"
[ -s "$expected" ] || { echo "the print test wrote no page texts"; exit 1; }
pages=$(wc -l <"$expected")
# The job reaches cups-pdf through the scheduler; wait for a finished PDF.
pdf=""
for _ in $(seq 1 240); do
    pdf=$(ls -t "$outdir"/"$job"*.pdf 2>/dev/null | head -n 1 || true)
    if [ -n "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1; then break; fi
    pdf=""; sleep 0.25
done
[ -n "$pdf" ] || { echo "no PDF named $job in $outdir"; ls -la "$outdir" 2>&1 | tail -5; exit 1; }
got=$(pdfinfo "$pdf" | awk '/^Pages:/{print $2}')
echo "PDF $pdf: $got pages, $pages expected"
[ "$got" = "$pages" ] || exit 1
status=0
for i in $(seq 1 "$pages"); do
    text=$(pdftotext -enc UTF-8 -f "$i" -l "$i" "$pdf" - | tr -d ' \n\r\f')
    want=$(sed -n "${i}p" "$expected")
    # Every distinct ideograph of the page must be in the page's text.
    missing=$(python3 - "$want" "$text" <<'PY'
import sys
want, text = sys.argv[1], sys.argv[2]
chars = sorted({c for c in want if '\u4e00' <= c <= '\u9fff'})
print(''.join(c for c in chars if c not in text))
PY
)
    if [ -n "$missing" ]; then
        echo "page $i lacks: $missing"; status=1
    fi
done
rm -f "$pdf"
[ $status = 0 ] && echo "every page holds its Chinese text"
exit $status

#!/usr/bin/env bash
# Prints the clan's volume from the preview window of the frame's 打印预览 to
# the PDF printer of the test run (tools/cups-session.sh), then reads the PDF
# back: as many pages as the preview counted, the name of every person of the
# clan, and the turn-back notes of the blocks.
# usage: print-book-to-pdf.sh BUILD_DIR TEST_PROGRAM
set -euo pipefail
build="${1:?build dir}"; program="${2:?test program}"
if [ -z "${CUPS_SERVER:-}" ] || ! command -v pdftotext >/dev/null 2>&1; then
    # The set-up installs the PDF printer and poppler: without them the run fails.
    echo "no PDF printer or poppler in this run (tools/run-tests.sh starts the printer)"; exit 1
fi
work="$(mktemp -d /tmp/kinloom-book-print.XXXXXX)"
trap 'rm -rf "$work"' EXIT
outdir="$HOME/PDF"
touch "$work/started"
export KINLOOM_PRINT_EXPECT="Z:${work//\//\\}\\expected.txt"
"$build/wine-run.sh" "$program" --gtest_filter='PreviewCommandTest.*' --gtest_color=no

expected="$work/expected.txt"
[ -s "$expected" ] || { echo "the preview test printed nothing"; exit 1; }
pages=$(head -n 1 "$expected")
# The job reaches cups-pdf through the scheduler; wait for a finished PDF of this run.
pdf=""
for _ in $(seq 1 480); do
    pdf=$(find "$outdir" -maxdepth 1 -name '*.pdf' -newer "$work/started" 2>/dev/null | head -n 1 || true)
    if [ -n "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1; then break; fi
    pdf=""; sleep 0.25
done
[ -n "$pdf" ] || { echo "no PDF of this run in $outdir"; exit 1; }
got=$(pdfinfo "$pdf" | awk '/^Pages:/{print $2}')
echo "PDF $pdf: $got pages, the preview showed $pages"
status=0
[ "$got" = "$pages" ] || status=1
pdftotext -raw -enc UTF-8 "$pdf" "$work/book.txt"
rm -f "$pdf"
python3 - "$expected" "$work/book.txt" <<'PY' || status=1
import sys
names = open(sys.argv[1], encoding='utf-8').read().split('\n')[1:]
names = [n for n in names if n]
text = ''.join(open(sys.argv[2], encoding='utf-8').read().split())
missing = [n for n in names if n not in text]
print(f"{len(names) - len(missing)} of {len(names)} names in the text")
if missing:
    print("missing:", ' '.join(missing[:20]))
if '上接第' not in text:
    print("no turn-back note in the text"); missing.append('上接第')
sys.exit(1 if missing else 0)
PY
[ $status = 0 ] && echo "every page printed, every person named"
exit $status

# Sourced by the scripts that print from the preview window of a UI test to
# the PDF printer of the test run (tools/cups-session.sh) and read the PDF
# back. print_from_preview ENV_NAME FILTER runs the tests of the filter with
# ENV_NAME naming the file they write what they expect into (its first line
# the preview's side count), waits for the PDF of the run and leaves, in
# $work: expected.txt, and book.txt (the PDF's text, pages split by form
# feeds). $status is 1 when the PDF's page count differs from the preview's.
# usage: source print-from-preview.sh BUILD_DIR TEST_PROGRAM
build="${1:?build dir}"; program="${2:?test program}"
if [ -z "${CUPS_SERVER:-}" ] || ! command -v pdftotext >/dev/null 2>&1; then
    # The set-up installs the PDF printer and poppler: without them the run fails.
    echo "no PDF printer or poppler in this run (tools/run-tests.sh starts the printer)"; exit 1
fi
work="$(mktemp -d /tmp/kinloom-preview-print.XXXXXX)"
trap 'rm -rf "$work"' EXIT
status=0

print_from_preview() {
    local variable="$1" filter="$2" outdir="$HOME/PDF" pdf="" pages got
    touch "$work/started"
    env "$variable=Z:${work//\//\\}\\expected.txt" \
        "$build/wine-run.sh" "$program" --gtest_filter="$filter" --gtest_color=no
    [ -s "$work/expected.txt" ] || { echo "the preview test printed nothing"; exit 1; }
    pages=$(head -n 1 "$work/expected.txt")
    # The job reaches cups-pdf through the scheduler; wait for a finished PDF of this run.
    for _ in $(seq 1 480); do
        pdf=$(find "$outdir" -maxdepth 1 -name '*.pdf' -newer "$work/started" 2>/dev/null | head -n 1 || true)
        if [ -n "$pdf" ] && pdfinfo "$pdf" >/dev/null 2>&1; then break; fi
        pdf=""; sleep 0.25
    done
    [ -n "$pdf" ] || { echo "no PDF of this run in $outdir"; exit 1; }
    got=$(pdfinfo "$pdf" | awk '/^Pages:/{print $2}')
    echo "PDF $pdf: $got pages, the preview showed $pages"
    [ "$got" = "$pages" ] || status=1
    pdftotext -raw -enc UTF-8 "$pdf" "$work/book.txt"
    rm -f "$pdf"
}

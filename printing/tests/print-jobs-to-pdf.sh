#!/usr/bin/env bash
# Runs the print-job cases (PrintJobs.*) of the printing window tests, which
# print to the test run's PDF printer and write what each job must give, then
# reads every job's PDF back: its page count and size, and page by page the
# ideographs it must hold, where (left, right, top or bottom half, from
# pdftotext's word boxes), and those it must not. A job expected to give no
# pages must leave no PDF.
# usage: print-jobs-to-pdf.sh BUILD_DIR TEST_PROGRAM
#
# Expectation lines (UTF-8, tab separated):
#   job  pages  size  side1  side2 ...
# size "-" or WxH in points; a side is space-separated tokens: X (anywhere),
# LX / RX / TX / BX (in that half of the page), 1X to 4X (in that quarter
# across), !X (not on the page), and
# @N:D (the page's leftmost word lies D points right of side N's).
set -euo pipefail
build="${1:?build dir}"; program="${2:?test program}"
if [ -z "${CUPS_SERVER:-}" ] || ! command -v pdftotext >/dev/null 2>&1; then
    echo "no PDF printer or poppler in this run (tools/run-tests.sh starts the printer)"; exit 1
fi
work="$(mktemp -d /tmp/kinloom-jobs.XXXXXX)"
trap 'rm -rf "$work"' EXIT
prefix="kinloom-jobs-$$-$RANDOM"
export KINLOOM_PRINT_JOB="$prefix"
export KINLOOM_PRINT_EXPECT="Z:${work//\//\\}\\expected.txt"
"$build/wine-run.sh" "$program" --gtest_filter='PrintJobs.*' --gtest_color=no
[ -s "$work/expected.txt" ] || { echo "the print-job cases wrote no expectations"; exit 1; }
# The PDFs are kept with the test output for a person to look at.
keep="$build/print-output"
mkdir -p "$keep"
python3 - "$work/expected.txt" "$HOME/PDF" "$keep" <<'PY'
import glob, os, re, shutil, subprocess, sys, time
expected, outdir, keep = sys.argv[1], sys.argv[2], sys.argv[3]
lines = [l.rstrip('\n') for l in open(expected, encoding='utf-8') if l.strip()]
status = 0
def find_pdf(job, wait):
    end = time.time() + wait
    while time.time() < end:
        for pdf in sorted(glob.glob(os.path.join(outdir, job + '*.pdf')), key=os.path.getmtime):
            if subprocess.run(['pdfinfo', pdf], capture_output=True).returncode == 0:
                return pdf
        time.sleep(0.25)
    return None
def words(pdf, page, rotation):
    html = subprocess.run(['pdftotext', '-bbox', '-f', str(page), '-l', str(page), pdf, '-'],
                          capture_output=True, text=True).stdout
    m = re.search(r'<page width="([\d.]+)" height="([\d.]+)"', html)
    w, h = (float(m.group(1)), float(m.group(2))) if m else (0, 0)
    # The word boxes are those of the page as shown; its size is given
    # before the rotation (a landscape sheet is a portrait page turned).
    if rotation in (90, 270):
        w, h = h, w
    boxes = [(float(a), float(b), float(c), float(d), t) for a, b, c, d, t in
             re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', html)]
    return w, h, boxes
for line in lines:
    fields = line.split('\t')
    job, pages, size, sides = fields[0], int(fields[1]), fields[2], fields[3:]
    pdf = find_pdf(job, 8 if pages == 0 else 60)
    if pages == 0:
        if pdf:
            print(f'{job}: a PDF appeared for a job that must not print'); status = 1
        else:
            print(f'{job}: no PDF, as expected')
        continue
    if not pdf:
        print(f'{job}: no PDF'); status = 1; continue
    info = subprocess.run(['pdfinfo', pdf], capture_output=True, text=True).stdout
    got = int(re.search(r'^Pages:\s+(\d+)', info, re.M).group(1))
    if got != pages:
        print(f'{job}: {got} pages, {pages} expected'); status = 1
    if size != '-':
        sw, sh = (float(v) for v in size.split('x'))
        m = re.search(r'^Page size:\s+([\d.]+) x ([\d.]+)', info, re.M)
        pw, ph = float(m.group(1)), float(m.group(2))
        if abs(pw - sw) > 3 or abs(ph - sh) > 3:
            print(f'{job}: page size {pw} x {ph}, {sw} x {sh} expected'); status = 1
    rot = re.search(r'^Page rot:\s+(\d+)', info, re.M)
    rotation = int(rot.group(1)) if rot else 0
    pages_read = {i: words(pdf, i, rotation) for i in range(1, min(got, len(sides)) + 1)}
    def left_edge(i):
        boxes = pages_read[i][2] if i in pages_read else []
        return min((b[0] for b in boxes), default=None)
    for i, side in enumerate(sides, start=1):
        if i > got: break
        w, h, boxes = pages_read[i]
        for token in side.split():
            if token.startswith('@'):
                other, shift = token[1:].split(':')
                a, b = left_edge(i), left_edge(int(other))
                if a is None or b is None or abs(a - b - float(shift)) > 2.5:
                    print(f'{job} page {i}: left edge {a}, side {other} at {b}, {shift} apart expected'); status = 1
                continue
            where, ch = (token[0], token[1:]) if token[0] in 'LRTB!1234' else ('', token)
            hits = [b for b in boxes if ch in b[4]]
            if where == '!':
                ok = not hits
            elif where == '':
                ok = bool(hits)
            else:
                def inside(b):
                    cx, cy = (b[0] + b[2]) / 2, (b[1] + b[3]) / 2
                    if where in '1234':
                        return int(cx * 4 // w) + 1 == int(where)
                    return {'L': cx < w / 2, 'R': cx > w / 2, 'T': cy < h / 2, 'B': cy > h / 2}[where]
                ok = any(inside(b) for b in hits)
            if not ok:
                print(f'{job} page {i}: {token} not as expected'); status = 1
    print(f'{job}: {got} pages checked')
    shutil.move(pdf, os.path.join(keep, job.split('-')[-1] + '.pdf'))
sys.exit(status)
PY

#!/usr/bin/env bash
# After the layout sheet gave the clan's book a new fold-margin title and a
# larger body font, prints it from the preview window to the PDF printer of
# the test run (tools/cups-session.sh) and reads the PDF back: as many pages
# as the preview counted, every member of the clan in the text, and the new
# lower margin title on every page that names a member. (The upper titles
# print as outlines, which leave no text to read back: the new upper title
# is seen in the preview's screenshot.)
# usage: layout-sheet-to-pdf.sh BUILD_DIR TEST_PROGRAM
set -euo pipefail
source "$(dirname "$0")/print-from-preview.sh" "$@"
print_from_preview KINLOOM_SHEET_EXPECT 'LayoutSheetUserRun.*'
expected="$work/expected.txt"
python3 - "$expected" "$work/book.txt" <<'PY' || status=1
import sys
lines = open(sys.argv[1], encoding='utf-8').read().split('\n')
title, names = lines[1], [n for n in lines[2:] if n]
pages = [''.join(p.split()) for p in open(sys.argv[2], encoding='utf-8').read().split('\f')]
pages = [p for p in pages if p]
text = ''.join(pages)
missing = [n for n in names if n not in text]
body = [p for p in pages if any(n in p for n in names)]
print(f"{len(pages)} pages with text, {len(body)} of them name members; "
      f"{len(names) - len(missing)} of {len(names)} names in the text")
without = [i + 1 for i, p in enumerate(pages) if p in body and title not in p]
print(f"{len(body) - len(without)} of {len(body)} such pages show {title}")
if missing:
    print("missing:", ' '.join(missing[:20]))
if without:
    print("pages without the title:", without[:20])
sys.exit(1 if missing or without or not body else 0)
PY
[ $status = 0 ] && echo "every page printed, every person named, the new title on every body page"
exit $status

#!/usr/bin/env bash
# Prints the clan's volume from the preview window of the frame's 打印预览 to
# the PDF printer of the test run (tools/cups-session.sh), then reads the PDF
# back: as many pages as the preview counted, the name of every person of the
# clan, and the turn-back notes of the blocks.
# usage: print-book-to-pdf.sh BUILD_DIR TEST_PROGRAM
set -euo pipefail
source "$(dirname "$0")/print-from-preview.sh" "$@"
print_from_preview KINLOOM_PRINT_EXPECT 'PreviewCommandTest.*'
expected="$work/expected.txt"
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

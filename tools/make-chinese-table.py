#!/usr/bin/env python3
"""Writes the C++ table of single-character conversions between simplified and
traditional Chinese from OpenCC's character dictionaries.

usage: make-chinese-table.py OPENCC_DICT STCharacters.ocd2 TSCharacters.ocd2 OUT.cpp

Each dictionary line is "key<TAB>candidate candidate ..."; the first candidate
is the usual one. Only keys and candidates of one UTF-16 unit are kept, because
the conversion maps a text unit by unit and keeps its length.
"""
import os
import subprocess
import sys
import tempfile


def read_pairs(opencc_dict, ocd2):
    with tempfile.TemporaryDirectory() as work:
        text = os.path.join(work, "dict.txt")
        subprocess.run([opencc_dict, "-i", ocd2, "-o", text, "-f", "ocd2", "-t", "text"], check=True)
        pairs = {}
        with open(text, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if "\t" not in line:
                    continue
                key, candidates = line.split("\t", 1)
                first = candidates.split(" ")[0]
                if len(key) == 1 and len(first) == 1 and ord(key) <= 0xFFFF and ord(first) <= 0xFFFF \
                        and key != first:
                    pairs[ord(key)] = ord(first)
    if len(pairs) < 1000:
        sys.exit(f"{ocd2}: only {len(pairs)} single-character entries; not OpenCC's character table?")
    return sorted(pairs.items())


def table(name, pairs):
    rows = []
    for i in range(0, len(pairs), 6):
        rows.append("    " + " ".join("{0x%04X, 0x%04X}," % p for p in pairs[i:i + 6]))
    return "const ChineseScriptPair %s[] = {\n%s\n};\nconst int %sCount = %d;\n" % (
        name, "\n".join(rows), name, len(pairs))


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    opencc_dict, st, ts, out = sys.argv[1:]
    body = ("// Generated at build time from OpenCC's character dictionaries; do not edit.\n"
            '#include "framework/detail/ChineseScriptTable.h"\n\n'
            "namespace kinloom::detail {\n\n"
            + table("kSimplifiedToTraditional", read_pairs(opencc_dict, st)) + "\n"
            + table("kTraditionalToSimplified", read_pairs(opencc_dict, ts))
            + "\n}  // namespace kinloom::detail\n")
    tmp = out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(body)
    os.replace(tmp, out)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Fails when one program carries two resources of one type under one id.

windres keeps only one of two resources with the same type, name and language,
and says nothing at all about two strings with one id, so a library's picture or
text could quietly stand in for another library's (a button showing the wrong
icon). Each program's resource scripts are run through the preprocessor as
windres runs them, together, in the order they are compiled, and every resource
statement and string-table entry is read back from the result.

Usage:
  check-resources.py --cpp CC MANIFEST
      MANIFEST: one program a line, "name<TAB>definitions<TAB>include folders<TAB>scripts",
      the lists separated by "|" (the build writes it: resource-programs.txt).
  check-resources.py --cpp CC [-I DIR]... [-D NAME[=VALUE]]... SCRIPT...
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

# Types by their number, so that DIALOG and DIALOGEX (or MENU and MENUEX) are one type.
TYPES = {
    "CURSOR": 12, "BITMAP": 2, "ICON": 14, "MENU": 4, "MENUEX": 4, "DIALOG": 5, "DIALOGEX": 5,
    "FONT": 8, "ACCELERATORS": 9, "RCDATA": 10, "MESSAGETABLE": 11, "VERSIONINFO": 16,
    "DLGINCLUDE": 17, "PLUGPLAY": 19, "VXD": 20, "ANICURSOR": 21, "ANIICON": 22, "HTML": 23,
    "MANIFEST": 24, "DLGINIT": 240, "TOOLBAR": 241,
}
TYPE_NAMES = {14: "icon", 12: "cursor", 2: "bitmap", 4: "menu", 5: "dialog", 8: "font", 9: "accelerators",
              10: "RCDATA", 11: "message table", 16: "version", 23: "HTML", 24: "manifest", 241: "toolbar"}
# Types whose statement is the name, the type and one file.
FILE_TYPES = {12, 2, 14, 8, 11, 23, 21, 22}
# Types whose statement ends with a BEGIN ... END block.
BLOCK_TYPES = {4, 5, 9, 16, 240, 241}
MEMORY_FLAGS = {"PRELOAD", "LOADONCALL", "FIXED", "MOVEABLE", "DISCARDABLE", "PURE", "IMPURE", "SHARED",
                "NONSHARED"}
OPEN, CLOSE = {"BEGIN", "{"}, {"END", "}"}

TOKEN = re.compile(r'''
    (?P<string>L?"(?:[^"\\\n]|\\.|"")*")
  | (?P<number>(?:0[xX][0-9A-Fa-f]+|\d+)[LlUu]*)
  | (?P<word>[A-Za-z_][A-Za-z0-9_.]*)
  | (?P<punct>\S)
''', re.X)
LINE_MARKER = re.compile(r'^#\s*(?:line\s+)?(\d+)\s+"((?:[^"\\]|\\.)*)"')


class Token:
    __slots__ = ("kind", "text", "where")

    def __init__(self, kind, text, where):
        self.kind, self.text, self.where = kind, text, where

    @property
    def upper(self):
        return self.text.upper()


def tokens(preprocessed):
    """The tokens of preprocessed text, each with the file and line it came from."""
    out = []
    path, line = "<input>", 1
    for raw in preprocessed.splitlines():
        marker = LINE_MARKER.match(raw)
        if marker:
            line, path = int(marker.group(1)), marker.group(2).replace("\\\\", "\\")
            continue
        # As windres does, text from a header (a name ending in .h) is C, not resources.
        if path.lower().endswith(".h"):
            line += 1
            continue
        if not raw.lstrip().startswith("#"):   # #pragma code_page(...) and the like
            for m in TOKEN.finditer(raw):
                out.append(Token(m.lastgroup, m.group(m.lastgroup), f"{path}:{line}"))
        line += 1
    return out


def number(text):
    return int(text.rstrip("LlUu"), 0)


def expression(toks, i):
    """An id at toks[i]: a number, a name, or a parenthesised sum. (value, next index)."""
    if toks[i].text == "(":
        depth, j = 0, i
        while j < len(toks):
            depth += {"(": 1, ")": -1}.get(toks[j].text, 0)
            j += 1
            if depth == 0:
                break
        text = "".join(t.text for t in toks[i:j])
        if re.fullmatch(r"[0-9xXa-fA-F+\-*|()~LlUu ]+", text):
            return eval(re.sub(r"(?<=[0-9A-Fa-f])[LlUu]+", "", text), {"__builtins__": {}}), j
        return text, j
    if toks[i].kind == "number":
        return number(toks[i].text), i + 1
    if toks[i].text == "-" and i + 1 < len(toks) and toks[i + 1].kind == "number":
        return -number(toks[i + 1].text), i + 2
    return toks[i].upper.strip('"'), i + 1


def skip_block(toks, i):
    """From the first BEGIN or { at or after i, past its matching END or }."""
    while i < len(toks) and toks[i].upper not in OPEN:
        i += 1
    depth = 0
    while i < len(toks):
        if toks[i].upper in OPEN:
            depth += 1
        elif toks[i].upper in CLOSE:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def resources(preprocessed):
    """[(type, id, language, where)] of every resource and string the text defines."""
    toks = tokens(preprocessed)
    found = []
    language = (0, 0)
    i = 0
    while i < len(toks):
        t = toks[i]
        if t.upper == "LANGUAGE":
            a, i = expression(toks, i + 1)
            if i < len(toks) and toks[i].text == ",":
                i += 1
            b, i = expression(toks, i)
            language = (a, b)
            continue
        if t.upper == "STRINGTABLE":
            i = i + 1
            while i < len(toks) and toks[i].upper not in OPEN:
                i += 1
            i += 1
            while i < len(toks) and toks[i].upper not in CLOSE:
                where = toks[i].where
                ident, i = expression(toks, i)
                if i < len(toks) and toks[i].text == ",":
                    i += 1
                while i < len(toks) and toks[i].kind == "string":
                    i += 1
                found.append(("string", ident, language, where))
            i += 1
            continue
        if i + 1 >= len(toks):
            break
        where = t.where
        name, j = expression(toks, i)
        kind = toks[j] if j < len(toks) else None
        if kind is None:
            break
        if kind.kind == "number":
            rtype = number(kind.text)
        elif kind.upper in TYPES:
            rtype = TYPES[kind.upper]
        else:
            rtype = kind.upper.strip('"')   # a type of its own ("JPEG", GIF, EXEC)
        j += 1
        while j < len(toks) and toks[j].upper in MEMORY_FLAGS:
            j += 1
        if rtype in BLOCK_TYPES:
            i = skip_block(toks, j)
        elif rtype in FILE_TYPES or (j < len(toks) and toks[j].kind == "string"):
            i = j + 1
        else:
            i = skip_block(toks, j)
        found.append((rtype, name, language, where))
    return found


def collisions(found):
    """Lines naming each id defined twice for one type and language."""
    first = {}
    problems = []
    for rtype, ident, language, where in found:
        key = (rtype, ident, language)
        if key in first:
            kind = TYPE_NAMES.get(rtype, rtype if isinstance(rtype, str) else f"type {rtype}")
            problems.append(f"{where}: {kind} {ident} is also defined at {first[key]}")
        else:
            first[key] = where
    return problems


def preprocess(cpp, scripts, includes, definitions):
    """The scripts as one preprocessed text, as windres would read them one after another."""
    with tempfile.TemporaryDirectory() as scratch:
        combined = os.path.join(scratch, "program.rc")
        with open(combined, "w", encoding="utf-8") as f:
            for script in scripts:
                f.write(f'#include "{os.path.abspath(script)}"\n')
        command = [cpp, "-E", "-xc", "-DRC_INVOKED"]
        command += [f"-D{d}" for d in definitions if d]
        command += [f"-I{d}" for d in includes if d]
        command.append(combined)
        run = subprocess.run(command, capture_output=True)
        if run.returncode != 0:
            raise RuntimeError(run.stderr.decode("utf-8", "replace"))
        return run.stdout.decode("utf-8", "replace")


def check_program(cpp, name, scripts, includes, definitions):
    text = preprocess(cpp, scripts, includes, definitions)
    found = resources(text)
    return [f"{name}: {p}" for p in collisions(found)], len(found)


def read_manifest(path):
    programs = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip():
                continue
            name, definitions, includes, scripts = (line.split("\t") + ["", "", ""])[:4]
            programs.append((name, [s for s in scripts.split("|") if s], includes.split("|"),
                             definitions.split("|")))
    return programs


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpp", required=True)
    parser.add_argument("-I", dest="includes", action="append", default=[])
    parser.add_argument("-D", dest="definitions", action="append", default=[])
    parser.add_argument("inputs", nargs="+")
    args = parser.parse_args(argv[1:])
    if len(args.inputs) == 1 and not args.inputs[0].endswith(".rc"):
        programs = read_manifest(args.inputs[0])
    else:
        programs = [("resources", args.inputs, args.includes, args.definitions)]
    problems = []
    total = 0
    for name, scripts, includes, definitions in programs:
        try:
            found, count = check_program(args.cpp, name, scripts, includes, definitions)
        except RuntimeError as e:
            print(f"{name}: the preprocessor failed:\n{e}", file=sys.stderr)
            return 2
        problems += found
        total += count
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} resource ids are defined twice in one program", file=sys.stderr)
        return 1
    if total == 0:
        print("no resources found: the scripts were not read", file=sys.stderr)
        return 2
    print(f"{len(programs)} programs, {total} resources: every id once per type")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""Fails when an include or a link between the project's libraries goes the
wrong way.

The libraries form one order, lower to higher; a library may include and link
only libraries below it (its own folder aside). Test code of a library may in
addition use testsupport/. Nothing outside programs/ includes anything under
programs/. Includes are read from C++ sources and resource scripts, links from
the kinloom_subsystem(... LIBS ... TEST_LIBS ...) lines of each CMakeLists.txt.
Below the frame no code (tests included) reaches the open genealogy through a
process-wide name, and only shell/data, where it is defined, names the
GenealogySession object itself: the frame hands down what the code reads.

Usage: check-dependencies.py SOURCE_ROOT
"""
import os
import re
import sys

# Lower to higher. Folders on one row share a level only in name: every row is
# a level of its own, so the order inside the graph is total and one-way.
ORDER = [
    "framework",
    "settings",
    "shell/data",   # the open genealogy, schema, upgrade, key store, layout storage
    "textengine",
    "entry",
    "lineage",
    "printing",
    "book",
    "layouts",
    "shell",        # the frame and its commands
]
# Libraries of the other programs: they share the framework (and Scrivlet the
# text engine's parser and dates and the entry dialogs) but never the genealogy.
SIDE = {
    "skin": {"framework"},
    "scrivlet": {"framework", "textengine", "entry", "skin"},
    "updater": {"framework"},
    "viewer": {"framework"},
}
# Folders every library's test code may use besides the libraries below it.
TEST_ONLY = {"testsupport"}
# Folders with sources of their own that follow no library rule but the programs rule.
FREE = {"programs", "benchmarks", "deps", "testsupport", "tools", "cmake", "build"}

# The open genealogy is one object (GenealogySession) that the program makes and
# the frame hands down. Below the frame these names of a process-wide way to it
# are refused everywhere, tests included ...
OPEN_GENEALOGY_GLOBAL = re.compile(
    r"\b(?:ApplicationDatabase|GenealogySession\s*::\s*Current|LayoutSettings\s*::\s*Current)\b")
# ... and the object itself is named only where it lives and from the frame up.
OPEN_GENEALOGY_OBJECT = re.compile(r"\bGenealogySession\b")
OPEN_GENEALOGY_HOME = "shell/data"
FRAME = "shell"

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SUBSYSTEM = re.compile(r"kinloom_subsystem\(\s*(\w+)([^)]*)\)", re.S)
SOURCE_EXT = (".h", ".hpp", ".cpp", ".c", ".rc", ".rc2")


def allowed(folder):
    """The folders a library folder may use (its own aside)."""
    if folder in SIDE:
        return set(SIDE[folder])
    if folder in ORDER:
        return set(ORDER[: ORDER.index(folder)])
    return None


def owner(rel):
    """The library folder a path belongs to ("shell/data" before "shell")."""
    parts = rel.split("/")
    if len(parts) >= 2 and "/".join(parts[:2]) in ORDER:
        return "/".join(parts[:2])
    return parts[0]


def included_folder(target):
    # "shell/data/X.h" -> "shell/data"; "framework/tests/X.h" -> "framework"
    return owner(target)


def below_frame(folder):
    """True for the libraries below the frame and those of the other programs."""
    return folder in SIDE or (folder in ORDER and ORDER.index(folder) < ORDER.index(FRAME))


def open_genealogy_reads(rel, folder, text):
    """The problems of a source below the frame that reaches the open genealogy itself."""
    found = []
    if not below_frame(folder):
        return found
    is_test = "/tests/" in f"/{rel}"
    for m in OPEN_GENEALOGY_GLOBAL.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        found.append(f"{rel}:{line}: {folder} reads {m.group(0)}: below the frame the open genealogy is "
                     f"handed down, never reached through a process-wide name")
    if folder != OPEN_GENEALOGY_HOME and not is_test:
        for m in OPEN_GENEALOGY_OBJECT.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            found.append(f"{rel}:{line}: {folder} names GenealogySession: below the frame code takes what it "
                         f"reads of the open genealogy as a value or reference (PersonReadContext, "
                         f"LinkingContext, KDatabase&, LayoutSettings&)")
    return found


def main(root):
    problems = []
    target_folder = {}   # CMake target -> its folder
    links = []           # (folder, CMakeLists path, linked target, test only)
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if not d.startswith(".") and d not in ("build", "deps")]
            continue
        for name in filenames:
            rel = f"{rel_dir}/{name}"
            path = os.path.join(dirpath, name)
            if name == "CMakeLists.txt":
                text = open(path, encoding="utf-8").read()
                for m in SUBSYSTEM.finditer(text):
                    target, args = m.group(1), m.group(2).split()
                    target_folder[target] = rel_dir
                    section = None
                    for word in args:
                        if word in ("LIBS", "TEST_LIBS"):
                            section = word
                        elif section:
                            links.append((rel_dir, rel, word, section == "TEST_LIBS"))
                continue
            if not name.endswith(SOURCE_EXT):
                continue
            folder = owner(rel)
            is_test = "/tests/" in f"/{rel}"
            text = open(path, encoding="utf-8", errors="replace").read()
            if not name.endswith((".rc", ".rc2")):
                problems.extend(open_genealogy_reads(rel, folder, text))
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                if "/" not in target:
                    continue   # beside the file, or a generated header of the build
                used = included_folder(target)
                line = text.count("\n", 0, m.start()) + 1
                where = f"{rel}:{line}"
                if used == "programs" and folder != "programs":
                    problems.append(f'{where}: includes "{target}": no library includes anything under programs/')
                    continue
                if folder in FREE or used == folder:
                    continue
                ok = allowed(folder)
                if ok is None:
                    continue   # not a library folder
                if is_test and used in TEST_ONLY:
                    continue
                if used not in ok:
                    problems.append(f'{where}: {folder} includes "{target}": {used} is not below {folder}')
    for folder, cmake, lib, test_only in links:
        used = target_folder.get(lib)
        if used is None and lib.endswith("_ansi"):
            used = target_folder.get(lib[: -len("_ansi")])   # the ANSI build of a library
        if used is None or used == folder:
            continue   # a system or dependency library, or its own
        ok = allowed(folder)
        if ok is not None and used not in ok:
            kind = "TEST_LIBS" if test_only else "LIBS"
            problems.append(f"{cmake}: {folder} links {lib} ({kind}): {used} is not below {folder}")
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} dependencies go the wrong way", file=sys.stderr)
        return 1
    print(f"library graph one-way: {len(target_folder)} libraries checked")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))

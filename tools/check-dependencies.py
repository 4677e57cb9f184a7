#!/usr/bin/env python3
"""Fails when an include or a link between the project's libraries goes the
wrong way.

The libraries form one order, lower to higher; a library may include and link
only libraries below it (its own folder aside). Test code of a library may in
addition use testsupport/. Nothing outside programs/ includes anything under
programs/. A library's detail/ headers are its own: only the folder that holds
the detail/ folder (and its tests) includes them. Every folder of the tree with
sources has its place in the tables below.

Read are the includes of C++ sources, .inc fragments and resource scripts
(quoted and angle-bracket, resolved as the compiler does: a quoted include
beside the file first, then from the top of the tree), and the links of every
CMakeLists.txt and included .cmake file: the LIBS and TEST_LIBS of
kinloom_subsystem, kinloom_library, kinloom_program, kinloom_tests and
kinloom_benchmark, and target_link_libraries lines. A library's LIBS are PUBLIC
links (kinloom_library), so a target also links what its libraries link
PUBLIC, and that is checked as if it were written on its own line.

Usage: check-dependencies.py SOURCE_ROOT
"""
import collections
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
# text engine's parser and dates, the settings it reads, and the entry dialogs)
# but never the genealogy.
SIDE = {
    "skin": {"framework"},
    "scrivlet": {"framework", "settings", "textengine", "entry", "skin"},
    "updater": {"framework"},
    "viewer": {"framework"},
}
# Programs built on a library of the other programs: such a program links what
# its library may, and the library itself. Other programs link freely.
PROGRAMS = {
    "programs/Scrivlet": "scrivlet",
    "programs/Folivue": "viewer",
    "programs/updater": "updater",
}
# Folders every library's test code may use besides the libraries below it.
TEST_ONLY = {"testsupport"}
# Folders with sources of their own that follow no library rule but the programs
# rule and the privacy of detail/ headers.
FREE = {"programs", "benchmarks", "deps", "testsupport", "tools", "cmake"}
# Never walked: build trees.
SKIPPED = {"build"}

# Symbols that only code from a given library up may name: (pattern, lowest
# folder of ORDER that may, why, whether test code is held to it too). A file
# of a library below that folder, or of a library of the other programs, that
# names the symbol fails the check.
# `home`, where given, is the one folder below `lowest` that defines the symbol
# and may name it.
Forbidden = collections.namedtuple("Forbidden", "pattern lowest why tests_too home", defaults=(None,))
FORBIDDEN_BELOW = [
    # The open genealogy is one object (GenealogySession) that the program makes
    # and the frame hands down: below the frame no code, tests included, reaches
    # it through a process-wide name ...
    Forbidden(r"\b(?:ApplicationDatabase|GenealogySession\s*::\s*Current|LayoutSettings\s*::\s*Current"
              r"|LayoutStyleState\s*::\s*Current)\b",
              "shell", "below the frame the open genealogy is handed down, never reached through a process-wide name",
              True),
    # ... and the object itself is named only where it lives and from the frame up.
    Forbidden(r"\bGenealogySession\b", "shell",
              "below the frame code takes what it reads of the open genealogy as a value or reference "
              "(PersonReadContext, LinkingContext, KDatabase&, LayoutSettings&)", False, "shell/data"),
]

# Edges that go the wrong way today and stay until the code that needs them is
# changed: (user folder, used folder, what brings it: the target whose link it
# is, or the header included) -> why. A row that no longer matches any edge fails the check too, so that
# it is taken out when its edge goes.
KNOWN = {
}

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^">\n]+)[">]', re.M)
SOURCE_EXT = (".h", ".hpp", ".cpp", ".c", ".inc", ".rc", ".rc2")
CMAKE_COMMAND = re.compile(
    r"\b(kinloom_subsystem|kinloom_library|kinloom_program|kinloom_tests|kinloom_benchmark"
    r"|target_link_libraries|add_library|add_executable)\s*\(", re.I)
# Words of the kinloom_* functions that are flags or start a list other than LIBS.
KINLOOM_KEYWORDS = {"ANSI", "CONSOLE", "WINDOWS", "SOURCES", "LIBS", "TEST_LIBS"}
VISIBILITY = {"PUBLIC", "PRIVATE", "INTERFACE"}


def owner(rel):
    """The library folder a path belongs to ("shell/data" before "shell")."""
    parts = rel.split("/")
    if len(parts) >= 2 and "/".join(parts[:2]) in ORDER:
        return "/".join(parts[:2])
    if len(parts) >= 2 and "/".join(parts[:2]) in PROGRAMS:
        return "/".join(parts[:2])
    return parts[0]


def allowed(folder):
    """The folders a folder may use (its own aside), or None when it follows no library rule."""
    if folder in PROGRAMS:
        side = PROGRAMS[folder]
        return set(SIDE[side]) | {side}
    if folder in SIDE:
        return set(SIDE[folder])
    if folder in ORDER:
        return set(ORDER[: ORDER.index(folder)])
    return None


def not_allowed(user, used):
    """Why `user` may not use `used`."""
    if user in ORDER:
        return f"{used} is not below {user}"
    return f"{used} is not among what {user} may use"


def private_scope(rel):
    """The folder whose own a detail/ header is ("textengine" for textengine/detail/X.h), or None."""
    parts = rel.split("/")
    if "detail" in parts[:-1]:
        return "/".join(parts[: parts.index("detail")])
    return None


def is_test_path(rel):
    return "/tests/" in f"/{rel}"


def strip_cmake_comments(text):
    out = []
    for line in text.splitlines():
        quoted = False
        for i, ch in enumerate(line):
            if ch == '"':
                quoted = not quoted
            elif ch == "#" and not quoted:
                line = line[:i]
                break
        out.append(line)
    return "\n".join(out)


def cmake_commands(text):
    """(command, [words], line) of the commands the check reads."""
    text = strip_cmake_comments(text)
    for m in CMAKE_COMMAND.finditer(text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        words = re.findall(r'"[^"]*"|[^\s()]+', text[m.end(): i - 1])
        yield m.group(1).lower(), words, text.count("\n", 0, m.start()) + 1


class Target:
    def __init__(self, name, folder, where, test):
        self.name, self.folder, self.where, self.test = name, folder, where, test
        self.links = []   # (linked name, public, where)


class Graph:
    """The targets the CMake files define and the links between them."""

    def __init__(self):
        self.targets = {}
        self.pending = []   # links to targets defined later: (name, linked, public, where, folder, test)

    def define(self, name, folder, where, test):
        if name not in self.targets:
            self.targets[name] = Target(name, folder, where, test)
        return self.targets[name]

    def link(self, name, linked, public, where, folder, test):
        self.pending.append((name, linked, public, where, folder, test))

    def resolve(self):
        for name, linked, public, where, folder, test in self.pending:
            target = self.targets.get(name) or self.define(name, folder, where, test)
            target.links.append((linked, public, where))

    def edge_ok(self, user, used):
        """Whether target `user` may link target `used` by the folders' rule."""
        ok = allowed(user.folder)
        return ok is None or used.folder == user.folder or used.folder in ok or (user.test and used.folder in TEST_ONLY)

    def reachable(self, name):
        """The targets linking `name` brings along through PUBLIC links, `name` itself included:
        {target name: the chain of targets from name to it}. A link that is wrong itself is
        reported where it is written and not followed."""
        chains = {name: [name]}
        queue = collections.deque([name])
        while queue:
            current = queue.popleft()
            target = self.targets.get(current)
            if target is None:
                continue
            for linked, public, _ in target.links:
                used = self.targets.get(linked)
                if public and linked not in chains and used is not None and self.edge_ok(target, used):
                    chains[linked] = chains[current] + [linked]
                    queue.append(linked)
        return chains


def read_cmake(graph, rel, text):
    folder = owner(os.path.dirname(rel)) if "/" in rel else ""
    if folder == "cmake":
        return   # the functions themselves
    test_file = is_test_path(rel)
    for command, words, line in cmake_commands(text):
        where = f"{rel}:{line}"
        if not words or words[0].startswith("$"):
            continue
        name, args = words[0], words[1:]
        if command == "target_link_libraries":
            public = True   # the plain signature is transitive
            target = graph.targets.get(name)
            test = target.test if target else test_file
            for word in args:
                if word in VISIBILITY:
                    public = word != "PRIVATE"
                elif not word.startswith(("$", '"', "-")):
                    graph.link(name, word, public, where, folder, test)
            continue
        if command in ("add_library", "add_executable"):
            graph.define(name, folder, where, test_file)
            continue
        sections = {"LIBS": [], "TEST_LIBS": []}
        section = None
        for word in args:
            if word in KINLOOM_KEYWORDS:
                section = word if word in sections else None
            elif section and not word.startswith(("$", '"', "-")):
                sections[section].append(word)
        if command in ("kinloom_subsystem", "kinloom_library"):
            graph.define(name, folder, where, test_file)
            for lib in sections["LIBS"]:
                graph.link(name, lib, True, where, folder, test_file)
        if command == "kinloom_subsystem":
            for tests in (f"{name}_tests", f"{name}_ui_tests"):
                graph.define(tests, folder, where, True)
                for lib in [name] + sections["TEST_LIBS"]:
                    graph.link(tests, lib, False, where, folder, True)
        if command in ("kinloom_program", "kinloom_tests", "kinloom_benchmark"):
            test = test_file or command == "kinloom_tests"
            graph.define(name, folder, where, test)
            for lib in sections["LIBS"]:
                graph.link(name, lib, False, where, folder, test)
            if command == "kinloom_tests":
                graph.link(name, "kinloom_testsupport", False, where, folder, True)


def resolve_include(root, rel, bracket, target):
    """The path an include names, relative to root; None for a header of the system or the build."""
    candidates = []
    if bracket == '"':
        candidates.append(os.path.normpath(os.path.join(os.path.dirname(rel), target)))
    candidates.append(os.path.normpath(target))
    for c in candidates:
        c = c.replace(os.sep, "/")
        if not c.startswith("..") and os.path.isfile(os.path.join(root, c)):
            return c
    # Not in the tree: a header of the system or one the build writes, unless it
    # names a folder of the tree (a header that went missing still names its library).
    c = os.path.normpath(target).replace(os.sep, "/")
    if "/" in c and os.path.isdir(os.path.join(root, c.split("/")[0])):
        return c
    return None


def check_folders(root, problems):
    known = set(ORDER) | set(SIDE) | set(FREE) | set(PROGRAMS) | {f.split("/")[0] for f in ORDER}
    for name in sorted(os.listdir(root)):
        path = os.path.join(root, name)
        if name.startswith(".") or name in SKIPPED or not os.path.isdir(path) or name in known:
            continue
        for dirpath, _, filenames in os.walk(path):
            if any(f.endswith(SOURCE_EXT) or f == "CMakeLists.txt" for f in filenames):
                problems.append(f"{name}/: a folder with sources that tools/check-dependencies.py does not place: "
                                f"add it to ORDER, SIDE or FREE")
                break
    for program in sorted(os.listdir(os.path.join(root, "programs"))) if os.path.isdir(
            os.path.join(root, "programs")) else []:
        folder = f"programs/{program}"
        if folder in PROGRAMS and PROGRAMS[folder] not in SIDE:
            problems.append(f"{folder}/: built on {PROGRAMS[folder]}, which is not a library of SIDE")


def check(root, forbidden=None, known=None):
    """The problems of the tree at root, one line each."""
    forbidden = FORBIDDEN_BELOW if forbidden is None else forbidden
    known = KNOWN if known is None else known
    problems = []
    known_seen = set()

    reported = set()

    def wrong(user, used, message, key=None, through=None):
        """One problem; `key` names the edge when one line of a CMake file makes it for several targets;
        `through` is what brings it (the target whose link it is, or the header included)."""
        if (user, used, through) in known:
            known_seen.add((user, used, through))
        elif key is None or key not in reported:
            reported.add(key)
            problems.append(message)

    check_folders(root, problems)
    graph = Graph()
    sources = []
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
        if rel_dir == ".":
            dirnames[:] = [d for d in dirnames if not d.startswith(".") and d not in SKIPPED]
        dirnames.sort()
        for name in sorted(filenames):
            rel = name if rel_dir == "." else f"{rel_dir}/{name}"
            path = os.path.join(dirpath, name)
            if name == "CMakeLists.txt" or name.endswith(".cmake"):
                with open(path, encoding="utf-8", errors="replace") as f:
                    read_cmake(graph, rel, f.read())
            elif name.endswith(SOURCE_EXT):
                sources.append(rel)

    rules = [(rule, re.compile(rule.pattern)) for rule in forbidden]
    for rel in sources:
        folder = owner(rel)
        is_test = is_test_path(rel)
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in INCLUDE.finditer(text):
            bracket, target = m.group(1), m.group(2).strip()
            path = resolve_include(root, rel, bracket, target)
            if path is None:
                continue
            where = f"{rel}:{text.count(chr(10), 0, m.start()) + 1}"
            shown = f"{bracket}{target}{'>' if bracket == '<' else chr(34)}"
            used = owner(path)
            scope = private_scope(path)
            if scope is not None and not (rel + "/").startswith(scope + "/"):
                problems.append(f"{where}: includes {shown}: a detail/ header is private to {scope}/")
                continue
            if used.split("/")[0] == "programs" and folder.split("/")[0] != "programs":
                problems.append(f"{where}: includes {shown}: no library includes anything under programs/")
                continue
            if used == folder:
                continue
            ok = allowed(folder)
            if ok is None or folder in PROGRAMS:
                continue   # not a library folder; programs may include what they like
            if is_test and used in TEST_ONLY:
                continue
            if used not in ok:
                wrong(folder, used, f"{where}: {folder} includes {shown}: {not_allowed(folder, used)}",
                      through=path)
        for rule, pattern in rules:
            if folder not in SIDE and (folder not in ORDER or ORDER.index(folder) >= ORDER.index(rule.lowest)):
                continue
            if is_test and not rule.tests_too:
                continue
            if rule.home is not None and folder == rule.home:
                continue
            for m in pattern.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                problems.append(f"{rel}:{line}: {folder} names {m.group(0)}: {rule.why}")

    graph.resolve()
    for target in graph.targets.values():
        ok = allowed(target.folder)
        if ok is None:
            continue
        if target.test:
            ok = ok | TEST_ONLY
        for linked, public, where in target.links:
            used_target = graph.targets.get(linked)
            if used_target is None:
                continue   # a system or dependency library
            kind = "PUBLIC" if public else "PRIVATE"
            if used_target.folder != target.folder and used_target.folder not in ok:
                wrong(target.folder, used_target.folder,
                      f"{where}: {target.folder} links {linked} ({target.name}, {kind}): "
                      f"{not_allowed(target.folder, used_target.folder)}", (where, linked), target.name)
                continue
            # What the linked library brings along: every PUBLIC link of the
            # targets it reaches, each as if the user had written it.
            for holder, chain in graph.reachable(linked).items():
                holder_target = graph.targets[holder]
                for deeper, public, _ in holder_target.links:
                    deeper_target = graph.targets.get(deeper)
                    if not public or deeper_target is None or not graph.edge_ok(holder_target, deeper_target):
                        continue
                    if deeper_target.folder == target.folder or deeper_target.folder in ok:
                        continue
                    path = " -> ".join([target.name] + chain + [deeper])
                    wrong(target.folder, deeper_target.folder,
                          f"{where}: {target.folder} links {deeper} through a PUBLIC link ({path}): "
                          f"{not_allowed(target.folder, deeper_target.folder)}", (where, deeper, holder), holder)
    for user, used, through in sorted(set(known) - known_seen):
        problems.append(f"tools/check-dependencies.py: the known edge {user} -> {used} (through {through}) "
                        f"is gone: take its row out of KNOWN")
    libraries = sum(1 for t in graph.targets.values() if not t.test and allowed(t.folder) is not None)
    return problems, libraries


def main(root):
    problems, libraries = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} dependencies go the wrong way", file=sys.stderr)
        return 1
    print(f"library graph one-way: {libraries} targets of the libraries checked")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))

#!/usr/bin/env python3
"""The companions of Kinloom link no part of the open genealogy.

Scrivlet and Folivue read their own files and never a genealogy database, so
their link lines (as the build tree's build.ninja spells them, every library
CMake passes on through PUBLIC links included) must not carry shell_data or
any library above it. Usage: check-program-links.py BUILD_DIR
"""
import re
import sys
from pathlib import Path

# The companion programs and the libraries of the open genealogy they must not link.
COMPANIONS = ("Scrivlet", "Folivue")
GENEALOGY_LIBRARIES = ("shell_data", "lineage", "printing", "book", "layouts", "shell")


def link_statement(ninja_text, program):
    """The build statement of bin/PROGRAM.exe with its indented variables."""
    lines = ninja_text.splitlines()
    head = re.compile(r"^build (\S*/)?bin/" + re.escape(program) + r"\.exe: \S*LINKER")
    for i, line in enumerate(lines):
        if head.match(line):
            block = [line]
            for more in lines[i + 1:]:
                if not more.startswith("  "):
                    break
                block.append(more)
            return "\n".join(block)
    return None


def linked_libraries(statement):
    """The names of the static libraries of ours (lib<name>.a) that the statement names."""
    return set(re.findall(r"(?:^|[\s/])lib([A-Za-z0-9_]+)\.a\b", statement))


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    ninja = Path(argv[1]) / "build.ninja"
    try:
        text = ninja.read_text(encoding="utf-8", errors="replace")
    except OSError as error:
        print(f"cannot read {ninja}: {error}", file=sys.stderr)
        return 2
    failures = []
    for program in COMPANIONS:
        statement = link_statement(text, program)
        if statement is None:
            failures.append(f"{program}: no link statement in {ninja}")
            continue
        wrong = sorted(linked_libraries(statement) & set(GENEALOGY_LIBRARIES))
        if wrong:
            failures.append(f"{program} links {', '.join(wrong)}: the open genealogy is no part of it")
    for failure in failures:
        print(failure)
    if not failures:
        print("Scrivlet and Folivue link nothing of the open genealogy")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

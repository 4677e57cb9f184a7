#!/usr/bin/env python3
"""Fails when a C++ file of the project drifts from .clang-format.

Every tracked .cpp, .h and .inc file of the checkout is given to clang-format,
which reports what it would change; nothing is rewritten. A checkout without
git (an unpacked archive) is walked instead, the build trees left out.
Fix a drift with: clang-format -i FILE

Usage: check-format.py SOURCE_ROOT [CLANG_FORMAT]
"""
import concurrent.futures
import os
import subprocess
import sys

EXTENSIONS = (".cpp", ".h", ".inc")
SKIPPED_DIRS = {"build"}
BATCH = 100   # files per clang-format run: one process is cheap, but keep command lines short


def tracked_files(root):
    """The C++ files of the checkout, relative to root, in a stable order."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--", *(f"*{e}" for e in EXTENSIONS)],
                             check=True, capture_output=True).stdout
        names = [n for n in out.decode("utf-8").split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for dirpath, dirnames, filenames in os.walk(root):
            rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
            dirnames[:] = [d for d in dirnames
                           if not d.startswith(".") and not (rel_dir == "." and d in SKIPPED_DIRS)]
            for name in filenames:
                if name.endswith(EXTENSIONS):
                    names.append(name if rel_dir == "." else f"{rel_dir}/{name}")
    return sorted(n for n in names if n.endswith(EXTENSIONS) and os.path.isfile(os.path.join(root, n)))


def drifted_in(root, clang_format, batch):
    """The names of one batch that clang-format would change."""
    run = subprocess.run([clang_format, "--dry-run", "-Werror", *batch], cwd=root,
                         capture_output=True, text=True, errors="replace")
    if run.returncode == 0:
        return []
    # clang-format names each file it would change in its diagnostics ("FILE:LINE:COL: error: ...").
    reported = {line.split(":", 1)[0] for line in run.stderr.splitlines() if ": error:" in line}
    known = [n for n in batch if n in reported]
    if known:
        return known
    # A failure that named no file of the batch (a bad style file, a crash): ask one by one.
    bad = []
    for name in batch:
        one = subprocess.run([clang_format, "--dry-run", "-Werror", name], cwd=root,
                             capture_output=True, text=True, errors="replace")
        if one.returncode != 0:
            bad.append(name)
            if ": error:" not in one.stderr:
                print(one.stderr.strip(), file=sys.stderr)
    return bad


def drifted(root, clang_format, names):
    """The names among `names` that clang-format would change, batches run side by side."""
    batches = [names[i:i + BATCH] for i in range(0, len(names), BATCH)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(len(batches), os.cpu_count() or 1)) as pool:
        results = pool.map(lambda batch: drifted_in(root, clang_format, batch), batches)
        return [name for part in results for name in part]


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else ".")
    clang_format = argv[2] if len(argv) > 2 else "clang-format"
    if not os.path.isfile(os.path.join(root, ".clang-format")):
        print(f"{root}: no .clang-format", file=sys.stderr)
        return 2
    names = tracked_files(root)
    if not names:
        print(f"{root}: no C++ files found", file=sys.stderr)
        return 2
    try:
        bad = drifted(root, clang_format, names)
    except OSError as e:
        print(f"cannot run {clang_format}: {e}", file=sys.stderr)
        return 2
    for name in bad:
        print(f"{name}: not formatted by .clang-format (clang-format -i {name})")
    if bad:
        print(f"{len(bad)} of {len(names)} files drift from .clang-format", file=sys.stderr)
        return 1
    print(f"{len(names)} files formatted by .clang-format")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

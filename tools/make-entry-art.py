#!/usr/bin/env python3
"""Draws the pictures of the data-entry library and of the entry program.

entry/res/: the member tree's node image (bitmap 225, black is its mask
colour) and the 16 x 16 icons of the tool buttons both programs' family-tree
forms share (289, 102, 215, 219), of the lineage synchronisation (306) and of
the tree moves that the entry program's tree dialog and Kinloom's import
window share (278, 220, 221, 279, 280, 218).
scrivlet/res/: the start banner (bitmap 212) and the icon only the entry
program's tree dialog has (281).
shell/res/: the icons only Kinloom's import window has (297, 301, 300, 299,
295, 304).

Run from the repository root:  python3 tools/make-entry-art.py
"""
import os

from dib import bmp24, ico32

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ENTRY = os.path.join(ROOT, "entry", "res")
SCRIVLET = os.path.join(ROOT, "scrivlet", "res")
SHELL = os.path.join(ROOT, "shell", "res")


def write_bmp(path, width, height, pixel):
    with open(path, "wb") as f:
        f.write(bmp24(width, height, pixel))


def write_ico(path, pixel):
    """One 16 x 16 32-bit image; pixel(x, y) gives (r, g, b, a)."""
    with open(path, "wb") as f:
        f.write(ico32(16, pixel))


def banner(x, y):
    t = y / 69.0
    return (int(40 + 60 * t), int(90 + 70 * t), int(160 + 80 * t))


def node(x, y):
    # A small person: a round head over a body, on black (the mask colour).
    if (x - 10) ** 2 + (y - 6) ** 2 <= 12:
        return (230, 170, 60)
    if 11 <= y <= 18 and abs(x - 10) <= (y - 9) // 1.4:
        return (60, 110, 190)
    return (0, 0, 0)


BLUE = (30, 80, 170, 255)
CLEAR = (0, 0, 0, 0)


def glyph(rows):
    def pixel(x, y):
        return BLUE if rows[y][x] == "#" else CLEAR
    return pixel


def arrow(direction):
    rows = [[" "] * 16 for _ in range(16)]
    for i in range(16):
        for j in range(16):
            # an arrow pointing up, turned as asked
            u, v = {"up": (i, j), "down": (15 - i, j), "left": (j, i), "right": (15 - j, i)}[direction]
            head = u >= 2 and u <= 8 and abs(v - 7.5) <= (u - 2)
            shaft = u > 8 and u <= 13 and 5 <= v <= 10
            if head or shaft:
                rows[i][j] = "#"
    return glyph(["".join(r) for r in rows])


def shape(test):
    return glyph(["".join("#" if test(x, y) else " " for x in range(16)) for y in range(16)])


ENTRY_ICONS = {
    289: shape(lambda x, y: (y in (3, 8, 13) and 2 <= x <= 13) or (x == 2 and 3 <= y <= 13)),   # expand
    102: shape(lambda x, y: 9 <= (x - 6) ** 2 + (y - 6) ** 2 <= 20 or (x - y == 0 and 9 <= x <= 14)),   # find
    215: shape(lambda x, y: abs(x + y - 16) <= 1 and 2 <= x <= 13),   # edit
    219: shape(lambda x, y: (abs(x - y) <= 1 or abs(x + y - 15) <= 1) and 2 <= x <= 13),   # delete
    # take the node's lineage into the list on the left: a bar, and an arrow to it
    306: shape(lambda x, y: (x in (1, 2) and 2 <= y <= 13)
               or (4 <= x <= 9 and abs(y - 7.5) <= x - 3.5)
               or (9 < x <= 14 and 6 <= y <= 9)),
}

def generation(x, y):
    # a sheet with a rule across: the generation of a record
    return (y in (2, 13) and 3 <= x <= 12) or (x in (3, 12) and 2 <= y <= 13) or y == 8


MOVE_ICONS = {
    278: shape(lambda x, y: y in (1, 2) or (3 <= y <= 14 and 6 <= x <= 9)),   # to the top level
    220: arrow("up"),
    221: arrow("down"),
    279: arrow("left"),
    280: arrow("right"),
    218: shape(lambda x, y: (1 <= x <= 14 and 1 <= y <= 14) and not (4 <= x <= 11 and 3 <= y <= 6)),   # save
}

SCRIVLET_ICONS = {
    281: shape(generation),
}

IMPORT_ICONS = {
    # choose the file: an open folder
    297: shape(lambda x, y: (y == 3 and 1 <= x <= 6) or (x == 1 and 3 <= y <= 13) or (y == 13 and 1 <= x <= 14)
               or (y == 6 and 1 <= x <= 14) or (x == 14 and 6 <= y <= 13)),
    301: shape(generation),
    # mark all: a tick
    300: shape(lambda x, y: (abs(y - (x + 5)) <= 1 and 2 <= x <= 6) or (abs(y - (17 - x)) <= 1 and 6 <= x <= 14)),
    # unmark all: an empty box
    299: shape(lambda x, y: (x in (2, 13) and 2 <= y <= 13) or (y in (2, 13) and 2 <= x <= 13)),
    # start the import: an arrow into a bar
    295: shape(lambda x, y: x in (13, 14) or (1 <= x <= 6 and 6 <= y <= 9) or (6 < x <= 11 and abs(y - 7.5) <= 11 - x)),
    # save the list: a sheet of lines
    304: shape(lambda x, y: (x in (2, 13) and 1 <= y <= 14) or (y in (1, 14) and 2 <= x <= 13)
               or (y in (4, 7, 10) and 4 <= x <= 11)),
}


def main():
    for folder in (ENTRY, SCRIVLET, SHELL):
        os.makedirs(folder, exist_ok=True)
    write_bmp(os.path.join(SCRIVLET, "banner212.bmp"), 360, 70, banner)
    write_bmp(os.path.join(ENTRY, "tree225.bmp"), 20, 20, node)
    for folder, icons in ((ENTRY, ENTRY_ICONS), (ENTRY, MOVE_ICONS), (SCRIVLET, SCRIVLET_ICONS),
                          (SHELL, IMPORT_ICONS)):
        for number, pixel in icons.items():
            write_ico(os.path.join(folder, "tool%d.ico" % number), pixel)


main()

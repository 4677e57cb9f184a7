#!/usr/bin/env python3
"""Draws the pictures of Kinloom's main frame and writes them into
shell/res/: the toolbar strips (16 x 16 images, light grey
RGB(192,192,192) is the transparent colour), the frame icons, the background
picture of the MDI client and the banner of the genealogy chooser.

The toolbar images use only the 16 standard colours, so the same pixels serve
the 16-colour strip the toolbar loads first and the strip its image list is
built from. The JPEG and GIF pictures go through ImageMagick's `convert`.

Run from the repository root:  python3 tools/make-kinloom-art.py
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "res")

# The 16 standard colours, in the order of a 4-bit bitmap's colour table.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
k, r, g, y, b, m, c, BG, d, R, G, Y, B, M, C, W = range(16)


class Canvas:
    def __init__(self, w=16, h=16, fill=BG):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, col):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = col

    def rect(self, x0, y0, x1, y1, col):
        for yy in range(y0, y1 + 1):
            for xx in range(x0, x1 + 1):
                self.put(xx, yy, col)

    def frame(self, x0, y0, x1, y1, col):
        self.line(x0, y0, x1, y0, col)
        self.line(x0, y1, x1, y1, col)
        self.line(x0, y0, x0, y1, col)
        self.line(x1, y0, x1, y1, col)

    def line(self, x0, y0, x1, y1, col):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, col)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, rad, col):
        for yy in range(self.h):
            for xx in range(self.w):
                if (xx - cx) ** 2 + (yy - cy) ** 2 <= rad * rad + rad * 0.8:
                    self.put(xx, yy, col)

    def ring(self, cx, cy, rad, col):
        for yy in range(self.h):
            for xx in range(self.w):
                dd = math.hypot(xx - cx, yy - cy)
                if abs(dd - rad) < 0.55:
                    self.put(xx, yy, col)

    def art(self, x0, y0, rows, keys):
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch in keys:
                    self.put(x0 + i, y0 + j, keys[ch])


# Shapes that several images share --------------------------------------

def page(cv, x0, y0, x1, y1, lines=True, line_col=d):
    cv.rect(x0, y0, x1, y1, W)
    cv.frame(x0, y0, x1, y1, k)
    # folded corner
    cv.line(x1 - 3, y0, x1, y0 + 3, k)
    for i in range(3):
        cv.line(x1 - 2 + i, y0, x1, y0, BG)
    cv.put(x1 - 1, y0, BG); cv.put(x1, y0, BG); cv.put(x1, y0 + 1, BG)
    cv.put(x1 - 2, y0, BG)
    cv.line(x1 - 3, y0, x1 - 3, y0 + 3, k)
    cv.line(x1 - 3, y0 + 3, x1, y0 + 3, k)
    cv.put(x1, y0 + 2, k); cv.put(x1 - 1, y0 + 1, k); cv.put(x1 - 2, y0 + 1, d)
    if lines:
        for yy in range(y0 + 3, y1 - 1, 2):
            cv.line(x0 + 2, yy, x1 - 2 - (3 if yy < y0 + 4 else 0), yy, line_col)


def pencil(cv, tx, ty, body=Y):
    """A pencil lying from upper right to its tip at (tx, ty)."""
    for i in range(1, 8):
        cv.put(tx + i, ty - i, body)
        cv.put(tx + i + 1, ty - i, body)
        cv.put(tx + i, ty - i - 1, y)
        cv.put(tx + i + 2, ty - i, k)
    cv.put(tx, ty, k)
    cv.put(tx + 1, ty, d); cv.put(tx, ty - 1, d)
    cv.put(tx + 8, ty - 8, R); cv.put(tx + 9, ty - 8, R); cv.put(tx + 8, ty - 9, R)


def magnifier(cv, cx, cy, rad):
    cv.disc(cx, cy, rad, C)
    cv.ring(cx, cy, rad + 0.3, k)
    cv.put(cx - 1, cy - 1, W); cv.put(cx - 2, cy - 1, W); cv.put(cx - 1, cy - 2, W)
    hx, hy = int(cx + rad * 0.75) + 1, int(cy + rad * 0.75) + 1
    for i in range(4):
        cv.put(hx + i, hy + i, r)
        cv.put(hx + i + 1, hy + i, r)
        cv.put(hx + i, hy + i + 1, k)


def check(cv, x, y, col=g):
    pts = [(0, 2), (1, 3), (2, 4), (3, 3), (4, 2), (5, 1), (6, 0)]
    for (px, py) in pts:
        cv.put(x + px, y + py, col)
        cv.put(x + px, y + py + 1, col)


def cross(cv, x, y, size=6, col=R):
    for i in range(size):
        for t in (0, 1):
            cv.put(x + i + t, y + i, col)
            cv.put(x + size - 1 - i + t, y + i, col)


def node(cv, x, y, col):
    cv.rect(x, y, x + 3, y + 2, col)
    cv.frame(x, y, x + 3, y + 2, k)


def small_tree(cv, col_root=R, col_kids=B):
    node(cv, 5, 1, col_root)
    cv.line(7, 4, 7, 6, k)
    cv.line(2, 6, 12, 6, k)
    cv.line(2, 6, 2, 8, k)
    cv.line(12, 6, 12, 8, k)
    node(cv, 0, 9, col_kids)
    node(cv, 10, 9, col_kids)


def printer(cv):
    cv.rect(4, 1, 11, 6, W)
    cv.frame(4, 1, 11, 6, k)
    cv.rect(1, 6, 14, 12, d)
    cv.frame(1, 6, 14, 12, k)
    cv.line(2, 7, 13, 7, W)
    cv.put(12, 9, G)
    cv.rect(4, 10, 11, 14, W)
    cv.frame(4, 10, 11, 14, k)


DIGITS = {
    "1": [".k.", "kk.", ".k.", ".k.", "kkk"],
    "2": ["kk.", "..k", ".k.", "k..", "kkk"],
    "3": ["kk.", "..k", ".k.", "..k", "kk."],
}


# The images, one per command ------------------------------------------

def img_enter():          # 40094 enter records: a new sheet being written on
    cv = Canvas()
    page(cv, 1, 2, 11, 15)
    pencil(cv, 6, 13)
    cv.rect(12, 0, 12, 4, g); cv.rect(10, 2, 14, 2, g)   # green plus: new
    cv.line(11, 1, 13, 1, BG); cv.line(11, 3, 13, 3, BG)
    cv.rect(12, 0, 12, 4, G); cv.rect(10, 2, 14, 2, G)
    cv.put(12, 2, g)
    return cv


def img_import():         # 40001 import: an arrow into a tray
    cv = Canvas()
    cv.rect(6, 0, 9, 6, G)
    cv.frame(6, 0, 9, 6, g)
    for i in range(5):
        cv.line(3 + i, 6 + i, 12 - i, 6 + i, G)
    cv.line(3, 6, 7, 10, g); cv.line(12, 6, 8, 10, g)
    cv.put(7, 10, g); cv.put(8, 10, g)
    cv.rect(0, 11, 15, 15, d)
    cv.frame(0, 11, 15, 15, k)
    cv.rect(3, 11, 12, 12, BG)
    cv.line(0, 11, 2, 11, k); cv.line(13, 11, 15, 11, k)
    cv.line(2, 11, 2, 13, k); cv.line(13, 11, 13, 13, k); cv.line(2, 13, 13, 13, k)
    cv.rect(3, 11, 12, 12, BG)
    return cv


def img_find():           # 40010 find records
    cv = Canvas()
    magnifier(cv, 6, 6, 5)
    return cv


def img_modify():         # 40008 modify record: a written sheet and a pencil
    cv = Canvas()
    page(cv, 1, 0, 11, 14)
    pencil(cv, 5, 15)
    return cv


def img_delete():         # 40048 delete record
    cv = Canvas()
    page(cv, 1, 0, 11, 14)
    cross(cv, 7, 8, 7)
    return cv


def img_correct_lineage():  # 40009 correct lineage: a tree and a tick
    cv = Canvas()
    small_tree(cv)
    cv.rect(8, 8, 15, 15, BG)
    node(cv, 0, 9, B)
    check(cv, 8, 9)
    return cv


def img_split_lineage():  # 40093 split lineage: a branch taken out of the tree
    cv = Canvas()
    node(cv, 1, 1, R)
    cv.line(3, 4, 3, 12, k)
    cv.line(3, 8, 5, 8, k)
    node(cv, 5, 7, B)
    cv.line(3, 12, 5, 12, k)
    node(cv, 5, 11, B)
    # the detached branch with its own root
    cv.line(10, 2, 13, 2, M); cv.put(12, 1, M); cv.put(12, 3, M)
    node(cv, 11, 6, M)
    cv.line(13, 9, 13, 12, k)
    node(cv, 11, 12, B)
    return cv


def img_prefaces():       # 40024 prefaces: an open book with vertical text
    cv = Canvas()
    cv.rect(0, 2, 15, 13, W)
    cv.frame(0, 2, 7, 13, k)
    cv.frame(8, 2, 15, 13, k)
    cv.line(0, 14, 15, 14, y)
    for x in (2, 4, 6):
        cv.line(x, 4, x, 11, b)
    for x in (10, 12):
        cv.line(x, 4, x, 11, b)
    cv.line(14, 4, 14, 7, b)
    cv.put(7, 1, r); cv.put(8, 1, r)
    return cv


def img_photos():         # 40079 photos: a framed portrait
    cv = Canvas()
    cv.rect(1, 1, 14, 14, y)
    cv.frame(1, 1, 14, 14, k)
    cv.rect(3, 3, 12, 12, C)
    cv.disc(7.5, 6, 2, Y)
    cv.ring(7.5, 6, 2.3, k)
    cv.rect(4, 10, 11, 12, b)
    cv.line(5, 9, 10, 9, b)
    cv.put(7, 9, Y); cv.put(8, 9, Y)
    return cv


def img_grave_maps():     # 40025 grave maps: a tombstone on a grass mound
    cv = Canvas()
    cv.rect(0, 12, 15, 15, g)
    cv.line(1, 11, 14, 11, g)
    cv.rect(4, 3, 11, 12, d)
    cv.rect(5, 2, 10, 2, d)
    cv.rect(6, 1, 9, 1, d)
    cv.frame(4, 3, 11, 12, k)
    cv.line(5, 2, 10, 2, k); cv.line(6, 1, 9, 1, k)
    cv.put(4, 3, k); cv.put(5, 2, k); cv.put(10, 2, k); cv.put(11, 3, k)
    cv.line(7, 4, 7, 10, W); cv.line(8, 4, 8, 10, W)
    cv.line(6, 6, 9, 6, W)
    return cv


def img_origin_charts():  # 40091 origin charts: one source flowing into branches
    cv = Canvas()
    cv.rect(5, 0, 10, 3, Y); cv.frame(5, 0, 10, 3, k)
    cv.line(7, 4, 7, 6, b); cv.line(8, 4, 8, 6, b)
    cv.line(2, 7, 13, 7, b)
    cv.line(2, 7, 2, 10, b); cv.line(13, 7, 13, 10, b); cv.line(7, 7, 7, 10, b)
    for x in (0, 6, 11):
        cv.rect(x, 11, x + 4, 14, C if x != 6 else G)
        cv.frame(x, 11, x + 4, 14, k)
    cv.put(2, 10, b); cv.put(1, 9, b); cv.put(3, 9, b)
    cv.put(13, 10, b); cv.put(12, 9, b); cv.put(14, 9, b)
    cv.put(6, 9, b); cv.put(8, 9, b)
    return cv


def img_lineages():       # 40063 lineage manager: a family hierarchy
    cv = Canvas()
    small_tree(cv, R, B)
    cv.line(2, 12, 2, 13, k)
    cv.line(12, 12, 12, 13, k)
    cv.rect(0, 14, 4, 15, G); cv.rect(10, 14, 14, 15, G)
    cv.line(0, 14, 4, 14, k); cv.line(10, 14, 14, 14, k)
    return cv


def img_sibling_order():  # 40081 sibling order: numbered rows 1, 2, 3
    cv = Canvas()
    for i, digit in enumerate("123"):
        top = 1 + i * 5
        cv.art(1, top, DIGITS[digit], {"k": b})
        cv.rect(6, top + 1, 14, top + 3, W)
        cv.frame(6, top + 1, 14, top + 3, d)
        cv.line(7, top + 2, 13 - 2 * i, top + 2, k)
    return cv


def img_detail_links():   # 40033 detail links: a table joined by a chain
    cv = Canvas()
    cv.rect(0, 1, 11, 11, W)
    cv.frame(0, 1, 11, 11, k)
    cv.rect(1, 2, 10, 3, B)
    cv.line(4, 2, 4, 10, d); cv.line(0, 6, 11, 6, d); cv.line(0, 8, 11, 8, d)
    cv.frame(0, 1, 11, 11, k)
    cv.frame(8, 9, 12, 12, r)
    cv.frame(11, 11, 15, 14, r)
    return cv


def img_proofing():       # 40019 proof-reading: a checked sheet with a marked error
    cv = Canvas()
    page(cv, 1, 0, 12, 15)
    cv.line(3, 11, 8, 11, R)
    cv.put(4, 12, R); cv.put(6, 12, R)
    check(cv, 8, 5, g)
    cv.rect(8, 5, 15, 10, BG)
    check(cv, 8, 5, g)
    return cv


def img_page_layout():    # 40011 layout settings: a page with columns and margins
    cv = Canvas()
    cv.rect(2, 0, 13, 15, W)
    cv.frame(2, 0, 13, 15, k)
    cv.frame(4, 2, 11, 13, R)
    for x in (6, 8, 10):
        cv.line(x, 3, x, 12, b)
    cv.line(5, 3, 5, 7, b)
    return cv


def img_volumes():        # 40022 volumes: a row of bound volumes
    cv = Canvas()
    cols = [r, b, g, y]
    for i, col in enumerate(cols):
        x = 1 + i * 4 - (1 if i == 3 else 0)
        top = 2 if i % 2 == 0 else 4
        cv.rect(x, top, x + 2, 14, col)
        cv.frame(x, top, x + 2, 14, k)
        cv.put(x + 1, top + 2, Y)
        cv.put(x + 1, 12, Y)
    cv.line(0, 15, 15, 15, k)
    return cv


def img_era_lookup():     # 40029 era lookup: a calendar page
    cv = Canvas()
    cv.rect(1, 2, 14, 15, W)
    cv.rect(1, 2, 14, 5, R)
    cv.frame(1, 2, 14, 15, k)
    cv.line(4, 0, 4, 3, k); cv.line(11, 0, 11, 3, k)
    for yy in (7, 10, 13):
        for xx in (3, 6, 9, 12):
            cv.put(xx, yy, b)
            cv.put(xx - 1, yy, b)
    cv.rect(8, 9, 10, 11, R)
    return cv


def img_people_count():   # 40040 people count: people and a tally bar
    cv = Canvas()
    for (x, col) in ((1, b), (6, g), (11, r)):
        cv.disc(x + 1.5, 3, 1.5, Y)
        cv.ring(x + 1.5, 3, 1.8, k)
        cv.rect(x, 6, x + 3, 10, col)
        cv.frame(x, 6, x + 3, 10, k)
    cv.rect(0, 12, 15, 15, W)
    cv.frame(0, 12, 15, 15, k)
    cv.rect(1, 13, 10, 14, B)
    return cv


def img_date_table():     # 40034 date table: a two-column table of dates
    cv = Canvas()
    cv.rect(0, 1, 15, 14, W)
    cv.frame(0, 1, 15, 14, k)
    cv.rect(1, 2, 14, 4, B)
    cv.line(7, 2, 7, 13, k)
    for yy in (6, 9, 12):
        cv.line(2, yy, 5, yy, k)
        cv.line(9, yy, 13, yy, R)
    cv.line(0, 5, 15, 5, k)
    return cv


def img_print_preview():  # 40003 print preview: a page under a magnifier
    cv = Canvas()
    page(cv, 0, 0, 10, 14)
    magnifier(cv, 9, 9, 3)
    return cv


def img_print_branch():   # 40004 print the branch book: a printer
    cv = Canvas()
    printer(cv)
    cv.line(5, 12, 10, 12, b)
    return cv


def img_print_deceased():  # 40100 print the list of the deceased: a printer with a black-edged list
    cv = Canvas()
    printer(cv)
    cv.frame(5, 2, 10, 5, k)
    cv.rect(4, 10, 11, 14, k)
    cv.rect(5, 11, 10, 13, W)
    cv.line(6, 12, 9, 12, d)
    return cv


def img_reserved_a():     # 40044: not offered; removed from every toolbar
    cv = Canvas()
    cv.frame(3, 3, 12, 12, d)
    return cv


def img_reserved_b():     # 40068: not offered; removed from every toolbar
    cv = Canvas()
    cv.ring(7.5, 7.5, 5, d)
    return cv


def img_info():           # 40108: an information sign
    cv = Canvas()
    cv.disc(7.5, 7.5, 6.5, B)
    cv.ring(7.5, 7.5, 6.8, b)
    cv.rect(7, 3, 8, 4, W)
    cv.rect(7, 6, 8, 11, W)
    cv.line(6, 6, 7, 6, W)
    cv.line(6, 12, 9, 12, W)
    return cv


def img_web_site():       # 40111 the web site: a globe
    cv = Canvas()
    cv.disc(7.5, 7.5, 6.5, B)
    cv.art(2, 3, [
        "..GGG.....",
        ".GGGGG..G.",
        "..GGG..GGG",
        "...G....GG",
        "....GG....",
        "....GGG...",
        ".....G....",
    ], {"G": G})
    cv.ring(7.5, 7.5, 6.8, b)
    return cv


def img_feedback():       # 40130 feedback: a speech balloon
    cv = Canvas()
    cv.rect(1, 1, 14, 10, W)
    cv.frame(1, 1, 14, 10, k)
    cv.put(1, 1, BG); cv.put(14, 1, BG); cv.put(1, 10, BG); cv.put(14, 10, BG)
    cv.put(2, 2, k); cv.put(13, 2, k); cv.put(2, 9, k); cv.put(13, 9, k)
    cv.line(3, 4, 12, 4, b)
    cv.line(3, 7, 9, 7, b)
    cv.line(4, 11, 4, 14, k); cv.line(4, 14, 8, 10, k)
    cv.line(5, 10, 5, 12, W); cv.put(6, 10, W); cv.put(6, 11, W); cv.put(7, 10, W)
    cv.line(5, 10, 7, 10, W)
    return cv


IMAGES = {
    40094: img_enter, 40001: img_import, 40010: img_find, 40008: img_modify,
    40048: img_delete, 40009: img_correct_lineage, 40093: img_split_lineage,
    40024: img_prefaces, 40079: img_photos, 40025: img_grave_maps,
    40091: img_origin_charts, 40063: img_lineages, 40081: img_sibling_order,
    40033: img_detail_links, 40019: img_proofing, 40011: img_page_layout,
    40022: img_volumes, 40029: img_era_lookup, 40040: img_people_count,
    40034: img_date_table, 40003: img_print_preview, 40004: img_print_branch,
    40100: img_print_deceased, 40044: img_reserved_a, 40068: img_reserved_b,
    40108: img_info, 40111: img_web_site, 40130: img_feedback,
}

TOOLBAR_101 = [40094, 40001, 0, 40010, 40008, 40048, 40009, 40093, 0, 40024, 40079, 40025, 40091, 0,
               40063, 40081, 40033, 40019, 0, 40011, 40022, 0, 40029, 40040, 40034, 0, 40003, 40004,
               40100, 0, 40044, 40068, 40108, 0, 40111, 40130]
TOOLBAR_102 = [40094, 40001, 0, 40010, 40008, 40048, 0, 40024, 40079, 40025, 40091, 0, 40063, 40081,
               40019, 0, 40011, 0, 40029, 40040, 40034, 0, 40003, 40100, 0, 40044, 40068, 40108, 0,
               40111, 40130]


# Writers ---------------------------------------------------------------

def strip(ids):
    imgs = [IMAGES[i]() for i in ids if i]
    cv = Canvas(16 * len(imgs), 16)
    for n, im in enumerate(imgs):
        for yy in range(16):
            for xx in range(16):
                cv.px[yy][n * 16 + xx] = im.px[yy][xx]
    return cv


def bmp_header(w, h, bpp, palette_entries, image_size):
    offset = 14 + 40 + 4 * palette_entries
    file_hdr = struct.pack("<2sIHHI", b"BM", offset + image_size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, 0, image_size, 2835, 2835,
                       palette_entries, palette_entries)
    return file_hdr + info


def write_bmp4(path, cv):
    row = ((cv.w * 4 + 31) // 32) * 4
    data = bytearray()
    for yy in range(cv.h - 1, -1, -1):
        line = bytearray(row)
        for xx in range(cv.w):
            v = cv.px[yy][xx]
            if xx % 2 == 0:
                line[xx // 2] |= v << 4
            else:
                line[xx // 2] |= v
        data += line
    pal = b"".join(struct.pack("<BBBB", bb, gg, rr, 0) for (rr, gg, bb) in PALETTE)
    with open(path, "wb") as f:
        f.write(bmp_header(cv.w, cv.h, 4, 16, len(data)) + pal + data)


def write_bmp24(path, cv):
    row = ((cv.w * 24 + 31) // 32) * 4
    data = bytearray()
    for yy in range(cv.h - 1, -1, -1):
        line = bytearray()
        for xx in range(cv.w):
            rr, gg, bb = PALETTE[cv.px[yy][xx]]
            line += bytes((bb, gg, rr))
        line += bytes(row - len(line))
        data += line
    with open(path, "wb") as f:
        f.write(bmp_header(cv.w, cv.h, 24, 0, len(data)) + data)


def frame_icon(size, family_tree):
    """The program icon: a bound genealogy book with a red label; the family-tree
    mode shows a small tree on the cover."""
    s = size / 16.0
    px = [[None] * size for _ in range(size)]

    def fill(x0, y0, x1, y1, col):
        for yy in range(int(y0 * s), int((y1 + 1) * s)):
            for xx in range(int(x0 * s), int((x1 + 1) * s)):
                if 0 <= xx < size and 0 <= yy < size:
                    px[yy][xx] = col
    cover = (30, 70, 140) if not family_tree else (20, 110, 60)
    fill(2, 1, 14, 14, (60, 40, 20))          # edge
    fill(3, 1, 14, 13, cover)                  # cover
    fill(2, 14, 14, 15, (235, 225, 200))       # pages
    fill(3, 1, 3, 13, (20, 20, 40))            # spine stitching
    for yy in (3, 6, 9, 12):
        fill(2, yy, 3, yy, (230, 230, 230))
    fill(9, 2, 12, 11, (250, 245, 225))        # title label
    fill(9, 2, 12, 2, (180, 20, 20))
    fill(9, 11, 12, 11, (180, 20, 20))
    if family_tree:
        fill(10, 4, 11, 4, (180, 20, 20)); fill(10, 5, 11, 7, (20, 20, 20))
        fill(9, 8, 9, 9, (180, 20, 20)); fill(12, 8, 12, 9, (180, 20, 20))
    else:
        for yy in (4, 6, 8):
            fill(10, yy, 11, yy, (20, 20, 20))
    return px


def write_ico(path, family_tree):
    entries = []
    for size in (16, 32):
        px = frame_icon(size, family_tree)
        xor = bytearray()
        for yy in range(size - 1, -1, -1):
            for xx in range(size):
                p = px[yy][xx]
                xor += bytes((p[2], p[1], p[0], 255)) if p else bytes(4)
        mask_row = ((size + 31) // 32) * 4
        andm = bytearray()
        for yy in range(size - 1, -1, -1):
            line = bytearray(mask_row)
            for xx in range(size):
                if px[yy][xx] is None:
                    line[xx // 8] |= 0x80 >> (xx % 8)
            andm += line
        hdr = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
        entries.append((size, hdr + xor + andm))
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for size, data in entries:
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset + len(body))
        body += data
    with open(path, "wb") as f:
        f.write(out + body)


def write_ppm(path, w, h, fn):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        buf = bytearray()
        for yy in range(h):
            for xx in range(w):
                buf += bytes(fn(xx, yy))
        f.write(buf)


def background(xx, yy, w=1024, h=768):
    # warm paper fading to the edges, with faint vertical ruling of a book page
    fx, fy = xx / w - 0.5, yy / h - 0.5
    v = 1.0 - 0.55 * (fx * fx + fy * fy)
    base = (236 * v, 222 * v, 190 * v)
    if xx % 64 in (0, 1) and 60 < yy < h - 60:
        base = (base[0] - 14, base[1] - 16, base[2] - 18)
    if 60 <= yy <= 62 or h - 62 <= yy <= h - 60:
        base = (150 * v, 40 * v, 30 * v)
    return tuple(max(0, min(255, int(ch))) for ch in base)


def banner(xx, yy, w=500, h=70):
    t = xx / w
    top = (130 - 60 * t, 30 + 10 * t, 25 + 20 * t)
    if yy >= h - 3:
        return (200, 160, 60)
    return tuple(int(ch) for ch in top)


def convert(args):
    subprocess.run(["convert"] + args, check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    for rid, ids in ((101, TOOLBAR_101), (102, TOOLBAR_102)):
        cv = strip(ids)
        write_bmp4(os.path.join(OUT, "toolbar%d.bmp" % rid), cv)
    write_bmp24(os.path.join(OUT, "toolbar275.bmp"), strip(TOOLBAR_101))
    write_bmp24(os.path.join(OUT, "toolbar282.bmp"), strip(TOOLBAR_102))
    write_ico(os.path.join(OUT, "frame101.ico"), False)
    write_ico(os.path.join(OUT, "frame102.ico"), True)

    kai = "/usr/share/fonts/truetype/arphic/ukai.ttc"
    with tempfile.TemporaryDirectory() as tmp:
        bg = os.path.join(tmp, "bg.ppm")
        write_ppm(bg, 1024, 768, background)
        args = [bg]
        if os.path.exists(kai):
            args += ["-font", kai, "-fill", "rgba(120,60,30,0.16)", "-pointsize", "190",
                     "-gravity", "center", "-annotate", "+0-40", "翎帆宗谱",
                     "-fill", "rgba(120,60,30,0.22)", "-pointsize", "42",
                     "-annotate", "+0+150", "敬宗收族  慎终追远"]
        convert(args + ["-quality", "85", os.path.join(OUT, "background.jpg")])

        bn = os.path.join(tmp, "banner.ppm")
        write_ppm(bn, 500, 70, banner)
        args = [bn]
        if os.path.exists(kai):
            args += ["-font", kai, "-fill", "rgb(250,235,200)", "-pointsize", "34",
                     "-gravity", "west", "-annotate", "+24-2", "选择宗谱",
                     "-fill", "rgb(230,200,150)", "-pointsize", "16",
                     "-gravity", "east", "-annotate", "+20+14", "翎帆宗谱管理系统"]
        convert(args + ["-colors", "64", os.path.join(OUT, "chooser-banner.gif")])
    print("written to", os.path.normpath(OUT))


if __name__ == "__main__":
    sys.exit(main())

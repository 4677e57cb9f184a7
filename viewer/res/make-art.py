#!/usr/bin/env python3
"""Draws Folivue's icon (book.ico) and the book window's four cursors: the
right and left page corners (corner-right.cur, corner-left.cur), the zoom
window's hand (zoom.cur) and the magnifier over the printed pages
(magnifier.cur)."""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from dib import ico32  # noqa: E402

INK = (20, 20, 20, 255)
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def cur32(size, hotspot, pixel):
    """A .cur file: the icon file of ico32 with the cursor's type and hot spot,
    and an AND mask that is set where the picture is transparent (for displays
    that do not read the alpha channel)."""
    icon = bytearray(ico32(size, pixel))
    struct.pack_into("<HHH", icon, 0, 0, 2, 1)
    struct.pack_into("<HH", icon, 6 + 4, hotspot[0], hotspot[1])
    row = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        line = bytearray(row)
        for x in range(size):
            if pixel(x, y)[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return bytes(icon[: len(icon) - len(mask)]) + bytes(mask)


def outlined(inside, x, y):
    """Ink where a neighbour is outside the shape, white inside, clear outside."""
    if not inside(x, y):
        return CLEAR
    for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
        if not inside(x + dx, y + dy):
            return INK
    return WHITE


def corner(right):
    """A page corner folded up: the lower outer corner of a page, a triangle
    with its fold line, pointing at the hot spot in the lower outer corner."""

    def inside(x, y):
        if right:
            x = 31 - x
        # The page's lower left corner region with the folded flap.
        return 2 <= x <= 26 and 5 <= y <= 29 and (x - 2) + (29 - y) <= 24

    def pixel(x, y):
        colour = outlined(inside, x, y)
        fx = 31 - x if right else x
        if colour == WHITE and abs((fx - 2) - (29 - y)) <= 0:
            return INK
        return colour

    return pixel


def magnifier(x, y):
    d = math.hypot(x - 12, y - 12)
    if 7 <= d <= 10:
        return INK if d < 8 or d > 9 else WHITE
    if d < 7:
        return (220, 235, 255, 140)
    # the handle, from the lens down to the lower right
    t = (x - 12 + y - 12) / 2
    off = abs((x - 12) - (y - 12)) / 1.4142
    if 7 < t * 1.4142 < 18 and off <= 2:
        return INK if off > 1 else (120, 80, 40, 255)
    return CLEAR


def hand(x, y):
    """An open hand: a palm and four fingers, the hot spot at its centre."""

    def inside(px, py):
        if 8 <= px <= 24 and 14 <= py <= 27:
            return True
        for fx in (9, 13, 17, 21):
            if fx <= px <= fx + 3 and 4 <= py <= 14:
                return True
        return 3 <= px <= 8 and 14 <= py <= 20 and py - px >= 8
    return outlined(inside, x, y)


def book_icon(x, y):
    d = math.hypot(x - 15.5, y - 15.5)
    if d > 15.5:
        return CLEAR
    if 6 <= x <= 25 and 7 <= y <= 25:
        if x in (15, 16):
            return 120, 40, 30, 255  # the spine
        if y in (11, 15, 19) and (8 <= x <= 13 or 18 <= x <= 23):
            return 90, 90, 90, 255  # lines of text
        return 250, 244, 225, 255
    return 150, 40, 30, 255


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    open(os.path.join(folder, "book.ico"), "wb").write(ico32(32, book_icon))
    open(os.path.join(folder, "corner-right.cur"), "wb").write(cur32(32, (29, 29), corner(True)))
    open(os.path.join(folder, "corner-left.cur"), "wb").write(cur32(32, (2, 29), corner(False)))
    open(os.path.join(folder, "zoom.cur"), "wb").write(cur32(32, (16, 16), hand))
    open(os.path.join(folder, "magnifier.cur"), "wb").write(cur32(32, (12, 12), magnifier))

#!/usr/bin/env python3
"""Draws the updater's wizard picture (wizard.bmp) and icon (updater.ico)."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from dib import bmp24, ico32  # noqa: E402


def arrow(x, y, cx, cy, size):
    """Inside a downward arrow centred at (cx, cy)."""
    dx, dy = x - cx, y - cy
    if -size <= dy <= size * 0.2 and abs(dx) <= size * 0.3:
        return True
    return size * 0.2 < dy <= size and abs(dx) <= (size - dy) * 0.9


def wizard(x, y):
    t = y / 300.0
    r, g, b = int(20 + 30 * t), int(70 + 60 * t), int(140 + 80 * t)
    # soft rings behind the arrow
    d = math.hypot(x - 55, y - 120)
    if 34 < d < 38:
        r, g, b = 200, 220, 250
    if arrow(x, y, 55, 120, 24):
        r, g, b = 250, 190, 60
    if 150 <= y <= 154 and 25 <= x <= 85:
        r, g, b = 250, 190, 60
    return r, g, b


def icon_pixel(x, y):
    d = math.hypot(x - 15.5, y - 15.5)
    if d > 15:
        return 0, 0, 0, 0
    if arrow(x, y, 15.5, 15, 10):
        return 250, 170, 40, 255
    return 30, 90, 170, 255


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    open(folder + "/wizard.bmp", "wb").write(bmp24(110, 300, wizard))
    open(folder + "/updater.ico", "wb").write(ico32(32, icon_pixel))

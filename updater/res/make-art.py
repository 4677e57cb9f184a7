#!/usr/bin/env python3
"""Draws the updater's wizard picture (wizard.bmp) and icon (updater.ico)."""
import math
import struct
import sys


def bmp24(width, height, pixel):
    row = (width * 3 + 3) & ~3
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        line += b"\0" * (row - width * 3)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + bytes(data)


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


def icon():
    size = 32
    pixels = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(size):
            d = math.hypot(x - 15.5, y - 15.5)
            if d > 15:
                pixels += b"\0\0\0\0"
            elif arrow(x, y, 15.5, 15, 10):
                pixels += bytes((40, 170, 250, 255))
            else:
                pixels += bytes((170, 90, 30, 255))
    mask = b"\0" * (size * 4)
    dib = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = dib + bytes(pixels) + mask
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    open(folder + "/wizard.bmp", "wb").write(bmp24(110, 300, wizard))
    open(folder + "/updater.ico", "wb").write(icon())

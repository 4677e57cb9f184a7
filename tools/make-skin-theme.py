#!/usr/bin/env python3
"""Draws Scrivlet's theme "LightBlue" and writes its texts.

skin/res/theme/ receives the theme index Themes.ini, the colour scheme
LightBlue.ini (both UTF-16LE with FF FE and CR LF lines), the pictures under
Blue\\ and LightBlue\\ (8-bit RGBA PNG) and Theme.rc, the resource script of the
resource-only module the build makes from them (carried by Scrivlet as
"SKIN" 217). Every picture is made of plain shapes, gradients and glyphs drawn
here; each part's frames are stacked along its ImageLayout, one frame per
state the scheme names, and the scheme is written from the same table, so its
ImageCount and SizingMargins always match the pictures.

Run from the repository root:  python3 tools/make-skin-theme.py
"""
import os

from dib import png32

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "skin", "res", "theme")

CLEAR = (0, 0, 0, 0)

# The scheme's colours (r, g, b).
FACE = (232, 240, 250)
FACE_HOT = (244, 249, 255)
FACE_PRESSED = (196, 216, 240)
FACE_DISABLED = (226, 228, 232)
EDGE = (84, 132, 196)
EDGE_DISABLED = (168, 176, 188)
CAPTION_TOP = (128, 178, 236)
CAPTION_BOTTOM = (62, 122, 204)
INACTIVE_TOP = (196, 212, 232)
INACTIVE_BOTTOM = (164, 184, 212)
DISABLED_TOP = (212, 216, 222)
DISABLED_BOTTOM = (190, 196, 204)
GLYPH = (36, 64, 112)
GLYPH_DISABLED = (150, 158, 170)
WHITE = (255, 255, 255)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def lighter(c, t=0.35):
    return mix(c, WHITE, t)


class Canvas:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.px = [[CLEAR] * width for _ in range(height)]

    def put(self, x, y, rgb, a=255):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = (rgb[0], rgb[1], rgb[2], a)

    def fill(self, x0, y0, w, h, rgb):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.put(x, y, rgb)

    def gradient(self, x0, y0, w, h, top, bottom, vertical=True):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                t = (y - y0) / max(1, h - 1) if vertical else (x - x0) / max(1, w - 1)
                self.put(x, y, mix(top, bottom, t))

    def frame(self, x0, y0, w, h, rgb):
        for x in range(x0, x0 + w):
            self.put(x, y0, rgb)
            self.put(x, y0 + h - 1, rgb)
        for y in range(y0, y0 + h):
            self.put(x0, y, rgb)
            self.put(x0 + w - 1, y, rgb)

    def round_corners(self, x0, y0, w, h, radius, top=True, bottom=True):
        """Clears the pixels outside quarter circles at the chosen corners."""
        for dy in range(radius):
            for dx in range(radius):
                if (dx + 0.5 - radius) ** 2 + (dy + 0.5 - radius) ** 2 > radius * radius:
                    if top:
                        self.put(x0 + dx, y0 + dy, CLEAR[:3], 0)
                        self.put(x0 + w - 1 - dx, y0 + dy, CLEAR[:3], 0)
                    if bottom:
                        self.put(x0 + dx, y0 + h - 1 - dy, CLEAR[:3], 0)
                        self.put(x0 + w - 1 - dx, y0 + h - 1 - dy, CLEAR[:3], 0)

    def pattern(self, x0, y0, rows, rgb):
        """Sets the pixels marked "#" in rows of text."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == "#":
                    self.put(x0 + dx, y0 + dy, rgb)

    def centred(self, x0, y0, w, h, rows, rgb):
        gw = max(len(r) for r in rows)
        self.pattern(x0 + (w - gw) // 2, y0 + (h - len(rows)) // 2, rows, rgb)

    def png(self):
        return png32(self.width, self.height, lambda x, y: self.px[y][x])


# Glyphs (drawn centred in their frame).
CLOSE = ["#     #", " #   # ", "  # #  ", "   #   ", "  # #  ", " #   # ", "#     #"]
MAXIMISE = ["#######", "#######", "#     #", "#     #", "#     #", "#     #", "#######"]
MINIMISE = ["       ", "       ", "       ", "       ", "       ", "######", "######"]
RESTORE = ["  #####", "  #####", "  #   #", "##### #", "#####  ", "#   #  ", "#####  "]
HELP = [" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "]
SYSTEM = ["#####", "#   #", "#####"]
UP = ["   #   ", "  ###  ", " ##### ", "#######"]
DOWN = list(reversed(UP))
LEFT = ["   #", "  ##", " ###", "####", " ###", "  ##", "   #"]
RIGHT = ["#   ", "##  ", "### ", "####", "### ", "##  ", "#   "]
CHECK = ["      #", "     ##", "#   ## ", "## ##  ", " ###   ", "  #    "]
MIXED = ["#####", "#####", "#####"]
BULLET = [" ### ", "#####", "#####", "#####", " ### "]
GRIP_H = ["# # # #", "       ", "# # # #"]
GRIP_V = ["# #", "   ", "# #", "   ", "# #", "   ", "# #"]
SIZEBOX = ["      #", "       ", "    # #", "       ", "  # # #", "       ", "# # # #"]
SORT_UP = ["   #   ", "  ###  ", " ##### "]
SORT_DOWN = list(reversed(SORT_UP))

# The kinds of state a face shows.
NORMAL, HOT, PRESSED, DISABLED, DEFAULTED = "normal", "hot", "pressed", "disabled", "defaulted"


def face_colours(kind):
    return {
        NORMAL: (FACE, EDGE),
        HOT: (FACE_HOT, lighter(EDGE, 0.2)),
        PRESSED: (FACE_PRESSED, EDGE),
        DISABLED: (FACE_DISABLED, EDGE_DISABLED),
        DEFAULTED: (FACE, mix(EDGE, GLYPH, 0.5)),
    }[kind]


def button_face(c, x0, y0, w, h, kind, radius=2):
    fill, edge = face_colours(kind)
    top = lighter(fill, 0.5) if kind != PRESSED else fill
    c.gradient(x0, y0, w, h, top, fill)
    c.frame(x0, y0, w, h, edge)
    if kind == DEFAULTED:
        c.frame(x0 + 1, y0 + 1, w - 2, h - 2, lighter(edge, 0.3))
    if radius:
        c.round_corners(x0, y0, w, h, radius)


def glyph_colour(kind):
    return GLYPH_DISABLED if kind == DISABLED else GLYPH


class Part:
    """One picture: its name under the theme folder, the frame size, the kinds
    of its frames in order and a painter (canvas, x, y, w, h, index, kind)."""

    def __init__(self, name, w, h, kinds, paint, horizontal=False):
        self.name = name
        self.w = w
        self.h = h
        self.kinds = kinds
        self.paint = paint
        self.horizontal = horizontal

    def draw(self):
        n = len(self.kinds)
        width = self.w * (n if self.horizontal else 1)
        height = self.h * (1 if self.horizontal else n)
        c = Canvas(width, height)
        for i, kind in enumerate(self.kinds):
            x = i * self.w if self.horizontal else 0
            y = 0 if self.horizontal else i * self.h
            self.paint(c, x, y, self.w, self.h, i, kind)
        return c.png()


FOUR = [NORMAL, HOT, PRESSED, DISABLED]


def caption_painter(top_colours, rounded):
    def paint(c, x, y, w, h, i, kind):
        t, b = top_colours[i]
        c.gradient(x, y, w, h, t, b)
        c.fill(x, y + h - 1, w, 1, mix(b, GLYPH, 0.3))
        c.fill(x, y, w, 1, lighter(t, 0.4))
        if rounded:
            c.round_corners(x, y, w, h, 5, bottom=False)
    return paint


CAPTIONS = [(CAPTION_TOP, CAPTION_BOTTOM), (INACTIVE_TOP, INACTIVE_BOTTOM), (DISABLED_TOP, DISABLED_BOTTOM)]


def border_painter(vertical):
    def paint(c, x, y, w, h, i, kind):
        base = CAPTION_BOTTOM if i == 0 else INACTIVE_BOTTOM
        c.gradient(x, y, w, h, lighter(base, 0.2), base, vertical=not vertical)
        if vertical:
            c.fill(x, y, 1, h, mix(base, GLYPH, 0.4))
            c.fill(x + w - 1, y, 1, h, mix(base, GLYPH, 0.4))
        else:
            c.fill(x, y + h - 1, w, 1, mix(base, GLYPH, 0.4))
    return paint


def caption_button(glyph, red=False):
    def paint(c, x, y, w, h, i, kind):
        base = (220, 96, 80) if red else (150, 192, 240)
        fill = {NORMAL: base, HOT: lighter(base, 0.3), PRESSED: mix(base, GLYPH, 0.3),
                DISABLED: (196, 204, 214)}[kind]
        c.gradient(x, y, w, h, lighter(fill, 0.45), fill)
        c.frame(x, y, w, h, WHITE if kind != DISABLED else EDGE_DISABLED)
        c.round_corners(x, y, w, h, 3)
        c.centred(x, y, w, h, glyph, WHITE if kind != DISABLED else (230, 232, 236))
    return paint


ARROWS = [UP, DOWN, LEFT, RIGHT]


def arrow_button(c, x, y, w, h, i, kind_unused):
    # 16 frames: up, down, left, right, each normal, hot, pressed, disabled;
    # then four hover frames (the arrow not under the mouse while the bar is hot).
    if i < 16:
        direction, kind = ARROWS[i // 4], FOUR[i % 4]
    else:
        direction, kind = ARROWS[i - 16], HOT
    button_face(c, x, y, w, h, kind)
    if i >= 16:
        c.frame(x + 1, y + 1, w - 2, h - 2, lighter(EDGE, 0.6))
    c.centred(x, y, w, h, direction, glyph_colour(kind))


def thumb(vertical):
    def paint(c, x, y, w, h, i, kind):
        button_face(c, x, y, w, h, kind)
    return paint


def track(c, x, y, w, h, i, kind):
    base = {NORMAL: (238, 243, 250), HOT: (228, 236, 248), PRESSED: (206, 222, 242), DISABLED: (240, 240, 242)}[kind]
    c.fill(x, y, w, h, base)


def gripper(glyph):
    def paint(c, x, y, w, h, i, kind):
        c.centred(x, y, w, h, glyph, glyph_colour(kind))
    return paint


def size_box(c, x, y, w, h, i, kind):
    rows = SIZEBOX if i == 0 else [r[::-1] for r in SIZEBOX]
    c.pattern(x + (w - 7) // 2 + (2 if i == 0 else -2), y + h - 9, rows, EDGE)


def push_button(c, x, y, w, h, i, kind):
    button_face(c, x, y, w, h, kind, radius=3)


def radio_button(c, x, y, w, h, i, kind_unused):
    kind = FOUR[i % 4]
    checked = i >= 4
    fill, edge = face_colours(kind)
    r = w / 2.0
    for py in range(h):
        for px in range(w):
            d = ((px + 0.5 - r) ** 2 + (py + 0.5 - r) ** 2) ** 0.5
            if d <= r - 1:
                c.put(x + px, y + py, mix(WHITE, fill, py / h))
            elif d <= r:
                c.put(x + px, y + py, edge)
    if checked:
        c.centred(x, y, w, h, BULLET, glyph_colour(kind))


def check_box(c, x, y, w, h, i, kind_unused):
    kind = FOUR[i % 4]
    fill, edge = face_colours(kind)
    c.gradient(x, y, w, h, WHITE, fill)
    c.frame(x, y, w, h, edge)
    if 4 <= i < 8:
        c.centred(x, y, w, h, CHECK, glyph_colour(kind))
    elif i >= 8:
        c.centred(x, y, w, h, MIXED, glyph_colour(kind))


def group_box(c, x, y, w, h, i, kind):
    c.frame(x, y, w, h, EDGE if i == 0 else EDGE_DISABLED)
    c.round_corners(x, y, w, h, 2)


def plain_fill(rgb):
    def paint(c, x, y, w, h, i, kind):
        c.fill(x, y, w, h, rgb)
    return paint


def outline(rgb, fill=None):
    def paint(c, x, y, w, h, i, kind):
        if fill:
            c.fill(x, y, w, h, fill)
        c.frame(x, y, w, h, rgb)
    return paint


def popup_item(c, x, y, w, h, i, kind_unused):
    kind = [NORMAL, HOT, DISABLED, HOT][i]
    if i in (1, 3):
        fill = (204, 224, 248) if i == 1 else (228, 232, 238)
        c.fill(x, y, w, h, fill)
        c.frame(x, y, w, h, EDGE if i == 1 else EDGE_DISABLED)
        c.round_corners(x, y, w, h, 2)
    del kind


def separator(vertical):
    def paint(c, x, y, w, h, i, kind):
        if vertical:
            c.fill(x + w // 2 - 1, y, 1, h, EDGE_DISABLED)
            c.fill(x + w // 2, y, 1, h, WHITE)
        else:
            c.fill(x, y + h // 2 - 1, w, 1, EDGE_DISABLED)
            c.fill(x, y + h // 2, w, 1, WHITE)
    return paint


def glyph_only(glyph, kinds=None):
    def paint(c, x, y, w, h, i, kind):
        c.centred(x, y, w, h, glyph, glyph_colour(kind))
    return paint


def popup_check(c, x, y, w, h, i, kind):
    glyph = CHECK if i < 2 else BULLET
    c.centred(x, y, w, h, glyph, GLYPH if i % 2 == 0 else GLYPH_DISABLED)


def popup_check_background(c, x, y, w, h, i, kind):
    edge = EDGE_DISABLED if i == 0 else EDGE
    c.fill(x, y, w, h, (220, 234, 250) if i else (236, 238, 242))
    c.frame(x, y, w, h, edge)
    c.round_corners(x, y, w, h, 2)


def toolbar_button(c, x, y, w, h, i, kind_unused):
    kind = [NORMAL, HOT, PRESSED, DISABLED, PRESSED, HOT][i]
    if i in (0, 3):
        return  # flat: the bar shows through
    button_face(c, x, y, w, h, kind, radius=2)
    if i >= 4:
        c.frame(x + 1, y + 1, w - 2, h - 2, lighter(EDGE, 0.2))


def drop_button(c, x, y, w, h, i, kind):
    button_face(c, x, y, w, h, kind, radius=0)
    c.centred(x, y, w, h, DOWN, glyph_colour(kind))


def spin_button(glyph):
    def paint(c, x, y, w, h, i, kind):
        button_face(c, x, y, w, h, kind, radius=0)
        small = {id(UP): ["  #  ", " ### ", "#####"], id(DOWN): ["#####", " ### ", "  #  "],
                 id(LEFT): ["  #", " ##", "###", " ##", "  #"], id(RIGHT): ["#  ", "## ", "###", "## ", "#  "]}
        c.centred(x, y, w, h, small[id(glyph)], glyph_colour(kind))
    return paint


def progress_bar(c, x, y, w, h, i, kind):
    c.gradient(x, y, w, h, (236, 240, 246), WHITE)
    c.frame(x, y, w, h, EDGE)
    c.round_corners(x, y, w, h, 2)


def progress_chunk(vertical):
    def paint(c, x, y, w, h, i, kind):
        c.gradient(x, y, w, h, (140, 210, 140), (60, 160, 80), vertical=not vertical)
    return paint


def tab_item(top):
    def paint(c, x, y, w, h, i, kind_unused):
        kind = [NORMAL, HOT, PRESSED, DISABLED, NORMAL][i]
        fill = {NORMAL: (222, 232, 246), HOT: (240, 246, 255), PRESSED: WHITE, DISABLED: FACE_DISABLED}[kind]
        c.gradient(x, y, w, h, WHITE, fill)
        c.frame(x, y, w, h, EDGE if kind != DISABLED else EDGE_DISABLED)
        if i == 4:
            c.frame(x + 2, y + 2, w - 4, h - 4, lighter(EDGE, 0.5))
        c.round_corners(x, y, w, h, 3 if top else 2, bottom=False)
    return paint


def tab_pane(c, x, y, w, h, i, kind):
    c.frame(x, y, w, h, EDGE)


def page_texture(c, x, y, w, h, i, kind):
    for py in range(h):
        for px in range(w):
            t = ((px + py) % 8) / 7.0
            c.put(x + px, y + py, mix((246, 249, 253), (238, 244, 251), t))


def track_channel(c, x, y, w, h, i, kind):
    c.fill(x, y, w, h, WHITE)
    c.frame(x, y, w, h, EDGE)


def track_thumb(point):
    def paint(c, x, y, w, h, i, kind_unused):
        kind = [NORMAL, HOT, PRESSED, NORMAL, DISABLED][i]
        button_face(c, x, y, w, h, kind, radius=0)
        if i == 3:
            c.frame(x + 1, y + 1, w - 2, h - 2, lighter(EDGE, 0.4))
        # The pointed end is cut away to transparency.
        n = min(w, h) // 2
        for k in range(n):
            for j in range(n - k):
                if point == "bottom":
                    c.put(x + j, y + h - 1 - k, CLEAR[:3], 0)
                    c.put(x + w - 1 - j, y + h - 1 - k, CLEAR[:3], 0)
                elif point == "top":
                    c.put(x + j, y + k, CLEAR[:3], 0)
                    c.put(x + w - 1 - j, y + k, CLEAR[:3], 0)
                elif point == "left":
                    c.put(x + k, y + j, CLEAR[:3], 0)
                    c.put(x + k, y + h - 1 - j, CLEAR[:3], 0)
                elif point == "right":
                    c.put(x + w - 1 - k, y + j, CLEAR[:3], 0)
                    c.put(x + w - 1 - k, y + h - 1 - j, CLEAR[:3], 0)
    return paint


def header_item(c, x, y, w, h, i, kind_unused):
    kind = [NORMAL, HOT, PRESSED][i]
    fill = {NORMAL: (236, 242, 250), HOT: (246, 250, 255), PRESSED: (210, 224, 244)}[kind]
    c.gradient(x, y, w, h, WHITE, fill)
    c.fill(x, y + h - 1, w, 1, EDGE)
    c.fill(x + w - 1, y + 3, 1, h - 6, EDGE_DISABLED)


def sort_arrow(c, x, y, w, h, i, kind):
    c.centred(x, y, w, h, SORT_UP if i == 0 else SORT_DOWN, EDGE)


def system_glyph(glyph):
    def paint(c, x, y, w, h, i, kind):
        c.centred(x, y, w, h, glyph, GLYPH)
    return paint


def state_kinds(n, names=None):
    return names if names else [NORMAL] * n


# The scheme, section by section: (section, picture or None, keys). A picture
# part gives ImageFile, ImageCount and ImageLayout itself.
def B(name):
    return "Blue\\" + name + ".png"


def L(name):
    return "LightBlue\\" + name + ".png"


SECTIONS = []


def section(name, part=None, **keys):
    SECTIONS.append((name, part, keys))


def margins(l, r, t, b):
    return "%d, %d, %d, %d" % (l, r, t, b)


P = Part
section("Window.Caption", P(B("FrameCaption"), 60, 26, [NORMAL] * 3, caption_painter(CAPTIONS, True)),
        SizingMargins=margins(8, 8, 0, 0), ContentMargins=margins(6, 6, 0, 0), SizingType="Stretch",
        TextColor="255 255 255", TextShadowType="Single", TextShadowOffset="1, 1", TextShadowColor="36 72 128")
section("Window.Caption(Inactive)", TextColor="40 60 96", TextShadowType="None")
section("Window.SmallCaption", P(B("FrameCaptionSmall"), 40, 20, [NORMAL] * 3, caption_painter(CAPTIONS, True)),
        SizingMargins=margins(6, 6, 0, 0), SizingType="Stretch", TextColor="255 255 255")
section("Window.MinCaption", P(B("FrameCaptionMin"), 160, 26, [NORMAL] * 3, caption_painter(CAPTIONS, True)),
        SizingMargins=margins(8, 8, 0, 0), SizingType="Stretch", TextColor="255 255 255")
section("Window.SmallMinCaption", P(B("FrameCaptionSmallMin"), 120, 20, [NORMAL] * 3,
                                     caption_painter(CAPTIONS, True)),
        SizingMargins=margins(6, 6, 0, 0), SizingType="Stretch")
section("Window.MaxCaption", P(B("FrameCaptionMax"), 60, 26, [NORMAL] * 3, caption_painter(CAPTIONS, False)),
        SizingMargins=margins(4, 4, 0, 0), SizingType="Stretch", TextColor="255 255 255")
section("Window.SmallMaxCaption", P(B("FrameCaptionSmallMax"), 40, 20, [NORMAL] * 3,
                                     caption_painter(CAPTIONS, False)),
        SizingMargins=margins(4, 4, 0, 0), SizingType="Stretch")
for part, w, h, vertical in (("FrameLeft", 4, 20, True), ("FrameRight", 4, 20, True), ("FrameBottom", 30, 4, False),
                             ("SmallFrameLeft", 3, 16, True), ("SmallFrameRight", 3, 16, True),
                             ("SmallFrameBottom", 24, 3, False)):
    m = margins(0, 0, 2, 2) if vertical else margins(4, 4, 0, 0)
    section("Window." + part, P(B(part), w, h, [NORMAL] * 2, border_painter(vertical)),
            SizingMargins=m, SizingType="Stretch")
for part, w, glyph, red in (("CloseButton", 21, CLOSE, True), ("MaxButton", 21, MAXIMISE, False),
                            ("MinButton", 21, MINIMISE, False), ("RestoreButton", 21, RESTORE, False),
                            ("HelpButton", 21, HELP, False), ("SysButton", 21, SYSTEM, False),
                            ("SmallCloseButton", 15, CLOSE, True), ("MdiCloseButton", 16, CLOSE, True),
                            ("MdiMinButton", 16, MINIMISE, False), ("MdiRestoreButton", 16, RESTORE, False),
                            ("MdiSysButton", 16, SYSTEM, False), ("MdiHelpButton", 16, HELP, False)):
    section("Window." + part, P(B(part), w, w, FOUR, caption_button(glyph, red)),
            SizingMargins=margins(3, 3, 3, 3), SizingType="Stretch")

section("Scrollbar.ArrowBtn", P(B("ScrollArrows"), 17, 17, [NORMAL] * 20, arrow_button),
        SizingMargins=margins(3, 3, 3, 3), SizingType="Stretch")
section("Scrollbar.ThumbBtnHorz", P(B("ScrollThumbHorz"), 17, 17, FOUR, thumb(False)),
        SizingMargins=margins(4, 4, 3, 3), SizingType="Stretch")
section("Scrollbar.ThumbBtnVert", P(B("ScrollThumbVert"), 17, 17, FOUR, thumb(True)),
        SizingMargins=margins(3, 3, 4, 4), SizingType="Stretch")
for part in ("LowerTrackHorz", "UpperTrackHorz", "LowerTrackVert", "UpperTrackVert"):
    section("Scrollbar." + part, P(B("Scroll" + part), 17, 17, FOUR, track), SizingMargins=margins(1, 1, 1, 1),
            SizingType="Stretch")
section("Scrollbar.GripperHorz", P(B("ScrollGripperHorz"), 8, 8, FOUR, gripper(GRIP_V)), SizingType="TrueSize")
section("Scrollbar.GripperVert", P(B("ScrollGripperVert"), 8, 8, FOUR, gripper(GRIP_H)), SizingType="TrueSize")
section("Scrollbar.SizeBox", P(B("ScrollSizeBox"), 17, 17, [NORMAL] * 2, size_box), SizingType="TrueSize")

section("Button.PushButton", P(B("PushButton"), 24, 22, [NORMAL, HOT, PRESSED, DISABLED, DEFAULTED], push_button),
        SizingMargins=margins(4, 4, 4, 4), ContentMargins=margins(3, 3, 3, 3), SizingType="Stretch",
        TextColor="0 0 0")
section("Button.PushButton(Disabled)", TextColor="150 158 170")
section("Button.RadioButton", P(B("RadioButton"), 13, 13, [NORMAL] * 8, radio_button), SizingType="TrueSize",
        BgType="ImageFile")
section("Button.CheckBox", P(B("CheckBox"), 13, 13, [NORMAL] * 12, check_box), SizingType="TrueSize",
        BgType="ImageFile")
section("Button.GroupBox", P(B("GroupBox"), 12, 12, [NORMAL] * 2, group_box), SizingMargins=margins(4, 4, 4, 4),
        SizingType="Stretch", BorderOnly="True", TextColor="36 64 112")

section("Menu.PopupBackground", P(B("MenuBackground"), 10, 10, [NORMAL], plain_fill((250, 251, 253))),
        BorderSize=3, SizingType="Stretch")
section("Menu.PopupBorders", P(B("MenuBorders"), 10, 10, [NORMAL], outline(EDGE, (250, 251, 253))),
        SizingMargins=margins(3, 3, 3, 3), SizingType="Stretch", BorderOnly="True")
section("Menu.PopupGutter", P(B("MenuGutter"), 4, 8, [NORMAL], separator(True)), SizingMargins=margins(0, 0, 1, 1),
        SizingType="Stretch")
section("Menu.PopupItem", P(B("MenuItem"), 20, 20, [NORMAL] * 4, popup_item), SizingMargins=margins(3, 3, 3, 3),
        SizingType="Stretch")
section("Menu.PopupSeparator", P(B("MenuSeparator"), 10, 3, [NORMAL], separator(False)),
        SizingMargins=margins(1, 1, 0, 0), SizingType="Stretch")
section("Menu.PopupSubmenu", P(B("MenuSubmenu"), 9, 9, [NORMAL, DISABLED], glyph_only(RIGHT)),
        SizingType="TrueSize")
section("Menu.PopupCheck", P(B("MenuCheck"), 16, 16, [NORMAL] * 4, popup_check), SizingType="TrueSize")
section("Menu.PopupCheckBackground", P(B("MenuCheckBackground"), 22, 22, [NORMAL] * 3, popup_check_background),
        SizingMargins=margins(3, 3, 3, 3), SizingType="Stretch")
for part, glyph in (("SystemClose", CLOSE), ("SystemMaximize", MAXIMISE), ("SystemMinimize", MINIMISE),
                    ("SystemRestore", RESTORE)):
    section("Menu." + part, P(B("Menu" + part), 10, 10, [NORMAL], system_glyph(glyph)), SizingType="TrueSize")

section("Toolbar.Button", P(B("ToolbarButton"), 22, 22, [NORMAL] * 6, toolbar_button),
        SizingMargins=margins(3, 3, 3, 3), ContentMargins=margins(2, 2, 2, 2), SizingType="Stretch")
section("Toolbar.Separator", P(B("ToolbarSeparator"), 6, 22, [NORMAL], separator(True)),
        SizingMargins=margins(0, 0, 2, 2), SizingType="Stretch")
section("Toolbar.SeparatorVert", P(B("ToolbarSeparatorVert"), 22, 6, [NORMAL], separator(False)),
        SizingMargins=margins(2, 2, 0, 0), SizingType="Stretch")

section("ComboBox", BgType="BorderFill", BorderColor="84 132 196", FillColor="255 255 255", BorderSize=1)
section("ComboBox.DropDownButton", P(B("ComboButton"), 17, 20, FOUR, drop_button),
        SizingMargins=margins(2, 2, 2, 2), SizingType="Stretch")
section("Edit", BgType="BorderFill", BorderColor="84 132 196", FillColor="255 255 255", BorderSize=1)
section("Edit.EditText", BgType="BorderFill", BorderColor="84 132 196", FillColor="255 255 255",
        TextColor="0 0 0")
section("Edit.EditText(Disabled)", FillColor="236 238 242", TextColor="150 158 170")
section("Edit.EditText(ReadOnly)", FillColor="246 248 252")
section("ListBox", BgType="BorderFill", BorderColor="84 132 196", FillColor="255 255 255", BorderSize=1)

for part, w, h, glyph in (("Up", 15, 9, UP), ("Down", 15, 9, DOWN), ("UpHorz", 9, 15, RIGHT),
                          ("DownHorz", 9, 15, LEFT)):
    section("Spin." + part, P(B("Spin" + part), w, h, FOUR, spin_button(glyph)), SizingMargins=margins(2, 2, 2, 2),
            SizingType="Stretch")

section("Progress.Bar", P(B("ProgressBar"), 12, 14, [NORMAL], progress_bar), SizingMargins=margins(3, 3, 3, 3),
        ContentMargins=margins(2, 2, 2, 2), SizingType="Stretch", ProgressChunkSize=8, ProgressSpaceSize=2)
section("Progress.BarVert", P(B("ProgressBarVert"), 14, 12, [NORMAL], progress_bar),
        SizingMargins=margins(3, 3, 3, 3), ContentMargins=margins(2, 2, 2, 2), SizingType="Stretch")
section("Progress.Chunk", P(B("ProgressChunk"), 8, 10, [NORMAL], progress_chunk(False)),
        SizingMargins=margins(0, 0, 2, 2), SizingType="Stretch", ProgressChunkSize=8, ProgressSpaceSize=2)
section("Progress.ChunkVert", P(B("ProgressChunkVert"), 10, 8, [NORMAL], progress_chunk(True)),
        SizingMargins=margins(2, 2, 0, 0), SizingType="Stretch", ProgressChunkSize=8, ProgressSpaceSize=2)

for part in ("TabItem", "TabItemLeftEdge", "TabItemRightEdge", "TabItemBothEdge", "TopTabItem",
             "TopTabItemLeftEdge", "TopTabItemRightEdge", "TopTabItemBothEdge"):
    top = part.startswith("Top")
    section("Tab." + part, P(B("Tab" + part.replace("TabItem", "Item")), 40, 20, [NORMAL] * 5, tab_item(top)),
            SizingMargins=margins(4, 4, 4, 4), ContentMargins=margins(4, 4, 2, 2), SizingType="Stretch")
section("Tab.Pane", P(B("TabPane"), 20, 20, [NORMAL], tab_pane), SizingMargins=margins(3, 3, 3, 3),
        SizingType="Stretch", BorderOnly="True")
section("Tab.Body", None, StockImageFile=L("PageTexture"), BgType="ImageFile", SizingType="Tile",
        FillColorHint="244 248 253")
EXTRA_PICTURES = [P(L("PageTexture"), 32, 32, [NORMAL], page_texture)]

section("TrackBar.Track", P(B("TrackChannel"), 10, 4, [NORMAL], track_channel), SizingMargins=margins(2, 2, 1, 1),
        SizingType="Stretch")
section("TrackBar.TrackVert", P(B("TrackChannelVert"), 4, 10, [NORMAL], track_channel),
        SizingMargins=margins(1, 1, 2, 2), SizingType="Stretch")
FIVE = [NORMAL] * 5
section("TrackBar.Thumb", P(B("TrackThumb"), 11, 20, FIVE, track_thumb(None)), SizingType="TrueSize")
section("TrackBar.ThumbBottom", P(B("TrackThumbBottom"), 11, 20, FIVE, track_thumb("bottom")), SizingType="TrueSize")
section("TrackBar.ThumbTop", P(B("TrackThumbTop"), 11, 20, FIVE, track_thumb("top")), SizingType="TrueSize")
section("TrackBar.ThumbVert", P(B("TrackThumbVert"), 20, 11, FIVE, track_thumb(None)), SizingType="TrueSize")
section("TrackBar.ThumbLeft", P(B("TrackThumbLeft"), 20, 11, FIVE, track_thumb("left")), SizingType="TrueSize")
section("TrackBar.ThumbRight", P(B("TrackThumbRight"), 20, 11, FIVE, track_thumb("right")), SizingType="TrueSize")
section("TrackBar.Tics", Color="84 132 196")
section("TrackBar.TicsVert", Color="84 132 196")

section("Header.HeaderItem", P(B("HeaderItem"), 20, 20, [NORMAL] * 3, header_item),
        SizingMargins=margins(3, 3, 3, 3), ContentMargins=margins(4, 4, 0, 0), SizingType="Stretch")
section("Header.HeaderItemLeft", P(B("HeaderItemLeft"), 20, 20, [NORMAL] * 3, header_item),
        SizingMargins=margins(3, 3, 3, 3), SizingType="Stretch")
section("Header.HeaderItemRight", P(B("HeaderItemRight"), 20, 20, [NORMAL] * 3, header_item),
        SizingMargins=margins(3, 3, 3, 3), SizingType="Stretch")
section("Header.HeaderSortArrow", P(B("HeaderSortArrow"), 9, 5, [NORMAL] * 2, sort_arrow), SizingType="TrueSize")

COLOURS = [
    ("Scrollbar", "238 243 250"), ("Background", "58 110 165"), ("ActiveCaption", "62 122 204"),
    ("InactiveCaption", "164 184 212"), ("Menu", "250 251 253"), ("Window", "255 255 255"),
    ("WindowFrame", "84 132 196"), ("MenuText", "0 0 0"), ("WindowText", "0 0 0"),
    ("CaptionText", "255 255 255"), ("ActiveBorder", "62 122 204"), ("InactiveBorder", "164 184 212"),
    ("AppWorkspace", "200 214 232"), ("Highlight", "62 122 204"), ("HighlightText", "255 255 255"),
    ("BtnFace", "232 240 250"), ("BtnShadow", "150 170 200"), ("GrayText", "150 158 170"), ("BtnText", "0 0 0"),
    ("InactiveCaptionText", "40 60 96"), ("BtnHighlight", "255 255 255"), ("DkShadow3d", "84 104 140"),
    ("Light3d", "240 245 252"), ("InfoText", "0 0 0"), ("InfoBk", "255 255 231"),
    ("ButtonAlternateFace", "200 214 232"), ("HotTracking", "0 84 200"), ("GradientActiveCaption", "128 178 236"),
    ("GradientInactiveCaption", "196 212 232"), ("MenuHilight", "204 224 248"), ("MenuBar", "232 240 250"),
]


def utf16(lines):
    return b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le")


def scheme_text():
    lines = ["; Scrivlet's colour scheme LightBlue, written by tools/make-skin-theme.py.", "",
             "[Documentation]", "DisplayName = Kinloom Light Blue",
             "Description = The light-blue look of the Kinloom entry program", "Version = 1.0", "AlphaLevel = 254",
             "", "[Globals]", "EdgeLightColor = 240 245 252", "EdgeHighlightColor = 255 255 255",
             "EdgeShadowColor = 150 170 200", "EdgeDkShadowColor = 84 104 140", "EdgeFillColor = 232 240 250", "",
             "[SysMetrics]", "ScrollbarWidth = 17", "ScrollbarHeight = 17", "CaptionBarHeight = 25",
             "SmCaptionBarHeight = 19", "MenuBarHeight = 20", "CaptionFont = 宋体, 9, Bold",
             "SmallCaptionFont = 宋体, 9", "MenuFont = 宋体, 9", "StatusFont = 宋体, 9", "MsgBoxFont = 宋体, 9",
             "IconTitleFont = 宋体, 9", "FlatMenus = False", "MinColorDepth = 16"]
    lines += ["%s = %s" % (name, value) for name, value in COLOURS]
    for name, part, keys in SECTIONS:
        lines += ["", "[%s]" % name]
        if part:
            lines.append("ImageFile = " + part.name)
            lines.append("ImageCount = %d" % len(part.kinds))
            lines.append("ImageLayout = " + ("Horizontal" if part.horizontal else "Vertical"))
            if "BgType" not in keys:
                lines.append("BgType = ImageFile")
        for key, value in keys.items():
            lines.append("%s = %s" % (key, value))
    return utf16(lines)


def index_text():
    return utf16(["[Documentation]", "DisplayName = Kinloom Light Blue",
                  "Description = The theme of the Kinloom entry program, drawn by the project", "Version = 1.0", "",
                  "[ColorScheme.LightBlue]", "DisplayName = Light Blue", "", "[Size.NormalSize]",
                  "DisplayName = Normal", "", "[File.LightBlue]", "FileName = LightBlue.ini",
                  "ColorSchemes = LightBlue", "Sizes = NormalSize"])


def resource_name(path):
    return path.replace(".", "_").replace("\\", "_").upper()


def main():
    pictures = [part for _, part, _ in SECTIONS if part] + EXTRA_PICTURES
    for folder in ("Blue", "LightBlue"):
        os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    rc = ["// The resource-only theme module (written by tools/make-skin-theme.py).",
          "LANGUAGE 0, 0", "THEMES_INI TEXTFILE \"Themes.ini\"", "LIGHTBLUE_INI TEXTFILE \"LightBlue.ini\""]
    for part in pictures:
        with open(os.path.join(OUT, *part.name.split("\\")), "wb") as f:
            f.write(part.draw())
        rc.append("%s PNG \"%s\"" % (resource_name(part.name), part.name.replace("\\", "/")))
    rc += ["STRINGTABLE", "BEGIN", "    5000 \"Kinloom Light Blue\"", "END", ""]
    with open(os.path.join(OUT, "LightBlue.ini"), "wb") as f:
        f.write(scheme_text())
    with open(os.path.join(OUT, "Themes.ini"), "wb") as f:
        f.write(index_text())
    with open(os.path.join(OUT, "Theme.rc"), "w", newline="\n") as f:
        f.write("\n".join(rc))


if __name__ == "__main__":
    main()

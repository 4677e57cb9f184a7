/*
 * Creates fonts and measures and draws text with them, one run at a time. Each outline font is a
 * pair: a device font that draws, and a copy at the size of its em square, held in a memory DC,
 * whose extents are multiplied by scale. Widths therefore come from the font and not from the
 * target device, and each character is rounded by itself so that measured and drawn runs add up
 * alike. SelectFont sets the current font that drawing relies on, so it must come before TextOut.
 * Vertical fonts add a rotated face for characters that are not full-width.
 */
#include "printing/KTextRenderer.h"

#include "framework/KGdi.h"
#include "framework/KSystem.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

namespace {

constexpr wchar_t kCellSample[] = L"\u56FD";  // 国
constexpr int kOutlineMetricsBytes = 648;
// From this horizontal resolution upwards, text may be drawn as filled outlines.
constexpr int kOutlineMinimumDpi = 300;

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// A high surrogate at the very end counts as one unit, so callers never step past the text.
int UnitsOfChar(const wchar_t* p, int remaining) { return (remaining > 1 && IsHighSurrogate(p[0])) ? 2 : 1; }

// Writes the face name with exactly one "@" for a vertical font and none otherwise, whether or not
// the caller's name has one. A null face becomes an empty name, and a long one is cut to fit with
// its terminator.
void SetFace(LOGFONTW& lf, const wchar_t* face, bool vertical) {
    if (face && face[0] == L'@') ++face;
    if (!face) face = L"";
    wchar_t name[LF_FACESIZE] = {};
    if (vertical) name[0] = L'@';
    const size_t room = LF_FACESIZE - 1 - (vertical ? 1 : 0);
    wcsncpy(name + (vertical ? 1 : 0), face, room);
    // wcsncpy writes no terminator when the name fills the room.
    name[LF_FACESIZE - 1] = 0;
    wcscpy(lf.lfFaceName, name);
}

// The font's average width and height, read from a temporary font.
bool ReadTextMetrics(HDC screen, const LOGFONTW& lf, TEXTMETRICW* out) {
    HFONT probe = ::CreateFontIndirectW(&lf);
    if (!probe) return false;
    bool ok = false;
    {
        // The inner block ends the selection before DeleteObject, as a font must not be deleted
        // while a DC holds it.
        KSelectObject selected(screen, probe);
        ok = ::GetTextMetricsW(screen, out) != FALSE;
    }
    ::DeleteObject(probe);
    return ok;
}

// A horizontal LOGFONT narrowed or widened to widthPercent of its own width.
void ApplyWidthPercent(HDC screen, LOGFONTW& lf, int widthPercent) {
    if (widthPercent == 100) return;
    TEXTMETRICW tm{};
    // Zero asks for the face's natural width, which is what the percentage refers to. If the
    // metrics cannot be read, it stays zero and the font keeps that width.
    lf.lfWidth = 0;
    // Adding 50 rounds to nearest: 85 percent of 13 is (1105 + 50) / 100 = 11.
    if (ReadTextMetrics(screen, lf, &tm)) lf.lfWidth = (widthPercent * tm.tmAveCharWidth + 50) / 100;
}

// A vertical LOGFONT: the percentage changes the column's width (the cell
// height of the rotated face), not the step down the column.
void ApplyVerticalWidthPercent(HDC screen, LOGFONTW& lf, int widthPercent) {
    if (widthPercent == 100) return;
    TEXTMETRICW tm{};
    lf.lfWidth = 0;
    if (ReadTextMetrics(screen, lf, &tm)) {
        // The width is fixed at its natural value, otherwise it would follow the changed height.
        // The positive lfHeight below asks for a cell height, the same quantity as tmHeight.
        lf.lfWidth = tm.tmAveCharWidth;
        lf.lfHeight = (widthPercent * tm.tmHeight + 50) / 100;
    }
}

// Reads the size of the font's em square. It fails for fonts without outlines, and MakeFont then
// leaves the font without a measuring DC.
bool EmSquareOf(HDC screen, HFONT font, UINT* em) {
    alignas(8) unsigned char buffer[kOutlineMetricsBytes];
    UINT got = 0;
    {
        KSelectObject selected(screen, font);
        got = ::GetOutlineTextMetricsW(screen, sizeof buffer, reinterpret_cast<OUTLINETEXTMETRICW*>(buffer));
    }
    if (got == 0) return false;
    *em = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer)->otmEMSquare;
    return *em > 0;
}

}  // namespace

bool IsFullWidthClass(wchar_t c) {
    // Surrogates count as full-width, so the branches for narrow characters only ever see single
    // units. Full-width punctuation such as U+3002 is not included.
    return c == 0x3000 || (c >= 0x3400 && c <= 0x4DB5) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xD800 && c <= 0xDFFF);
}

// Rounds halves up for positive values. Negative ones are cut towards zero after the 0.5 is added,
// so -2.6 gives -2.
int RoundScaled(long double value) { return static_cast<int>(value + 0.5L); }

int ApplyPercent(int value, int percent) {
    static const float kHundredth = 0.01f;
    // The float 0.01 is exactly 5368709 / 2^29. While value * percent stays
    // under 2^29 in size, every step of the long double form below is exact
    // (whatever precision the FPU is set to, down to 53 bits), so the same
    // sum in integers, cut towards zero as the conversion cuts, is its
    // result; the x87 form with its two control-word loads is left for the rest.
    const long long scaled = static_cast<long long>(value) * percent;
    constexpr long long kLimit = 1LL << 29;
    // The float lies slightly below 0.01, so exact halves fall down: 150 percent of 25 is 37.5 and
    // gives 37, where (value * percent + 50) / 100 would give 38. Line pitches depend on this.
    if (scaled > -kLimit && scaled < kLimit) return static_cast<int>((scaled * 5368709 + (kLimit >> 1)) / kLimit);
    return RoundScaled(static_cast<long double>(value) * percent * static_cast<long double>(kHundredth));
}

OutlineBrush::~OutlineBrush() {
    // A brush exists only if outlined text was drawn. The DC gets its old brush back first, so
    // that this one can be deleted.
    if (brush) {
        ::SelectObject(dc, replaced);
        ::DeleteObject(brush);
    }
}

KFont* KTextRenderer::CreateFont(int heightTenths, const wchar_t* face, bool vertical, bool bold, bool italic,
                                 bool underline, bool strikeout, int widthPercent) {
    return MakeFont(heightTenths, face, vertical, 0, bold, italic, underline, strikeout, widthPercent);
}

KFont* KTextRenderer::CreateRotatedFont(int heightTenths, const wchar_t* face, int angleDegrees, bool bold, bool italic,
                                        bool underline, bool strikeout, int widthPercent) {
    // The LOGFONT escapement is in tenths of a degree.
    return MakeFont(heightTenths, face, false, angleDegrees * 10, bold, italic, underline, strikeout, widthPercent);
}

// Builds the device font, then the measuring font, then for vertical text the rotated face.
// Returns null if the device font or a requested rotated face cannot be made. A face without
// outlines still gives a KFont, but one without measureDC: TextOut can draw it, while MeasureText
// and DrawTextInRect refuse it.
KFont* KTextRenderer::MakeFont(int heightTenths, const wchar_t* face, bool vertical, int escapement, bool bold,
                               bool italic, bool underline, bool strikeout, int widthPercent) {
    KClientDC screen;
    const int height = heightTenths / 10;
    LOGFONTW lf{};
    // A negative height sets the character height without the internal leading, which makes it
    // comparable with the em square below. Tenths are cut off, so 105 asks for 10.
    lf.lfHeight = -height;
    lf.lfEscapement = escapement;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfStrikeOut = strikeout ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH;
    SetFace(lf, face, false);
    ApplyWidthPercent(screen.Dc(), lf, widthPercent);

    HFONT device = ::CreateFontIndirectW(&lf);
    if (!device) return nullptr;
    KFont* font = new KFont;
    font->deviceFont = device;

    UINT em = 0;
    if (EmSquareOf(screen.Dc(), device, &em)) {
        LOGFONTW emLf = lf;
        // At this height one logical unit is one design unit, so extents are free of rounding to
        // the small drawing size.
        emLf.lfHeight = -static_cast<LONG>(em);
        ApplyWidthPercent(screen.Dc(), emLf, widthPercent);
        font->measureFont = ::CreateFontIndirectW(&emLf);
        font->measureDC = ::CreateCompatibleDC(screen.Dc());
        if (font->measureFont && font->measureDC) {
            // With an em of 2048 and a height of 20, a character 1024 units wide measures 10.
            font->scale = static_cast<float>(height) / static_cast<float>(em);
            // Kept so that DeleteFont can take the measuring font out of the DC before deleting
            // it.
            font->prevMeasureFont = ::SelectObject(font->measureDC, font->measureFont);
            SIZE cell{};
            ::GetTextExtentPoint32W(font->measureDC, kCellSample, 1, &cell);
            font->cellWidth = RoundScaled(static_cast<long double>(cell.cx) * font->scale);
            font->cellHeight = RoundScaled(static_cast<long double>(cell.cy) * font->scale);
        } else {
            // Either half is useless alone, so both are dropped. Elsewhere a non-null measureDC is
            // enough to show that measuring works.
            if (font->measureFont) ::DeleteObject(font->measureFont);
            if (font->measureDC) ::DeleteDC(font->measureDC);
            font->measureFont = nullptr;
            font->measureDC = nullptr;
        }
    }

    if (vertical) {
        LOGFONTW vlf = lf;
        // 270 degrees, so the text runs down the page.
        vlf.lfEscapement = 2700;
        vlf.lfOrientation = 2700;
        vlf.lfHeight = -height;
        // Drops the horizontal width percentage copied from lf; the vertical one is applied to the
        // height instead.
        vlf.lfWidth = 0;
        SetFace(vlf, face, true);
        ApplyVerticalWidthPercent(screen.Dc(), vlf, widthPercent);
        font->verticalFont = ::CreateFontIndirectW(&vlf);
        UINT vem = 0;
        if (font->verticalFont && font->measureDC && EmSquareOf(screen.Dc(), font->verticalFont, &vem)) {
            LOGFONTW vemLf = vlf;
            vemLf.lfHeight = -static_cast<LONG>(vem);
            vemLf.lfWidth = 0;
            ApplyVerticalWidthPercent(screen.Dc(), vemLf, widthPercent);
            HFONT verticalMeasure = ::CreateFontIndirectW(&vemLf);
            // The rotated face takes over the measuring DC, and scale changes with its em square.
            // It is selected before the old font is deleted. cellWidth and cellHeight keep the
            // values of the horizontal face.
            if (verticalMeasure) {
                ::SelectObject(font->measureDC, verticalMeasure);
                ::DeleteObject(font->measureFont);
                font->measureFont = verticalMeasure;
                font->scale = static_cast<float>(height) / static_cast<float>(vem);
            }
        }
        if (!font->verticalFont) {
            // A font asked for as vertical must be one: without its "@" face it
            // cannot be drawn as a column.
            DeleteFont(font);
            return nullptr;
        }
    }
    return font;
}

bool KTextRenderer::DeleteFont(KFont* font) {
    if (!font) return false;
    if (font->measureDC) ::SelectObject(font->measureDC, font->prevMeasureFont);
    if (!::DeleteObject(font->deviceFont)) return false;
    // Otherwise the renderer would go on drawing with a deleted font.
    if (currentFont == font) currentFont = nullptr;
    if (font->measureFont) ::DeleteObject(font->measureFont);
    if (font->verticalFont) ::DeleteObject(font->verticalFont);
    if (font->measureDC) ::DeleteDC(font->measureDC);
    delete font;
    return true;
}

// Makes the font current and selects its device font. The object returned is the one to hand to
// RestoreObject afterwards.
HGDIOBJ KTextRenderer::SelectFont(HDC dc, KFont* font) {
    currentFont = font;
    return ::SelectObject(dc, font ? font->deviceFont : nullptr);
}

HGDIOBJ KTextRenderer::RestoreObject(HDC dc, HGDIOBJ object) {
    HGDIOBJ removed = ::SelectObject(dc, object);
    // Other objects, such as pens, can be restored this way too; the current font is forgotten
    // only when its own device font leaves the DC.
    if (currentFont && removed == currentFont->deviceFont) currentFont = nullptr;
    return removed;
}

bool KTextRenderer::SetOutlineText(bool on) {
    const bool previous = outlineText;
    outlineText = on;
    // The old setting is returned so that a caller can put it back.
    return previous;
}

// Gives a character's step along the line in drawing units. The font must have a measureDC, which
// DrawTextInRect checks before any line is broken. Single units are cached per font after scaling,
// so scale may not change once a width has been asked for.
int KTextRenderer::CharWidth(KFont* font, const wchar_t* ch, int units) {
    // In a column, full-width characters stand upright and step down by one cell height.
    if (font->verticalFont && IsFullWidthClass(ch[0])) return font->cellHeight;
    constexpr int32_t kUnknown = INT32_MIN;
    if (units == 1) {
        if (!font->extentCache) {
            // 256 KB, allocated only when a width is first needed. INT32_MIN marks entries not
            // measured yet, since 0 is a valid width.
            font->extentCache.reset(new int32_t[65536]);
            std::fill_n(font->extentCache.get(), 65536, kUnknown);
        }
        int32_t& cached = font->extentCache[static_cast<uint16_t>(ch[0])];
        if (cached == kUnknown) {
            SIZE extent{};
            ::GetTextExtentPoint32W(font->measureDC, ch, 1, &extent);
            // (An extent beyond 16 bits, or negative, counts as 0.)
            const uint16_t em = static_cast<uint16_t>(extent.cx >= 0 && extent.cx < 0xFFFF ? extent.cx : 0);
            cached = RoundScaled(static_cast<long double>(em) * font->scale);
        }
        return cached;
    }
    SIZE extent{};
    ::GetTextExtentPoint32W(font->measureDC, ch, units, &extent);
    return RoundScaled(static_cast<long double>(extent.cx) * font->scale);
}

// Returns the blank space to the right of the glyph, negative when the glyph overhangs. It is 0 if
// the font cannot measure or the widths cannot be read, and that result is cached as well.
int KTextRenderer::RightBearing(KFont* font, wchar_t ch) {
    if (!font || !font->measureDC) return 0;
    constexpr int32_t kUnknown = INT32_MIN;
    if (!font->bearingCache) {
        font->bearingCache.reset(new int32_t[65536]);
        std::fill_n(font->bearingCache.get(), 65536, kUnknown);
    }
    int32_t& cached = font->bearingCache[static_cast<uint16_t>(ch)];
    if (cached == kUnknown) {
        ABC abc{};
        const int c = ::GetCharABCWidthsW(font->measureDC, ch, ch, &abc) ? abc.abcC : 0;
        const int16_t em = static_cast<int16_t>(std::clamp(c, -INT16_MAX, static_cast<int>(INT16_MAX)));
        cached = RoundScaled(static_cast<long double>(em) * font->scale);
    }
    return cached;
}

// Stores width and height in size and returns false if the font cannot measure. A length below 1
// means a zero-terminated text; an empty text succeeds with a zero size.
bool KTextRenderer::MeasureText(KFont* font, const wchar_t* text, int length, int size[2]) {
    if (!font || !font->measureDC || !text || !size) return false;
    if (length < 1) length = static_cast<int>(wcslen(text));
    size[0] = size[1] = 0;
    if (length == 0) return true;
    if (font->verticalFont) {
        int total = 0;
        for (int i = 0; i < length;) {
            const int units = UnitsOfChar(text + i, length - i);
            if (IsFullWidthClass(text[i])) {
                total += font->cellHeight;
            } else {
                SIZE extent{};
                ::GetTextExtentPoint32W(font->measureDC, text + i, 1, &extent);
                total += RoundScaled(static_cast<long double>(extent.cx) * font->scale);
            }
            i += units;
        }
        // A vertical run is one cell wide and as long as the sum of its steps.
        size[0] = font->cellWidth;
        size[1] = total;
        return true;
    }
    std::vector<int> cumulative(length);
    SIZE whole{};
    // With no fit count requested the extent limit of 0 is ignored, so cumulative is filled for
    // the whole text.
    if (!::GetTextExtentExPointW(font->measureDC, text, length, 0, nullptr, cumulative.data(), &whole)) return false;
    int sum = 0, previous = 0;
    for (int i = 0; i < length; ++i) {
        // Rounded per character, as TextOut does for its advances. Three characters of 1.4 units
        // give 3, not the 4 that rounding the total would give.
        sum += RoundScaled(static_cast<long double>(cumulative[i] - previous) * font->scale);
        previous = cumulative[i];
    }
    size[0] = sum;
    size[1] = font->cellHeight;
    return true;
}

int KTextRenderer::GetTextWidth(KFont* font, const wchar_t* text, int length) {
    int size[2];
    return MeasureText(font, text, length, size) ? size[0] : 0;
}

int KTextRenderer::GetTextHeight(KFont* font, const wchar_t* text, int length) {
    int size[2];
    return MeasureText(font, text, length, size) ? size[1] : 0;
}

void KTextRenderer::GetCellSize(KFont* font, int size[2]) {
    size[0] = font ? font->cellWidth : 0;
    size[1] = font ? font->cellHeight : 0;
}

// The distance from one line to the next, or between columns for a vertical font, where the cell
// width counts. A cell of 20 at 150 percent gives 30.
int KTextRenderer::GetLinePitch(KFont* font) {
    if (!font) return 0;
    const int line = font->verticalFont ? font->cellWidth : font->cellHeight;
    return ApplyPercent(line, lineSpacingPercent);
}

int KTextRenderer::GetExtraLineSpacing(KFont* font) {
    if (!font) return 0;
    const int line = font->verticalFont ? font->cellWidth : font->cellHeight;
    // Negative for a spacing below 100 percent: a cell of 20 at 80 percent gives -4.
    return ApplyPercent(line, lineSpacingPercent) - line;
}

bool KTextRenderer::UsesOutline(HDC dc) const {
    return outlineText && ::GetDeviceCaps(dc, LOGPIXELSX) >= kOutlineMinimumDpi;
}

// Draws one run without breaking it and reports its size through extent if wanted. For a vertical
// font x is the right edge of the column, otherwise the left edge of the text.
bool KTextRenderer::TextOut(HDC dc, int x, int y, const wchar_t* text, int length, SIZE* extent) {
    if (!text) return false;
    if (length < 1) length = static_cast<int>(wcslen(text));
    KFont* font = currentFont;
    // Without measuring data, the text goes out with whatever font the DC holds, and the extent
    // comes from that DC.
    if (!font || !font->measureDC) {
        const bool ok = ::TextOutW(dc, x, y, text, length) != FALSE;
        if (extent) {
            *extent = SIZE{0, 0};
            if (ok) ::GetTextExtentPoint32W(dc, text, length, extent);
        }
        return ok;
    }
    OutlineBrush brush(dc);
    OutlineBrush* outline = UsesOutline(dc) ? &brush : nullptr;
    if (font->verticalFont) {
        x -= font->cellWidth;
        int total = 0;
        for (int i = 0; i < length;) {
            const int units = UnitsOfChar(text + i, length - i);
            int advance = 0;
            DrawVerticalChar(dc, x, y + total, text + i, units, font, &advance, outline);
            total += advance;
            i += units;
        }
        if (extent) *extent = SIZE{font->cellWidth, total};
        return true;
    }
    std::vector<int> cumulative(length), advances(length);
    SIZE whole{};
    ::GetTextExtentExPointW(font->measureDC, text, length, 0, nullptr, cumulative.data(), &whole);
    int sum = 0, previous = 0;
    for (int i = 0; i < length; ++i) {
        // These advances are passed on to the drawing call, so the run comes out exactly as wide
        // as MeasureText says.
        advances[i] = RoundScaled(static_cast<long double>(cumulative[i] - previous) * font->scale);
        previous = cumulative[i];
        sum += advances[i];
    }
    DrawGlyphs(dc, x, y, text, length, advances.data(), font, font->deviceFont, outline);
    if (extent) *extent = SIZE{sum, font->cellHeight};
    return true;
}

// Draws one character of a column with x as the column's left side. Full-width characters use the
// font already selected in dc, so SelectFont must have been called; others are drawn with the
// rotated face.
void KTextRenderer::DrawVerticalChar(HDC dc, int x, int y, const wchar_t* ch, int units, KFont* font, int* advance,
                                     OutlineBrush* brush) {
    if (IsFullWidthClass(ch[0])) {
        DrawGlyphs(dc, x, y, ch, units, nullptr, font, nullptr, brush);
        if (advance) *advance = font->cellHeight;
        return;
    }
    SIZE extent{};
    {
        KSelectObject selected(dc, font->verticalFont);
        ::GetTextExtentPoint32W(dc, ch, units, &extent);
        // Text turned by 270 degrees has its top on the right, so the origin moves right by the
        // line height and the glyph covers x to x + extent.cy.
        DrawGlyphs(dc, x + extent.cy, y, ch, units, nullptr, font, nullptr, brush);
    }
    if (advance) *advance = extent.cx;
}

// Draws a run as text or, with a brush on a fine enough device, as filled outlines. A null hfont
// keeps the font that is selected, and null advances leave the spacing to the font.
void KTextRenderer::DrawGlyphs(HDC dc, int x, int y, const wchar_t* text, int units, const int* advances,
                               KFont* /*font*/, HFONT hfont, OutlineBrush* brush) {
    HGDIOBJ previous = hfont ? ::SelectObject(dc, hfont) : nullptr;
    if (!brush || !UsesOutline(dc)) {
        ::ExtTextOutW(dc, x, y, 0, nullptr, text, units, advances);
    } else {
        const COLORREF fill = ::GetTextColor(dc);
        // The brush is kept between calls and replaced only when the text colour changes. The old
        // one leaves the DC before it is deleted.
        if (fill != brush->colour) {
            if (brush->brush) {
                ::SelectObject(dc, brush->replaced);
                ::DeleteObject(brush->brush);
            }
            brush->brush = ::CreateSolidBrush(fill);
            brush->colour = fill;
            // Remembers the DC's own brush, which the OutlineBrush destructor selects again.
            brush->replaced = ::SelectObject(dc, brush->brush);
        }
        ::BeginPath(dc);
        ::ExtTextOutW(dc, x, y, 0, nullptr, text, units, advances);
        ::EndPath(dc);
        ::FillPath(dc);
    }
    if (hfont) ::SelectObject(dc, previous);
}

// Records the text in a metafile of nominal size, one full cell per character, and plays it
// stretched into dest. Narrow characters count as whole cells too, so they leave blank space in
// the picture.
void KTextRenderer::DrawTextScaled(HDC dc, KFont* font, const wchar_t* text, int length, const RECT* dest) {
    if (!font || !text || !dest) return;
    if (length < 1) length = static_cast<int>(wcslen(text));
    const int n = CountCharacters(text, length);
    const bool vertical = font->verticalFont != nullptr;
    const int width = vertical ? font->cellWidth : n * font->cellWidth;
    const int height = vertical ? n * font->cellHeight : font->cellHeight;
    // The frame in 0.01 mm through the target's own size and resolution.
    const int horzRes = ::GetDeviceCaps(dc, HORZRES), vertRes = ::GetDeviceCaps(dc, VERTRES);
    if (horzRes <= 0 || vertRes <= 0) return;
    // Two points are converted so that their difference is free of the DC's origin.
    POINT extent[2] = {{0, 0}, {width, height}};
    ::LPtoDP(dc, extent, 2);
    // Pixels to hundredths of a millimetre: 600 pixels on a device 4800 pixels and 203 mm wide
    // give 600 * 203 * 100 / 4800 = 2537.
    const RECT frame{0, 0, (extent[1].x - extent[0].x) * ::GetDeviceCaps(dc, HORZSIZE) * 100 / horzRes,
                     (extent[1].y - extent[0].y) * ::GetDeviceCaps(dc, VERTSIZE) * 100 / vertRes};
    HDC meta = ::CreateEnhMetaFileW(dc, nullptr, &frame, nullptr);
    if (!meta) return;
    // Recorded in the target's logical units, so the picture spans exactly the
    // nominal width and height.
    ::SetMapMode(meta, MM_ANISOTROPIC);
    ::SetWindowExtEx(meta, width > 0 ? width : 1, height > 0 ? height : 1, nullptr);
    ::SetViewportExtEx(meta, extent[1].x - extent[0].x > 0 ? extent[1].x - extent[0].x : 1,
                       extent[1].y - extent[0].y > 0 ? extent[1].y - extent[0].y : 1, nullptr);
    // SelectFont and RestoreObject both change currentFont, so the caller's font is saved here and
    // put back after recording.
    KFont* saved = currentFont;
    // The metafile DC starts with default settings, so font, colours and background mode have to
    // be set on it.
    HGDIOBJ previous = SelectFont(meta, font);
    ::SetTextColor(meta, ::GetTextColor(dc));
    ::SetBkColor(meta, ::GetBkColor(dc));
    ::SetBkMode(meta, ::GetBkMode(dc));
    // In vertical mode TextOut expects the right edge of the column, hence one cell width instead
    // of 0.
    TextOut(meta, vertical ? font->cellWidth : 0, 0, text, length, nullptr);
    RestoreObject(meta, previous);
    currentFont = saved;
    // Closing ends the recording and releases the metafile DC; the picture it returns has to be
    // deleted separately.
    HENHMETAFILE picture = ::CloseEnhMetaFile(meta);
    if (picture) {
        ::PlayEnhMetaFile(dc, picture, dest);
        ::DeleteEnhMetaFile(picture);
    }
}

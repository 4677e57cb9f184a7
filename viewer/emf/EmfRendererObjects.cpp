// Pens, brushes and fonts: the page's GDI objects, read from the target DC and
// made again as GDI+ objects.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "viewer/emf/EmfPageRenderer.h"
#include "viewer/emf/detail/EmfFontCollection.h"

using namespace emfdetail;
using namespace Gdiplus;

namespace {

// One private collection serves all users of this module. It is null before the first Acquire and
// after the last Release, so callers of Get must test it.
Gdiplus::GpFontCollection* g_collection = nullptr;
int g_users = 0;

// COLORREF keeps red in its low byte and ARGB keeps blue there, so the channels change places:
// RGB(255, 128, 0), stored as 0x000080FF, becomes 0xFFFF8000. The top byte of the input is
// dropped.
ARGB Opaque(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

struct FaceClass {
    const char* face;
    BYTE family;
};
// Names must be written in lower case, because FamilyBitsOf lowers the face before comparing. A
// zero family adds no bits.
constexpr FaceClass kFontFaceClasses[] = {
    {"modern", FF_MODERN},  {"roman", FF_ROMAN},         {"script", 0},          {"courier", FF_ROMAN},
    {"fixedsys", FF_SWISS}, {"ms sans serif", FF_SWISS}, {"ms serif", FF_ROMAN}, {"small fonts", FF_SWISS},
    {"symbol", 0},          {"system", FF_SWISS},        {"terminal", FF_SWISS},
};

// Only whole names match, so "Courier" finds its entry and "Courier New" gives 0. The extra zeroed
// byte in the buffer ends a face that fills all of LF_FACESIZE without a terminator.
BYTE FamilyBitsOf(const char face[LF_FACESIZE]) {
    char lower[LF_FACESIZE + 1] = {};
    for (int i = 0; i < LF_FACESIZE && face[i]; ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(face[i])));
    for (const FaceClass& c : kFontFaceClasses)
        if (std::strcmp(lower, c.face) == 0) return c.family;
    return 0;
}

// The colour count of a packed DIB's colour table.
DWORD ColourCount(const BITMAPINFOHEADER& h) {
    // A count given in the header wins; zero means the full table for the depth, such as 256 for 8
    // bits. Depths not listed have no table unless the header gives a count.
    if (h.biClrUsed) return h.biClrUsed;
    switch (h.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

}  // namespace

namespace ViewerFontCollection {

// Only the first user creates the collection; later ones just raise the count, and each needs its
// own Release.
void Acquire() {
    if (g_users++ == 0) Gdiplus::DllExports::GdipNewPrivateFontCollection(&g_collection);
}

void Release() {
    // A Release without a matching Acquire is ignored, so the count does not fall below zero.
    if (g_users > 0 && --g_users == 0 && g_collection) {
        Gdiplus::DllExports::GdipDeletePrivateFontCollection(&g_collection);
        g_collection = nullptr;
    }
}

Gdiplus::GpFontCollection* Get() { return g_collection; }

bool HasFamilies() {
    INT n = 0;
    return g_collection && Gdiplus::DllExports::GdipGetFontCollectionFamilyCount(g_collection, &n) == Ok && n > 0;
}

}  // namespace ViewerFontCollection

// The page's font goes back only while the fallback is still the DC's current font; a font
// selected since then is left alone. This body runs before the members are destroyed, so the
// fallback is out of the DC by the time it is deleted.
RendererFont::~RendererFont() {
    font.Reset();
    // The fallback font was left selected into the target: put the page's font
    // back so the fallback can really be deleted.
    if (fallback && fallbackDc && ::GetCurrentObject(fallbackDc, OBJ_FONT) == fallback.Get() && pageFont)
        ::SelectObject(fallbackDc, pageFont);
}

// Takes a snapshot of the drawing state for MakeBrush, which may set dependsOnColours in that
// copy; the renderer's own state is not touched.
BrushContext EmfPageRenderer::CurrentContext() const {
    BrushContext c;
    c.monochromeTarget = m_monochrome;
    c.rop2 = m_rop2;
    c.textColour = m_textColour;
    c.bkColour = m_bkColour;
    c.bkMode = m_bkMode;
    return c;
}

// An empty result means there is nothing to draw with, either because the style is PS_NULL or
// because GDI+ refused the pen. SelectPen then leaves no pen selected.
OwnedGpPen EmfPageRenderer::MakePen(const LOGPEN& pen) {
    OwnedGpPen out;
    const UINT style = pen.lopnStyle & PS_STYLE_MASK;
    if (style == PS_NULL) return out;
    if (gp::GdipCreatePen1(Opaque(pen.lopnColor), REAL(pen.lopnWidth.x), UnitWorld, out.Out()) != Ok) {
        out.Reset();
        return out;
    }
    // GDI numbers solid to dash-dot-dot from 0 to 4 and GDI+ uses the same values, so the style
    // can be cast directly.
    if (style <= PS_DASHDOTDOT) {
        gp::GdipSetPenDashStyle(out.Get(), static_cast<DashStyle>(style));
    } else if (style == PS_INSIDEFRAME) {
        gp::GdipSetPenMode(out.Get(), PenAlignmentInset);
    }
    return out;
}

// The entries argument is the count SelectExtPen has checked against the buffer; the loop must use
// it and not elpNumEntries.
OwnedGpPen EmfPageRenderer::MakeExtPen(const EXTLOGPEN& pen, DWORD entries, BrushContext& context) {
    OwnedGpPen out;
    const DWORD style = pen.elpPenStyle & PS_STYLE_MASK;
    if (style == PS_NULL) return out;
    const bool geometric = (pen.elpPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    const REAL width = geometric ? REAL(pen.elpWidth) : 1.0f;
    if (gp::GdipCreatePen1(Opaque(pen.elpColor), width, UnitWorld, out.Out()) != Ok) {
        out.Reset();
        return out;
    }
    GpPen* p = out.Get();
    if (style <= PS_DASHDOTDOT) {
        gp::GdipSetPenDashStyle(p, static_cast<DashStyle>(style));
    } else if (style == PS_INSIDEFRAME) {
        gp::GdipSetPenMode(p, PenAlignmentInset);
    } else if (style == PS_USERSTYLE && entries > 0) {
        // GDI+ measures dashes in multiples of the pen width, so lengths are divided by it: with
        // width 4, entries of 12 and 4 become 3 and 1. A zero width divides by 1 instead.
        const REAL unit = width == 0 ? 1.0f : width;
        std::vector<REAL> dashes(entries);
        bool positive = true;
        for (DWORD i = 0; i < entries; ++i) {
            dashes[i] = REAL(pen.elpStyleEntry[i]) / unit;
            if (!(dashes[i] > 0)) positive = false;
        }
        // GDI+ refuses dashes of zero length; such a style stays solid.
        if (positive) gp::GdipSetPenDashArray(p, dashes.data(), static_cast<INT>(entries));
    }
    if (geometric) {
        switch (pen.elpPenStyle & PS_JOIN_MASK) {
        case PS_JOIN_BEVEL:
            gp::GdipSetPenLineJoin(p, LineJoinBevel);
            break;
        case PS_JOIN_MITER:
            gp::GdipSetPenLineJoin(p, LineJoinMiter);
            break;
        default:
            gp::GdipSetPenLineJoin(p, LineJoinRound);
            break;
        }
        switch (pen.elpPenStyle & PS_ENDCAP_MASK) {
        case PS_ENDCAP_SQUARE:
            // GDI+ has no square dash cap, so the inner dashes are flat while the two line ends
            // are square.
            gp::GdipSetPenLineCap197819(p, LineCapSquare, LineCapSquare, DashCapFlat);
            break;
        case PS_ENDCAP_FLAT:
            gp::GdipSetPenLineCap197819(p, LineCapFlat, LineCapFlat, DashCapFlat);
            break;
        default:
            gp::GdipSetPenLineCap197819(p, LineCapRound, LineCapRound, DashCapRound);
            break;
        }
        // A solid pen with a solid brush already has its colour from GdipCreatePen1, so the brush
        // step is skipped. If MakeBrush fails, the pen also keeps that plain colour.
        if (pen.elpBrushStyle != BS_NULL && !(pen.elpBrushStyle == BS_SOLID && style == PS_SOLID)) {
            // MakeBrush may raise the flag for a monochrome pattern; the old value is put back so
            // that a pen's pattern does not change what the context reports.
            const bool flag = context.dependsOnColours;
            OwnedGpBrush fill = MakeBrush(pen.elpBrushStyle, pen.elpColor, pen.elpHatch, context);
            context.dependsOnColours = flag;
            if (fill) gp::GdipSetPenBrushFill(p, fill.Get());
        }
    }
    return out;
}

// The meaning of hatch follows the style: a hatch number, a bitmap handle or a pointer to a packed
// DIB. An unusable description gives an empty brush. Colours are taken as given, so any mapping
// must be done by the caller.
OwnedGpBrush EmfPageRenderer::MakeBrush(UINT style, COLORREF colour, ULONG_PTR hatch, BrushContext& context,
                                        HGDIOBJ source) {
    OwnedGpBrush out;
    switch (style) {
    case BS_SOLID:
        if (gp::GdipCreateSolidFill(Opaque(colour), reinterpret_cast<GpSolidFill**>(out.Out())) != Ok) out.Reset();
        return out;
    // The six GDI hatch numbers, 0 to 5, have the same values in GDI+.
    case BS_HATCHED: {
        // Hatches outside the six GDI styles draw as the cross-hatch.
        const HatchStyle hs = hatch <= HS_DIAGCROSS ? static_cast<HatchStyle>(hatch) : HatchStyleCross;
        // In transparent mode the gaps get alpha 0 and let the page show through. A white
        // background gives 0x00FFFFFF then and 0xFFFFFFFF otherwise.
        const ARGB back = (context.bkMode == TRANSPARENT ? 0 : 0xFF000000u) | (Opaque(context.bkColour) & 0xFFFFFF);
        if (gp::GdipCreateHatchBrush(hs, Opaque(colour), back, reinterpret_cast<GpHatch**>(out.Out())) != Ok)
            out.Reset();
        return out;
    }
    case BS_PATTERN:
    case BS_PATTERN8X8: {
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(hatch);
        BITMAP bm = {};
        if (!bitmap || ::GetObjectType(bitmap) != OBJ_BITMAP || !::GetObjectA(bitmap, sizeof bm, &bm)) return out;
        OwnedGpBitmap picture;
        if (gp::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, picture.Out()) != Ok) {
            picture.Detach();
            return out;
        }
        // In a monochrome pattern GDI paints 0 bits in the text colour and 1 bits in the
        // background colour. These are fixed into the texture here, so the flag records that the
        // brush holds only for the present colours.
        if (bm.bmBitsPixel == 1) {
            // ColorPalette declares room for a single entry, so this struct repeats its layout
            // with two.
            struct {
                UINT flags, count;
                ARGB entries[2];
            } palette = {0, 2, {Opaque(context.textColour), Opaque(context.bkColour)}};
            gp::GdipSetImagePalette(picture.Get(), reinterpret_cast<ColorPalette*>(&palette));
            context.dependsOnColours = true;
        }
        if (gp::GdipCreateTexture(picture.Get(), WrapModeTile, reinterpret_cast<GpTexture**>(out.Out())) != Ok)
            out.Reset();
        return out;
    }
    case BS_DIBPATTERN:
    case BS_DIBPATTERN8X8:
    case BS_DIBPATTERNPT: {
        // Only the packed DIBs the player made are known with their size; any
        // other pointer in a brush description is not followed.
        const void* dib = reinterpret_cast<const void*>(hatch);
        size_t size = 0;
        // The brush handle is looked up first; failing that, the pointer is compared with the
        // registered blocks, as happens for pens, which pass no handle.
        if (auto known = m_patternDibs.find(source); source && known != m_patternDibs.end()) {
            dib = known->second.first;
            size = known->second.second;
        } else {
            for (const auto& entry : m_patternDibs)
                if (entry.second.first == dib) size = entry.second.second;
        }
        // A pointer that matched no registered block still has size 0 and is turned away here,
        // before anything is read through it.
        if (!dib || size < sizeof(BITMAPINFOHEADER)) return out;
        const auto* info = static_cast<const BITMAPINFO*>(dib);
        const BITMAPINFOHEADER& h = info->bmiHeader;
        const size_t colours = ColourCount(h);
        // The pixels follow the header and its 4-byte colour entries: a 40-byte header at 1 bit
        // with no explicit count gives 40 + 2 * 4 = 48.
        const size_t offset = h.biSize + colours * 4;
        if (h.biSize < sizeof(BITMAPINFOHEADER) || offset > size) return out;
        const BYTE* bits = static_cast<const BYTE*>(dib) + offset;
        OwnedGpBitmap picture;
        const bool topDown = h.biHeight < 0;
        const LONG height = topDown ? -h.biHeight : h.biHeight;
        // The bits the picture is read from lie inside the block.
        const size_t rowBytes = ((size_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
        // Rows are padded to 4 bytes. A picture 10 pixels wide at 1 bit takes (10 + 31) / 32 * 4 =
        // 4 bytes a row, so 8 rows need 32 bytes after the offset.
        if (h.biWidth <= 0 || height <= 0 || h.biBitCount == 0 || size - offset < rowBytes * size_t(height)) return out;
        if (style != BS_DIBPATTERNPT && h.biBitCount == 32) {
            // GDI draws a 32-bit DIB opaque whatever its fourth byte holds.
            const INT stride = h.biWidth * 4;
            // A bottom-up picture starts at its last row in memory and steps back. At 2 by 3
            // pixels the stride is 8, so reading starts at bits + 16 with a stride of -8.
            const BYTE* first = topDown ? bits : bits + size_t(stride) * size_t(height - 1);
            if (gp::GdipCreateBitmapFromScan0(h.biWidth, height, topDown ? stride : -stride, PixelFormat32bppRGB,
                                              const_cast<BYTE*>(first), picture.Out()) != Ok)
                picture.Detach();
        } else if (gp::GdipCreateBitmapFromGdiDib(info, const_cast<BYTE*>(bits), picture.Out()) != Ok) {
            picture.Detach();
        }
        if (!picture) return out;
        if (style != BS_DIBPATTERNPT && h.biBitCount == 1) {
            const RGBQUAD* table = info->bmiColors;
            auto fromQuad = [](const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); };
            // Entries missing from the table fall back to black for 0 and white for 1. On a
            // monochrome target the text and background colours take the place of both.
            COLORREF c0 = colours >= 1 ? fromQuad(table[0]) : 0, c1 = colours >= 2 ? fromQuad(table[1]) : 0xFFFFFF;
            if (context.monochromeTarget) {
                c0 = context.textColour;
                c1 = context.bkColour;
            }
            auto entry = [&](COLORREF c) {
                // ANDing with white leaves the page unchanged, so under R2_MASKPEN white is given
                // alpha 0. The palette is flagged as having alpha for this reason.
                const bool clear = context.rop2 == R2_MASKPEN && (c & 0xFFFFFF) == 0xFFFFFF;
                return clear ? (Opaque(c) & 0xFFFFFF) : Opaque(c);
            };
            struct {
                UINT flags, count;
                ARGB entries[2];
            } palette = {PaletteFlagsHasAlpha, 2, {entry(c0), entry(c1)}};
            gp::GdipSetImagePalette(picture.Get(), reinterpret_cast<ColorPalette*>(&palette));
        }
        if (gp::GdipCreateTexture(picture.Get(), WrapModeTile, reinterpret_cast<GpTexture**>(out.Out())) != Ok)
            out.Reset();
        return out;
    }
    default:
        return out;
    }
}

// Only the pointer is kept, so the block must stay in memory for as long as the brush can be
// selected. Registering a handle again replaces its former entry.
void EmfPageRenderer::RegisterPatternDib(HGDIOBJ brush, const void* dib, size_t size) {
    m_patternDibs[brush] = {dib, size};
}

// The old pen is dropped first, so any failure below leaves no pen rather than a stale one.
// SelectExtPen and SelectBrush work the same way.
void EmfPageRenderer::SelectPen(HGDIOBJ pen) {
    m_penRef.reset();
    LOGPEN lp = {};
    if (!pen || ::GetObjectA(pen, sizeof lp, &lp) != sizeof lp) return;
    lp.lopnColor = MapColor(lp.lopnColor);
    OwnedGpPen made = MakePen(lp);
    if (made) m_penRef = std::make_shared<OwnedGpPen>(std::move(made));
}

void EmfPageRenderer::SelectExtPen(HGDIOBJ pen) {
    m_penRef.reset();
    if (!pen) return;
    // The length varies with the number of style entries, so a first call asks for it. The buffer
    // gets one DWORD more because a pen without entries may be shorter than the declared struct.
    const int size = ::GetObjectA(pen, 0, nullptr);
    if (size < static_cast<int>(offsetof(EXTLOGPEN, elpStyleEntry))) return;
    std::vector<BYTE> buffer(static_cast<size_t>(size) + sizeof(DWORD));
    if (::GetObjectA(pen, size, buffer.data()) != size) return;
    auto* elp = reinterpret_cast<EXTLOGPEN*>(buffer.data());
    const size_t room = (static_cast<size_t>(size) - offsetof(EXTLOGPEN, elpStyleEntry)) / sizeof(DWORD);
    // The pen's own count is held to what the buffer contains: with room for 2 entries, a claimed
    // 5 is read as 2.
    const DWORD entries = static_cast<DWORD>(std::min<size_t>(elp->elpNumEntries, room));
    // For pattern styles elpColor does not hold a plain colour, so it is left unmapped.
    if (elp->elpBrushStyle == BS_SOLID || elp->elpBrushStyle == BS_HATCHED) elp->elpColor = MapColor(elp->elpColor);
    BrushContext context = CurrentContext();
    OwnedGpPen made = MakeExtPen(*elp, entries, context);
    if (made) m_penRef = std::make_shared<OwnedGpPen>(std::move(made));
}

void EmfPageRenderer::SelectBrush(HGDIOBJ brush) {
    m_brushRef.reset();
    LOGBRUSH lb = {};
    if (!brush || ::GetObjectA(brush, sizeof lb, &lb) != sizeof lb) return;
    if (lb.lbStyle == BS_SOLID) lb.lbColor = MapColor(lb.lbColor);
    BrushContext context = CurrentContext();
    auto made = std::make_shared<RendererBrush>();
    made->brush = MakeBrush(lb.lbStyle, lb.lbColor, lb.lbHatch, context, brush);
    if (!made->brush) return;
    BrushType type;
    // GDI+ would scale a texture with the world transform, while GDI patterns keep their device
    // size. The inverse cancels this: under a scale of 4 the texture gets 0.25, and an 8-pixel
    // tile stays 8 pixels. A transform that cannot be inverted leaves the texture as made.
    if (gp::GdipGetBrushType(made->brush.Get(), &type) == Ok && type == BrushTypeTextureFill) {
        OwnedMatrix inverse;
        if (m_surface.graphics && gp::GdipCreateMatrix(inverse.Out()) == Ok &&
            gp::GdipGetWorldTransform(m_surface.graphics.Get(), inverse.Get()) == Ok) {
            BOOL invertible = FALSE;
            gp::GdipIsMatrixInvertible(inverse.Get(), &invertible);
            if (invertible && gp::GdipInvertMatrix(inverse.Get()) == Ok)
                gp::GdipSetTextureTransform(reinterpret_cast<GpTexture*>(made->brush.Get()), inverse.Get());
        }
    }
    made->origin = {brush, context.dependsOnColours};
    m_brushRef = std::move(made);
}

void EmfPageRenderer::OnSetBrushOrg(const POINTL* point) {
    if (!m_surface.graphics) return;
    // Mapping the zero point as well and subtracting it removes the translation. With scale 2 and
    // offset (100, 50), point (8, 8) maps to (-46, -21) and zero to (-50, -25), which leaves (4,
    // 4).
    PointF p[2] = {PointF(0, 0), PointF(REAL(point->x), REAL(point->y))};
    MapThroughInverse(p, 2);
    Check(gp::GdipSetRenderingOrigin(m_surface.graphics.Get(), INT(p[1].X - p[0].X), INT(p[1].Y - p[0].Y)));
}

// The metrics describe the font now selected in the target DC, and only the escapement comes from
// logFont. The right font must therefore be selected before this is called.
void EmfPageRenderer::TakeFontMetrics(const LOGFONTA& logFont, RendererFont& font) {
    TEXTMETRICA tm = {};
    if (::GetTextMetricsA(m_target, &tm)) {
        font.cellHeight = tm.tmHeight;
        font.ascent = tm.tmAscent;
        font.descent = tm.tmDescent;
        font.leading = tm.tmInternalLeading + tm.tmExternalLeading;
    }
    font.escapement = logFont.lfEscapement;
}

bool EmfPageRenderer::MakeFontFromCollection(const LOGFONTA& logFont, GpFontCollection* collection,
                                             RendererFont& font) {
    WCHAR face[LF_FACESIZE + 1] = {};
    char ansi[LF_FACESIZE + 1] = {};
    // The face may fill its array without a terminator; the longer zeroed buffer supplies one for
    // the conversion.
    std::memcpy(ansi, logFont.lfFaceName, LF_FACESIZE);
    ::MultiByteToWideChar(CP_ACP, 0, ansi, -1, face, LF_FACESIZE);
    OwnedFontFamily family;
    if (gp::GdipCreateFontFamilyFromName(face, collection, family.Out()) != Ok || !family) {
        family.Detach();
        return false;
    }
    TEXTMETRICA tm = {};
    ::GetTextMetricsA(m_target, &tm);
    INT style = FontStyleRegular;
    if (logFont.lfWeight >= FW_BOLD) style |= FontStyleBold;
    if (logFont.lfItalic) style |= FontStyleItalic;
    // The em size is the cell height without the internal leading, so a height of 20 with a
    // leading of 4 gives 16. If the metrics are missing, 1 is used, since GDI+ refuses a size of
    // zero.
    const REAL em = REAL(tm.tmHeight - tm.tmInternalLeading);
    font.lastStatus = gp::GdipCreateFont(family.Get(), em > 0 ? em : 1.0f, style, UnitPixel, font.font.Out());
    if (font.lastStatus != Ok) {
        // The slot is emptied on failure so that SelectFont can try its next way with the same
        // object.
        font.font.Detach();
        return false;
    }
    TakeFontMetrics(logFont, font);
    return true;
}

// Tries four ways in turn: the font directly, a family already in the collection, the page font's
// own file added to the collection, and a system fallback. The handle should already be selected
// in the target, since the metrics and file data are read from there.
void EmfPageRenderer::SelectFont(HGDIOBJ handle) {
    m_fontRef.reset();
    LOGFONTA lf = {};
    if (!handle || ::GetObjectA(handle, sizeof lf, &lf) != sizeof lf) return;
    auto font = std::make_shared<RendererFont>();
    // The decorations are taken out of the description, so the GDI+ font is made without them; bit
    // 1 stands for underline and bit 2 for strike-out.
    if (lf.lfUnderline) {
        lf.lfUnderline = 0;
        font->decorations |= 1;
    }
    if (lf.lfStrikeOut) {
        lf.lfStrikeOut = 0;
        font->decorations |= 2;
    }
    font->lastStatus = gp::GdipCreateFontFromLogfontA(m_target, &lf, font->font.Out());
    if (font->lastStatus == Ok && font->font) {
        TakeFontMetrics(lf, *font);
        m_fontRef = std::move(font);
        return;
    }
    font->font.Detach();
    GpFontCollection* collection = ViewerFontCollection::Get();
    if (collection && ViewerFontCollection::HasFamilies() && MakeFontFromCollection(lf, collection, *font)) {
        m_fontRef = std::move(font);
        return;
    }
    // The DC's current font is the page's font: its file goes into the collection.
    const DWORD size = ::GetFontData(m_target, 0, 0, nullptr, 0);
    // GDI_ERROR means the font has no file data to give, as with bitmap fonts. Files above 64 MB
    // are not loaded.
    if (collection && size != GDI_ERROR && size > 0 && size <= 64u * 1024 * 1024) {
        std::vector<BYTE> file(size);
        if (::GetFontData(m_target, 0, 0, file.data(), size) == size &&
            gp::GdipPrivateAddMemoryFont(collection, file.data(), static_cast<INT>(size)) == Ok &&
            MakeFontFromCollection(lf, collection, *font)) {
            m_fontRef = std::move(font);
            return;
        }
    }
    // Fallback: a TrueType font the system chooses for the face's family.
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfPitchAndFamily |= FamilyBitsOf(lf.lfFaceName);
    font->fallback.Reset(::CreateFontIndirectA(&lf));
    if (!font->fallback) {
        std::strcpy(lf.lfFaceName, (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN ? "Times New Roman" : "Arial");
    } else {
        // The fallback stays selected so that the metrics below are its own. The former font and
        // the DC are kept for the destructor, which undoes this.
        font->pageFont = ::SelectObject(m_target, font->fallback.Get());
        font->fallbackDc = m_target;
        char face[LF_FACESIZE] = {};
        // The face the system really chose replaces the requested one, so GDI+ is asked for that
        // font.
        if (::GetTextFaceA(m_target, LF_FACESIZE, face) > 0) std::memcpy(lf.lfFaceName, face, LF_FACESIZE);
    }
    font->lastStatus = gp::GdipCreateFontFromLogfontA(m_target, &lf, font->font.Out());
    if (font->lastStatus != Ok) font->font.Detach();
    TakeFontMetrics(lf, *font);
    // The font is kept even when GDI+ refused it, with its metrics and lastStatus, so users must
    // test the inner font before drawing.
    m_fontRef = std::move(font);
}

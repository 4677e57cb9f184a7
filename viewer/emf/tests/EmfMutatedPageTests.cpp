// Damaged pages made by changing bytes of sound ones: each refused or drawn,
// with no crash and no GDI object left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "framework/KSubclass.h"
#include "testsupport/GdiCount.h"
#include "viewer/emf/tests/EmfTestPages.h"

using namespace emftest;

namespace {

// A page with most kinds of record GDI writes.
Bytes RichPage() {
    return RecordPage(160, 160, [](HDC dc) {
        // The matching RestoreDC(dc, -1) near the end puts back the pen, brush, font, modes and
        // transform in force here. This also leaves the objects made below unselected by the time
        // they are deleted, since GDI does not delete a pen or brush that is still selected in a
        // DC.
        SaveDC(dc);
        HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
        LOGBRUSH lb = {BS_SOLID, RGB(0, 128, 0), 0};
        // A dash of 6 units and a gap of 2. The 2 passed before the array is its entry count,
        // which must follow its length.
        const DWORD styles[2] = {6, 2};
        HPEN user = ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT, 2, &lb, 2, styles);
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0));
        // CreateBitmap wants each row padded to a 16-bit boundary, so a row of 8 one-bit pixels
        // takes a whole WORD with its pixels in the low byte. 0xAA and 0x55 in turn make a
        // checkerboard.
        const WORD bits[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
        HBITMAP mono = CreateBitmap(8, 8, 1, 1, bits);
        HBRUSH pattern = CreatePatternBrush(mono);
        SelectObject(dc, dash);
        SelectObject(dc, hatch);
        const POINT poly[4] = {{10, 10}, {60, 15}, {40, 60}, {5, 40}};
        Polygon(dc, poly, 4);
        Polyline(dc, poly, 4);
        PolyBezier(dc, poly, 4);
        // Two figures of four points, and the counts must add up to the 8 points below. The second
        // lies wholly inside the first, so the default alternate fill mode leaves it as a hole.
        const INT counts[2] = {4, 4};
        const POINT two[8] = {{70, 10}, {150, 10}, {150, 70}, {70, 70}, {90, 30}, {130, 30}, {130, 50}, {90, 50}};
        PolyPolygon(dc, two, counts, 2);
        SelectObject(dc, user);
        SelectObject(dc, pattern);
        RoundRect(dc, 10, 80, 70, 120, 10, 10);
        Arc(dc, 80, 80, 150, 150, 150, 115, 115, 80);
        Chord(dc, 80, 80, 150, 150, 80, 115, 115, 150);
        Pie(dc, 10, 120, 50, 158, 50, 140, 30, 120);
        AngleArc(dc, 120, 120, 20, 0, 90);
        BeginPath(dc);
        MoveToEx(dc, 20, 20, nullptr);
        LineTo(dc, 60, 60);
        LineTo(dc, 20, 60);
        CloseFigure(dc);
        EndPath(dc);
        StrokeAndFillPath(dc);
        HRGN rgn = CreateEllipticRgn(100, 100, 150, 150);
        FillRgn(dc, rgn, hatch);
        FrameRgn(dc, rgn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2);
        InvertRgn(dc, rgn);
        // The clip shrinks to the ellipse from 100 to 150, inside which the text at (120, 130) is
        // placed. It must be lifted again before the pictures, which lie to the left of it.
        ExtSelectClipRgn(dc, rgn, RGN_AND);
        // The angles are in tenths of a degree, so 900 turns the line of text by 90 degrees. A
        // negative height asks for the height of the characters rather than of the cell.
        HFONT font = CreateFontW(-14, 0, 900, 900, FW_BOLD, 1, 1, 0, GB2312_CHARSET, 0, 0, 0, 0, L"宋体");
        SelectObject(dc, font);
        SetTextAlign(dc, TA_BASELINE | TA_CENTER);
        TextOutW(dc, 120, 130, L"宗谱", 2);
        ExtSelectClipRgn(dc, nullptr, RGN_COPY);
        // A 24-bit picture: Wine's recorder writes an 8-bit StretchDIBits that
        // DeleteEnhMetaFile then trips over.
        const Dib picture = MakeDib(
            16, 16, [](int x, int y) { return RGB(x * 16, 255 - y * 16, 90); }, 32);
        BITMAPINFO info = {};
        info.bmiHeader = picture.header;
        StretchDIBits(dc, 5, 125, 30, 30, 0, 0, 16, 16, picture.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        StretchDIBits(dc, 40, 125, 16, 16, 0, 0, 16, 16, picture.pixels.data(), &info, DIB_RGB_COLORS, SRCINVERT);
        // The mode comes before the extents, because GDI ignores extents set in a mode with fixed
        // units such as the default MM_TEXT. 200 window units on 100 viewport units draw
        // everything after this at half size.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 200, 200, nullptr);
        SetViewportExtEx(dc, 100, 100, nullptr);
        // SetWorldTransform fails unless the DC is already in GM_ADVANCED.
        SetGraphicsMode(dc, GM_ADVANCED);
        // A pure rotation, as 0.8 squared plus 0.6 squared is 1, then a shift of 10 to the right.
        // The rectangle's corner (10, 10) goes to x = 8 - 6 + 10 = 12 and y = 6 + 8 = 14, which
        // the extents above halve to (6, 7).
        const XFORM turn = {0.8f, 0.6f, -0.6f, 0.8f, 10, 0};
        SetWorldTransform(dc, &turn);
        Rectangle(dc, 10, 10, 50, 50);
        RestoreDC(dc, -1);
        SetPixelV(dc, 3, 3, RGB(1, 2, 3));
        DeleteObject(rgn);
        DeleteObject(font);
        DeleteObject(pattern);
        DeleteObject(mono);
        DeleteObject(hatch);
        DeleteObject(user);
        DeleteObject(dash);
    });
}

// A page of the records GDI does not write the same way: brushes of records
// 93 and 94, the blits with a mask, transparency or alpha, a gradient.
Bytes HandPage() {
    const Dib dib = MakeDib(12, 12, [](int x, int y) { return RGB(x * 20, y * 20, (x + y) * 10); });
    const XFORM identity = {1, 0, 0, 1, 0, 0};
    // Header, two colours and rows lie back to back without padding, 40 + 8 + 32 bytes, so the
    // whole struct can be appended to a record as one block. The offsets in monoFields rely on
    // this layout.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
        DWORD rows[8];
    } mono = {{sizeof(BITMAPINFOHEADER), 8, 8, 1, 1, BI_RGB, 0, 0, 0, 0, 0},
              {{0, 0, 0, 0}, {255, 255, 255, 0}},
              {0xAA000000, 0x55000000, 0xAA000000, 0x55000000, 0xAA000000, 0x55000000, 0xAA000000, 0x55000000}};
    // The handle index, the colour usage, then offset and size of the header with its colours and
    // offset and size of the bits. Offsets count from the start of the record: 8 bytes of type and
    // size plus these six DWORDs make 32, and the bits follow at 32 + 48 = 80.
    const DWORD monoFields[6] = {1, DIB_RGB_COLORS, 32, sizeof(BITMAPINFOHEADER) + 8, 32 + sizeof(BITMAPINFOHEADER) + 8,
                                 32};
    // Header and pixels are joined in one buffer, since RecordBytes is given a single block to put
    // after the fixed fields.
    Bytes packed(sizeof(BITMAPINFOHEADER) + dib.pixels.size() * 4);
    std::memcpy(packed.data(), &dib.header, sizeof dib.header);
    std::memcpy(packed.data() + sizeof dib.header, dib.pixels.data(), dib.pixels.size() * 4);
    // The same six fields for handle 2. This picture has no colour table, so its bits start right
    // behind the 40-byte header, at 32 + 40 = 72.
    const DWORD dibFields[6] = {
        2, DIB_RGB_COLORS, 32, sizeof(BITMAPINFOHEADER), 32 + sizeof(BITMAPINFOHEADER), DWORD(dib.pixels.size() * 4)};
    // Builds a record from DWORD fields alone; the size handed on is in bytes, hence the factor of
    // 4.
    auto rec = [](DWORD type, std::initializer_list<DWORD> f) {
        std::vector<DWORD> v(f);
        return RecordBytes(type, v.data(), v.size() * 4);
    };
    // A mask blit: the mask 1 bit deep, 12 x 12.
    Bytes maskBlit = BlitRecord<EMRMASKBLT>(
        EMR_MASKBLT, dib,
        [&](EMRMASKBLT& r) {
            r.xDest = 60, r.yDest = 10, r.cxDest = 12, r.cyDest = 12, r.dwRop = 0xAACC0020, r.xformSrc = identity;
        },
        &EMRMASKBLT::offBmiSrc, &EMRMASKBLT::cbBmiSrc, &EMRMASKBLT::offBitsSrc, &EMRMASKBLT::cbBitsSrc);
    {
        // The mask goes behind everything BlitRecord has written, so the old length of the record
        // is also the offset of the mask's header.
        const size_t at = maskBlit.size();
        maskBlit.resize(at + sizeof mono);
        mono.h.biWidth = 12, mono.h.biHeight = 12;
        std::memcpy(maskBlit.data() + at, &mono, sizeof(BITMAPINFOHEADER) + 8);
        // Taken only after the resize, which may move the vector's storage and leave an earlier
        // pointer dangling.
        auto* r = reinterpret_cast<EMRMASKBLT*>(maskBlit.data());
        r->offBmiMask = DWORD(at), r->cbBmiMask = sizeof(BITMAPINFOHEADER) + 8;
        r->offBitsMask = DWORD(at + sizeof(BITMAPINFOHEADER) + 8), r->cbBitsMask = 12 * 4;
        r->emr.nSize = DWORD(maskBlit.size());
        // The struct was lent to the mask as a 12 x 12 header. The brush record at the end is
        // built from it too and describes 8 x 8 pixels, so the size must go back before then.
        mono.h.biWidth = 8, mono.h.biHeight = 8;
    }
    // Serves three record types that share the field layout of EMRSTRETCHBLT. What dwRop means
    // depends on the type: the colour left out for TRANSPARENTBLT, the blend settings for
    // ALPHABLEND, a raster operation for STRETCHBLT. Each call doubles the 12 x 12 picture to 24 x
    // 24, and the x values 10, 40 and 70 keep the three results apart.
    auto stretch = [&](DWORD type, DWORD rop, LONG x) {
        return BlitRecord<EMRSTRETCHBLT>(
            type, dib,
            [&](EMRSTRETCHBLT& r) {
                r.xDest = x, r.yDest = 40, r.cxDest = 24, r.cyDest = 24, r.cxSrc = 12, r.cySrc = 12, r.dwRop = rop;
                r.xformSrc = identity;
            },
            &EMRSTRETCHBLT::offBmiSrc, &EMRSTRETCHBLT::cbBmiSrc, &EMRSTRETCHBLT::offBitsSrc, &EMRSTRETCHBLT::cbBitsSrc);
    };
    Bytes plg = BlitRecord<EMRPLGBLT>(
        EMR_PLGBLT, dib,
        [&](EMRPLGBLT& r) {
            // The images of the picture's upper left, upper right and lower left corners. The
            // fourth follows as b + c - a, here (135, 150), so the whole figure stays on the 160 x
            // 160 page.
            r.aptlDest[0] = {100, 100}, r.aptlDest[1] = {140, 110}, r.aptlDest[2] = {95, 140};
            r.cxSrc = 12, r.cySrc = 12, r.xformSrc = identity;
        },
        &EMRPLGBLT::offBmiSrc, &EMRPLGBLT::cbBmiSrc, &EMRPLGBLT::offBitsSrc, &EMRPLGBLT::cbBitsSrc);
    // Four DWORDs of bounds, then 3 vertices, 1 triangle and the mode. Each vertex takes four
    // DWORDs: x, y and two pairs of 16-bit channels with red and blue in the low halves, so
    // 0xFF000000 in the first pair is full green. The last three numbers are the triangle's vertex
    // indices.
    Bytes gradient =
        rec(EMR_GRADIENTFILL,
            {0,   0, 0,          0, 3, 1, GRADIENT_FILL_TRIANGLE, 10, 100, 0xFF000000, 0, 60, 100, 0xFF00, 0xFF00, 30,
             150, 0, 0xFF000000, 0, 1, 2});
    // Order matters among these records: a brush is created before it is selected, and handle 1 is
    // deleted only after handle 2 has taken its place in the DC. Handle 1 paints one rectangle
    // before the text colour changes and one after, because a monochrome pattern brush takes its
    // colours from the DC.
    return PageBuilder(160, 160, 4)
        .Raw(RecordBytes(EMR_CREATEMONOBRUSH, monoFields, sizeof monoFields, &mono, sizeof mono))
        .Raw(RecordBytes(EMR_CREATEDIBPATTERNBRUSHPT, dibFields, sizeof dibFields, packed.data(), packed.size()))
        .Raw(rec(EMR_SELECTOBJECT, {1}))
        .Raw(rec(EMR_RECTANGLE, {0, 0, 50, 30}))
        .Raw(rec(EMR_SETTEXTCOLOR, {0x0000FF}))
        .Raw(rec(EMR_RECTANGLE, {0, 30, 50, 60}))
        .Raw(rec(EMR_SELECTOBJECT, {2}))
        .Raw(rec(EMR_ELLIPSE, {0, 60, 50, 90}))
        .Raw(rec(EMR_SETBKMODE, {TRANSPARENT}))
        .Raw(maskBlit)
        .Raw(stretch(EMR_TRANSPARENTBLT, 0x000000, 10))
        .Raw(stretch(EMR_ALPHABLEND, 0x00800000, 40))
        .Raw(stretch(EMR_STRETCHBLT, SRCAND, 70))
        .Raw(plg)
        .Raw(gradient)
        .Raw(rec(EMR_DELETEOBJECT, {1}))
        .Finish();
}

// Deterministic bytes for one seed.
struct Random {
    std::uint64_t state;
    // The multiplication, which wraps modulo 2^64, spreads neighbouring seeds far apart, so that
    // seeds 1 and 2 do not start from nearly equal states.
    explicit Random(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Only the upper 31 bits are handed out. The low bits of a generator modulo a power of two
        // repeat after a few steps, and callers take small remainders such as % 3 and % 4, which
        // would show that.
        return std::uint32_t(state >> 33);
    }
};

// Returns a damaged copy of the same length and leaves the base alone. The seed fixes every
// choice, so a failing page can be made again from its number, but adding, dropping or reordering
// a call to Next changes the pages of all seeds. The base must be longer than ENHMETAHEADER, or
// the remainder for the offset would divide by zero. One to four changes are tried, and they may
// hit the same place.
Bytes Mutated(const Bytes& base, std::uint64_t seed) {
    Random rng(seed);
    Bytes page = base;
    const int changes = 1 + int(rng.Next() % 4);
    for (int k = 0; k < changes; ++k) {
        // Mostly the records; now and then the header.
        const size_t from = rng.Next() % 16 == 0 ? 0 : sizeof(ENHMETAHEADER);
        // The remainder keeps the offset below page.size(). With from at 0 the whole page is in
        // range, not the header alone.
        const size_t at = from + rng.Next() % (page.size() - from);
        switch (rng.Next() % 3) {
        case 0:
            page[at] = BYTE(rng.Next());
            break;
        case 1:
            // Flips exactly one bit, so unlike a random byte this never writes back the value that
            // was there.
            page[at] ^= BYTE(1u << (rng.Next() % 8));
            break;
        default: {
            // Limits and small numbers that sizes, counts, offsets and handle indices are likely
            // to trip over. 0xFFFFFFFF also reads as -1, and 0x80000000 as the lowest LONG.
            static const DWORD values[] = {0, 1, 2, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x10000, 0xFFFF, 40, 100000};
            // Record fields are DWORDs on 4-byte boundaries, so rounding down replaces one whole
            // field instead of parts of two: offset 110 becomes 108.
            const size_t aligned = at & ~size_t(3);
            // Guards the tail of a page whose length is not a multiple of 4. The break leaves the
            // switch, so this change is simply spent.
            if (aligned + 4 > page.size()) break;
            const DWORD v = values[rng.Next() % (sizeof values / sizeof values[0])];
            std::memcpy(page.data() + aligned, &v, 4);
            break;
        }
        }
    }
    return page;
}

// 10,000 seeds in four quarters, one to each shard of the test program (a
// quarter takes about a minute under Wine).
constexpr int kPages = 10000, kQuarters = 4;

// The parameter is the quarter of the seeds to run, 0 to 3.
class MutatedPages : public ::testing::TestWithParam<int> {};

TEST_P(MutatedPages, AreRefusedOrDrawnWithoutLeaks) {
    // Only the first two are damaged: below, even seeds take RichPage and odd ones HandPage. The
    // third, with no records added, is just drawn once before the counting starts.
    const Bytes bases[3] = {RichPage(), HandPage(), PageBuilder(120, 120).Finish()};
    testsupport::PixelCanvas canvas(80, 80, RGB(255, 255, 255));
    for (const Bytes& b : bases) ASSERT_EQ(Render(b, canvas), kEmfPageDrawn);  // first use of every system part
    // Counted after the sound pages are drawn, so that objects the system makes once and keeps are
    // not taken for leaks.
    const unsigned before = testsupport::LiveGdiObjects();
    int drawn = 0, refused = 0;
    // Quarter 1, for example, runs seeds 2500 up to but not including 5000.
    const int first = GetParam() * (kPages / kQuarters), last = first + kPages / kQuarters;
    for (int seed = first; seed < last; ++seed) {
        const Bytes page = Mutated(bases[seed % 2], std::uint64_t(seed));
        const int result = Render(page, canvas);
        if (result == -1 || result == kEmfPageRefused)
            ++refused;
        else
            ++drawn;
    }
    // Compared once for the whole quarter, so one object left by one page is enough to fail; the
    // message gives the range of seeds to search. Equality also catches an object deleted that was
    // there before.
    EXPECT_EQ(testsupport::LiveGdiObjects(), before) << "pages " << first << " to " << last - 1;
    // The damage reached both the refusal and the drawing paths.
    EXPECT_GT(drawn, kPages / kQuarters / 4);
    EXPECT_GT(refused, 0);
}

// Range leaves out its upper end, which gives the quarters 0 to 3 that the seed arithmetic
// expects.
INSTANTIATE_TEST_SUITE_P(Quarters, MutatedPages, ::testing::Range(0, kQuarters));

// A page of the figure records completed last: drawn figures of every point
// type, rectangle gradients, paths flattened, widened and made the clip, and a
// flood fill inside a closed outline.
Bytes FigurePage() {
    return RecordPage(160, 160, [](HDC dc) {
        HPEN pen = CreatePen(PS_SOLID, 6, RGB(0, 0, 255));
        HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 160, 0));
        SelectObject(dc, pen);
        SelectObject(dc, hatch);
        const POINT drawn[6] = {{100, 5}, {150, 5}, {150, 40}, {110, 20}, {130, 30}, {140, 60}};
        // PT_BEZIERTO points come in threes, two control points and an end point, so the last
        // three entries make a single curve.
        const BYTE kinds[6] = {PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO};
        PolyDraw(dc, drawn, kinds, 6);
        TRIVERTEX ramp[2] = {{60, 60, 0xFF00, 0, 0, 0}, {100, 100, 0, 0, 0xFF00, 0}};
        // The indices of the upper left and lower right vertices in ramp. Both fills below cover
        // the same square from 60 to 100, one running red to blue across it and the other down it.
        GRADIENT_RECT whole = {0, 1};
        GdiGradientFill(dc, ramp, 2, &whole, 1, GRADIENT_FILL_RECT_H);
        GdiGradientFill(dc, ramp, 2, &whole, 1, GRADIENT_FILL_RECT_V);
        BeginPath(dc);
        Arc(dc, 20, 90, 60, 130, 60, 110, 40, 90);
        // FlattenPath, WidenPath and FillPath work on a finished path only, so the bracket has to
        // close first. Flattening and widening replace the path in place, the latter with the
        // outline that the 6-wide pen would draw, and FillPath uses it up.
        EndPath(dc);
        FlattenPath(dc);
        WidenPath(dc);
        FillPath(dc);
        // Saved so that the RestoreDC below takes the elliptical clip off again; otherwise the
        // later figures would be cut to it.
        SaveDC(dc);
        BeginPath(dc);
        Ellipse(dc, 60, 60, 120, 120);
        EndPath(dc);
        SelectClipPath(dc, RGN_AND);
        Rectangle(dc, 50, 50, 130, 130);
        RestoreDC(dc, -1);
        // Drawn without a brush, so the inside is left for the flood fill, which starts at (135,
        // 15) within this outline. The fill stops at RGB(0, 0, 255), so that value must stay equal
        // to the pen's colour.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 120, 5, 155, 30);
        SelectObject(dc, hatch);
        ExtFloodFill(dc, 135, 15, RGB(0, 0, 255), FLOODFILLBORDER);
        BeginPath(dc);
        Rectangle(dc, 10, 10, 50, 50);
        EndPath(dc);
        StrokeAndFillPath(dc);
        // Stock objects go in first because the pen and brush are still selected, and there is no
        // outer SaveDC here to undo that.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(pen);
        DeleteObject(hatch);
    });
}

// The parameter is again a quarter of the seeds, here applied to the single base FigurePage.
class MutatedFigurePages : public ::testing::TestWithParam<int> {};

TEST_P(MutatedFigurePages, AreRefusedOrDrawnWithoutLeaks) {
    const Bytes base = FigurePage();
    testsupport::PixelCanvas canvas(80, 80, RGB(255, 255, 255));
    ASSERT_EQ(Render(base, canvas), kEmfPageDrawn);
    const unsigned before = testsupport::LiveGdiObjects();
    int drawn = 0, refused = 0;
    const int first = GetParam() * (kPages / kQuarters), last = first + kPages / kQuarters;
    for (int seed = first; seed < last; ++seed) {
        // The shift gives seeds 77777 to 87776, so the random sequences differ from those of
        // MutatedPages. It has to be added to the numbers in the failure message when a page is
        // made again.
        const int result = Render(Mutated(base, std::uint64_t(seed) + 77777), canvas);
        (result == -1 || result == kEmfPageRefused ? refused : drawn)++;
    }
    EXPECT_EQ(testsupport::LiveGdiObjects(), before) << "pages " << first << " to " << last - 1;
    // More than a quarter of the pages, 2500 / 4 = 625, must be drawn; otherwise the damage would
    // mostly be turned away early and the drawing code hardly tested.
    EXPECT_GT(drawn, kPages / kQuarters / 4);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Quarters, MutatedFigurePages, ::testing::Range(0, kQuarters));

// Hostile pages the mutation seldom makes: each built to reach one weak spot.

// A blit record of type T whose picture is an 8 x 8 four-bit DIB with
// DIB_PAL_COLORS: its 16 colour-table entries are 16-bit indices into the DC's
// palette, all the given index, and every pixel takes entry 0. (Wine takes an
// index modulo the table's entry count, so the table is whole.)
template <class T>
Bytes PaletteIndexBlit(DWORD type, WORD index, const std::function<void(T&)>& fill) {
    // Laid out as the record needs it: a 40-byte header and 16 two-byte entries, 72 bytes without
    // padding.
    struct {
        BITMAPINFOHEADER h;
        WORD table[16];
    } info = {{sizeof(BITMAPINFOHEADER), 8, 8, 1, 4, BI_RGB, 0, 0, 0, 16, 0}, {}};
    for (WORD& entry : info.table) entry = index;
    // Eight 4-bit pixels fill one DWORD, so a row needs no padding, and zero bits make each pixel
    // name entry 0.
    const DWORD rows[8] = {};
    T r = {};
    r.emr.iType = type;
    // The caller sets the geometry and dwRop here. Usage, offsets and sizes are written
    // afterwards, so a callback cannot upset the layout built below.
    fill(r);
    r.iUsageSrc = DIB_PAL_COLORS;
    // Offsets count from the start of the record, which holds T, then the 72 bytes of info, then
    // the 32 bytes of rows. The three copies below must keep that order.
    r.offBmiSrc = sizeof(T), r.cbBmiSrc = sizeof info;
    r.offBitsSrc = sizeof(T) + sizeof info, r.cbBitsSrc = sizeof rows;
    r.emr.nSize = DWORD(sizeof(T) + sizeof info + sizeof rows);
    Bytes b(r.emr.nSize);
    std::memcpy(b.data(), &r, sizeof r);
    std::memcpy(b.data() + sizeof r, &info, sizeof info);
    std::memcpy(b.data() + sizeof r + sizeof info, rows, sizeof rows);
    return b;
}

struct PaletteBlitCase {
    const char* name;
    // Takes the index as an argument because the test picks it from the system's palette only when
    // it runs.
    std::function<Bytes(WORD)> record;
};

class PaletteIndexPictures : public ::testing::TestWithParam<PaletteBlitCase> {};

// GDI+ reads a DIB's colour table as 4-byte entries; the 2-byte indices of
// DIB_PAL_COLORS are the DC's palette colours and must come from it, never be
// read as colours (nor past the table the record holds).
TEST_P(PaletteIndexPictures, DrawTheirPaletteColour) {
    PALETTEENTRY entries[20] = {};
    ASSERT_EQ(GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 20, entries), 20u);
    // A colour of the default palette far from the white paper and from what
    // the index bytes would give read as a colour (near black).
    WORD index = 0;
    // Stops at the first entry that fits; 0 stands for none found, which is why the search starts
    // at 1.
    for (WORD i = 1; i < 16 && !index; ++i) {
        const COLORREF c = RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
        if (Distance(c, RGB(255, 255, 255)) > 150 && Distance(c, RGB(0, 0, 0)) > 150) index = i;
    }
    ASSERT_NE(index, 0);
    const COLORREF expected = RGB(entries[index].peRed, entries[index].peGreen, entries[index].peBlue);
    const Bytes page = PageBuilder(80, 80).Raw(GetParam().record(index)).Finish();
    testsupport::PixelCanvas canvas(80, 80, RGB(255, 255, 255));
    ASSERT_EQ(Render(page, canvas), kEmfPageDrawn);
    // (30, 30) is the middle of the square from 10 to 50 that each case draws.
    EXPECT_TRUE(Near(canvas.At(30, 30), expected)) << std::hex << canvas.At(30, 30) << " for " << expected;
}

const XFORM kIdentity = {1, 0, 0, 1, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    HostilePages, PaletteIndexPictures,
    ::testing::Values(
        PaletteBlitCase{"transparentBlt",
                        [](WORD i) {
                            return PaletteIndexBlit<EMRTRANSPARENTBLT>(EMR_TRANSPARENTBLT, i, [](EMRTRANSPARENTBLT& r) {
                                r.xDest = 10, r.yDest = 10, r.cxDest = 40, r.cyDest = 40;
                                r.cxSrc = 8, r.cySrc = 8, r.xformSrc = kIdentity;
                                // This differs from the colour the test picks, which is far from
                                // black, so none of the picture's pixels drop out.
                                r.dwRop = RGB(1, 2, 3);  // the transparent colour
                            });
                        }},
        PaletteBlitCase{"alphaBlend",
                        [](WORD i) {
                            return PaletteIndexBlit<EMRALPHABLEND>(EMR_ALPHABLEND, i, [](EMRALPHABLEND& r) {
                                r.xDest = 10, r.yDest = 10, r.cxDest = 40, r.cyDest = 40;
                                r.cxSrc = 8, r.cySrc = 8, r.xformSrc = kIdentity;
                                // Full opacity, so the white paper does not mix into the expected
                                // colour.
                                r.dwRop = 0x00FF0000;  // constant alpha 255
                            });
                        }},
        PaletteBlitCase{"plgBltWithoutMask",
                        [](WORD i) {
                            return PaletteIndexBlit<EMRPLGBLT>(EMR_PLGBLT, i, [](EMRPLGBLT& r) {
                                // An upright square from 10 to 50, like the other cases. The mask
                                // fields keep the zeros from T r = {}, so the record has no mask.
                                r.aptlDest[0] = {10, 10}, r.aptlDest[1] = {50, 10}, r.aptlDest[2] = {10, 50};
                                r.cxSrc = 8, r.cySrc = 8, r.xformSrc = kIdentity;
                            });
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// A page of the SAVEDC and RESTOREDC records given (RESTOREDC with its level).
Bytes SavePage(const std::vector<std::pair<DWORD, LONG>>& records) {
    PageBuilder page(60, 60);
    // Records name a stock object by its number with the top bit set instead of by a table index.
    // The brush is selected before the page's first SAVEDC, so going back to any of the page's own
    // saved states keeps it, and the final rectangle shows black on the white canvas.
    const DWORD blackBrush = 0x80000000u | BLACK_BRUSH;
    page.Record(EMR_SELECTOBJECT, &blackBrush, sizeof blackBrush);
    for (const auto& [type, level] : records) {
        if (type == EMR_SAVEDC)
            page.Record(EMR_SAVEDC);
        else
            page.Record(EMR_RESTOREDC, &level, sizeof level);
    }
    return page.Raw(RecordBytes(EMR_RECTANGLE, std::vector<LONG>{5, 5, 50, 50}.data(), 16)).Finish();
}

std::vector<std::pair<DWORD, LONG>> Saves(int n) {
    return std::vector<std::pair<DWORD, LONG>>(size_t(n), {EMR_SAVEDC, 0});
}
std::vector<std::pair<DWORD, LONG>> operator+(std::vector<std::pair<DWORD, LONG>> a,
                                              const std::vector<std::pair<DWORD, LONG>>& b) {
    // The left side is a by-value copy, so a chain of + leaves its operands unchanged.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct SaveCase {
    const char* name;
    std::vector<std::pair<DWORD, LONG>> records;
    // The answer expected both from CheckEmfPage and from the player.
    bool accepted;
};

class SavedStates : public ::testing::TestWithParam<SaveCase> {};

// Each SAVEDC copies the DC's and the renderer's state: a page that nests them
// without bound would exhaust memory, so it is refused whole, as other bad
// pages are; the depth counts as GDI counts it, not the number of records.
TEST_P(SavedStates, NestedBeyondTheBoundAreRefused) {
    const Bytes page = SavePage(GetParam().records);
    EXPECT_EQ(CheckEmfPage(page.data(), page.size()), GetParam().accepted);
    // The player refuses the page itself, whoever made its handle.
    HENHMETAFILE mf = SetEnhMetaFileBits(UINT(page.size()), page.data());
    ASSERT_NE(mf, nullptr);
    testsupport::PixelCanvas canvas(60, 60, RGB(255, 255, 255));
    EmfPagePlayer player;
    const RECT frame = {0, 0, 60, 60};
    EXPECT_EQ(player.RenderEmfPage(canvas.Dc(), mf, &frame), GetParam().accepted ? kEmfPageDrawn : kEmfPageRefused);
    DeleteEnhMetaFile(mf);
    // A refused page draws nothing; an accepted one its rectangle.
    EXPECT_EQ(canvas.At(30, 30) == RGB(255, 255, 255), !GetParam().accepted);
}

const std::pair<DWORD, LONG> kBack{EMR_RESTOREDC, -1};
const int kMax = kEmfMaxSavedStates;

// Restoring level 1, the oldest state, drops all the saved ones, so kMax more fit afterwards.
// Levels -(kMax + 1), kMax + 1 and 0 name no saved state and leave the depth at kMax, so the one
// save after them goes over the bound.
INSTANTIATE_TEST_SUITE_P(
    HostilePages, SavedStates,
    ::testing::Values(SaveCase{"atTheBound", Saves(kMax), true}, SaveCase{"oneBeyond", Saves(kMax + 1), false},
                      SaveCase{"manyInTurn",
                               Saves(kMax) +
                                   [] {
                                       std::vector<std::pair<DWORD, LONG>> v;
                                       // Even steps restore and odd steps save, so the depth
                                       // swings between kMax - 1 and kMax while the count of
                                       // SAVEDC records goes well past the bound.
                                       for (int i = 0; i < 3 * kMax; ++i)
                                           v.push_back(i % 2 ? std::pair<DWORD, LONG>{EMR_SAVEDC, 0} : kBack);
                                       return v;
                                   }(),
                               true},
                      SaveCase{"relativeRestoreMakesRoom", Saves(kMax) + std::vector{kBack} + Saves(1), true},
                      SaveCase{"absoluteRestoreMakesRoom",
                               Saves(kMax) + std::vector{std::pair<DWORD, LONG>{EMR_RESTOREDC, 1}} + Saves(kMax), true},
                      SaveCase{"restoreOfNoLevelMakesNone",
                               Saves(kMax) +
                                   std::vector{std::pair<DWORD, LONG>{EMR_RESTOREDC, -(kMax + 1)},
                                               std::pair<DWORD, LONG>{EMR_RESTOREDC, kMax + 1},
                                               std::pair<DWORD, LONG>{EMR_RESTOREDC, 0}} +
                                   Saves(1),
                               false}),
    [](const auto& info) { return std::string(info.param.name); });

// A renderer whose rectangles fail fatally.
class ThrowingRenderer : public EmfPageRenderer {
public:
    // The player takes ownership of the renderer, so the count lives with the test and is held by
    // reference; it must outlive the renderer.
    ThrowingRenderer(int& rectangles, std::function<void()> fail) : m_rectangles(rectangles), m_fail(std::move(fail)) {}
    void OnRectangle(const RECTL*) override {
        // Counted before the throw, so the failing call is included and a walk that stops at once
        // gives exactly 1.
        ++m_rectangles;
        m_fail();
    }

private:
    int& m_rectangles;
    std::function<void()> m_fail;
};

struct ThrowCase {
    const char* name;
    std::function<void()> fail;
    // The code expected both from TakeParkedFatal and in the quit message.
    int parked;
};

class ThrownThroughTheWalk : public ::testing::TestWithParam<ThrowCase> {};

// The walk is an entry from the system into our code: what a record throws is
// parked with a quit posted and ends the walk, never unwinding through the
// system's enumeration.
TEST_P(ThrownThroughTheWalk, IsParkedAndEndsThePage) {
    int stale;
    // Empties out whatever an earlier test left parked, so the code read at the end can only come
    // from this page.
    while (TakeParkedFatal(&stale)) {}
    // Two rectangles, so that a walk going on past the first failure would show as a count of 2.
    const Bytes page = PageBuilder(40, 40)
                           .Raw(RecordBytes(EMR_RECTANGLE, std::vector<LONG>{1, 1, 20, 20}.data(), 16))
                           .Raw(RecordBytes(EMR_RECTANGLE, std::vector<LONG>{5, 5, 30, 30}.data(), 16))
                           .Finish();
    int rectangles = 0;
    EmfPagePlayer player(std::make_unique<ThrowingRenderer>(rectangles, GetParam().fail));
    testsupport::PixelCanvas canvas(40, 40, RGB(255, 255, 255));
    int result = -1;
    EXPECT_NO_THROW(result = Render(page, canvas, &player));
    EXPECT_EQ(result, kEmfPageFailed);
    EXPECT_EQ(rectangles, 1) << "the walk went on after the failure";
    int code = -1;
    EXPECT_TRUE(TakeParkedFatal(&code));
    EXPECT_EQ(code, GetParam().parked);
    MSG msg;
    // The filter looks at WM_QUIT alone, and PM_REMOVE takes it off the thread's queue so that
    // later tests do not meet it. The assertion comes first because msg is not filled in when
    // nothing is found.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM(GetParam().parked));
}

// A thrown int is parked as it is, 77 here, while a standard exception is parked under the general
// code KFatalCode::Exception.
INSTANTIATE_TEST_SUITE_P(HostilePages, ThrownThroughTheWalk,
                         ::testing::Values(ThrowCase{"fatalCode", [] { throw 77; }, 77},
                                           ThrowCase{"outOfMemory", [] { throw std::bad_alloc(); },
                                                     int(KFatalCode::Exception)}),
                         [](const auto& info) { return std::string(info.param.name); });

// PLGBLT of a red picture onto a parallelogram of the given points.
Bytes RedPlgBlt(POINTL a, POINTL b, POINTL c) {
    const Dib red = MakeDib(8, 8, [](int, int) { return RGB(255, 0, 0); });
    return PageBuilder(80, 80)
        .Raw(BlitRecord<EMRPLGBLT>(
            EMR_PLGBLT, red,
            [&](EMRPLGBLT& r) {
                r.aptlDest[0] = a, r.aptlDest[1] = b, r.aptlDest[2] = c;
                r.cxSrc = 8, r.cySrc = 8, r.xformSrc = kIdentity;
            },
            &EMRPLGBLT::offBmiSrc, &EMRPLGBLT::cbBmiSrc, &EMRPLGBLT::offBitsSrc, &EMRPLGBLT::cbBitsSrc))
        .Finish();
}

struct PlgCase {
    const char* name;
    POINTL a, b, c;
    // Whether the picture should show; the page itself counts as drawn either way.
    bool drawn;
};

class PlgBltRange : public ::testing::TestWithParam<PlgCase> {};

// PLGBLT keeps to the coordinate range every other picture path keeps to: a
// parallelogram beyond it draws nothing.
TEST_P(PlgBltRange, FiguresBeyondTheDeviceRangeDrawNothing) {
    const PlgCase& c = GetParam();
    testsupport::PixelCanvas canvas(80, 80, RGB(255, 255, 255));
    // Also for figures out of range: the one record draws nothing, but the page is not refused
    // because of it.
    ASSERT_EQ(Render(RedPlgBlt(c.a, c.b, c.c), canvas), kEmfPageDrawn);
    EXPECT_EQ(Near(canvas.At(20, 20), RGB(255, 0, 0)), c.drawn) << std::hex << canvas.At(20, 20);
}

// 1 << 26 is 67,108,864. In the last case the fourth corner's x is twice 0x7FFFFFFF,
// 4,294,967,294, which a 32-bit sum would turn into a harmless looking -2.
INSTANTIATE_TEST_SUITE_P(
    HostilePages, PlgBltRange,
    ::testing::Values(PlgCase{"onThePage", {0, 0}, {80, 0}, {0, 80}, true},
                      PlgCase{"farCorners", {0, 0}, {1 << 26, 0}, {0, 1 << 26}, false},
                      // Three corners within the range, the fourth (b + c - a) at 48,000,000.
                      PlgCase{"fourthCornerBeyond", {-16000000, 0}, {16000000, 0}, {16000000, 80}, false},
                      PlgCase{"cornersThatWrap", {0, 0}, {0x7FFFFFFF, 0}, {0x7FFFFFFF, 0x7FFFFFFF}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

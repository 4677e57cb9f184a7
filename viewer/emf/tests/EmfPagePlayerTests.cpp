// Which record reaches which renderer operation with which fields, and what
// happens to pages and records that do not hold together.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>

#include "viewer/emf/tests/EmfTestPages.h"

using namespace emftest;

namespace {

// Starts the rendering library once for the whole test program and ends it after the last test.
// The assertion makes a failed start a fatal set-up failure, so GoogleTest doesn't go on to tests
// that would fail for an unrelated reason.
class GdiplusEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(StartEmfRendering()); }
    void TearDown() override { EndEmfRendering(); }
};
// The variable exists only so that its initializer runs before main and registers the environment
// ahead of RUN_ALL_TESTS. GoogleTest takes ownership of the object and deletes it, so nothing here
// may.
const auto* const g_gdiplus = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

// Text past 511 characters is cut off, and the result is still terminated. Longer log lines come
// from appending several results, so the limit applies to one piece and not to a whole line.
// Arguments pass through varargs unchecked, so their types must match the format: %lu for DWORD,
// %ld for LONG.
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Serves both POINTL and the 16-bit POINTS. The casts to long matter because a SHORT passed
// through varargs arrives as int, while the format reads a long. Two points give "2: 1,2 3,4",
// with the count first, so a wrong count shows even when the coordinates look right.
template <class P>
std::string PointList(const P* p, DWORD n) {
    std::string s = Format("%lu:", n);
    for (DWORD i = 0; i < n; ++i) s += Format(" %ld,%ld", long(p[i].x), long(p[i].y));
    return s;
}
// A null rectangle is written as "none", which lets the log tell an absent rectangle from an empty
// one at 0,0,0,0.
std::string RectText(const RECT* r) {
    return r ? Format("%ld,%ld,%ld,%ld", r->left, r->top, r->right, r->bottom) : "none";
}
std::string RectText(const RECTL* r) { return Format("%ld,%ld,%ld,%ld", r->left, r->top, r->right, r->bottom); }
// The rectangles lie directly behind the region header, and nCount says how many to read, so the
// caller must have checked that count. Two rectangles read as "2[0,0,10,10 20,0,30,5]"; a null
// region reads as "none".
std::string RegionText(const RGNDATA* d) {
    if (!d) return "none";
    const RECT* r = reinterpret_cast<const RECT*>(d->Buffer);
    std::string s = Format("%lu[", d->rdh.nCount);
    for (DWORD i = 0; i < d->rdh.nCount; ++i) s += (i ? " " : "") + RectText(&r[i]);
    return s + "]";
}
// The height keeps its sign, so a top-down bitmap would show a negative number here.
std::string DibText(const BITMAPINFO* info) {
    return Format("%ldx%ld", info->bmiHeader.biWidth, info->bmiHeader.biHeight);
}

// A renderer that writes down every operation that reaches it.
class RecordingRenderer : public EmfPageRenderer {
public:
    // Held by reference because the player takes ownership of the renderer, while the test needs
    // the lines afterwards. The vector must outlive the renderer.
    std::vector<std::string>& log;
    explicit RecordingRenderer(std::vector<std::string>& l) : log(l) {}

    // The comma expression logs first and then yields true, which reports to the player that the
    // page was begun.
    bool BeginPage(HDC) override { return log.push_back("BeginPage"), true; }
    void EndPage() override { log.push_back("EndPage"); }
    void OnPolyline(const POINTL* p, DWORD n) override { log.push_back("Polyline " + PointList(p, n)); }
    // The 16-bit forms log under their own names, so a record sent to the wrong variant fails the
    // comparison even if its points are the same.
    void OnPolyline16(const POINTS* p, DWORD n) override { log.push_back("Polyline16 " + PointList(p, n)); }
    void OnPolylineTo(const POINTL* p, DWORD n) override { log.push_back("PolylineTo " + PointList(p, n)); }
    void OnPolylineTo16(const POINTS* p, DWORD n) override { log.push_back("PolylineTo16 " + PointList(p, n)); }
    void OnPolyBezier(const POINTL* p, DWORD n) override { log.push_back("PolyBezier " + PointList(p, n)); }
    void OnPolyBezierTo(const POINTL* p, DWORD n) override { log.push_back("PolyBezierTo " + PointList(p, n)); }
    void OnPolyBezier16(const POINTS* p, DWORD n) override { log.push_back("PolyBezier16 " + PointList(p, n)); }
    void OnPolyBezierTo16(const POINTS* p, DWORD n) override { log.push_back("PolyBezierTo16 " + PointList(p, n)); }
    void OnPolygon(const POINTL* p, DWORD n) override { log.push_back("Polygon " + PointList(p, n)); }
    void OnPolygon16(const POINTS* p, DWORD n) override { log.push_back("Polygon16 " + PointList(p, n)); }
    // The log shows the length of the first run, the number of runs, and then the points of all
    // runs as one list. Later run lengths don't appear. Reading c[0] relies on there being at
    // least one run.
    void OnPolyPolygon(const POINTL* p, DWORD t, const DWORD* c, DWORD n) override {
        log.push_back(Format("PolyPolygon %lu/%lu ", c[0], n) + PointList(p, t));
    }
    void OnPolyPolygon16(const POINTS* p, DWORD t, const DWORD* c, DWORD n) override {
        log.push_back(Format("PolyPolygon16 %lu/%lu ", c[0], n) + PointList(p, t));
    }
    void OnPolyPolyline(const POINTL* p, DWORD t, const DWORD* c, DWORD n) override {
        log.push_back(Format("PolyPolyline %lu/%lu ", c[0], n) + PointList(p, t));
    }
    void OnPolyPolyline16(const POINTS* p, DWORD t, const DWORD* c, DWORD n) override {
        log.push_back(Format("PolyPolyline16 %lu/%lu ", c[0], n) + PointList(p, t));
    }
    // Logs the first and last point types, which is enough to show that the type array starts in
    // the right place. Needs n of at least 1, or t[n - 1] would read outside the array.
    void OnPolyDraw(const POINTL* p, DWORD n, const BYTE* t) override {
        log.push_back("PolyDraw " + PointList(p, n) + Format(" types %d %d", t[0], t[n - 1]));
    }
    void OnPolyDraw16(const POINTS* p, DWORD n, const BYTE* t) override {
        log.push_back("PolyDraw16 " + PointList(p, n) + Format(" types %d %d", t[0], t[n - 1]));
    }
    void OnRectangle(const RECTL* b) override { log.push_back("Rectangle " + RectText(b)); }
    void OnRoundRect(const RECTL* b, int w, int h) override {
        log.push_back("RoundRect " + RectText(b) + Format(" %d,%d", w, h));
    }
    void OnEllipse(const RECTL* b) override { log.push_back("Ellipse " + RectText(b)); }
    void OnAngleArc(const POINTL* c, DWORD r, float s, float w) override {
        log.push_back(Format("AngleArc %ld,%ld %lu %g %g", c->x, c->y, r, s, w));
    }
    void OnArc(const RECTL* b, const POINTL* s, const POINTL* e) override { Arc("Arc", b, s, e); }
    void OnChord(const RECTL* b, const POINTL* s, const POINTL* e) override { Arc("Chord", b, s, e); }
    void OnPie(const RECTL* b, const POINTL* s, const POINTL* e) override { Arc("Pie", b, s, e); }
    void OnArcTo(const RECTL* b, const POINTL* s, const POINTL* e) override { Arc("ArcTo", b, s, e); }
    void FillOpaqueRect(const RECT* r) override { log.push_back("FillOpaqueRect " + RectText(r)); }
    // The advances are reduced to 1 for positive and 0 otherwise, because measured widths depend
    // on the fonts of the machine and would make the expected lines unstable. The array must hold
    // n entries even when the record brought none. Characters beyond ASCII become '?' so that the
    // log stays plain char text.
    void OnExtTextOut(int x, int y, UINT o, const RECT* r, const wchar_t* t, int n, const int* a, float xs,
                      float ys) override {
        std::string text;
        for (int i = 0; i < n; ++i) text += t[i] < 128 ? char(t[i]) : '?';
        std::string adv;
        for (int i = 0; i < n; ++i) adv += Format(i ? ",%d" : "%d", a[i] > 0 ? 1 : 0);
        log.push_back(Format("ExtTextOut %d,%d %x ", x, y, o) + RectText(r) + " '" + text + "' [" + adv +
                      Format("] %g %g", xs, ys));
    }
    // The bits pointer is not logged, since its value changes from run to run. For the transform,
    // the log says only whether one was passed, which separates records that carry a source
    // transform from those that don't.
    void OnStretchDIBits(const RECT* d, const RECT* s, const void*, const BITMAPINFO* i, UINT u, DWORD rop,
                         const XFORM* x) override {
        log.push_back("StretchDIBits " + RectText(d) + " from " + RectText(s) + " " + DibText(i) +
                      Format(" %u %lx %s", u, rop, x ? "xform" : "none"));
    }
    // The mask is logged as present or absent, followed by its origin; the usage, the transform
    // and the background colour are left out of the comparison.
    void OnPlgBlt(const POINTL p[3], const RECT* s, const void*, const BITMAPINFO* i, UINT, const XFORM*, COLORREF,
                  int xm, int ym, const void* mb, const BITMAPINFO*, UINT) override {
        log.push_back("PlgBlt " + PointList(p, 3) + " from " + RectText(s) + " " + DibText(i) +
                      Format(" mask %s %d,%d", mb ? "yes" : "none", xm, ym));
    }
    void OnMaskBlt(const RECT* d, const RECT* s, const void*, const BITMAPINFO* i, UINT, DWORD rop, const XFORM*,
                   COLORREF, int, int, const void* mb, const BITMAPINFO*, UINT) override {
        log.push_back("MaskBlt " + RectText(d) + " from " + RectText(s) + " " + DibText(i) +
                      Format(" %lx mask %s", rop, mb ? "yes" : "none"));
    }
    void OnTransparentBlt(const RECT* d, const RECT* s, const void*, const BITMAPINFO* i, UINT, COLORREF c,
                          const XFORM*, COLORREF) override {
        log.push_back("TransparentBlt " + RectText(d) + " from " + RectText(s) + " " + DibText(i) + Format(" %lx", c));
    }
    void OnAlphaBlend(const RECT* d, const RECT* s, const void*, const BITMAPINFO* i, UINT, DWORD b, const XFORM*,
                      COLORREF) override {
        log.push_back("AlphaBlend " + RectText(d) + " from " + RectText(s) + " " + DibText(i) + Format(" %lx", b));
    }
    void OnSetPixel(int x, int y, COLORREF c) override { log.push_back(Format("SetPixel %d,%d %06lx", x, y, c)); }
    void PatBltRect(const RECT* r, DWORD rop, const XFORM* x) override {
        log.push_back("PatBltRect " + RectText(r) + Format(" %lx %s", rop, x ? "xform" : "none"));
    }
    // Of the vertices, the log holds the count and the position of the first one, so colours and
    // the mesh contents go unchecked here.
    void OnGradientFill(const TRIVERTEX* v, DWORD nv, const void*, DWORD nm, DWORD mode) override {
        log.push_back(Format("GradientFill %lu %lu %lu first %ld,%ld", nv, nm, mode, v[0].x, v[0].y));
    }
    void OnExtFloodFill(const POINTL* p, COLORREF c, DWORD m) override {
        log.push_back(Format("ExtFloodFill %ld,%ld %06lx %lu", p->x, p->y, c, m));
    }
    void OnBeginPath() override { log.push_back("BeginPath"); }
    void OnCloseFigure() override { log.push_back("CloseFigure"); }
    void OnEndPath() override { log.push_back("EndPath"); }
    // The first number tells the uses of a path apart: the "paths" case expects 1 for stroke, 2
    // for fill, 3 for both and 16 for clipping. The second is the region combine mode, 5 being
    // RGN_COPY.
    void UsePath(int what, int mode) override { log.push_back(Format("UsePath %d %d", what, mode)); }
    void OnFlattenPath() override { log.push_back("FlattenPath"); }
    void OnWidenPath() override { log.push_back("WidenPath"); }
    void OnAbortPath() override { log.push_back("AbortPath"); }
    // Handle values differ between runs, so the object type is logged in their place: 1 is a pen,
    // 2 a brush, 6 a font and 11 an extended pen. This also shows that the handle refers to a live
    // object at the time of the call.
    void SelectPen(HGDIOBJ h) override { log.push_back(Format("SelectPen %d", ::GetObjectType(h))); }
    void SelectExtPen(HGDIOBJ h) override { log.push_back(Format("SelectExtPen %d", ::GetObjectType(h))); }
    // A brush's type alone would not tell a solid brush from a hatched one, so the style is read
    // back from the object: 0 is BS_SOLID, 2 is BS_HATCHED.
    void SelectBrush(HGDIOBJ h) override {
        LOGBRUSH lb = {};
        ::GetObjectA(h, sizeof lb, &lb);
        log.push_back(Format("SelectBrush style %u", lb.lbStyle));
    }
    void SelectFont(HGDIOBJ h) override { log.push_back(Format("SelectFont %d", ::GetObjectType(h))); }
    void OnSelectPalette(DWORD i) override { log.push_back(Format("SelectPalette %lx", i)); }
    void OnIntersectClipRect(const RECTL* r) override { log.push_back("IntersectClipRect " + RectText(r)); }
    void OnExcludeClipRect(const RECTL* r) override { log.push_back("ExcludeClipRect " + RectText(r)); }
    void OnOffsetClipRgn(const POINTL* p) override { log.push_back(Format("OffsetClipRgn %ld,%ld", p->x, p->y)); }
    // A null region is a valid argument here: it logs as "none" and stands for a clip reset when
    // the mode is RGN_COPY.
    void OnExtSelectClipRgn(const RGNDATA* d, DWORD, int m) override {
        log.push_back("ExtSelectClipRgn " + RegionText(d) + Format(" %d", m));
    }
    void OnSetMetaRgn() override { log.push_back("SetMetaRgn"); }
    void OnFillRgn(HGDIOBJ b, const RGNDATA* d, DWORD) override {
        log.push_back(Format("FillRgn %d ", ::GetObjectType(b)) + RegionText(d));
    }
    void OnFrameRgn(HGDIOBJ b, int w, int h, const RGNDATA* d, DWORD) override {
        log.push_back(Format("FrameRgn %d %d,%d ", ::GetObjectType(b), w, h) + RegionText(d));
    }
    void OnInvertRgn(const RGNDATA* d, DWORD) override { log.push_back("InvertRgn " + RegionText(d)); }
    void OnPaintRgn(const RGNDATA* d, DWORD) override { log.push_back("PaintRgn " + RegionText(d)); }
    void OnSaveDC() override { log.push_back("SaveDC"); }
    void OnRestoreDC(int l) override { log.push_back(Format("RestoreDC %d", l)); }
    void OnMoveTo(const POINTL* p) override { log.push_back(Format("MoveTo %ld,%ld", p->x, p->y)); }
    void OnSetMapMode(int m) override { log.push_back(Format("SetMapMode %d", m)); }
    void OnSetBkMode(int m) override { log.push_back(Format("SetBkMode %d", m)); }
    void OnSetPolyFillMode(int m) override { log.push_back(Format("SetPolyFillMode %d", m)); }
    void OnSetStretchBltMode(int m) override { log.push_back(Format("SetStretchBltMode %d", m)); }
    void OnSetTextAlign(UINT a) override { log.push_back(Format("SetTextAlign %u", a)); }
    void OnSetRop2(int m) override { log.push_back(Format("SetRop2 %d", m)); }
    void OnSetBkColor(COLORREF c) override { log.push_back(Format("SetBkColor %06lx", c)); }
    void OnSetTextColor(COLORREF c) override { log.push_back(Format("SetTextColor %06lx", c)); }
    void OnSetColorAdjustment(const COLORADJUSTMENT* a) override {
        log.push_back(Format("SetColorAdjustment %u", a->caSize));
    }
    void OnSetArcDirection(int d) override { log.push_back(Format("SetArcDirection %d", d)); }
    void OnSetMiterLimit(float l) override { log.push_back(Format("SetMiterLimit %g", l)); }
    void OnSetBrushOrg(const POINTL* p) override { log.push_back(Format("SetBrushOrg %ld,%ld", p->x, p->y)); }
    void OnSetWorldTransform(const XFORM& x) override {
        log.push_back(Format("SetWorldTransform %g %g %g %g %g %g", x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy));
    }
    // Logs the mode and two of the six coefficients; the full matrix is compared in
    // OnSetWorldTransform.
    void OnModifyWorldTransform(const XFORM& x, DWORD m) override {
        log.push_back(Format("ModifyWorldTransform %lu %g %g", m, x.eM11, x.eDx));
    }
    void OnSetWindowOrg(int x, int y) override { log.push_back(Format("SetWindowOrg %d,%d", x, y)); }
    void OnSetViewportOrg(int x, int y) override { log.push_back(Format("SetViewportOrg %d,%d", x, y)); }
    void OnSetWindowExt(int x, int y) override { log.push_back(Format("SetWindowExt %d,%d", x, y)); }
    void OnSetViewportExt(int x, int y) override { log.push_back(Format("SetViewportExt %d,%d", x, y)); }
    void OnScaleWindowExt(int a, int b, int c, int d) override {
        log.push_back(Format("ScaleWindowExt %d/%d %d/%d", a, b, c, d));
    }
    void OnScaleViewportExt(int a, int b, int c, int d) override {
        log.push_back(Format("ScaleViewportExt %d/%d %d/%d", a, b, c, d));
    }

private:
    // Arc, chord, pie and ArcTo take the same box, start point and end point, so they share one
    // format and differ by the name alone.
    void Arc(const char* name, const RECTL* b, const POINTL* s, const POINTL* e) {
        log.push_back(std::string(name) + " " + RectText(b) + Format(" %ld,%ld %ld,%ld", s->x, s->y, e->x, e->y));
    }
};

// Gives the bit pattern of a float, not its rounded value, so that it can stand among integer
// fields: F(1) is 0x3F800000. A plain DWORD(1.0f) would store 1, which reads back as a tiny
// denormal.
DWORD F(float v) { return std::bit_cast<DWORD>(v); }

// A record of 32-bit fields.
Bytes R(DWORD type, std::initializer_list<DWORD> fields) {
    // The fields are those that follow the type and size of the record. An empty list is allowed
    // and gives a record without fields, as for EMR_SAVEDC.
    std::vector<DWORD> f(fields);
    return RecordBytes(type, f.data(), f.size() * 4);
}
// The same with bytes after the fields.
Bytes R(DWORD type, std::initializer_list<DWORD> fields, const Bytes& tail) {
    // The tail is raw bytes, which is how 16-bit text, point types and region data get into a
    // record. It follows the last field directly, so an offset to it equals the size of the fixed
    // part.
    std::vector<DWORD> f(fields);
    return RecordBytes(type, f.data(), f.size() * 4, tail.data(), tail.size());
}
// Adds no padding. Two values fill one 32-bit unit, so an odd number of them would leave the data
// unaligned.
Bytes Shorts(std::initializer_list<SHORT> v) {
    Bytes b(v.size() * 2);
    std::memcpy(b.data(), v.begin(), b.size());
    return b;
}
Bytes Longs(std::initializer_list<DWORD> v) {
    Bytes b(v.size() * 4);
    std::memcpy(b.data(), v.begin(), b.size());
    return b;
}
// Builds region data as a header followed by its rectangles. Two rectangles give 32 + 2 * 16 = 64
// bytes. The bounding box in the header stays zero.
Bytes Region(std::initializer_list<RECT> rects) {
    Bytes b(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER h = {sizeof h, RDH_RECTANGLES, DWORD(rects.size()), DWORD(rects.size() * sizeof(RECT)), {}};
    std::memcpy(b.data(), &h, sizeof h);
    std::memcpy(b.data() + sizeof h, rects.begin(), rects.size() * sizeof(RECT));
    return b;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One picture shared by the blit cases: 10 wide and 20 high, with the left five columns red and
// the rest blue. The size appears in the expected lines as "10x20", so changing it means changing
// those too.
const Dib& Picture() {
    static const Dib dib = MakeDib(10, 20, [](int x, int) { return x < 5 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
    return dib;
}

// Builds a 200 by 200 page around the given records, plays it through a RecordingRenderer and
// returns what was logged. The page must count as drawn even when a record in it is damaged, so
// this also checks that one bad record doesn't fail the page. The handle count leaves room for the
// indexes 1 to 3 that the created objects use.
std::vector<std::string> Dispatch(const std::vector<Bytes>& records, DWORD handles = 8) {
    // Declared before the player so that it is destroyed after the renderer that refers to it.
    std::vector<std::string> log;
    PageBuilder page(200, 200, handles);
    for (const Bytes& r : records) page.Raw(r);
    const Bytes bytes = page.Finish();
    testsupport::PixelCanvas canvas(200, 200, RGB(255, 255, 255));
    EmfPagePlayer player(std::make_unique<RecordingRenderer>(log));
    EXPECT_EQ(Render(bytes, canvas, &player), kEmfPageDrawn);
    return log;
}

// The records are a function and not ready bytes, so they are built inside the running test, after
// the environment has started, and not while GoogleTest collects the parameters.
struct DispatchCase {
    const char* name;
    std::function<std::vector<Bytes>()> records;
    std::vector<std::string> expected;  // between BeginPage and EndPage
};

Bytes Text(DWORD type, LONG x, LONG y, DWORD options, const std::wstring& text, bool withDx, bool ansi = false) {
    // EMREXTTEXTOUTW: bounds, mode, scales, then the EMRTEXT; string and advances after it.
    const DWORD fixed = sizeof(EMREXTTEXTOUTW);
    // The count is in UTF-16 units, which are also the elements of a wstring on Windows.
    const DWORD n = DWORD(text.size());
    // Rounds the string up to a multiple of four so that the advances behind it are aligned. Wide
    // "XYZ" takes 6 bytes and becomes 8; 8-bit "Hi" takes 2 and becomes 4.
    const DWORD textBytes = ansi ? ((n + 3) & ~3u) : ((n * 2 + 3) & ~3u);
    Bytes tail(textBytes + (withDx ? n * 4 : 0), 0);
    for (DWORD i = 0; i < n; ++i) {
        if (ansi)
            tail[i] = BYTE(text[i]);
        else
            std::memcpy(tail.data() + i * 2, &text[i], 2);
    }
    for (DWORD i = 0; withDx && i < n; ++i) {
        // Any positive value would do, since the recorder logs a positive advance as 1.
        const DWORD dx = 7;
        std::memcpy(tail.data() + textBytes + i * 4, &dx, 4);
    }
    // The 17 fields and the 8-byte record head make up the 76 bytes of EMREXTTEXTOUTW, so the
    // string offset is 76. For wide "AB" the advances start at 76 + 4 = 80. An advance offset of 0
    // says that the record has none. The values 1, 2, 3, 4 are the text rectangle and are expected
    // in the log as such.
    return R(type,
             {0, 0, 0, 0, GM_ADVANCED, F(1), F(1), DWORD(x), DWORD(y), n, fixed, options, 1, 2, 3, 4,
              withDx ? fixed + textBytes : 0},
             tail);
}

// With a source, BlitRecord receives pointers to the four offset and size members, because their
// position differs between the record types. Without one, those members stay zero and the record
// ends after its fixed part.
template <class T>
Bytes Blit(DWORD type, std::function<void(T&)> fill, bool source = true) {
    if (!source) {
        T r = {};
        r.emr.iType = type;
        fill(r);
        // Set after fill, so a case that assigns to the whole structure can't lose the size.
        r.emr.nSize = sizeof r;
        Bytes b(sizeof r);
        std::memcpy(b.data(), &r, sizeof r);
        return b;
    }
    return BlitRecord<T>(type, Picture(), fill, &T::offBmiSrc, &T::cbBmiSrc, &T::offBitsSrc, &T::cbBitsSrc);
}

// Records that carry a source transform start out zeroed, which is a matrix that maps everything
// to one point. Cases that draw a picture through such a record therefore set this one.
const XFORM kIdentity = {1, 0, 0, 1, 0, 0};

// The table pairs records with the exact lines they must produce. In the drawing records the four
// leading zeros are the bounds, which the log doesn't show. Differing field values are useful
// here: with "1,2 3,4", a swapped x and y or a shifted start changes the line.
std::vector<DispatchCase> Cases() {
    return {
        {"polyline",
         [] {
             return std::vector<Bytes>{R(EMR_POLYLINE, {0, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6})};
         },
         {"Polyline 3: 1,2 3,4 5,6"}},
        {"polybezier",
         [] {
             return std::vector<Bytes>{R(EMR_POLYBEZIER, {0, 0, 0, 0, 4, 1, 1, 2, 2, 3, 3, 4, 4})};
         },
         {"PolyBezier 4: 1,1 2,2 3,3 4,4"}},
        {"polygon",
         [] {
             return std::vector<Bytes>{R(EMR_POLYGON, {0, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6})};
         },
         {"Polygon 3: 1,2 3,4 5,6"}},
        {"polybezierto",
         [] {
             return std::vector<Bytes>{R(EMR_POLYBEZIERTO, {0, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6})};
         },
         {"PolyBezierTo 3: 1,2 3,4 5,6"}},
        {"polylineto",
         [] {
             return std::vector<Bytes>{R(EMR_POLYLINETO, {0, 0, 0, 0, 2, 1, 2, 3, 4})};
         },
         {"PolylineTo 2: 1,2 3,4"}},
        {"polypolyline",
         [] {
             // After the bounds come the number of runs, the total number of points, one length
             // for each run and then the points. Two runs of two points give "2/2 4:", that is
             // first length, number of runs, total.
             return std::vector<Bytes>{R(EMR_POLYPOLYLINE, {0, 0, 0, 0, 2, 4, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4})};
         },
         {"PolyPolyline 2/2 4: 1,1 2,2 3,3 4,4"}},
        {"polypolygon",
         [] {
             return std::vector<Bytes>{R(EMR_POLYPOLYGON, {0, 0, 0, 0, 1, 3, 3, 1, 1, 2, 2, 3, 3})};
         },
         {"PolyPolygon 3/1 3: 1,1 2,2 3,3"}},
        {"setWindowExt",
         [] {
             return std::vector<Bytes>{R(EMR_SETWINDOWEXTEX, {1000, 500})};
         },
         {"SetWindowExt 1000,500"}},
        {"setWindowOrg",
         [] {
             return std::vector<Bytes>{R(EMR_SETWINDOWORGEX, {10, 20})};
         },
         {"SetWindowOrg 10,20"}},
        {"setViewportExt",
         [] {
             return std::vector<Bytes>{R(EMR_SETVIEWPORTEXTEX, {30, 40})};
         },
         {"SetViewportExt 30,40"}},
        {"setViewportOrg",
         [] {
             return std::vector<Bytes>{R(EMR_SETVIEWPORTORGEX, {5, 6})};
         },
         {"SetViewportOrg 5,6"}},
        {"setBrushOrg",
         [] {
             return std::vector<Bytes>{R(EMR_SETBRUSHORGEX, {3, 4})};
         },
         {"SetBrushOrg 3,4"}},
        {"setPixel",
         [] {
             // The log prints the colour as its raw COLORREF, so 0x123456 must come through
             // without its red and blue bytes being swapped.
             return std::vector<Bytes>{R(EMR_SETPIXELV, {5, 6, 0x123456})};
         },
         {"SetPixel 5,6 123456"}},
        {"setMapMode", [] { return std::vector<Bytes>{R(EMR_SETMAPMODE, {MM_ANISOTROPIC})}; }, {"SetMapMode 8"}},
        {"modes",
         [] {
             // Seven records on one page also check that the log keeps their order. The miter
             // limit is stored as a float, hence F(4); read as an integer, it would not print as
             // 4.
             return std::vector<Bytes>{R(EMR_SETBKMODE, {1}),       R(EMR_SETPOLYFILLMODE, {2}),
                                       R(EMR_SETROP2, {13}),        R(EMR_SETSTRETCHBLTMODE, {4}),
                                       R(EMR_SETTEXTALIGN, {24}),   R(EMR_SETARCDIRECTION, {2}),
                                       R(EMR_SETMITERLIMIT, {F(4)})};
         },
         {"SetBkMode 1", "SetPolyFillMode 2", "SetRop2 13", "SetStretchBltMode 4", "SetTextAlign 24",
          "SetArcDirection 2", "SetMiterLimit 4"}},
        {"colours",
         [] {
             return std::vector<Bytes>{R(EMR_SETTEXTCOLOR, {0x0000FF}), R(EMR_SETBKCOLOR, {0x00FF00})};
         },
         {"SetTextColor 0000ff", "SetBkColor 00ff00"}},
        {"colourAdjustment",
         [] {
             // The first field of the structure is a 16-bit size followed by 16-bit flags, so this
             // one DWORD sets the size to 24 and the flags to zero. Six fields of four bytes make
             // up the 24 bytes.
             return std::vector<Bytes>{R(EMR_SETCOLORADJUSTMENT, {sizeof(COLORADJUSTMENT), 0, 0, 0, 0, 0})};
         },
         {"SetColorAdjustment 24"}},
        {"clipRecords",
         [] {
             return std::vector<Bytes>{R(EMR_OFFSETCLIPRGN, {3, 4}), R(EMR_SETMETARGN, {}),
                                       R(EMR_EXCLUDECLIPRECT, {1, 2, 3, 4}), R(EMR_INTERSECTCLIPRECT, {5, 6, 7, 8})};
         },
         {"OffsetClipRgn 3,4", "SetMetaRgn", "ExcludeClipRect 1,2,3,4", "IntersectClipRect 5,6,7,8"}},
        {"moveTo",
         [] {
             return std::vector<Bytes>{R(EMR_MOVETOEX, {7, 8})};
         },
         {"MoveTo 7,8"}},
        {"scaleExtents",
         [] {
             // The fields run numerator then denominator, first for x and then for y, which the
             // log writes as 1/2 and 3/4.
             return std::vector<Bytes>{R(EMR_SCALEVIEWPORTEXTEX, {1, 2, 3, 4}), R(EMR_SCALEWINDOWEXTEX, {5, 6, 7, 8})};
         },
         {"ScaleViewportExt 1/2 3/4", "ScaleWindowExt 5/6 7/8"}},
        {"saveRestore",
         [] {
             // A negative level counts back from the current state, so -1 means the most recent
             // save; it must survive the trip through an unsigned field.
             return std::vector<Bytes>{R(EMR_SAVEDC, {}), R(EMR_RESTOREDC, {DWORD(-1)})};
         },
         {"SaveDC", "RestoreDC -1"}},
        {"worldTransform",
         [] {
             // In the second record the mode follows the six matrix values. It is logged first, so
             // "3 3 1" is MWT_RIGHTMULTIPLY, then eM11 = 3, then eDx = 1.
             return std::vector<Bytes>{R(EMR_SETWORLDTRANSFORM, {F(2), 0, 0, F(2), F(5), F(6)}),
                                       R(EMR_MODIFYWORLDTRANSFORM, {F(3), 0, 0, F(3), F(1), 0, MWT_RIGHTMULTIPLY})};
         },
         {"SetWorldTransform 2 0 0 2 5 6", "ModifyWorldTransform 3 3 1"}},
        {"stockObjects",
         [] {
             // The high bit marks a stock object, so the low bits are a GetStockObject index and
             // not a slot in the page's handle table. The last record selects the stock palette
             // and has no line in the expected list: it must not reach the renderer.
             return std::vector<Bytes>{R(EMR_SELECTOBJECT, {0x80000000u | BLACK_PEN}),
                                       R(EMR_SELECTOBJECT, {0x80000000u | GRAY_BRUSH}),
                                       R(EMR_SELECTOBJECT, {0x80000000u | DEFAULT_GUI_FONT}),
                                       R(EMR_SELECTOBJECT, {0x80000000u | DEFAULT_PALETTE})};
         },
         {"SelectPen 1", "SelectBrush style 0", "SelectFont 6"}},
        {"createdObjects",
         [] {
             // Objects are created into a slot of the handle table and then selected by the same
             // number, so each creation must come before its selection. Slots start at 1 because 0
             // belongs to the metafile itself. The two pens check that the kind of the object
             // decides between SelectPen and SelectExtPen.
             return std::vector<Bytes>{
                 R(EMR_CREATEPEN, {1, PS_DASH, 3, 0, 0x0000FF}),
                 R(EMR_SELECTOBJECT, {1}),
                 R(EMR_CREATEBRUSHINDIRECT, {2, BS_HATCHED, 0xFF0000, HS_CROSS}),
                 R(EMR_SELECTOBJECT, {2}),
                 R(EMR_EXTCREATEPEN, {3, 0, 0, 0, 0, PS_GEOMETRIC | PS_SOLID, 4, BS_SOLID, 0, 0, 0}),
                 R(EMR_SELECTOBJECT, {3})};
         },
         {"SelectPen 1", "SelectBrush style 2", "SelectExtPen 11"}},
        {"shapes",
         [] {
             // The last four records share one layout of box, start point and end point, so the
             // same numbers go to all four and the operation name is what tells them apart. The
             // angles of the first are floats.
             return std::vector<Bytes>{R(EMR_ANGLEARC, {10, 20, 30, F(45), F(90)}),
                                       R(EMR_ELLIPSE, {1, 2, 3, 4}),
                                       R(EMR_RECTANGLE, {5, 6, 7, 8}),
                                       R(EMR_ROUNDRECT, {1, 2, 3, 4, 5, 6}),
                                       R(EMR_ARC, {1, 2, 3, 4, 5, 6, 7, 8}),
                                       R(EMR_CHORD, {1, 2, 3, 4, 5, 6, 7, 8}),
                                       R(EMR_PIE, {1, 2, 3, 4, 5, 6, 7, 8}),
                                       R(EMR_ARCTO, {1, 2, 3, 4, 5, 6, 7, 8})};
         },
         {"AngleArc 10,20 30 45 90", "Ellipse 1,2,3,4", "Rectangle 5,6,7,8", "RoundRect 1,2,3,4 5,6",
          "Arc 1,2,3,4 5,6 7,8", "Chord 1,2,3,4 5,6 7,8", "Pie 1,2,3,4 5,6 7,8", "ArcTo 1,2,3,4 5,6 7,8"}},
        {"floodFillLineToPolyDraw",
         [] {
             // A line record has no operation of its own: it arrives as a PolylineTo with one
             // point. The two type bytes of the PolyDraw are followed by two zeros that fill up
             // the 32-bit unit, and the expected types 6 and 2 are PT_MOVETO and PT_LINETO.
             return std::vector<Bytes>{R(EMR_EXTFLOODFILL, {1, 2, 0xFF, FLOODFILLSURFACE}), R(EMR_LINETO, {7, 8}),
                                       R(EMR_POLYDRAW, {0, 0, 0, 0, 2, 1, 1, 9, 9}, Bytes{PT_MOVETO, PT_LINETO, 0, 0})};
         },
         {"ExtFloodFill 1,2 0000ff 1", "PolylineTo 1: 7,8", "PolyDraw 2: 1,1 9,9 types 6 2"}},
        {"paths",
         [] {
             // Fill, stroke and clip records all end in UsePath and differ in its first argument.
             // The drawing ones pass mode 5; the clip record passes on its own mode, RGN_AND,
             // which is 1.
             return std::vector<Bytes>{R(EMR_BEGINPATH, {}),
                                       R(EMR_CLOSEFIGURE, {}),
                                       R(EMR_ENDPATH, {}),
                                       R(EMR_FILLPATH, {0, 0, 0, 0}),
                                       R(EMR_STROKEANDFILLPATH, {0, 0, 0, 0}),
                                       R(EMR_STROKEPATH, {0, 0, 0, 0}),
                                       R(EMR_FLATTENPATH, {}),
                                       R(EMR_WIDENPATH, {}),
                                       R(EMR_SELECTCLIPPATH, {RGN_AND}),
                                       R(EMR_ABORTPATH, {})};
         },
         {"BeginPath", "CloseFigure", "EndPath", "UsePath 2 5", "UsePath 3 5", "UsePath 1 5", "FlattenPath",
          "WidenPath", "UsePath 16 1", "AbortPath"}},
        {"regions",
         [] {
             // Two rectangles of different size and place, so that a wrong offset or a count of
             // one shows in the log.
             const Bytes rgn = Region({{0, 0, 10, 10}, {20, 0, 30, 5}});
             const DWORD n = DWORD(rgn.size());
             // The byte size of the region comes before any brush or stroke fields, and the region
             // data follows the last field, so the data starts at a different offset in the fill,
             // frame and clip records. The final record has size 0 with RGN_COPY and must arrive
             // as a null region.
             return std::vector<Bytes>{R(EMR_FILLRGN, {0, 0, 0, 0, n, 0x80000000u | BLACK_BRUSH}, rgn),
                                       R(EMR_FRAMERGN, {0, 0, 0, 0, n, 0x80000000u | GRAY_BRUSH, 2, 3}, rgn),
                                       R(EMR_INVERTRGN, {0, 0, 0, 0, n}, rgn),
                                       R(EMR_PAINTRGN, {0, 0, 0, 0, n}, rgn),
                                       R(EMR_EXTSELECTCLIPRGN, {n, RGN_AND}, rgn),
                                       R(EMR_EXTSELECTCLIPRGN, {0, RGN_COPY})};
         },
         {"FillRgn 2 2[0,0,10,10 20,0,30,5]", "FrameRgn 2 2,3 2[0,0,10,10 20,0,30,5]",
          "InvertRgn 2[0,0,10,10 20,0,30,5]", "PaintRgn 2[0,0,10,10 20,0,30,5]",
          "ExtSelectClipRgn 2[0,0,10,10 20,0,30,5] 1", "ExtSelectClipRgn none 5"}},
        {"bitBlt",
         [] {
             return std::vector<Bytes>{
                 Blit<EMRBITBLT>(EMR_BITBLT,
                                 [](EMRBITBLT& r) {
                                     // The log holds edges, not extents: 1 + 10 = 11 and 2 + 20 =
                                     // 22. This record type has no source extent, and the expected
                                     // source 0,0,10,20 has the size of the destination. The
                                     // second record has no picture, so its pattern fill must go
                                     // to PatBltRect.
                                     r.xDest = 1, r.yDest = 2, r.cxDest = 10, r.cyDest = 20, r.dwRop = SRCCOPY,
                                     r.xformSrc = kIdentity;
                                 }),
                 Blit<EMRBITBLT>(
                     EMR_BITBLT,
                     [](EMRBITBLT& r) { r.xDest = 1, r.yDest = 2, r.cxDest = 10, r.cyDest = 20, r.dwRop = PATCOPY; },
                     false)};
         },
         {"StretchDIBits 1,2,11,22 from 0,0,10,20 10x20 0 cc0020 xform", "PatBltRect 1,2,11,22 f00021 xform"}},
        {"stretchBlt",
         [] {
             return std::vector<Bytes>{Blit<EMRSTRETCHBLT>(EMR_STRETCHBLT, [](EMRSTRETCHBLT& r) {
                 // This record does have a source extent, so the source edges are 2 + 5 = 7 and 3
                 // + 6 = 9, independent of the 40 by 60 destination.
                 r.xDest = 0, r.yDest = 0, r.cxDest = 40, r.cyDest = 60, r.dwRop = SRCCOPY, r.xSrc = 2, r.ySrc = 3,
                 r.cxSrc = 5, r.cySrc = 6, r.xformSrc = kIdentity;
             })};
         },
         {"StretchDIBits 0,0,40,60 from 2,3,7,9 10x20 0 cc0020 xform"}},
        {"maskBltWithoutMask",
         [] {
             return std::vector<Bytes>{Blit<EMRMASKBLT>(EMR_MASKBLT, [](EMRMASKBLT& r) {
                 // The raster operation holds two codes, one for set and one for clear mask bits,
                 // and must be passed on whole. The mask offsets and sizes stay zero, which means
                 // no mask.
                 r.xDest = 5, r.yDest = 5, r.cxDest = 10, r.cyDest = 20, r.dwRop = 0xCCAA0029, r.xformSrc = kIdentity;
             })};
         },
         {"MaskBlt 5,5,15,25 from 0,0,10,20 10x20 ccaa0029 mask none"}},
        {"plgBlt",
         [] {
             return std::vector<Bytes>{Blit<EMRPLGBLT>(EMR_PLGBLT, [](EMRPLGBLT& r) {
                 // The three points are the upper left, upper right and lower left corners of the
                 // destination; the fourth follows from them.
                 r.aptlDest[0] = {0, 0}, r.aptlDest[1] = {100, 0}, r.aptlDest[2] = {0, 100};
                 r.cxSrc = 10, r.cySrc = 20, r.xformSrc = kIdentity;
             })};
         },
         {"PlgBlt 3: 0,0 100,0 0,100 from 0,0,10,20 10x20 mask none 0,0"}},
        {"setDIBitsToDevice",
         [] {
             return std::vector<Bytes>{Blit<EMRSETDIBITSTODEVICE>(EMR_SETDIBITSTODEVICE, [](EMRSETDIBITSTODEVICE& r) {
                 // The record has no destination extent and no raster operation. The expected line
                 // takes the size from the source, 3 + 10 = 13 and 4 + 20 = 24, and uses SRCCOPY.
                 // It has no transform either, hence "none".
                 r.xDest = 3, r.yDest = 4, r.cxSrc = 10, r.cySrc = 20;
             })};
         },
         {"StretchDIBits 3,4,13,24 from 0,0,10,20 10x20 0 cc0020 none"}},
        {"stretchDIBits",
         [] {
             return std::vector<Bytes>{Blit<EMRSTRETCHDIBITS>(EMR_STRETCHDIBITS, [](EMRSTRETCHDIBITS& r) {
                 r.xDest = 0, r.yDest = 0, r.cxDest = 5, r.cyDest = 10, r.cxSrc = 10, r.cySrc = 20, r.dwRop = SRCAND;
             })};
         },
         {"StretchDIBits 0,0,5,10 from 0,0,10,20 10x20 0 8800c6 none"}},
        {"alphaAndTransparent",
         [] {
             return std::vector<Bytes>{
                 Blit<EMRSTRETCHBLT>(EMR_ALPHABLEND,
                                     [](EMRSTRETCHBLT& r) {
                                         // The alpha and transparent records have the same layout
                                         // as a stretch record, with the raster operation field
                                         // reused. Here it holds the blend function: 0x00FF0000 is
                                         // a constant alpha of 255.
                                         r.cxDest = 10, r.cyDest = 20, r.cxSrc = 10, r.cySrc = 20, r.dwRop = 0x00FF0000,
                                         r.xformSrc = kIdentity;
                                     }),
                 Blit<EMRSTRETCHBLT>(EMR_TRANSPARENTBLT,
                                     [](EMRSTRETCHBLT& r) {
                                         // Here the same field holds the colour to leave out. The
                                         // record after this one has no source picture, and the
                                         // expected list has no line for it.
                                         r.cxDest = 10, r.cyDest = 20, r.cxSrc = 10, r.cySrc = 20, r.dwRop = 0xFF00FF,
                                         r.xformSrc = kIdentity;
                                     }),
                 Blit<EMRSTRETCHBLT>(
                     EMR_ALPHABLEND, [](EMRSTRETCHBLT& r) { r.cxDest = 10, r.cyDest = 20; }, false)};
         },
         {"AlphaBlend 0,0,10,20 from 0,0,10,20 10x20 ff0000", "TransparentBlt 0,0,10,20 from 0,0,10,20 10x20 ff00ff"}},
        {"extTextOutW",
         [] { return std::vector<Bytes>{Text(EMR_EXTTEXTOUTW, 10, 20, 0, L"AB", true)}; },
         {"ExtTextOut 10,20 0 1,2,3,4 'AB' [1,1] 1 1"}},
        {"extTextOutWMeasured",
         [] { return std::vector<Bytes>{Text(EMR_EXTTEXTOUTW, 1, 2, 0, L"XYZ", false)}; },
         {"ExtTextOut 1,2 0 1,2,3,4 'XYZ' [1,1,1] 1 1"}},
        {"extTextOutA",
         [] { return std::vector<Bytes>{Text(EMR_EXTTEXTOUTA, 3, 4, 0, L"Hi", true, true)}; },
         {"ExtTextOut 3,4 0 1,2,3,4 'Hi' [1,1] 1 1"}},
        {"opaqueWithoutText",
         [] {
             // An empty string with ETO_OPAQUE still paints its rectangle, and without the flag it
             // does nothing. One expected line for two records checks both.
             return std::vector<Bytes>{Text(EMR_EXTTEXTOUTW, 0, 0, ETO_OPAQUE, L"", false),
                                       Text(EMR_EXTTEXTOUTW, 0, 0, 0, L"", false)};
         },
         {"FillOpaqueRect 1,2,3,4"}},
        {"smallTextOut",
         [] {
             // These records carry no advances, yet the log expects positive ones, so they must be
             // measured before the renderer is called.
             return std::vector<Bytes>{
                 R(108, {10, 20, 2, 0x100, GM_ADVANCED, F(1), F(1)}, Shorts({'O', 'K'})),
                 R(108, {10, 20, 2, ETO_CLIPPED, GM_ADVANCED, F(1), F(1)}, Bytes{'a', 'b', 0, 0})};
         },
         {"ExtTextOut 10,20 100 0,0,0,0 'OK' [1,1] 1 1", "ExtTextOut 10,20 0 0,0,0,0 'ab' [1,1] 1 1"}},
        {"gradientFill",
         [] {
             // A vertex takes four fields: x, y and two that hold four 16-bit colour channels. The
             // two vertices are followed by one mesh entry with the indexes 0 and 1. The log reads
             // two vertices, one mesh entry, mode 0.
             return std::vector<Bytes>{R(EMR_GRADIENTFILL, {0, 0, 0, 0, 2, 1, GRADIENT_FILL_RECT_H},
                                         Concat({Longs({5, 6, 0, 0, 100, 110, 0xFF00FF00, 0}), Longs({0, 1})}))};
         },
         {"GradientFill 2 1 0 first 5,6"}},
        {"ignoredAndPlayedOnly",
         [] {
             // None of these may reach an operation, and the page must still count as drawn.
             return std::vector<Bytes>{R(107, {1, 2}), R(200, {1}), R(EMR_GDICOMMENT, {4, 0})};
         },
         {}},
    };
}

class RecordDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(RecordDispatch, ReachesTheOperationWithTheRecordFields) {
    // Begin and end are added here so the table can leave them out. Comparing the whole log means
    // that an extra operation fails the test just as a missing or misplaced one does.
    std::vector<std::string> expected = {"BeginPage"};
    expected.insert(expected.end(), GetParam().expected.begin(), GetParam().expected.end());
    expected.push_back("EndPage");
    EXPECT_EQ(Dispatch(GetParam().records()), expected);
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Records, RecordDispatch, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Records whose counts or offsets reach past their own end are neither drawn
// nor played.
std::vector<DispatchCase> DamagedCases() {
    return {
        {"pointsPastTheEnd",
         [] {
             // The count claims 1000 points, but the record holds two.
             return std::vector<Bytes>{R(EMR_POLYLINE, {0, 0, 0, 0, 1000, 1, 2, 3, 4})};
         },
         {}},
        {"hugePointCount",
         [] {
             // At four bytes a point, 0x40000000 points come to 2^32 bytes, which is 0 in 32-bit
             // arithmetic. A size check that multiplies in 32 bits would let this record through.
             return std::vector<Bytes>{R(EMR_POLYGON16, {0, 0, 0, 0, 0x40000000, 1, 2})};
         },
         {}},
        {"runsLongerThanPoints",
         [] {
             // The total and the record size agree, but the two runs of two points need four
             // points and there are two. The sum of the run lengths has to be checked, not just
             // the sizes.
             return std::vector<Bytes>{R(EMR_POLYPOLYLINE, {0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 2, 2})};
         },
         {}},
        {"runCountPastTheEnd",
         [] {
             // The points begin behind the run lengths, so a wrong run count misplaces them as
             // well as reading too many lengths.
             return std::vector<Bytes>{R(EMR_POLYPOLYGON, {0, 0, 0, 0, 0xFFFFFFF0u, 2, 2, 1, 1, 2, 2})};
         },
         {}},
        {"polyDrawTypesMissing",
         [] {
             // Both points are there, but the record ends where their type bytes should start.
             return std::vector<Bytes>{R(EMR_POLYDRAW, {0, 0, 0, 0, 2, 1, 1, 9, 9})};
         },
         {}},
        {"regionCountTooLarge",
         [] {
             Bytes rgn = Region({{0, 0, 10, 10}});
             // The byte size given in the record stays right; only the count inside the region
             // header is wrong. Fifty rectangles need 800 bytes and 16 are present, so the two
             // sizes must be checked against each other.
             reinterpret_cast<RGNDATAHEADER*>(rgn.data())->nCount = 50;
             return std::vector<Bytes>{R(EMR_INVERTRGN, {0, 0, 0, 0, DWORD(rgn.size())}, rgn)};
         },
         {}},
        {"regionSizePastTheEnd",
         [] {
             // Claims 4096 bytes of region, while a header and one rectangle make 48.
             return std::vector<Bytes>{R(EMR_EXTSELECTCLIPRGN, {4096, RGN_AND}, Region({{0, 0, 1, 1}}))};
         },
         {}},
        {"bitsTooShort",
         [] {
             Bytes b = Blit<EMRSTRETCHDIBITS>(EMR_STRETCHDIBITS, [](EMRSTRETCHDIBITS& r) {
                 r.cxDest = 5, r.cyDest = 10, r.cxSrc = 10, r.cySrc = 20, r.dwRop = SRCCOPY;
             });
             // The bits still lie inside the record, so a check against the record's end passes.
             // What must fail is the comparison with the length that a 10 by 20 picture needs.
             reinterpret_cast<EMRSTRETCHDIBITS*>(b.data())->cbBitsSrc = 100;
             return std::vector<Bytes>{b};
         },
         {}},
        {"headerPastTheEnd",
         [] {
             Bytes b =
                 Blit<EMRBITBLT>(EMR_BITBLT, [](EMRBITBLT& r) { r.cxDest = 5, r.cyDest = 10, r.dwRop = SRCCOPY; });
             // An offset this large must be compared with the record size before it is turned into
             // a pointer.
             reinterpret_cast<EMRBITBLT*>(b.data())->offBmiSrc = 0x7FFFFFF0;
             return std::vector<Bytes>{b};
         },
         {}},
        {"heightTooLargeForBits",
         [] {
             Bytes b = Blit<EMRSTRETCHDIBITS>(
                 EMR_STRETCHDIBITS, [](EMRSTRETCHDIBITS& r) { r.cxDest = 5, r.cyDest = 10, r.dwRop = SRCCOPY; });
             // The bitmap header follows the fixed part of the record. Its height now asks for
             // 100000 rows, while the bits cover 20, so the needed size must come from the header
             // and be held against the bits given.
             reinterpret_cast<BITMAPINFOHEADER*>(b.data() + sizeof(EMRSTRETCHDIBITS))->biHeight = 100000;
             return std::vector<Bytes>{b};
         },
         {}},
        {"textPastTheEnd",
         [] {
             Bytes t = Text(EMR_EXTTEXTOUTW, 1, 1, 0, L"AB", true);
             // The string takes four bytes in this record, far fewer than 5000 characters need.
             reinterpret_cast<EMREXTTEXTOUTW*>(t.data())->emrtext.nChars = 5000;
             return std::vector<Bytes>{t};
         },
         {}},
        {"advancesPastTheEnd",
         [] {
             Bytes t = Text(EMR_EXTTEXTOUTW, 1, 1, 0, L"AB", true);
             // The string is intact and only the advance offset is bad. The whole record is
             // dropped; it isn't drawn with measured advances instead.
             reinterpret_cast<EMREXTTEXTOUTW*>(t.data())->emrtext.offDx = 0xFFFFFFF0u;
             return std::vector<Bytes>{t};
         },
         {}},
        {"selectBeyondTheTable", [] { return std::vector<Bytes>{R(EMR_SELECTOBJECT, {5000})}; }, {}},
        {"recordShorterThanItsFields",
         [] {
             // A rectangle needs four fields and has two, so reading it would run into the next
             // record.
             return std::vector<Bytes>{R(EMR_RECTANGLE, {1, 2})};
         },
         {}},
        {"gradientMeshPastTheEnd",
         [] {
             // Both vertices are present, but the 100 triangles take three indexes each, 1200
             // bytes that the record doesn't hold.
             return std::vector<Bytes>{R(EMR_GRADIENTFILL, {0, 0, 0, 0, 2, 100, GRADIENT_FILL_TRIANGLE},
                                         Longs({5, 6, 0, 0, 100, 110, 0, 0}))};
         },
         {}},
        {"nonFiniteTransform",
         [] {
             // The first coefficient is a NaN. The sizes are all in order here, so the values
             // themselves have to be checked before the transform is passed on.
             return std::vector<Bytes>{R(EMR_SETWORLDTRANSFORM, {0x7FC00000, 0, 0, F(1), 0, 0})};
         },
         {}},
    };
}

class DamagedRecords : public ::testing::TestWithParam<DispatchCase> {};

// The shared expectation is a page that begins and ends with nothing between. The expected lists
// in the table stay empty and aren't read here.
TEST_P(DamagedRecords, ReachNoOperation) {
    EXPECT_EQ(Dispatch(GetParam().records()), (std::vector<std::string>{"BeginPage", "EndPage"}));
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedRecords, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RenderEmfPage, HeaderAndEofLeaveTheWhitePage) {
    const Bytes page = PageBuilder(64, 48).Finish();
    testsupport::PixelCanvas canvas(64, 48, RGB(255, 255, 255));
    EXPECT_EQ(Render(page, canvas), kEmfPageDrawn);
    EXPECT_FALSE(canvas.Has({0, 0, 64, 48}, RGB(0, 0, 0)));
    // Looks at every seventh pixel in both directions, which keeps the test quick. The check above
    // covers the full area but looks for black alone; this one would notice other colours.
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 7) EXPECT_EQ(canvas.At(x, y), RGB(255, 255, 255)) << x << "," << y;
}

TEST(RenderEmfPage, WithoutARendererDrawsNothing) {
    // The temporary vector lives until the end of the full expression, which includes Finish, so
    // its data stays valid while the page is built. The 16 is the byte size of its four LONG
    // values.
    const Bytes page = PageBuilder().Record(EMR_RECTANGLE, std::vector<LONG>{0, 0, 100, 100}.data(), 16).Finish();
    testsupport::PixelCanvas canvas(50, 50, RGB(255, 255, 255));
    // A player may be built without a renderer. Rendering then reports a status of its own, and
    // the canvas must keep its white.
    EmfPagePlayer player(nullptr);
    EXPECT_EQ(Render(page, canvas, &player), kEmfPageNoRenderer);
    EXPECT_EQ(canvas.At(25, 25), RGB(255, 255, 255));
}

// The function changes a valid page in place, so a case describes just the one thing that is wrong
// with it.
struct PageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
};

class DamagedPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(DamagedPages, AreRefused) {
    Bytes page = PageBuilder().Raw(R(EMR_RECTANGLE, {0, 0, 10, 10})).Finish();
    // Proves that the page is accepted before it is damaged; otherwise a refusal below could come
    // from the builder and not from the damage.
    ASSERT_TRUE(CheckEmfPage(page.data(), page.size()));
    GetParam().damage(page);
    // The check and the creation are tested separately, since a caller may go straight to
    // MakeEmfPage and must get null for the same bytes.
    EXPECT_FALSE(CheckEmfPage(page.data(), page.size()));
    EXPECT_EQ(MakeEmfPage(page.data(), page.size()), nullptr);
}

// The casts to EMR reach the first record after the page header, a rectangle of 8 + 16 = 24 bytes.
// A size of 0 would keep a walk over the records on the same spot, 26 is not a multiple of four,
// and 4000 runs past the page. The other cases damage the header: a total larger than the bytes
// given, a missing signature, and 60 bytes, which is less than the header itself.
INSTANTIATE_TEST_SUITE_P(
    Pages, DamagedPages,
    ::testing::Values(
        PageCase{"recordSizeZero",
                 [](Bytes& p) { reinterpret_cast<EMR*>(p.data() + sizeof(ENHMETAHEADER))->nSize = 0; }},
        PageCase{"recordSizeUnaligned",
                 [](Bytes& p) { reinterpret_cast<EMR*>(p.data() + sizeof(ENHMETAHEADER))->nSize = 26; }},
        PageCase{"recordPastTheEnd",
                 [](Bytes& p) { reinterpret_cast<EMR*>(p.data() + sizeof(ENHMETAHEADER))->nSize = 4000; }},
        PageCase{"statedSizePastTheBytes", [](Bytes& p) { reinterpret_cast<ENHMETAHEADER*>(p.data())->nBytes += 8; }},
        PageCase{"notAMetafile", [](Bytes& p) { reinterpret_cast<ENHMETAHEADER*>(p.data())->dSignature = 0; }},
        PageCase{"cutShort", [](Bytes& p) { p.resize(60); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

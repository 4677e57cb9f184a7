/*
 * Walks an enhanced metafile page record by record, keeping the target DC's state in step and
 * handing the drawing to an EmfPageRenderer. CheckEmfPage tests the raw bytes; RenderEmfPage
 * repeats that test on the handle it gets, then lets the system enumerate the records, which
 * arrive through EnumerateRecord at DispatchEmfRecord. There a size gate comes first, and then a
 * record is played on the DC, passed to the renderer, both, or dropped. The current record, handle
 * table and target are members that the helpers share, so they hold good only during a walk. GDI+
 * has to be started before rendering and ended after it.
 */
#include "viewer/emf/EmfPagePlayer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "framework/KSubclass.h"
#include "viewer/emf/detail/EmfRecordView.h"

using namespace emfdetail;

namespace {

// Zero means GDI+ is not running. StartEmfRendering and EndEmfRendering both decide by this value
// alone.
ULONG_PTR g_gdiplusToken = 0;

// Record types the system headers do not name.
enum : DWORD {
    // Of these types kEmrSmallTextOut is drawn by TextOut, kEmrSetLinkedUfis and
    // kEmrSetTextJustification are played, and the others are dropped by the dispatch.
    kEmrDrawEscape = 105,
    kEmrExtEscape = 106,
    kEmrStartDoc = 107,
    kEmrSmallTextOut = 108,
    kEmrForceUfiMapping = 109,
    kEmrNamedEscape = 110,
    kEmrReserved117 = 117,
    kEmrSetLinkedUfis = 119,
    kEmrSetTextJustification = 120,
};

// Larger handle tables than this are refused: no process holds more GDI objects.
constexpr DWORD kMaxHandles = 65536;

// Floats come straight from the page's bytes and may hold NaN or infinity. Such a value would
// spread through later coordinate arithmetic, so records carrying one are dropped or fall back to
// a scale of 1.
bool Finite(float v) { return std::isfinite(v); }
bool Finite(const XFORM& x) {
    return Finite(x.eM11) && Finite(x.eM12) && Finite(x.eM21) && Finite(x.eM22) && Finite(x.eDx) && Finite(x.eDy);
}

// Saturates instead of wrapping: 2147483650 becomes 2147483647.
LONG Clamp32(std::int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<LONG>(v);
}

// Turns origin and size into edges, adding in 64 bits so that a huge size cannot overflow. A
// negative size is kept as a mirrored rectangle: x = 100 with w = -30 gives left 100, right 70.
RECT RectFrom(LONG x, LONG y, LONG w, LONG h) {
    return {x, y, Clamp32(std::int64_t(x) + w), Clamp32(std::int64_t(y) + h)};
}

// EXTCREATEPEN as stored: the pen in its 32-bit layout whatever the build
// (the system header's record carries the pointer-sized EXTLOGPEN).
struct ExtCreatePenRecord {
    EMR emr;
    DWORD ihPen, offBmi, cbBmi, offBits, cbBits;
    // The fixed part ends where elpStyleEntry begins, 52 bytes into the record; the pen's style
    // entries follow from there.
    EXTLOGPEN32 elp;
};

// The record layouts the player reads, as the published format has them.
static_assert(sizeof(EMRBITBLT) == 100 && sizeof(EMRSTRETCHBLT) == 108 && sizeof(EMRMASKBLT) == 128);
// The dispatch reads many fields by literal offset (24, 28, 32, 36), so a header whose packing
// differed would make it read the wrong fields. These checks turn that into a build error.
static_assert(sizeof(EMRPLGBLT) == 140 && sizeof(EMRSETDIBITSTODEVICE) == 76 && sizeof(EMRSTRETCHDIBITS) == 80);
static_assert(sizeof(EMREXTTEXTOUTW) == 76 && sizeof(EMRTEXT) == 40 && offsetof(EMRPOLYTEXTOUTW, aemrtext) == 40);
static_assert(sizeof(EMRCREATEBRUSHINDIRECT) == 24 && sizeof(EMRCREATEMONOBRUSH) == 32);
static_assert(sizeof(EMRCREATEDIBPATTERNBRUSHPT) == 32 && sizeof(EMRCREATEPEN) == 28);
// 8 bytes of EMR and five DWORDs put elp at 28; its six 32-bit fields before elpStyleEntry add 24,
// which makes 52.
static_assert(offsetof(ExtCreatePenRecord, elp) + offsetof(EXTLOGPEN32, elpStyleEntry) == 52);
static_assert(offsetof(EMRFILLRGN, RgnData) == 32 && offsetof(EMRFRAMERGN, RgnData) == 40);
static_assert(offsetof(EMRINVERTRGN, RgnData) == 28 && offsetof(EMREXTSELECTCLIPRGN, RgnData) == 16);
// The 36 is the literal from which the gradient case reads its vertices.
static_assert(offsetof(EMRGRADIENTFILL, Ver) == 36 && sizeof(EMRANGLEARC) == 28 && sizeof(EMREOF) == 20);
static_assert(sizeof(EMRSETWORLDTRANSFORM) == 32 && sizeof(EMRMODIFYWORLDTRANSFORM) == 36);
static_assert(offsetof(EMRPOLYDRAW, aptl) == 28 && offsetof(EMRPOLYPOLYLINE, aPolyCounts) == 32);

// The smallest size of each record the player reads or plays; 0: none known,
// any record of at least 8 bytes.
DWORD MinimumSize(DWORD type) {
    // DispatchEmfRecord drops a record below this size, and that is what permits its unchecked
    // reads at fixed offsets. Just the fixed part is counted here; arrays behind it are checked
    // against the real record size where they are used. A new case that reads fixed fields needs
    // its size entered here first.
    switch (type) {
    case EMR_HEADER:
        // The shortest header accepted, the same floor CheckEmfPage uses; the longer header forms
        // only add fields after it.
        return 88;
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
        // 28 bytes: 8 of type and size, 16 of bounds, 4 of count. A record without points passes
        // here and is skipped by the points helper.
        return offsetof(EMRPOLYLINE, aptl);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
        return offsetof(EMRPOLYPOLYLINE, aPolyCounts);
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SETBRUSHORGEX:
    case EMR_OFFSETCLIPRGN:
    case EMR_MOVETOEX:
    case EMR_LINETO:
        // The 8-byte record head and two 32-bit values.
        return 16;
    case EMR_EOF:
        return sizeof(EMREOF);
    case EMR_SETPIXELV:
        return sizeof(EMRSETPIXELV);
    case EMR_SETMAPPERFLAGS:
    case EMR_SETMAPMODE:
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
    case EMR_RESTOREDC:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SELECTPALETTE:
    case EMR_SETARCDIRECTION:
    case EMR_SETMITERLIMIT:
    case EMR_SELECTCLIPPATH:
    case EMR_SETICMMODE:
    case EMR_SETCOLORSPACE:
    case EMR_DELETECOLORSPACE:
    case EMR_GDICOMMENT:
        // The record head and one 32-bit value. For a comment record that value is the length of
        // its data, which the dispatch checks separately.
        return 12;
    case EMR_SETCOLORADJUSTMENT:
        return sizeof(EMRSETCOLORADJUSTMENT);
    case EMR_EXCLUDECLIPRECT:
    case EMR_INTERSECTCLIPRECT:
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
    case EMR_EXTFLOODFILL:
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH:
        // The record head and 16 bytes, in most of these a rectangle or four numbers.
        return 24;
    case EMR_SETWORLDTRANSFORM:
        return sizeof(EMRSETWORLDTRANSFORM);
    case EMR_MODIFYWORLDTRANSFORM:
        return sizeof(EMRMODIFYWORLDTRANSFORM);
    case EMR_CREATEPEN:
        return sizeof(EMRCREATEPEN);
    case EMR_CREATEBRUSHINDIRECT:
        return sizeof(EMRCREATEBRUSHINDIRECT);
    case EMR_ANGLEARC:
        return sizeof(EMRANGLEARC);
    case EMR_ROUNDRECT:
        return sizeof(EMRROUNDRECT);
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_ARCTO:
        return sizeof(EMRARC);
    case EMR_CREATEPALETTE:
        return offsetof(EMRCREATEPALETTE, lgpl.palPalEntry);
    case EMR_SETPALETTEENTRIES:
        return offsetof(EMRSETPALETTEENTRIES, aPalEntries);
    case EMR_RESIZEPALETTE:
        return sizeof(EMRRESIZEPALETTE);
    case EMR_POLYDRAW:
        return offsetof(EMRPOLYDRAW, aptl);
    case EMR_FILLRGN:
        return offsetof(EMRFILLRGN, RgnData);
    case EMR_FRAMERGN:
        return offsetof(EMRFRAMERGN, RgnData);
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
        return offsetof(EMRINVERTRGN, RgnData);
    case EMR_EXTSELECTCLIPRGN:
        return offsetof(EMREXTSELECTCLIPRGN, RgnData);
    case EMR_BITBLT:
        // 8 bytes less than a STRETCHBLT, which has the source width and height at its end. Blit
        // relies on this difference.
        return sizeof(EMRBITBLT);
    case EMR_STRETCHBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        // These two records are read through the STRETCHBLT layout, hence the shared size.
        return sizeof(EMRSTRETCHBLT);
    case EMR_MASKBLT:
        return sizeof(EMRMASKBLT);
    case EMR_PLGBLT:
        return sizeof(EMRPLGBLT);
    case EMR_SETDIBITSTODEVICE:
        return sizeof(EMRSETDIBITSTODEVICE);
    case EMR_STRETCHDIBITS:
        return sizeof(EMRSTRETCHDIBITS);
    case EMR_EXTCREATEFONTINDIRECTW:
        // Asks just for the LOGFONTW; the longer font descriptions that may follow it are
        // optional.
        return offsetof(EMREXTCREATEFONTINDIRECTW, elfw) + sizeof(LOGFONTW);
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
        return sizeof(EMREXTTEXTOUTW);
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
        return offsetof(EMRPOLYLINE16, apts);
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
        return offsetof(EMRPOLYPOLYLINE16, aPolyCounts);
    case EMR_POLYDRAW16:
        return offsetof(EMRPOLYDRAW16, apts);
    case EMR_CREATEMONOBRUSH:
        return sizeof(EMRCREATEMONOBRUSH);
    case EMR_CREATEDIBPATTERNBRUSHPT:
        return sizeof(EMRCREATEDIBPATTERNBRUSHPT);
    case EMR_EXTCREATEPEN:
        // Not sizeof, which would also count one style entry and so refuse a pen that has none.
        return offsetof(ExtCreatePenRecord, elp) + offsetof(EXTLOGPEN32, elpStyleEntry);
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
        return offsetof(EMRPOLYTEXTOUTW, aemrtext);
    case EMR_CREATECOLORSPACE:
        return sizeof(EMRCREATECOLORSPACE);
    case kEmrSmallTextOut:
        // 8 bytes of head and the seven 32-bit fields TextOut reads at 8 to 32; the text or a
        // rectangle starts at 36.
        return 36;
    case EMR_GRADIENTFILL:
        return offsetof(EMRGRADIENTFILL, Ver);
    default:
        return 8;
    }
}

// An entry from the system into our code: a fatal failure thrown while a
// record is drawn is parked and ends the walk, never unwinding through the
// system's enumeration.
int CALLBACK EnumerateRecord(HDC, HANDLETABLE* table, const ENHMETARECORD* record, int count, LPARAM player) {
    // The player travels through the enumeration as its LPARAM. The dispatcher answers 0 for "go
    // on" while the system wants nonzero for that, so the answer is inverted here.
    return int(GuardedCall([&]() -> LRESULT {
        return reinterpret_cast<EmfPagePlayer*>(player)->DispatchEmfRecord(record, table, count) == 0 ? 1 : 0;
    }));
}

// Per-character advances of the text on the DC: cumulative extents turned into
// single ones. A turned font is measured upright.
bool MeasureAdvances(HDC dc, const wchar_t* text, int count, std::vector<int>& advances) {
    // Needs the page's font on the DC, which holds because font creation and selection records are
    // played. False leaves the caller to choose its own advances.
    if (count <= 0) return false;
    OwnedFont upright;
    HGDIOBJ current = ::GetCurrentObject(dc, OBJ_FONT);
    LOGFONTW lf = {};
    // The escapement is in tenths of a degree, 900 being a quarter turn. The copy differs from the
    // current font in its two angles only, so its extents run along the line of text.
    if (current && ::GetObjectW(current, sizeof lf, &lf) == sizeof lf && lf.lfEscapement != 0) {
        lf.lfEscapement = lf.lfOrientation = 0;
        upright.Reset(::CreateFontIndirectW(&lf));
    }
    // Declared after the font and therefore destroyed before it, so the selection ends while the
    // font still exists.
    ScopedSelect select(dc, upright.Get());
    std::vector<int> cumulative(size_t(count), 0);
    SIZE size;
    // With a null fit count the maximum extent of 0 is ignored, and the extents of the whole
    // string are returned.
    bool ok = ::GetTextExtentExPointW(dc, text, count, 0, nullptr, cumulative.data(), &size) != 0;
    if (!ok) {
        ok = true;
        // Fallback that measures the prefixes of 1, 2, ... count characters. It fills the same
        // cumulative array, so the subtraction below serves both ways.
        for (int i = 1; i <= count && ok; ++i) {
            ok = ::GetTextExtentPoint32W(dc, text, i, &size) != 0;
            cumulative[size_t(i - 1)] = size.cx;
        }
    }
    if (!ok) return false;
    advances.assign(cumulative.begin(), cumulative.end());
    // Cumulative extents 7, 12, 20 become advances 7, 5, 8. Entry 0 is already a single advance
    // and stays as it was copied.
    for (int i = count - 1; i >= 1; --i) advances[size_t(i)] = cumulative[size_t(i)] - cumulative[size_t(i - 1)];
    return true;
}

// The text of an EMRTEXT as UTF-16: the record's own units, or its 8-bit
// characters converted from the ANSI code page.
bool TextOf(const RecordView& view, std::uint64_t offString, int count, bool wide, std::vector<wchar_t>& out) {
    // The offset counts from the start of the record, and count is in units of the stored text:
    // 16-bit units when wide, bytes otherwise.
    if (wide) {
        const auto* units = view.Array<wchar_t>(offString, std::uint64_t(count));
        if (!units) return false;
        out.assign(units, units + count);
    } else {
        const auto* bytes = view.Array<char>(offString, std::uint64_t(count));
        if (!bytes) return false;
        out.assign(size_t(count) + 1, L'\0');
        const int n = ::MultiByteToWideChar(CP_ACP, 0, bytes, count, out.data(), count + 1);
        if (n <= 0) return false;
        // A double-byte character takes two bytes but becomes one unit, so the result can be
        // shorter than count. Callers must go on with the size of the result, not with the
        // record's count.
        out.resize(size_t(n));
    }
    return true;
}

}  // namespace

bool StartEmfRendering() {
    // A repeated start succeeds without a second startup. Starts are not counted, so a single
    // EndEmfRendering ends GDI+ for all who started it.
    if (g_gdiplusToken) return true;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&g_gdiplusToken, &input, nullptr) == Gdiplus::Ok;
}

void EndEmfRendering() {
    // GDI+ objects must be gone before the shutdown. Clearing the token makes a second end
    // harmless and lets a later start work again.
    if (!g_gdiplusToken) return;
    Gdiplus::GdiplusShutdown(g_gdiplusToken);
    g_gdiplusToken = 0;
}

bool CheckEmfPage(const void* data, std::size_t size) {
    // 88 bytes is the shortest header. The upper limit exists because the header's own length and
    // the system call that takes the bytes use 32-bit sizes.
    if (!data || size < 88 || size > UINT32_MAX) return false;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    ENHMETAHEADER header = {};
    // Copied rather than cast, since the data need not be aligned. A page shorter than the full
    // structure leaves the remaining header fields zero.
    std::memcpy(&header, bytes, std::min<std::size_t>(size, sizeof header));
    if (header.iType != EMR_HEADER || header.dSignature != ENHMETA_SIGNATURE || header.nSize < 88) return false;
    // The buffer may be longer than the page it holds, but the page must not claim more bytes than
    // the buffer has. The record walk below goes by nBytes, not by size.
    if (header.nBytes > size || header.nBytes < header.nSize || header.nHandles > kMaxHandles) return false;
    std::uint64_t offset = 0;
    std::int64_t saved = 0;  // SAVEDC levels as GDI counts them
    // Starts at 0, so the header is walked as the first record and its size gets the same tests as
    // the others.
    while (offset < header.nBytes) {
        if (header.nBytes - offset < 8) return false;
        EMR emr;
        std::memcpy(&emr, bytes + offset, sizeof emr);
        // At least 8 bytes guarantees that the walk moves on, a multiple of 4 keeps records
        // aligned for direct field reads, and the last test keeps the record inside the page.
        // Together they make the walk end exactly at nBytes.
        if (emr.nSize < 8 || emr.nSize % 4 != 0 || emr.nSize > header.nBytes - offset) return false;
        // Limits the depth of nested saves, not their number: a page may save and restore as often
        // as it likes while the level stays within the bound.
        if (emr.iType == EMR_SAVEDC && ++saved > kEmfMaxSavedStates) return false;
        if (emr.iType == EMR_RESTOREDC && emr.nSize >= sizeof(EMRRESTOREDC)) {
            // RESTOREDC(-n) goes n levels back, RESTOREDC(n) to level n; one
            // that names no saved level changes nothing.
            LONG level;
            std::memcpy(&level, bytes + offset + offsetof(EMRRESTOREDC, iRelative), sizeof level);
            // With 3 levels saved, RESTOREDC(-2) leaves 1 and RESTOREDC(2) also leaves 1;
            // RESTOREDC(5) and RESTOREDC(0) leave 3. The level is widened before the sign change
            // because the smallest 32-bit number has no positive counterpart.
            if (level < 0 && -std::int64_t(level) <= saved)
                saved += level;
            else if (level > 0 && level <= saved)
                saved = level - 1;
        }
        offset += emr.nSize;
    }
    return true;
}

HENHMETAFILE MakeEmfPage(const void* data, std::size_t size) {
    // Null when the check or the system refuses the bytes. The handle is the caller's, to be
    // released with DeleteEnhMetaFile. The narrowing of size below loses nothing, since
    // CheckEmfPage refused larger ones.
    if (!CheckEmfPage(data, size)) return nullptr;
    return ::SetEnhMetaFileBits(static_cast<UINT>(size), static_cast<const BYTE*>(data));
}

// A failed allocation leaves the renderer null instead of throwing; RenderEmfPage then answers
// kEmfPageNoRenderer.
EmfPagePlayer::EmfPagePlayer() : m_renderer(new (std::nothrow) EmfPageRenderer) {}

// Takes over the given renderer. A null one is allowed and has the same effect as a failed
// allocation.
EmfPagePlayer::EmfPagePlayer(std::unique_ptr<EmfPageRenderer> renderer) : m_renderer(std::move(renderer)) {}

EmfPagePlayer::~EmfPagePlayer() {
    // The renderer goes first because RegisterPatternDib gave it raw pointers into
    // m_patternBlocks. The bitmaps and blocks are released once it can no longer use them.
    m_renderer.reset();
    m_patternBitmaps.clear();
    m_patternBlocks.clear();
}

// The target is remembered for the whole walk, as the record handlers play and measure on it. The
// walk's state sits in members, so one player draws one page at a time.
int EmfPagePlayer::RenderEmfPage(HDC target, HENHMETAFILE page, const RECT* frame) {
    if (!m_renderer) return kEmfPageNoRenderer;
    m_record = nullptr;
    m_handleCount = 0;
    m_handleTable = nullptr;
    m_target = target;
    // The first call, without a buffer, asks for the size. The check is repeated on the handle's
    // own bytes, so a page that did not come from MakeEmfPage is held to the same rules.
    const UINT size = ::GetEnhMetaFileBits(page, 0, nullptr);
    std::vector<BYTE> bytes(size);
    if (size == 0 || ::GetEnhMetaFileBits(page, size, bytes.data()) != size || !CheckEmfPage(bytes.data(), size))
        return kEmfPageRefused;
    // The copy served the check alone; the enumeration reads the records from the handle.
    bytes.clear();
    // The enumeration supplies the handle table and maps the page to the frame. It returns false
    // when the callback stopped it or when it failed itself, and both are reported as
    // kEmfPageFailed.
    const BOOL walked = ::EnumEnhMetaFile(target, page, EnumerateRecord, this, frame);
    // Record and table belong to the enumeration and end with it. With the table null, ValidIndex
    // refuses all indexes between walks.
    m_record = nullptr;
    m_handleTable = nullptr;
    return walked ? kEmfPageDrawn : kEmfPageFailed;
}

// Lets GDI carry out the current record on the target, with the system's handle table so that
// objects it makes or deletes are tracked there. It depends on the members DispatchEmfRecord has
// just set.
void EmfPagePlayer::Play() { ::PlayEnhMetaFileRecord(m_target, m_handleTable, m_record, UINT(m_handleCount)); }

bool EmfPagePlayer::ValidIndex(DWORD index) const {
    // Entry 0 of the table is the metafile itself.
    return m_handleTable && index > 0 && index < DWORD(m_handleCount);
}

HGDIOBJ EmfPagePlayer::ObjectAt(DWORD index) const {
    // The high bit marks a stock object rather than a table entry: 0x80000007 is stock object 7,
    // the black pen. Null comes back for a number beyond the last stock object, an index outside
    // the table, or an entry that is empty.
    if (index & 0x80000000u) {
        const DWORD stock = index & 0x7FFFFFFFu;
        return stock <= STOCK_LAST ? ::GetStockObject(int(stock)) : nullptr;
    }
    return ValidIndex(index) ? m_handleTable->objectHandle[index] : nullptr;
}

// Before a record makes an object in a table entry, an object a damaged page
// left there is deleted: the system would overwrite it and leave it behind.
bool EmfPagePlayer::ClearSlot(DWORD index) {
    // False means the index cannot take a new object, so callers use the answer as their
    // permission to create. Call it after the other checks of a record: a refused record then
    // leaves the old object in place.
    if (!ValidIndex(index)) return false;
    if (HGDIOBJ old = m_handleTable->objectHandle[index]) {
        ::DeleteObject(old);
        m_handleTable->objectHandle[index] = nullptr;
    }
    return true;
}

void EmfPagePlayer::Select(HGDIOBJ object) {
    if (!object) return;
    // The record names just an index, so the kind of object is asked from GDI. Plain and extended
    // pens go to different renderer methods, and a kind not listed here leaves the renderer
    // unchanged.
    switch (::GetObjectType(object)) {
    case OBJ_PEN:
        m_renderer->SelectPen(object);
        break;
    case OBJ_EXTPEN:
        m_renderer->SelectExtPen(object);
        break;
    case OBJ_BRUSH:
        m_renderer->SelectBrush(object);
        break;
    case OBJ_FONT:
        m_renderer->SelectFont(object);
        break;
    default:
        break;
    }
}

// Plays the record first and then puts a self-made brush into the same table entry. Every failure
// after the playing returns with the played brush still there, so the page keeps a usable brush.
void EmfPagePlayer::CreateMonoBrush() {
    RecordView view(m_record);
    const auto* r = view.As<EMRCREATEMONOBRUSH>();
    DibRef dib;
    // Besides the bitmap itself being valid, it must have one bit per pixel and room for two
    // 4-byte colours after its header: with a 40-byte header cbBmi must be at least 48. The colour
    // table below is written on that assumption.
    if (!r || !ValidIndex(r->ihBrush) || !CheckDib(view, r->offBmi, r->cbBmi, r->offBits, r->cbBits, r->iUsage, dib) ||
        dib.info->bmiHeader.biBitCount != 1 || r->cbBmi < dib.info->bmiHeader.biSize + 8)
        return;
    ClearSlot(r->ihBrush);
    Play();
    // The played brush is replaced by one whose two colours are the DC's text
    // and background colours.
    std::vector<BYTE> info(dib.info->bmiHeader.biSize + 8);
    // Header and colour table are copied because the record is read-only and the two colours are
    // about to be replaced.
    std::memcpy(info.data(), dib.info, info.size());
    auto* table = reinterpret_cast<RGBQUAD*>(info.data() + dib.info->bmiHeader.biSize);
    const COLORREF text = ::GetTextColor(m_target), back = ::GetBkColor(m_target);
    // Zero bits take the text colour and one bits the background colour. RGBQUAD stores blue
    // first, hence the reversed order of the components.
    table[0] = {GetBValue(text), GetGValue(text), GetRValue(text), 0};
    table[1] = {GetBValue(back), GetGValue(back), GetRValue(back), 0};
    OwnedMemoryDc memory(::CreateCompatibleDC(m_target));
    if (!memory) return;
    OwnedBitmap ddb(::CreateDIBitmap(memory.Get(), reinterpret_cast<const BITMAPINFOHEADER*>(info.data()), CBM_INIT,
                                     dib.bits, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS));
    if (!ddb) return;
    OwnedBrush brush(::CreatePatternBrush(ddb.Get()));
    if (!brush) return;
    // The played brush is deleted only now, when its replacement exists. From here on the table
    // entry owns the new brush, and Detach keeps it from being deleted at the end of this method.
    if (HGDIOBJ played = m_handleTable->objectHandle[r->ihBrush]) ::DeleteObject(played);
    m_handleTable->objectHandle[r->ihBrush] = brush.Detach();
    // The bitmap behind the brush is kept until the player is destroyed, beyond the end of the
    // walk.
    m_patternBitmaps.push_back(std::move(ddb));
}

// Makes the brush itself instead of playing the record, since the renderer also needs the pixels
// behind the brush and memory for them that outlasts the record.
void EmfPagePlayer::CreateDibPatternBrush() {
    RecordView view(m_record);
    const auto* r = view.As<EMRCREATEDIBPATTERNBRUSHPT>();
    DibRef dib;
    if (!r || !ValidIndex(r->ihBrush) || !CheckDib(view, r->offBmi, r->cbBmi, r->offBits, r->cbBits, r->iUsage, dib))
        return;
    ClearSlot(r->ihBrush);
    const size_t size = size_t(r->cbBmi) + r->cbBits;
    // Fixed memory is asked for because its handle is also its address; the cast below depends on
    // that.
    OwnedGlobal block(::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size));
    if (!block) return;
    BYTE* packed = static_cast<BYTE*>(static_cast<void*>(block.Get()));
    std::memcpy(packed, dib.info, r->cbBmi);
    // The bits directly follow the header and colours, which is the packed form
    // CreateDIBPatternBrushPt expects. In the record the two parts may lie apart.
    std::memcpy(packed + r->cbBmi, dib.bits, r->cbBits);
    HBRUSH brush = ::CreateDIBPatternBrushPt(packed, r->iUsage);
    // On this way out the block is freed by its owner and the table entry stays empty, so a later
    // selection of it is skipped.
    if (!brush) return;
    m_handleTable->objectHandle[r->ihBrush] = brush;
    // The renderer receives the address, not a copy, so the block is stored next and kept for the
    // life of the player.
    m_renderer->RegisterPatternDib(brush, packed, size);
    m_patternBlocks.push_back(std::move(block));
}

// Brings three record layouts to one renderer call: a string in UTF-16, one advance per character,
// and a scale. Nothing is played here; the DC serves to measure when the record has no advances of
// its own.
void EmfPagePlayer::TextOut(int type) {
    RecordView view(m_record);
    std::vector<wchar_t> text;
    std::vector<int> advances;
    auto scales = [](DWORD mode, float ex, float ey, float& xs, float& ys) {
        xs = ys = 1.0f;
        // The stored scales count only in compatible graphics mode and only when both are finite;
        // otherwise text is drawn at 1.
        if (mode == GM_COMPATIBLE && Finite(ex) && Finite(ey)) xs = ex, ys = ey;
    };
    // One EMRTEXT at the offset: steps 2 to 5 of every text record.
    auto drawEntry = [&](std::uint64_t at, DWORD mode, float ex, float ey, bool wide) {
        EMRTEXT t;
        // The count is unsigned in the record. Read as signed, values from 2^31 up turn negative
        // and are refused together with zero, so the cast to int below keeps the value.
        if (!view.Read(at, t) || LONG(t.nChars) <= 0) return;
        const int n = int(t.nChars);
        if (!TextOf(view, t.offString, n, wide, text)) return;
        const int count = int(text.size());
        if (t.offDx == 0) {
            // Text that cannot be measured is still passed on, with zero advances, as the renderer
            // is given an array of count entries in either case.
            if (!MeasureAdvances(m_target, text.data(), count, advances)) advances.assign(size_t(count), 0);
        } else {
            // With ETO_PDY the array holds an x and a y advance per character.
            const std::uint64_t step = (t.fOptions & ETO_PDY) ? 2 : 1;
            // For 3 characters with ETO_PDY, 6 numbers are read and entries 0, 2 and 4 are used;
            // the y advances are ignored.
            const auto* dx = view.Array<INT>(t.offDx, std::uint64_t(n) * step);
            if (!dx) return;
            advances.resize(size_t(count));
            // The array has one step for each stored unit, n of them, while count is the length
            // after conversion. The test on i keeps the reading inside the array.
            for (int i = 0; i < count; ++i) advances[size_t(i)] = i < n ? dx[size_t(i) * step] : 0;
            // A zero last advance would leave the final character without width, so that character
            // is measured on the DC. If this fails too, the zero stays.
            if (advances.back() == 0) {
                SIZE s;
                if (::GetTextExtentPoint32W(m_target, &text.back(), 1, &s)) advances.back() = s.cx;
            }
        }
        float xs, ys;
        scales(mode, ex, ey, xs, ys);
        const RECT rect = {t.rcl.left, t.rcl.top, t.rcl.right, t.rcl.bottom};
        m_renderer->OnExtTextOut(t.ptlReference.x, t.ptlReference.y, t.fOptions, &rect, text.data(), count,
                                 advances.data(), xs, ys);
    };
    if (type == EMR_EXTTEXTOUTA || type == EMR_EXTTEXTOUTW) {
        const auto* r = view.As<EMREXTTEXTOUTW>();
        if (!r) return;
        if (LONG(r->emrtext.nChars) <= 0) {
            // A record without characters can still ask for its background: with ETO_OPAQUE the
            // rectangle is filled, without it nothing happens.
            if (r->emrtext.fOptions & ETO_OPAQUE) {
                const RECT rect = {r->emrtext.rcl.left, r->emrtext.rcl.top, r->emrtext.rcl.right,
                                   r->emrtext.rcl.bottom};
                m_renderer->FillOpaqueRect(&rect);
            }
            return;
        }
        drawEntry(offsetof(EMREXTTEXTOUTW, emrtext), r->iGraphicsMode, r->exScale, r->eyScale, type == EMR_EXTTEXTOUTW);
        return;
    }
    if (type == EMR_POLYTEXTOUTA || type == EMR_POLYTEXTOUTW) {
        // The smaller minimum is given explicitly because the structure's own size already
        // includes one string entry.
        const auto* r = view.As<EMRPOLYTEXTOUTW>(offsetof(EMRPOLYTEXTOUTW, aemrtext));
        // The whole row of entries must lie in the record before the first is drawn. After that
        // entries stand on their own: one with a bad string or advance array is skipped and the
        // next is still drawn.
        if (!r || !view.Array<EMRTEXT>(offsetof(EMRPOLYTEXTOUTW, aemrtext), r->cStrings)) return;
        for (LONG i = 0; i < r->cStrings; ++i)
            drawEntry(offsetof(EMRPOLYTEXTOUTW, aemrtext) + std::uint64_t(i) * sizeof(EMRTEXT), r->iGraphicsMode,
                      r->exScale, r->eyScale, type == EMR_POLYTEXTOUTW);
        return;
    }
    // SMALLTEXTOUT
    LONG x, y, chars;
    DWORD options, mode;
    float ex, ey;
    // Seven 32-bit fields follow the record head, the last one at 32, so what comes after them
    // starts at 36.
    if (!view.Read(8, x) || !view.Read(12, y) || !view.Read(16, chars) || !view.Read(20, options) ||
        !view.Read(24, mode) || !view.Read(28, ex) || !view.Read(32, ey) || chars <= 0)
        return;
    RECT rect = {0, 0, 0, 0};
    std::uint64_t at = 36;
    bool wide = false;
    // Just these two exact option values change the layout. The first means 16-bit text at 36; the
    // second means 8-bit text behind a 16-byte rectangle, so at 36 + 16 = 52. Other values are
    // read as 8-bit text at 36.
    if (options == 0x100) {
        wide = true;
    } else if (options == 0x204) {
        RECTL clip;
        if (!view.Read(36, clip)) return;
        rect = {clip.left, clip.top, clip.right, clip.bottom};
        at = 52;
    }
    if (!TextOf(view, at, int(chars), wide, text)) return;
    // The rectangle stays all zero unless the record brought one. Clipping to an empty rectangle
    // would hide the text, so the flag is removed then.
    if (rect.left == rect.right || rect.top == rect.bottom) options &= ~UINT(ETO_CLIPPED);
    // This layout stores no advances, so they are measured every time.
    if (!MeasureAdvances(m_target, text.data(), int(text.size()), advances)) advances.assign(text.size(), 0);
    float xs, ys;
    scales(mode, ex, ey, xs, ys);
    m_renderer->OnExtTextOut(x, y, options, &rect, text.data(), int(text.size()), advances.data(), xs, ys);
}

void EmfPagePlayer::Blit(int type) {
    // The bitmap records share one pattern: check the transform and the bitmaps, turn origins and
    // sizes into rectangles, and pass them to the renderer. A record that fails a check draws
    // nothing, and none is played.
    RecordView view(m_record);
    DibRef src, mask;
    switch (type) {
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        // A BITBLT is read through the longer structure, but just its first 100 bytes are
        // guaranteed to exist. cxSrc and cySrc lie behind them and must not be read for that type.
        const auto* r = view.As<EMRSTRETCHBLT>(MinimumSize(DWORD(type)));
        if (!r || !Finite(r->xformSrc)) return;
        const RECT dest = RectFrom(r->xDest, r->yDest, r->cxDest, r->cyDest);
        if (r->offBmiSrc && r->offBitsSrc) {
            if (!CheckDib(view, r->offBmiSrc, r->cbBmiSrc, r->offBitsSrc, r->cbBitsSrc, r->iUsageSrc, src)) return;
            // A BITBLT does not scale, so its source has the size of the destination. The
            // conditions also avoid the two fields a BITBLT lacks.
            const LONG w = type == EMR_STRETCHBLT ? r->cxSrc : r->cxDest,
                       h = type == EMR_STRETCHBLT ? r->cySrc : r->cyDest;
            const RECT source = RectFrom(r->xSrc, r->ySrc, w, h);
            m_renderer->OnStretchDIBits(&dest, &source, src.bits, src.info, r->iUsageSrc, r->dwRop, &r->xformSrc);
        } else {
            // Without a source bitmap the operation involves just the brush and the destination.
            m_renderer->PatBltRect(&dest, r->dwRop, &r->xformSrc);
        }
        return;
    }
    case EMR_MASKBLT: {
        const auto* r = view.As<EMRMASKBLT>();
        if (!r || !Finite(r->xformSrc)) return;
        const RECT dest = RectFrom(r->xDest, r->yDest, r->cxDest, r->cyDest);
        if (!(r->offBmiSrc && r->offBitsSrc)) {
            m_renderer->PatBltRect(&dest, r->dwRop, &r->xformSrc);
            return;
        }
        if (!CheckDib(view, r->offBmiSrc, r->cbBmiSrc, r->offBitsSrc, r->cbBitsSrc, r->iUsageSrc, src)) return;
        const bool hasMask = r->offBmiMask && r->offBitsMask;
        // A mask is optional, but one that is present must be valid and have one bit per pixel;
        // otherwise the whole record is dropped rather than drawn unmasked.
        if (hasMask &&
            (!CheckDib(view, r->offBmiMask, r->cbBmiMask, r->offBitsMask, r->cbBitsMask, r->iUsageMask, mask) ||
             mask.info->bmiHeader.biBitCount != 1))
            return;
        // The record has no source size because a masked copy does not scale, so the destination's
        // size is used.
        const RECT source = RectFrom(r->xSrc, r->ySrc, r->cxDest, r->cyDest);
        m_renderer->OnMaskBlt(&dest, &source, src.bits, src.info, r->iUsageSrc, r->dwRop, &r->xformSrc, r->crBkColorSrc,
                              r->xMask, r->yMask, hasMask ? mask.bits : nullptr, hasMask ? mask.info : nullptr,
                              r->iUsageMask);
        return;
    }
    case EMR_PLGBLT: {
        const auto* r = view.As<EMRPLGBLT>();
        if (!r || !Finite(r->xformSrc) || !(r->offBmiSrc && r->offBitsSrc)) return;
        if (!CheckDib(view, r->offBmiSrc, r->cbBmiSrc, r->offBitsSrc, r->cbBitsSrc, r->iUsageSrc, src)) return;
        const bool hasMask = r->offBmiMask && r->offBitsMask;
        if (hasMask &&
            (!CheckDib(view, r->offBmiMask, r->cbBmiMask, r->offBitsMask, r->cbBitsMask, r->iUsageMask, mask) ||
             mask.info->bmiHeader.biBitCount != 1))
            return;
        // Here the source has its own size. The destination is not a rectangle but the three
        // corner points in aptlDest, from which the parallelogram follows.
        const RECT source = RectFrom(r->xSrc, r->ySrc, r->cxSrc, r->cySrc);
        m_renderer->OnPlgBlt(r->aptlDest, &source, src.bits, src.info, r->iUsageSrc, &r->xformSrc, r->crBkColorSrc,
                             r->xMask, r->yMask, hasMask ? mask.bits : nullptr, hasMask ? mask.info : nullptr,
                             r->iUsageMask);
        return;
    }
    case EMR_SETDIBITSTODEVICE: {
        const auto* r = view.As<EMRSETDIBITSTODEVICE>();
        if (!r) return;
        // The record gives one size for both sides, that of the source: the pixels are placed
        // unscaled, with a fixed SRCCOPY.
        const RECT dest = RectFrom(r->xDest, r->yDest, r->cxSrc, r->cySrc);
        if (r->offBmiSrc && r->offBitsSrc) {
            if (!CheckDib(view, r->offBmiSrc, r->cbBmiSrc, r->offBitsSrc, r->cbBitsSrc, r->iUsageSrc, src)) return;
            const RECT source = RectFrom(r->xSrc, r->ySrc, r->cxSrc, r->cySrc);
            // The null stands for the source transform: this record takes its pixels from memory
            // and not from a DC, so it stores none.
            m_renderer->OnStretchDIBits(&dest, &source, src.bits, src.info, r->iUsageSrc, SRCCOPY, nullptr);
        } else {
            m_renderer->PatBltRect(&dest, SRCCOPY, nullptr);
        }
        return;
    }
    case EMR_STRETCHDIBITS: {
        const auto* r = view.As<EMRSTRETCHDIBITS>();
        if (!r) return;
        const RECT dest = RectFrom(r->xDest, r->yDest, r->cxDest, r->cyDest);
        if (r->offBmiSrc && r->offBitsSrc) {
            if (!CheckDib(view, r->offBmiSrc, r->cbBmiSrc, r->offBitsSrc, r->cbBitsSrc, r->iUsageSrc, src)) return;
            const RECT source = RectFrom(r->xSrc, r->ySrc, r->cxSrc, r->cySrc);
            m_renderer->OnStretchDIBits(&dest, &source, src.bits, src.info, r->iUsageSrc, r->dwRop, nullptr);
        } else {
            m_renderer->PatBltRect(&dest, r->dwRop, nullptr);
        }
        return;
    }
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: {
        const auto* r = view.As<EMRSTRETCHBLT>();
        if (!r || !Finite(r->xformSrc) || !(r->offBmiSrc && r->offBitsSrc)) return;
        if (!CheckDib(view, r->offBmiSrc, r->cbBmiSrc, r->offBitsSrc, r->cbBitsSrc, r->iUsageSrc, src)) return;
        const RECT dest = RectFrom(r->xDest, r->yDest, r->cxDest, r->cyDest);
        const RECT source = RectFrom(r->xSrc, r->ySrc, r->cxSrc, r->cySrc);
        // Both share the STRETCHBLT layout, but their dwRop is not a raster operation: it holds
        // the blend function for one and the transparent colour for the other.
        if (type == EMR_ALPHABLEND)
            m_renderer->OnAlphaBlend(&dest, &source, src.bits, src.info, r->iUsageSrc, r->dwRop, &r->xformSrc,
                                     r->crBkColorSrc);
        else
            m_renderer->OnTransparentBlt(&dest, &source, src.bits, src.info, r->iUsageSrc, r->dwRop, &r->xformSrc,
                                         r->crBkColorSrc);
        return;
    }
    default:
        return;
    }
}

// Handles one record during the walk. State records are mostly played and then mirrored in the
// renderer, drawing records go to the renderer alone, since playing them would make GDI draw as
// well, and object records change the handle table. Record, table and count are stored first
// because the helpers and Play work from them.
int EmfPagePlayer::DispatchEmfRecord(const ENHMETARECORD* record, HANDLETABLE* table, int count) {
    m_record = record;
    m_handleTable = table;
    m_handleCount = count;
    if (!m_renderer || !record) return 0;
    RecordView view(record);
    const DWORD type = record->iType;
    // A record too short for its own fields is neither played nor drawn.
    if (view.Size() < MinimumSize(type)) return 0;
    EmfPageRenderer& r = *m_renderer;
    const BYTE* base = view.Base();
    // These four read without a check, at offsets from the start of the record including its
    // 8-byte head, so the first field is at 8. They may be used only below the type's MinimumSize,
    // or after a check of their own.
    auto i32 = [base](size_t offset) { return *reinterpret_cast<const LONG*>(base + offset); };
    auto u32 = [base](size_t offset) { return *reinterpret_cast<const DWORD*>(base + offset); };
    auto pointl = [base](size_t offset) { return reinterpret_cast<const POINTL*>(base + offset); };
    auto rectl = [base](size_t offset) { return reinterpret_cast<const RECTL*>(base + offset); };

    // Point records: (count at 24, points at 28), the poly-poly records (runs at
    // 24, total at 28, counts at 32, points after them).
    auto points = [&](auto* tag, auto call) {
        using P = std::remove_pointer_t<decltype(tag)>;
        // The tag argument carries nothing but the point type, 32-bit or 16-bit; its value is
        // never used. The count is trusted only once n points of that type are found to fit in the
        // record.
        const DWORD n = u32(24);
        const P* p = view.Array<P>(28, n);
        if (p && n > 0) call(p, n);
    };
    auto polyPoints = [&](auto* tag, auto call) {
        using P = std::remove_pointer_t<decltype(tag)>;
        // With 2 runs the counts take 32 to 39 and the points start at 40. The position is
        // computed in 64 bits, so a huge number of runs cannot wrap it back into the record.
        const DWORD runs = u32(24), total = u32(28);
        const DWORD* counts = view.Array<DWORD>(32, runs);
        if (!counts || total == 0) return;
        const P* p = view.Array<P>(32 + std::uint64_t(runs) * 4, total);
        if (!p) return;
        // Summed in 64 bits for the same reason. The runs may use fewer points than the total, but
        // never more, as the renderer walks the points by these counts.
        std::uint64_t sum = 0;
        for (DWORD i = 0; i < runs; ++i) sum += counts[i];
        if (sum > total) return;
        call(p, total, counts, runs);
    };
    auto polyDraw = [&](auto* tag, auto call) {
        using P = std::remove_pointer_t<decltype(tag)>;
        const DWORD n = u32(24);
        const P* p = view.Array<P>(28, n);
        // One type byte per point follows the points: 4 points put the types at 28 + 32 = 60 in
        // the 32-bit form and at 28 + 16 = 44 in the 16-bit form.
        const BYTE* types = p ? view.Array<BYTE>(28 + std::uint64_t(n) * sizeof(P), n) : nullptr;
        if (p && types && n > 0) call(p, n, types);
    };
    auto region = [&](size_t sizeAt, size_t dataAt, auto call) {
        const DWORD size = u32(sizeAt);
        // The region's size and position differ between the records, so both are parameters. The
        // data reaches the callback only after CheckRegion has accepted it.
        if (CheckRegion(view, dataAt, size)) call(reinterpret_cast<const RGNDATA*>(base + dataAt), size);
    };
    // Typed nulls that choose the point type for the helpers above; they are never dereferenced.
    POINTL* const noPoint = nullptr;
    POINTS* const noShort = nullptr;

    switch (type) {
    case EMR_HEADER:
        // Played before BeginPage, so the renderer starts from the DC as the header record leaves
        // it.
        Play();
        r.BeginPage(m_target);
        break;
    case EMR_POLYBEZIER:
        points(noPoint, [&](auto p, DWORD n) { r.OnPolyBezier(p, n); });
        break;
    case EMR_POLYGON:
        points(noPoint, [&](auto p, DWORD n) { r.OnPolygon(p, n); });
        break;
    case EMR_POLYLINE:
        points(noPoint, [&](auto p, DWORD n) { r.OnPolyline(p, n); });
        break;
    case EMR_POLYBEZIERTO:
        points(noPoint, [&](auto p, DWORD n) { r.OnPolyBezierTo(p, n); });
        break;
    case EMR_POLYLINETO:
        points(noPoint, [&](auto p, DWORD n) { r.OnPolylineTo(p, n); });
        break;
    case EMR_POLYPOLYLINE:
        polyPoints(noPoint, [&](auto p, DWORD t, const DWORD* c, DWORD n) { r.OnPolyPolyline(p, t, c, n); });
        break;
    case EMR_POLYPOLYGON:
        polyPoints(noPoint, [&](auto p, DWORD t, const DWORD* c, DWORD n) { r.OnPolyPolygon(p, t, c, n); });
        break;
    case EMR_SETWINDOWEXTEX:
    case EMR_SETVIEWPORTEXTEX:
        // The system refuses a zero extent; the renderer draws nothing with one.
        if (i32(8) != 0 && i32(12) != 0) Play();
        if (type == EMR_SETWINDOWEXTEX)
            r.OnSetWindowExt(i32(8), i32(12));
        else
            r.OnSetViewportExt(i32(8), i32(12));
        break;
    case EMR_SETWINDOWORGEX:
        Play();
        r.OnSetWindowOrg(i32(8), i32(12));
        break;
    case EMR_SETVIEWPORTORGEX:
        Play();
        r.OnSetViewportOrg(i32(8), i32(12));
        break;
    case EMR_SETBRUSHORGEX:
        Play();
        r.OnSetBrushOrg(pointl(8));
        break;
    case EMR_EOF: {
        const auto* e = view.As<EMREOF>();
        // The record states where its palette entries are and how many there are. Both are checked
        // before the system gets to read them.
        if (!view.Fits(e->offPalEntries, std::uint64_t(e->nPalEntries) * 4)) break;
        Play();
        r.EndPage();
        break;
    }
    case EMR_SETPIXELV:
        // One of the records that are not played: the pixel is left to the renderer.
        r.OnSetPixel(i32(8), i32(12), u32(16));
        break;
    case EMR_SETMAPMODE:
        Play();
        r.OnSetMapMode(i32(8));
        break;
    case EMR_SETBKMODE:
        r.OnSetBkMode(i32(8));
        break;
    case EMR_SETPOLYFILLMODE:
        r.OnSetPolyFillMode(i32(8));
        break;
    case EMR_SETROP2:
        r.OnSetRop2(i32(8));
        break;
    case EMR_SETSTRETCHBLTMODE:
        Play();
        r.OnSetStretchBltMode(i32(8));
        break;
    case EMR_SETTEXTALIGN:
        r.OnSetTextAlign(u32(8));
        break;
    case EMR_SETCOLORADJUSTMENT:
        Play();
        r.OnSetColorAdjustment(reinterpret_cast<const COLORADJUSTMENT*>(base + 8));
        break;
    case EMR_SETTEXTCOLOR:
        r.OnSetTextColor(u32(8));
        break;
    case EMR_SETBKCOLOR:
        r.OnSetBkColor(u32(8));
        break;
    case EMR_OFFSETCLIPRGN:
        r.OnOffsetClipRgn(pointl(8));
        break;
    case EMR_MOVETOEX:
        r.OnMoveTo(pointl(8));
        break;
    case EMR_SETMETARGN:
        r.OnSetMetaRgn();
        break;
    case EMR_EXCLUDECLIPRECT:
        r.OnExcludeClipRect(rectl(8));
        break;
    case EMR_INTERSECTCLIPRECT:
        r.OnIntersectClipRect(rectl(8));
        break;
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
        // The fields are numerator and denominator for x, then for y, so 12 and 20 are the
        // divisors. A zero divisor keeps the record from the system, though the renderer is still
        // told.
        if (i32(12) != 0 && i32(20) != 0) Play();
        if (type == EMR_SCALEVIEWPORTEXTEX)
            r.OnScaleViewportExt(i32(8), i32(12), i32(16), i32(20));
        else
            r.OnScaleWindowExt(i32(8), i32(12), i32(16), i32(20));
        break;
    case EMR_SAVEDC:
        // Saves and restores go to the DC and the renderer alike, so their two stacks stay at the
        // same level. CheckEmfPage has already limited how deep they can get.
        Play();
        r.OnSaveDC();
        break;
    case EMR_RESTOREDC:
        Play();
        r.OnRestoreDC(i32(8));
        break;
    case EMR_SETWORLDTRANSFORM: {
        const XFORM& x = view.As<EMRSETWORLDTRANSFORM>()->xform;
        // A matrix with a bad number is ignored by both sides, which leaves the DC and the
        // renderer with the same transform.
        if (!Finite(x)) break;
        Play();
        r.OnSetWorldTransform(x);
        break;
    }
    case EMR_MODIFYWORLDTRANSFORM: {
        const auto* m = view.As<EMRMODIFYWORLDTRANSFORM>();
        if (!Finite(m->xform)) break;
        Play();
        r.OnModifyWorldTransform(m->xform, m->iMode);
        break;
    }
    case EMR_SELECTOBJECT: {
        const DWORD ih = u32(8);
        // Looked up before playing, so an empty or invalid entry changes neither the DC nor the
        // renderer.
        HGDIOBJ object = ObjectAt(ih);
        if (!object) break;
        Play();
        Select(object);
        break;
    }
    case EMR_ANGLEARC: {
        const auto* a = view.As<EMRANGLEARC>();
        // Both angles must be finite; the centre and radius are integers and need no such test.
        if (Finite(a->eStartAngle) && Finite(a->eSweepAngle))
            r.OnAngleArc(&a->ptlCenter, a->nRadius, a->eStartAngle, a->eSweepAngle);
        break;
    }
    case EMR_ELLIPSE:
        r.OnEllipse(rectl(8));
        break;
    case EMR_RECTANGLE:
        r.OnRectangle(rectl(8));
        break;
    case EMR_ROUNDRECT:
        r.OnRoundRect(rectl(8), i32(24), i32(28));
        break;
    case EMR_ARC:
        // The bounding rectangle is at 8, followed by the start point at 24 and the end point at
        // 32; the other arc records below have the same layout.
        r.OnArc(rectl(8), pointl(24), pointl(32));
        break;
    case EMR_CHORD:
        r.OnChord(rectl(8), pointl(24), pointl(32));
        break;
    case EMR_PIE:
        r.OnPie(rectl(8), pointl(24), pointl(32));
        break;
    case EMR_ARCTO:
        r.OnArcTo(rectl(8), pointl(24), pointl(32));
        break;
    case EMR_SELECTPALETTE: {
        const DWORD ih = u32(8);
        if (!ObjectAt(ih)) break;
        Play();
        // The renderer is given the index as stored, possibly with the stock bit, and not the
        // handle.
        r.OnSelectPalette(ih);
        break;
    }
    case EMR_EXTFLOODFILL:
        r.OnExtFloodFill(pointl(8), u32(16), u32(20));
        break;
    case EMR_LINETO:
        // A single line is a polyline of one point drawn from the current position, so it needs no
        // renderer method of its own.
        r.OnPolylineTo(pointl(8), 1);
        break;
    case EMR_POLYDRAW:
        polyDraw(noPoint, [&](auto p, DWORD n, const BYTE* t) { r.OnPolyDraw(p, n, t); });
        break;
    case EMR_SETARCDIRECTION:
        r.OnSetArcDirection(i32(8));
        break;
    case EMR_SETMITERLIMIT: {
        const float limit = *reinterpret_cast<const float*>(base + 8);
        if (Finite(limit)) r.OnSetMiterLimit(limit);
        break;
    }
    case EMR_BEGINPATH:
        r.OnBeginPath();
        break;
    case EMR_ENDPATH:
        r.OnEndPath();
        break;
    case EMR_CLOSEFIGURE:
        r.OnCloseFigure();
        break;
    case EMR_FILLPATH:
        // The first argument says what to do with the path: 1 strokes, 2 fills, 3 does both and 16
        // clips. Clipping passes the record's own combine mode, the painting uses pass RGN_COPY.
        r.UsePath(2, RGN_COPY);
        break;
    case EMR_STROKEANDFILLPATH:
        r.UsePath(3, RGN_COPY);
        break;
    case EMR_STROKEPATH:
        r.UsePath(1, RGN_COPY);
        break;
    case EMR_FLATTENPATH:
        r.OnFlattenPath();
        break;
    case EMR_WIDENPATH:
        r.OnWidenPath();
        break;
    case EMR_SELECTCLIPPATH:
        r.UsePath(16, i32(8));
        break;
    case EMR_ABORTPATH:
        r.OnAbortPath();
        break;
    case EMR_FILLRGN:
        // The region's size is at 24, the brush index at 28 and the data at 32. The index may be a
        // stock object, and ObjectAt gives null when it names nothing.
        region(24, offsetof(EMRFILLRGN, RgnData),
               [&](const RGNDATA* d, DWORD s) { r.OnFillRgn(ObjectAt(u32(28)), d, s); });
        break;
    case EMR_FRAMERGN:
        // The frame's width and height, at 32 and 36, push the region data to 40.
        region(24, offsetof(EMRFRAMERGN, RgnData),
               [&](const RGNDATA* d, DWORD s) { r.OnFrameRgn(ObjectAt(u32(28)), i32(32), i32(36), d, s); });
        break;
    case EMR_INVERTRGN:
        region(24, offsetof(EMRINVERTRGN, RgnData), [&](const RGNDATA* d, DWORD s) { r.OnInvertRgn(d, s); });
        break;
    case EMR_PAINTRGN:
        region(24, offsetof(EMRPAINTRGN, RgnData), [&](const RGNDATA* d, DWORD s) { r.OnPaintRgn(d, s); });
        break;
    case EMR_EXTSELECTCLIPRGN: {
        const DWORD size = u32(8);
        // A size of zero is valid and means that no region is given; with RGN_COPY GDI takes this
        // as removing the clip. Data that is present but fails the check leaves the clip
        // unchanged.
        if (size == 0)
            r.OnExtSelectClipRgn(nullptr, 0, i32(12));
        else if (CheckRegion(view, 16, size))
            r.OnExtSelectClipRgn(reinterpret_cast<const RGNDATA*>(base + 16), size, i32(12));
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_PLGBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        Blit(int(type));
        break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW:
    case kEmrSmallTextOut:
        TextOut(int(type));
        break;
    case EMR_POLYBEZIER16:
        // From here the 16-bit forms of the point records. They have the same layout apart from
        // 4-byte points and go to renderer methods of their own.
        points(noShort, [&](auto p, DWORD n) { r.OnPolyBezier16(p, n); });
        break;
    case EMR_POLYGON16:
        points(noShort, [&](auto p, DWORD n) { r.OnPolygon16(p, n); });
        break;
    case EMR_POLYLINE16:
        points(noShort, [&](auto p, DWORD n) { r.OnPolyline16(p, n); });
        break;
    case EMR_POLYBEZIERTO16:
        points(noShort, [&](auto p, DWORD n) { r.OnPolyBezierTo16(p, n); });
        break;
    case EMR_POLYLINETO16:
        points(noShort, [&](auto p, DWORD n) { r.OnPolylineTo16(p, n); });
        break;
    case EMR_POLYPOLYLINE16:
        polyPoints(noShort, [&](auto p, DWORD t, const DWORD* c, DWORD n) { r.OnPolyPolyline16(p, t, c, n); });
        break;
    case EMR_POLYPOLYGON16:
        polyPoints(noShort, [&](auto p, DWORD t, const DWORD* c, DWORD n) { r.OnPolyPolygon16(p, t, c, n); });
        break;
    case EMR_POLYDRAW16:
        polyDraw(noShort, [&](auto p, DWORD n, const BYTE* t) { r.OnPolyDraw16(p, n, t); });
        break;
    case EMR_CREATEMONOBRUSH:
        CreateMonoBrush();
        break;
    case EMR_CREATEDIBPATTERNBRUSHPT:
        CreateDibPatternBrush();
        break;
    case EMR_GRADIENTFILL: {
        const DWORD nVer = u32(24), nMesh = u32(28), mode = u32(32);
        const auto* vertices = view.Array<TRIVERTEX>(36, nVer);
        // A triangle is three 32-bit vertex indexes, 12 bytes, and a rectangle is two, 8 bytes.
        // Modes other than the triangle one are measured as rectangles.
        const std::uint64_t meshBytes =
            mode == GRADIENT_FILL_TRIANGLE ? sizeof(GRADIENT_TRIANGLE) : sizeof(GRADIENT_RECT);
        // The mesh follows the vertices of 16 bytes each: 4 vertices put it at 36 + 64 = 100, and
        // 2 triangles then need 24 bytes from there.
        const BYTE* mesh =
            vertices ? view.Array<BYTE>(36 + std::uint64_t(nVer) * sizeof(TRIVERTEX), std::uint64_t(nMesh) * meshBytes)
                     : nullptr;
        if (vertices && mesh) r.OnGradientFill(vertices, nVer, mesh, nMesh, mode);
        break;
    }
    // Object records: the system makes the object into the table entry.
    case EMR_CREATEPEN:
        // The entry is emptied first, and a bad index means the record is not played at all. The
        // renderer hears of the pen when it is selected.
        if (ClearSlot(u32(8))) Play();
        break;
    case EMR_CREATEBRUSHINDIRECT: {
        // Only the styles a brush record can describe by value: a pattern or
        // DIB style would make the system follow a pointer from the page.
        const UINT style = view.As<EMRCREATEBRUSHINDIRECT>()->lb.lbStyle;
        // The style is tested before ClearSlot, so a refused brush leaves the entry's present
        // object alone.
        if ((style == BS_SOLID || style == BS_NULL || style == BS_HATCHED) && ClearSlot(u32(8))) Play();
        break;
    }
    case EMR_EXTCREATEFONTINDIRECTW:
        if (ClearSlot(u32(8))) Play();
        break;
    case EMR_EXTCREATEPEN: {
        // Made here from the record's 32-bit layout: the system's playback
        // reads the pointer-sized layout in 64-bit Wine and makes no pen.
        const auto* p = view.As<ExtCreatePenRecord>(MinimumSize(type));
        const DWORD entries = p->elp.elpNumEntries;
        const UINT style = p->elp.elpBrushStyle;
        // The style entries begin at 52 and their number comes from the page, so all of them must
        // lie in the record before ExtCreatePen may read them.
        const DWORD* styles = view.Array<DWORD>(MinimumSize(type), entries);
        // ClearSlot is the last condition, so it empties the entry only when the pen is really
        // going to be made.
        if (!styles || !(style == BS_SOLID || style == BS_NULL || style == BS_HATCHED) || !ClearSlot(p->ihPen)) break;
        const LOGBRUSH lb = {style, p->elp.elpColor, p->elp.elpHatch};
        // If the pen cannot be made, null is stored in the entry that was just cleared, and later
        // selections of it are skipped. ExtCreatePen wants a null pointer when there are no style
        // entries.
        m_handleTable->objectHandle[p->ihPen] =
            ::ExtCreatePen(p->elp.elpPenStyle, p->elp.elpWidth, &lb, entries, entries ? styles : nullptr);
        break;
    }
    case EMR_CREATEPALETTE: {
        const auto* p = view.As<EMRCREATEPALETTE>(MinimumSize(type));
        // The system reads as many entries as the record claims, so their presence is checked
        // first, and the old object is deleted only after that.
        if (view.Array<PALETTEENTRY>(offsetof(EMRCREATEPALETTE, lgpl.palPalEntry), p->lgpl.palNumEntries) &&
            ClearSlot(p->ihPal))
            Play();
        break;
    }
    case EMR_SETPALETTEENTRIES: {
        const auto* p = view.As<EMRSETPALETTEENTRIES>(MinimumSize(type));
        // Changes an existing palette, so the entry must hold an object and is not cleared.
        if (view.Array<PALETTEENTRY>(offsetof(EMRSETPALETTEENTRIES, aPalEntries), p->cEntries) && ObjectAt(p->ihPal))
            Play();
        break;
    }
    case EMR_RESIZEPALETTE:
        // The new size has no data behind it in the record that could prove it, so a fixed limit
        // takes the place of the size check.
        if (ObjectAt(u32(8)) && u32(12) <= 1024) Play();
        break;
    case EMR_DELETEOBJECT:
        // ValidIndex rather than ObjectAt: stock objects and entry 0, the metafile itself, must
        // not be deleted.
        if (ValidIndex(u32(8))) Play();
        break;
    case EMR_GDICOMMENT:
        // The data starts at 12 and its stated length must fit in the record.
        if (view.Fits(12, u32(8))) Play();
        break;
    case EMR_CREATECOLORSPACE:
    case EMR_CREATECOLORSPACEW:
    case EMR_SETCOLORSPACE:
    case EMR_DELETECOLORSPACE:
        if (ValidIndex(u32(8))) Play();
        break;
    case EMR_SETMAPPERFLAGS:
    case EMR_REALIZEPALETTE:
    case EMR_SETICMMODE:
    case EMR_GLSRECORD:
    case EMR_GLSBOUNDEDRECORD:
    case EMR_PIXELFORMAT:
    case EMR_COLORCORRECTPALETTE:
    case EMR_SETICMPROFILEA:
    case EMR_SETICMPROFILEW:
    case kEmrSetLinkedUfis:
    case kEmrSetTextJustification:
    case EMR_COLORMATCHTOTARGETW:
        // These are played on the DC without telling the renderer.
        Play();
        break;
    case kEmrDrawEscape:
    case kEmrExtEscape:
    case kEmrStartDoc:
    case kEmrForceUfiMapping:
    case kEmrNamedEscape:
    case EMR_SETLAYOUT:
    case kEmrReserved117:
        // Listed by name because the default branch would play them. Escapes, for instance, would
        // be passed on to the device driver.
        break;
    default:
        // An unlisted type is left to the system. Just its general form has been checked here, a
        // size of at least 8 bytes within the page.
        Play();
        break;
    }
    // Refused and handled records alike answer 0, so a single bad record is skipped and does not
    // end the page.
    return 0;
}

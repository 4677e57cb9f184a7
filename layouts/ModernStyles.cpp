// The lineage-body pages of the modern chart styles 现代欧式 (5), 现代吊线式
// (6), 现代欧式后转式 (7) and 现代吊线后转式 (8): bands per generation level,
// a block per person placed from the left (gap, name column, gap, photos,
// text), the father's block as wide as the blocks of his descendants below,
// lines and circles joining fathers and sons in the 吊线 styles and the
// carry-over heading over a first-level block in the 后转 styles.
//
// One walk serves both passes. Measuring keeps the free width of each band
// (its room: blocks are placed from the left, so a band's room runs from the
// end of its last block to the right end of the usable width) and writes the
// placement of each entry; drawing follows the recorded pages, column
// positions, part starts and part widths only.
#include "layouts/ModernStyles.h"

#include "book/BookDocument.h"
#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "layouts/detail/BodyText.h"
#include "layouts/detail/LayoutHolds.h"
#include "layouts/detail/ChartPageCommon.h"
#include "printing/FormatRun.h"
#include "printing/PageLines.h"

#include <algorithm>
#include <string>
#include <vector>

using layouts::LineSpacingHold;
using FontHold = layouts::PageFontHold;

namespace {

using layouts::Percent;

// The run mark that ends the carry-over heading (the end of format run 3).
constexpr wchar_t kHeadingEnd[] = L"\x02\x03";

std::uint64_t TextHash(const KString& text) {
    std::uint64_t h = 1469598103934665603ull;
    const wchar_t* s = text.GetString();
    for (int i = 0; i < text.GetLength(); ++i) h = (h ^ static_cast<std::uint64_t>(s[i])) * 1099511628211ull;
    return h;
}

}  // namespace

// The working state of one call of the page function.
struct ModernStyle::PageWork : layouts::BandWalk {
    int usable = 0;     // the usable width: rect.left + 500 .. rect.right - 500
    bool empty = true;  // nothing stands on the page yet (measuring)
    LineSpacingHold* spacing = nullptr;
    int Left() const { return rect.left + 500; }
    int Right() const { return rect.right - 500; }
    int Band(const BookEntry* e) const { return std::clamp<int>(e->level, 0, bands - 1); }
};

size_t ModernStyle::FitKeyHash::operator()(const FitKey& k) const noexcept {
    size_t h = std::hash<const void*>()(k.entry);
    for (int v : {k.start, k.maxWidth, k.height, k.spacing, k.six ? 1 : 0}) h = h * 31 + static_cast<size_t>(v);
    return h;
}

ModernStyle::ModernStyle(BookDocument& book, PageStyle style)
    : doc(book), m_style(style), m_hanging(pagestyle::HangingLine(style)), m_carryOver(pagestyle::TurnBack(style)) {}

bool ModernStyle::GetModernBandRect(int band, RECT* r) const {
    if (!r) return false;
    const int N = std::max<int>(1, doc.generationsPerTable);
    const int H = r->bottom - r->top;
    const int d = (H - N * 100 + 100) / N;
    if (d <= 1000) {
        // No band higher than its own margins.
        r->bottom = r->top;
        return false;
    }
    r->top += std::clamp(band, 0, N - 1) * (d + 100);
    r->bottom = r->top + d;
    r->top += 500;
    r->bottom -= 500;
    return true;
}

// A spacing of 0 (never set) reads as 100, so that no advance is 0.
int ModernStyle::Advance() const {
    return Percent(doc.bodyCellWidth, doc.charSpacingPercent == 0 ? 100 : doc.charSpacingPercent);
}

bool ModernStyle::LeftOut(const BookEntry* e) const {
    return doc.layout.Get(layout::kNoUnnamedMembers) &&
           IsUnnamedMember(e->displayName, doc.layout.Get(layout::kNameAutoSpace));
}

int ModernStyle::TextStart(const BookEntry* e) const {
    if (!m_carryOver || !e || e->level != 0 || e->body.GetLength() < 4) return 0;
    if (e->body.GetString()[0] != L'\x01' || e->body.GetString()[1] != L'\x03') return 0;
    const int at = e->body.Find(kHeadingEnd);
    return at >= 2 ? at + 2 : 0;
}

KFont* ModernStyle::TurnNoteFont() const {
    for (const FormatRun& run : doc.formatRuns)
        if (run.firstCode <= 3 && run.lastCode >= 3 && run.font) return run.font;
    return doc.bodyFont;
}

int ModernStyle::HeadingWidth(const BookEntry* e) {
    const int start = TextStart(e);
    KFont* font = TurnNoteFont();
    if (start < 4 || !font) return 0;
    return doc.GetTextWidth(font, e->body.GetString() + 2, start - 4);
}

int ModernStyle::NameWidth(const BookEntry* e) const {
    if (!m_hanging && doc.layout.Get(layout::kNameLayout) != 0) return 0;
    const bool more = e->photo1 || e->photo2 || !e->body.IsEmpty();
    return doc.nameCellWidth + (more ? 2000 : 1000);
}

int ModernStyle::PhotoWidth(const BookEntry* e) const { return layouts::PhotosWidth(doc, e); }

int ModernStyle::GetModernFixedWidth(const BookEntry* e, bool evenIfPlaced) const {
    if (!e || (!evenIfPlaced && e->page != -1)) return 0;
    return NameWidth(e) + PhotoWidth(e);
}

int ModernStyle::LayOut(const BookEntry* e, int start, const RECT& area, int* height) {
    int size[2] = {0, 0};
    const int next = layouts::MeasureBodyText(doc, e, start, area, size);
    if (height) *height = size[1];
    return next;
}

int ModernStyle::FitModernTextWidth(int maxWidth, int height, const BookEntry* e, int start, bool atLeastSix,
                                    bool* fits) {
    bool dummy = false;
    if (!fits) fits = &dummy;
    *fits = false;
    if (maxWidth <= 0 || !e) return -1;
    const int length = e->body.GetLength();
    const int R = length - start;
    if (R <= 0) {
        *fits = true;
        return 0;
    }
    const int cell = doc.bodyCellWidth, a = Advance();
    const int pitch = doc.GetLinePitch(doc.bodyFont);
    if (cell <= 0 || a <= 0 || pitch <= 0) return -1;
    const int lines = (height + doc.GetExtraLineSpacing(doc.bodyFont)) / pitch;
    if (lines <= 0) return -1;  // the band is lower than one line
    if (m_fitsOf != doc.firstEntry) {
        m_fits.clear();
        m_fitsOf = doc.firstEntry;
    }
    const FitKey key{e, start, maxWidth, height, doc.lineSpacingPercent, atLeastSix};
    const std::uint64_t hash = TextHash(e->body);
    auto known = m_fits.find(key);
    if (known != m_fits.end() && known->second.textHash == hash) {
        *fits = known->second.fits;
        return known->second.width;
    }
    auto widthOf = [&](int n) { return n * a - (a - cell); };
    auto fitsIn = [&](int w) {
        const RECT area = {0, 0, w, height};
        return LayOut(e, start, area, nullptr) >= length;
    };
    // Character counts: at most what maxWidth holds (one more is cut to
    // maxWidth), at least six (or the whole of a shorter text).
    const int most = std::max(1, (maxWidth + a - cell) / a + 1);
    const int least = atLeastSix ? std::min(R, 6) : 1;
    int result = -1;
    bool fitted = false;
    if (widthOf(least) > maxWidth && atLeastSix) {
        result = -1;
    } else if (!fitsIn(maxWidth)) {
        result = maxWidth;
    } else {
        // The narrowest count that fits, searched from the estimate of one
        // line per lines-th of the text.
        int lo = std::max(least, std::min(most, (R + lines - 1) / lines)), hi = most;
        if (fitsIn(std::min(widthOf(lo), maxWidth))) hi = lo, lo = least;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (fitsIn(std::min(widthOf(mid), maxWidth)))
                hi = mid;
            else
                lo = mid + 1;
        }
        result = std::min(widthOf(hi), maxWidth);
        fitted = true;
    }
    m_fits[key] = {hash, result, fitted};
    *fits = fitted;
    return result;
}

bool ModernStyle::CanPlaceDescendantChain(int width, int height, const BookEntry* e) {
    if (!e) return true;
    const int a = Advance();
    int previous = e->level - 1;
    for (const BookEntry* f = e; f && f->lineageId == e->lineageId && f->level > previous; f = f->Next()) {
        previous = f->level;
        const int room = width - GetModernFixedWidth(f, true);
        const int start = TextStart(f);
        const int chars = std::min(f->body.GetLength() - start, 6);
        if (chars > 0 && room < chars * a - (a - doc.bodyCellWidth)) return false;
        bool fits = false;
        if (chars > 0 && FitModernTextWidth(room, height, f, start, true, &fits) < 0) return false;
    }
    return true;
}

int ModernStyle::ChooseModernTextWidth(PageWork& w, int W, int height, BookEntry* e, int start) {
    if (W <= 0) return 0;
    BookEntry* next = e->Next();
    const bool sameLineage = next && next->lineageId == e->lineageId;
    if (!sameLineage) return W;  // the last of its lineage takes the rest of its band
    bool fits = false;
    const int t0 = FitModernTextWidth(W, height, e, start, true, &fits);
    if (t0 < 0) return 0;
    if (!fits) return W;  // it goes on on the next page
    int t = t0;
    const int F = GetModernFixedWidth(e, true);
    // What each band below needs for the descendants not yet placed.
    std::vector<int> need;
    const BookEntry* after = next;
    for (; after && after->lineageId == e->lineageId && after->level > e->level; after = after->Next()) {
        if (after->page != -1 || after->continuation || LeftOut(after)) continue;
        const size_t d = static_cast<size_t>(after->level - e->level);
        if (need.size() < d) need.resize(d, 0);
        bool f = false;
        const int own = std::max(0, FitModernTextWidth(w.usable, height, after, TextStart(after), true, &f));
        need[d - 1] += (need[d - 1] > 0 ? 1000 : 0) + GetModernFixedWidth(after, true) + own;
    }
    int D = 0;
    for (int n : need) D = std::max(D, n);  // a band needs at least what the bands above it need
    D = std::min(D, F + W);
    if (F + t < D) return std::min(W, D - F);  // the father spans his descendants

    // The share of the block: what is left of the father's block on this page.
    int share = F + W;
    const Kin& kin = KinOf(e);
    if (kin.father && kin.father->page == w.page && kin.father->columnPosition >= 0) {
        const int fatherStart = w.Right() - kin.father->columnPosition;
        const int fatherEnd = fatherStart + GetModernFixedWidth(kin.father, true) + kin.father->Position(0);
        const int blockStart = w.Right() - w.room[w.Band(e)];
        if (fatherEnd - blockStart > F + t) share = std::min(share, fatherEnd - blockStart);
    }
    if (F + t < share) {
        if (after && after->lineageId == e->lineageId && after->level == e->level && after->fatherId == e->fatherId) {
            // Brothers follow: they share what is left, unless a brother cannot
            // place his whole text in it.
            int left = share - F - t, count = 0;
            const BookEntry* s = after;
            for (; s && s->lineageId == e->lineageId && s->level == e->level && s->fatherId == e->fatherId;
                 s = s->Next()) {
                bool f = false;
                const int own = FitModernTextWidth(w.usable, height, s, TextStart(s), true, &f);
                const int needs = GetModernFixedWidth(s, true) + std::max(0, own) + 1000;
                if (!f || needs > left) return t;
                left -= needs;
                ++count;
                if (s->Next() && s->Next()->level > s->level) break;  // a brother with sons of his own ends the run
            }
            const BookEntry* chain = s ? s->Next() : nullptr;
            if (chain && chain->lineageId == e->lineageId && chain->level < e->level &&
                CanPlaceDescendantChain(left, height, chain))
                return t;
            t += left / (1 + count);
        } else if (after && after->lineageId == e->lineageId && after->level < e->level &&
                   CanPlaceDescendantChain(share - F - t - 1000, height, after)) {
            // The next chain stands beside it.
        } else {
            t = share - F;
        }
    }
    t = std::min(t, W);
    if (t < W) {
        // Nothing can stand beside it: it takes the rest of the band.
        const BookEntry* n = after;
        if (!n || n->lineageId != e->lineageId) return W;
        const int chars = n->photo1 ? 0 : std::min(n->body.GetLength() - TextStart(n), 6);
        if (W - t < GetModernFixedWidth(n, true) + 1000 + chars * Advance()) return W;
    }
    return t;
}

int ModernStyle::MeasureModernEntryText(HDC, int width, int height, BookEntry* e) {
    if (!doc.layout.Get(layout::kFatherChildPageNumbers)) return -1;
    if (!e || e->continuation || LeftOut(e) || e->body.IsEmpty()) return 0;
    RECT r = {0, 0, width, height};
    if (!GetModernBandRect(0, &r)) return 0;
    return layouts::SumOfPasses(TextStart(e), e->body.GetLength(),
                                [&](int at, int* extent) { return LayOut(e, at, r, extent); });
}

const ModernStyle::Kin& ModernStyle::KinOf(const BookEntry* e) {
    if (m_kinOf != doc.firstEntry) {
        m_kin.clear();
        m_kinOf = doc.firstEntry;
        // The last entry at each level of the block being walked: a son's
        // father is the last one a level up, his brother the last one at
        // his level with the same father.
        std::vector<BookEntry*> lastAt;
        int lineage = -2;
        for (BookEntry* x = doc.firstEntry; x; x = x->Next()) {
            if (x->lineageId != lineage) {
                lastAt.clear();
                lineage = x->lineageId;
            }
            const size_t v = static_cast<size_t>(std::max<int>(0, x->level));
            if (lastAt.size() <= v) lastAt.resize(v + 1, nullptr);
            Kin& kin = m_kin[x];
            if (v > 0 && lastAt[v - 1] && x->fatherId > 0 &&
                lastAt[v - 1]->personId == static_cast<std::uint32_t>(x->fatherId))
                kin.father = lastAt[v - 1];
            BookEntry* brother = lastAt[v];
            if (brother && !x->continuation && brother->fatherId == x->fatherId && kin.father &&
                m_kin[brother].father == kin.father)
                m_kin[brother].nextSibling = x;
            if (!x->continuation) lastAt[v] = x;
            lastAt.resize(v + 1);  // the deeper levels end with a new brother
        }
    }
    static const Kin kNone;
    auto it = m_kin.find(e);
    return it == m_kin.end() ? kNone : it->second;
}

// ---- measuring -------------------------------------------------------------------------------

void ModernStyle::LayOutContinuation(PageWork& w, BookEntry* e) {
    const int v = w.Band(e);
    const int k = w.page - e->page;  // this page is the k-th after the entry's first
    const int start = e->PartStart(k - 1);
    if (start < 0) return;
    RECT band = w.rect;
    if (!GetModernBandRect(v, &band)) return;
    const int height = band.bottom - band.top;
    const int width = std::max(0, ChooseModernTextWidth(w, w.room[v], height, e, start));
    e->SetPosition(k, width);
    RECT area = {w.Left(), band.top, w.Left() + width, band.bottom};
    const int next = LayOut(e, start, area, nullptr);
    w.empty = false;
    if (next < e->body.GetLength() && next > start) {
        e->SetPartStart(k, next);
        e->partCount = static_cast<std::int16_t>(std::min(k + 1, 0x7FFF));
        w.room[v] = 0;
    } else {
        e->SetPartStart(k, -1);
        w.room[v] = next > start ? w.room[v] - width - 1000 : 0;
    }
}

// Places one entry while measuring; false ends the page before it.
bool ModernStyle::PlaceEntry(PageWork& w, BookEntry* e) {
    const int v = w.Band(e);
    RECT band = w.rect;
    if (!GetModernBandRect(v, &band)) return false;
    const int height = band.bottom - band.top;
    const int start = TextStart(e);
    const int length = e->body.GetLength();
    // A band lower than one line holds no text on any page.
    if (start < length && (doc.GetLinePitch(doc.bodyFont) <= 0 ||
                           (height + doc.GetExtraLineSpacing(doc.bodyFont)) / doc.GetLinePitch(doc.bodyFont) <= 0))
        return false;
    int r = w.room[v];
    bool full = r <= 0;
    for (int b = v + 1; b < w.bands && !full; ++b) full = w.room[b] <= 0;
    if (full && !w.empty) return false;
    for (int b = v + 1; b < w.bands; ++b) {
        r = std::min(r, w.room[b]);
        w.room[b] = r;
    }
    const int P = PhotoWidth(e), N0 = NameWidth(e);
    const int a = Advance();
    const int six = std::min(length - start, 6) * a;
    bool fit = r >= P + N0 && r >= HeadingWidth(e) && (e->photo1 || e->photo2 || r >= N0 + six);
    if (!fit && !w.empty) return false;
    // An empty page takes its first entry whatever it needs: what does not
    // fit is clipped at the page.
    if (!fit) r = std::max(r, w.usable);
    const int blockStart = w.Right() - r;
    const int textLeft = blockStart + P + N0;
    const int avail = w.Right() - textLeft;
    int width = 0;
    if (start < length) {
        width = ChooseModernTextWidth(w, avail, height, e, start);
        if (width <= 0 && !fit) width = std::max(a, avail);  // a forced block keeps a line
        width = std::max(0, width);
    }
    e->page = w.page;
    e->columnPosition = r;
    e->partCount = 0;
    e->SetPartStart(0, -1);
    e->SetPosition(0, width);
    e->measuredExtent = MeasureModernEntryText(w.dc, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top, e);
    if (!*w.state) *w.state = e;
    w.empty = false;
    w.room[v] = r - P - width - N0 - 1000;
    if (start < length) {
        const RECT area = {textLeft, band.top, textLeft + width, band.bottom};
        const int next = LayOut(e, start, area, nullptr);
        if (next < length) {
            e->SetPartStart(0, next);
            e->partCount = 1;
            w.room[v] = 0;
        }
    }
    return true;
}

// ---- drawing ---------------------------------------------------------------------------------

void ModernStyle::DrawBody(PageWork& w, const BookEntry* e, int start, const RECT& area) {
    if (!doc.bodyFont || start < 0 || start >= e->body.GetLength() || area.right <= area.left) return;
    doc.currentFont = doc.bodyFont;
    FontHold f(doc, w.dc, doc.bodyFont);
    // A block wider than the page (the forced first entry of a page) is cut at the page.
    const bool clip = area.right > w.rect.right || area.left < w.rect.left;
    const int saved = clip ? ::SaveDC(w.dc) : 0;
    if (clip) ::IntersectClipRect(w.dc, w.rect.left, w.rect.top, w.rect.right, w.rect.bottom);
    doc.DrawFormattedText(w.dc, e->body.GetString(), e->body.GetLength(), start, &area,
                          doc.formatRuns.empty() ? nullptr : doc.formatRuns.data(),
                          static_cast<int>(doc.formatRuns.size()), kTextNoClip, nullptr);
    if (clip) ::RestoreDC(w.dc, saved);
}

void ModernStyle::DrawTopBar(PageWork& w, const BookEntry* e, int x) {
    const LayoutSettings& s = doc.layout;
    if (e->level != 0 || s.Get(layout::kModernNoTopBarTitle) || e->topBarText.IsEmpty() || !doc.topBandFont) return;
    const int mode = s.Get(layout::kTopBarText);
    if (mode != 0 && mode != 1 && mode != 2 && mode != 6 && mode != 7 && mode != 8) return;
    KFont* turn = TurnNoteFont();
    const int offset = m_carryOver && turn ? turn->cellHeight + 500 : 0;
    const int cell = doc.topBandFont->cellWidth, cellH = doc.topBandFont->cellHeight;
    FontHold f(doc, w.dc, doc.topBandFont);
    const std::wstring text(e->topBarText.GetString(), static_cast<size_t>(e->topBarText.GetLength()));
    if (mode == 0 || mode == 6) {
        doc.TextOut(w.dc, x, w.rect.top - offset - cellH - 500, text.c_str(), static_cast<int>(text.size()), nullptr);
        return;
    }
    // Characters (a surrogate pair is one) in columns written top-down,
    // the columns from left to right.
    std::vector<std::wstring> chars;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t units = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF ? 2 : 1;
        chars.push_back(text.substr(i, units));
        i += units - 1;
    }
    // Modes 1 and 7: the first half of the text over the second (an odd
    // count gets a space in the middle of the second half), a column of two
    // characters a step to the right; modes 2 and 8: columns of five.
    size_t perColumn = 5;
    if (mode == 1 || mode == 7) {
        perColumn = 2;
        const size_t half = (chars.size() + 1) / 2;
        std::vector<std::wstring> upper(chars.begin(), chars.begin() + static_cast<long>(half));
        std::vector<std::wstring> lower(chars.begin() + static_cast<long>(half), chars.end());
        if (lower.size() < half) lower.insert(lower.begin() + static_cast<long>(lower.size() / 2), L"\u3000");
        chars.clear();
        for (size_t i = 0; i < half; ++i) {
            chars.push_back(upper[i]);
            chars.push_back(lower[i]);
        }
    }
    const int rows = static_cast<int>(std::min(perColumn, chars.size()));
    const int top = w.rect.top - offset - doc.topBandHeight + (doc.topBandHeight - rows * cellH) / 2;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == L"\u3000") continue;
        const int column = static_cast<int>(i / perColumn), row = static_cast<int>(i % perColumn);
        doc.TextOut(w.dc, x + column * cell, top + row * cellH, chars[i].c_str(), static_cast<int>(chars[i].size()),
                    nullptr);
    }
}

void ModernStyle::DrawHangingLines(PageWork& w, const BookEntry* e, int x, const RECT& band) {
    const int v = w.Band(e);
    if (v == 0) return;
    const COLORREF colour = doc.layout.Get(layout::kHangingLineColour);
    const int pen = std::max<int>(1, doc.layout.Get(layout::kHangingLineThickness));
    const int yC = band.top - 500, yH = band.top - 1100;
    const Kin& kin = KinOf(e);
    const BookEntry* father = kin.father;
    const bool fatherHere = father && father->page == w.page && father->columnPosition >= 0;
    if (fatherHere && father->Next() == e) {
        // The first son: straight down from under his father's name.
        RECT fb = w.rect;
        GetModernBandRect(w.Band(father), &fb);
        int size[2] = {0, 0};
        if (doc.nameFont)
            doc.MeasureText(doc.nameFont, father->displayName.GetString(), father->displayName.GetLength(), size);
        const int from = std::min<int>(yC, fb.top + size[1] + 100);
        DrawLine(w.dc, x, from, x, yC, colour, pen);
    } else if (father) {
        DrawLine(w.dc, x, yH, x, yC, colour, pen);
        const int to = fatherHere ? w.Right() - father->columnPosition + 1000 + doc.nameCellWidth / 2 : w.rect.left;
        DrawLine(w.dc, x, yH, to, yH, colour, pen);
    }
    if (kin.nextSibling && kin.nextSibling->page != w.page) DrawLine(w.dc, x, yH, w.rect.right, yH, colour, pen);
    KGdiObject circlePen(::CreatePen(PS_SOLID, pen, colour));
    KSelectObject selectedPen(w.dc, circlePen.Object());
    KSelectObject brush(w.dc, ::GetStockObject(WHITE_BRUSH));
    ::Ellipse(w.dc, x - 420, yC - 420, x + 420, yC + 420);
}

void ModernStyle::DrawEmptyBandLines(PageWork& w, const BookEntry* after) {
    if (!m_hanging) return;
    const COLORREF colour = doc.layout.Get(layout::kHangingLineColour);
    const int pen = std::max<int>(1, doc.layout.Get(layout::kHangingLineThickness));
    const int N = w.bands;
    const int H = w.rect.bottom - w.rect.top;
    const int pitch = (H - N * 100 + 100) / N + 100;
    for (int b = N - 2; b >= 1; --b) {
        if (w.used[b]) continue;
        const BookEntry* f = after;
        while (f && f->level > b) f = f->Next();
        if (!f || f->level != b || f->lineageId != doc.lastLineageId) continue;
        const int y = pitch * b + w.rect.top - 600;
        DrawLine(w.dc, w.rect.left, y, w.rect.right, y, colour, pen);
    }
}

void ModernStyle::DrawEntry(PageWork& w, BookEntry* e) {
    const LayoutSettings& s = doc.layout;
    HDC dc = w.dc;
    const int v = w.Band(e);
    RECT band = w.rect;
    if (!GetModernBandRect(v, &band)) return;
    int x = w.Right() - e->columnPosition;
    const int start = TextStart(e);

    DrawTopBar(w, e, x);
    if (m_hanging) DrawHangingLines(w, e, x + 1000 + doc.nameCellWidth / 2, band);
    if (start >= 4) {
        KFont* turn = TurnNoteFont();
        FontHold f(doc, dc, turn);
        doc.TextOut(dc, x, band.top - (turn ? turn->cellHeight : 0) - 250, e->body.GetString() + 2, start - 4, nullptr);
    }
    if (NameWidth(e) > 0) {
        if (doc.nameFont) {
            FontHold f(doc, dc, doc.nameFont);
            const COLORREF old = ::SetTextColor(dc, doc.redNamesNow ? RGB(255, 0, 0) : RGB(0, 0, 0));
            doc.DrawVerticalText(dc, x + 1000, band.top, e->displayName.GetString(), e->displayName.GetLength());
            ::SetTextColor(dc, old);
        }
        x += doc.nameCellWidth + 2000;
    }
    const std::uint32_t photo = static_cast<std::uint32_t>(s.Get(layout::kPhotoSize));
    if (photo != 0) {
        const int ph = static_cast<int>(photo >> 16);
        for (PrintImage* image : {e->photo1, e->photo2}) {
            if (!image) continue;
            const int width = layouts::PhotoPrintWidth(doc, e, image);
            layouts::DrawEntryPhoto(doc, dc, x, band.top, width, ph, image);
            x += width + 500;
        }
    }
    const RECT area = {x, band.top, x + e->Position(0), band.bottom};
    DrawBody(w, e, start, area);
    w.used[v] = 1;
}

// ---- the page function -------------------------------------------------------------------------

BookEntry* ModernStyle::LayoutModernPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state) {
    if (state) *state = nullptr;
    if (!first || !rect) return nullptr;
    PageWork w;
    w.rect = *rect;
    w.usable = std::max(0, static_cast<int>(w.rect.right - w.rect.left) - 1000);
    if (!w.Begin(doc, dc, page, state, w.usable)) return nullptr;
    // Every lineage starts on a new page: the page is its first entry's.
    doc.lastLineageId = first->lineageId;

    // An even page before a lineage that must start on an odd page stays empty.
    if (w.measuring && layouts::LeavesEvenPageEmpty(doc, first, page)) return first;

    LineSpacingHold spacing(doc);
    w.spacing = &spacing;
    const int savedMode = w.measuring ? 0 : ::SetBkMode(dc, TRANSPARENT);
    BookEntry* e = first;
    for (; e; e = e->Next()) {
        if (e->lineageId != doc.lastLineageId) break;
        const bool placedBefore = e->page != -1 && e->page < page;
        if (!w.measuring && !placedBefore && e->page != page) break;
        spacing.Use(e->lineSpacing);
        if (placedBefore) {
            if (page <= e->page + e->partCount) {
                if (w.measuring) {
                    LayOutContinuation(w, e);
                } else {
                    const int k = page - e->page;
                    RECT band = w.rect;
                    if (GetModernBandRect(w.Band(e), &band)) {
                        const RECT area = {w.Left(), band.top, w.Left() + e->Position(k), band.bottom};
                        DrawBody(w, e, e->PartStart(k - 1), area);
                        w.used[w.Band(e)] = 1;
                    }
                }
            }
            continue;
        }
        if (e->continuation || LeftOut(e)) {
            if (w.measuring) {
                layouts::PlaceWithoutText(e, page);
                e->columnPosition = -1;
            }
            continue;
        }
        if (w.measuring) {
            if (!PlaceEntry(w, e)) break;
        } else if (e->columnPosition >= 0) {
            DrawEntry(w, e);
        }
    }
    if (!w.measuring) {
        DrawEmptyBandLines(w, e);
        ::SetBkMode(dc, savedMode);
    }
    return e;
}

// The frames of the chart-style pages: frame lines and the body rectangle,
// the margin band (titles, fish tails, page numbers, volume label), the body
// furniture of lineage pages (lineage column, generation column, top band,
// generation bands), the fret border and the fold-mode sheet frame.
#include "book/BookDocument.h"
#include "book/detail/BookStyles.h"
#include "framework/KDraw.h"
#include "framework/KGdi.h"
#include "lineage/LineageTitles.h"
#include "printing/PageLines.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <cwchar>
#include <vector>

using namespace book;

namespace {

// Line coordinates below are the lines' centres, so a thick rule sits 250, half its width, inside
// the rectangle. Changing either width means shifting the offsets in the frame code with it.
constexpr int kThick = 500;
constexpr int kThin = 100;

// Cuts a settings title at its first ';' or '；': the band at the right edge
// takes the part after it, the band at the left edge the part before it.
std::wstring PartBySeparator(const std::wstring& text, bool bandAtRight) {
    // Both separators are one wchar_t, so cut + 1 skips either. "甲;乙" gives 乙 for a band at the
    // right and 甲 for one at the left; text without a separator comes back whole for both. Only
    // the first separator cuts, so a second one stays in the right band's part.
    const size_t cut = text.find_first_of(L";；");
    if (cut == std::wstring::npos) return text;
    return bandAtRight ? text.substr(cut + 1) : text.substr(0, cut);
}

// True also when one part is empty, as in "甲;". Callers then still treat the text as two parts and
// one side stays blank.
bool HasSeparator(const std::wstring& text) { return text.find_first_of(L";；") != std::wstring::npos; }

// The second number of a printed number: the last DBLPG row {pgstart, pgfrom}
// with pgstart <= n (else {1, 1}) numbers n as n - pgstart + pgfrom.
int SecondNumber(const std::vector<std::pair<int, int>>& ranges, int n) {
    // The start value {1, 1} maps n to itself. The loop keeps the last matching row in list order,
    // not the largest start, so the rows must be ascending. With rows {1, 1} and {11, 5}, n = 12
    // gives 12 - 11 + 5 = 6.
    std::pair<int, int> range{1, 1};
    for (const auto& r : ranges)
        if (r.first <= n) range = r;
    return n - range.first + range.second;
}

// The numeral of a printed number, padded with ○ to the length of the run's
// largest number (halved where one number serves both sides of a leaf or the
// fold band numbers doubly; less the separately numbered contents).
std::wstring PaddedNumeral(const BookDocument& d, int n) {
    // The caller has already converted n; m only sets the padding length and must go through the
    // same halving and subtraction as the printed numbers. With pageOffset 0 and 9 pages, one
    // number for both sides makes m = (9 - 1) / 2 + 1 = 5.
    const LayoutSettings& s = d.layout;
    int m = d.pageOffset + d.pageCount;
    if (Framed(d.styleCode) && s.Get(layout::kBorderStyle) != 8 &&
        ((s.Get(layout::kFoldDoublePageNumber) && d.foldBandWidth != 0) || s.Get(layout::kOnePageNumberBothSides)))
        m = (m - 1) / 2 + 1;
    if (BookStyle(d.styleCode) && s.Get(layout::kSeparateContentsPageNumbers))
        m -= d.tocPageCount + d.quickIndexPageCount;
    // The numeral is written and then padded in this one buffer, so the padded text has to fit its
    // 24 units. The length that PadChineseNumber returns, not a terminator, decides how much is
    // copied out.
    wchar_t text[24] = {};
    const int length = NumberToChinese(n, text, false);
    return std::wstring(text, static_cast<size_t>(PadChineseNumber(s, text, m, length)));
}

// The residence of a lineage in two columns around the band centre, ending at
// yb: the first half of the characters left edge 150 right of the centre, the
// rest right edge 150 left of it. The new yb (the columns' top).
int DrawResidenceColumns(BookDocument& d, HDC dc, KFont* f, int centre, int yb, const std::wstring& text) {
    // Counts characters, not UTF-16 units, because the column height is in cells. With no font or
    // no text, yb comes back unchanged and the caller's free room stays as it was.
    const int n = Chars(text);
    if (!f || n == 0) return yb;
    // Rounds up, so the right column takes the odd character: 5 characters give 3 and 2. Both
    // columns start at the same top, and with an odd count the left one ends a cell above yb.
    const int half = (n + 1) / 2;
    const int top = yb - half * f->cellHeight;
    // The first column's units (a surrogate pair is one character).
    size_t cut = 0;
    // Turns the character count half into a count of wchar_t units, so that a surrogate pair is
    // never split between the columns. A high surrogate at the very end counts as one unit, which
    // keeps cut within the text.
    for (int c = 0; c < half && cut < text.size(); ++c)
        cut += (text[cut] >= 0xD800 && text[cut] <= 0xDBFF && cut + 1 < text.size()) ? 2 : 1;
    HGDIOBJ old = d.SelectFont(dc, f);
    // The x given to DrawVerticalText is the right edge of the cells, hence the added cellWidth
    // here and none for the left column. That leaves a gap of 300 around the centre.
    d.DrawVerticalText(dc, centre + 150 + f->cellWidth, top, text.c_str(), static_cast<int>(cut));
    d.DrawVerticalText(dc, centre - 150, top, text.c_str() + cut, static_cast<int>(text.size() - cut));
    d.RestoreObject(dc, old);
    return top;
}

// A polygon filled black with a black pen of width 100 (the fish tails).
void BlackPolygon(HDC dc, std::initializer_list<POINT> points) {
    // The pen is declared before the two selections, so its destructor runs after theirs. Keep
    // this order: GDI does not delete a pen properly while it is selected into a device context.
    KGdiObject pen(::CreatePen(PS_SOLID, 100, RGB(0, 0, 0)));
    KSelectObject selectedPen(dc, pen.Object());
    KSelectObject brush(dc, ::GetStockObject(BLACK_BRUSH));
    std::vector<POINT> p(points);
    ::Polygon(dc, p.data(), static_cast<int>(p.size()));
}

}  // namespace

// The band changes sides with each page and the writing direction mirrors it. With horizontal
// writing page 1 has it at the right and page 2 at the left; with vertical writing page 1 has it
// at the left and page 2 at the right. Frame lines, band and body furniture all ask here, so they
// agree on the side.
bool BookDocument::BandAtRight(int page) const {
    const bool odd = page % 2 == 1;
    return odd != WritesVertically(styleCode);
}

// Expects n with pageOffset already added, as the callers do. Where one number serves two pages, 7
// and 8 both become 4: (7 - 1) / 2 + 1 and (8 - 1) / 2 + 1 in integer division.
int BookDocument::PrintedPageNumber(int n) const {
    if (Framed(styleCode) && layout.Get(layout::kBorderStyle) != 8 &&
        (layout.Get(layout::kOnePageNumberBothSides) ||
         (foldBandWidth != 0 && layout.Get(layout::kFoldDoublePageNumber))))
        n = (n - 1) / 2 + 1;
    // Comes after the halving, so the page counts of the contents and the quick index are taken
    // off the final number. With 2 contents pages and 1 index page, number 4 prints as 1.
    if (BookStyle(styleCode) && layout.Get(layout::kSeparateContentsPageNumbers))
        n -= tocPageCount + quickIndexPageCount;
    return n;
}

// Follows the same rule as SecondNumber: the last row whose start is not above n wins, and without
// one n is returned. Each pass computes from n, not from the previous result, so matching rows do
// not add up.
int BookDocument::SecondPageNumber(int n) const {
    int from = n;
    for (const auto& [start, second] : doublePageRanges)
        if (start <= n) from = n + second - start;
    return from;
}

// A null dc means measuring: nothing is drawn, but rect still shrinks to the body area. Measuring
// and drawing must give the same rectangle, or the text laid out in one pass would not fit the
// frame of the other. A style that is neither a book style nor framed leaves rect as it came.
void BookDocument::BodyPageFrame(BookEntry* first, int page, RECT* rect, HDC dc, const wchar_t* title) {
    if (BookStyle(styleCode))
        DrawBookStyleFrame(first, dc, rect, page, title, dc != nullptr);
    else if (Framed(styleCode))
        DrawPageFrame(first, page, rect, dc, title, false, dc == nullptr);
}

// The order matters: offset first, then the number of the leaf, then the lookup in
// doublePageRanges, whose starts are therefore compared with halved numbers when one number serves
// both sides. Page 5 with offset 0 becomes 3 before the lookup.
std::wstring BookDocument::ChinesePageNumber(int page) const {
    int n = pageOffset + page;
    if (layout.Get(layout::kOnePageNumberBothSides)) n = (n - 1) / 2 + 1;
    if (layout.Get(layout::kFoldDoublePageNumber)) n = SecondNumber(doublePageRanges, n);
    return PaddedNumeral(*this, n);
}

// Builds the fonts from the current settings and style, so a change to either takes effect only
// after another call. The second argument of CreateFontFromSpec asks for a vertical face: the
// margin band's fonts get one in any style, the name, memo and body fonts only where the style
// writes vertically.
void BookDocument::CreateFrameFonts() {
    // Frees the previous set first; the assignments below would otherwise overwrite the only
    // pointers to it.
    ReleaseFrameFonts();
    const LayoutSettings& s = layout;
    const bool v = WritesVertically(styleCode);
    FrameFonts& f = frameFonts;
    f.pageNumber = CreateFontFromSpec(s.Get(layout::kPageNumberFont), true);
    f.topTitle = CreateFontFromSpec(s.Get(layout::kFoldUpperMainTitleFont), true);
    f.subtitle = CreateFontFromSpec(s.Get(layout::kFoldUpperSubtitleFont), true);
    f.volume = CreateFontFromSpec(s.Get(layout::kVolumeNumberFont), true);
    f.middleTitle = CreateFontFromSpec(s.Get(layout::kFoldMiddleLowerTitleFont), true);
    f.bottomTitle = CreateFontFromSpec(s.Get(layout::kFoldLowerMainTitleFont), true);
    f.marginTitle = CreateFontFromSpec(s.Get(layout::kMarginTitleFont), true);
    f.secondMarginTitle = CreateFontFromSpec(s.Get(layout::kSecondMarginTitleFont), true);
    f.lineageName = CreateFontFromSpec(s.Get(layout::kLineageNameFont), v);
    f.lineageMemo = CreateFontFromSpec(s.Get(layout::kLineageNoteFont), v);
    f.topBand = CreateFontFromSpec(s.Get(layout::kTopBarTitleFont), false);
    // The generation column is one cell of a vertical label wide in every
    // framed style, the modern ones too (as the page fonts make it).
    f.generation = CreateFontFromSpec(s.Get(layout::kGenerationBoxFont), Framed(styleCode));
    f.body = CreateFontFromSpec(s.Get(layout::kBodyFont), v);
    f.headerLine = CreateFontFromSpec(s.Get(layout::kTopBarTitleFont), false);
    // The heights of the two parts of the upper title (the frames centre the
    // shorter part against the taller one).
    const std::wstring top = s.Get(layout::kFoldUpperMainTitleText);
    // Without a separator cut is npos, so substr(0, cut) yields the whole title and the second
    // part is empty. Index 0 holds the part before the separator and index 1 the part after it,
    // the indexes DrawUpperTitles uses for a band at the left and at the right.
    const size_t cut = top.find_first_of(L";；");
    const std::wstring parts[2] = {top.substr(0, cut),
                                   cut == std::wstring::npos ? std::wstring() : top.substr(cut + 1)};
    // A measuring call: there is no device context and the column starts at 0, so the bottom it
    // returns is the height. It needs f.topTitle, which is why it follows the font creation.
    for (int i = 0; i < 2; ++i)
        titleLineHeights[i] =
            DrawTitleColumn(nullptr, f.topTitle, 0, 0, 0, parts[i].c_str(), static_cast<int>(parts[i].size()),
                            s.Get(layout::kUpperMainTitleInverse), true);
    // The cell sizes are stored only when the font exists; without it the members keep their
    // earlier values. DrawBodyFurniture works out its column widths from them.
    int cell[2] = {0, 0};
    if (f.lineageName) {
        GetCellSize(f.lineageName, cell);
        lineageNameCellWidth = cell[0];
        lineageNameCellHeight = cell[1];
    }
    if (f.body) {
        GetCellSize(f.body, cell);
        bodyCellWidth = cell[0];
        bodyCellHeight = cell[1];
    }
}

void BookDocument::ReleaseFrameFonts() {
    // Has to list every font that CreateFrameFonts makes. One that is missing here would leak at
    // the next rebuild. Pointers to the members are used so that each can be set to null after
    // deletion, which makes a second call harmless.
    KFont** fonts[] = {&frameFonts.pageNumber,  &frameFonts.topTitle,          &frameFonts.subtitle,
                       &frameFonts.volume,      &frameFonts.middleTitle,       &frameFonts.bottomTitle,
                       &frameFonts.marginTitle, &frameFonts.secondMarginTitle, &frameFonts.lineageName,
                       &frameFonts.lineageMemo, &frameFonts.topBand,           &frameFonts.generation,
                       &frameFonts.body,        &frameFonts.headerLine};
    for (KFont** f : fonts) {
        if (*f) DeleteFont(*f);
        *f = nullptr;
    }
}

// ---- the book-style frame: running heads and feet ---------------------------------------------

namespace {

void ReplaceAll(std::wstring& text, std::wstring_view what, const std::wstring& by) {
    // The search goes on behind the inserted text, so a replacement that contains the placeholder
    // itself cannot loop for ever. The placeholder must not be empty, since an empty one would be
    // found at each position.
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
}

}  // namespace

// Fills the placeholders of a head or foot template. A null pattern counts as empty, and text
// without a '%' skips the replacing. A placeholder with no value, such as %juan% in a book without
// a volume, becomes empty text rather than staying visible.
void BookDocument::ExpandRunningHead(const wchar_t* pattern, KString& out, const BookEntry* entry, int page,
                                     const wchar_t* title) {
    std::wstring text = pattern ? pattern : L"";
    if (text.find(L'%') != std::wstring::npos) {
        if (text.find(L"%sxtitle%") != std::wstring::npos) {
            KString top;
            // Looked up only for a page with an entry and no title from the caller; otherwise the
            // placeholder is replaced by nothing.
            if (entry && !title) LineageTitle(entry->lineageId, 3, top, nullptr);
            ReplaceAll(text, L"%sxtitle%", Wide(top));
        }
        if (text.find(L"%name%") != std::wstring::npos) {
            std::wstring name;
            const std::wstring even = layout.Get(layout::kEvenPageTitleText);
            // The even pages' own title goes in whole: the cut at the separator below applies only
            // to the caller's title or the lineage's.
            if (page % 2 == 0 && !even.empty()) {
                name = even;
            } else {
                // A title that is not null wins even when it is an empty string. MarginTitleText
                // differs here: it passes over an empty title and goes on to the lineage.
                if (title) {
                    name = title;
                } else if (entry) {
                    KString t;
                    LineageTitle(entry->lineageId, 2, t, nullptr);
                    name = Wide(t);
                }
                // A title in two parts is spread over facing pages: "甲;乙" gives 甲 on page 3 and 乙
                // on page 4. This goes by the parity of page itself, without pageOffset.
                const size_t cut = name.find_first_of(L";；");
                if (cut != std::wstring::npos) name = page % 2 == 1 ? name.substr(0, cut) : name.substr(cut + 1);
            }
            ReplaceAll(text, L"%name%", name);
        }
        std::wstring chart;
        // The chart page stays empty unless the book has line chart pages and this entry was given
        // one; a negative chartPage means none. pageOffset is added because PrintedPageNumber
        // expects it in its argument.
        if (entry && hasLineChartPages && entry->chartPage >= 0)
            chart = std::to_wstring(PrintedPageNumber(entry->chartPage + pageOffset));
        ReplaceAll(text, L"%sxtpage%", chart);
        ReplaceAll(text, L"%page%", std::to_wstring(PrintedPageNumber(pageOffset + page)));
        ReplaceAll(text, L"%juan%", volumeId != -1 ? Wide(volumeName) : std::wstring());
    }
    // Converted last, so that the template's own words and the inserted titles both change to
    // traditional characters.
    if (layout.Get(layout::kTraditionalCharacters))
        out = ToTraditionalChinese(text.c_str(), static_cast<int>(text.size()));
    else
        out = text.c_str();
}

// Works in two modes. Without draw, dc or area it returns the tallest font cell among the texts in
// use, for reserving height; otherwise it draws and returns the tallest measured text. Measuring
// looks at the raw templates, so a template that expands to nothing still counts.
int BookDocument::DrawRunningHeads(bool head, HDC dc, const RECT* area, int page, const BookEntry* entry, bool draw,
                                   const wchar_t* title) {
    std::wstring left = layout.Get(head ? layout::kHeadLeftText : layout::kFootLeftText);
    const std::wstring centre = layout.Get(head ? layout::kHeadMiddleText : layout::kFootMiddleText);
    std::wstring right = layout.Get(head ? layout::kHeadRightText : layout::kFootRightText);
    // Swapped before the fonts are chosen, so each text takes its font along to the other side.
    if (layout.Get(layout::kSwapHeadsOnEvenPages) && page % 2 == 0) std::swap(left, right);
    // A side text that holds a page number is set in the number font as a whole, including any
    // words around the number.
    auto sideFont = [this](const std::wstring& t) {
        return t.find(L"%sxtpage%") != std::wstring::npos || t.find(L"%page%") != std::wstring::npos
                   ? pageNumberFont
                   : headFootTitleFont;
    };
    struct Part {
        const std::wstring* text;
        KFont* font;
        int place;  // 0 left, 1 centre, 2 right
    };
    // The centre text ignores its content when choosing a font: the head uses the side title font
    // and the foot the number font.
    const Part parts[] = {
        {&left, sideFont(left), 0}, {&centre, head ? sideTitleFont : pageNumberFont, 1}, {&right, sideFont(right), 2}};
    int tallest = 0;
    if (!draw || !dc || !area) {
        for (const Part& p : parts)
            if (!p.text->empty() && p.font) tallest = std::max(tallest, p.font->cellHeight);
        return tallest;
    }
    for (const Part& p : parts) {
        if (p.text->empty() || !p.font) continue;
        KString text;
        ExpandRunningHead(p.text->c_str(), text, entry, page, title);
        int size[2] = {0, 0};
        MeasureText(p.font, text.GetString(), text.GetLength(), size);
        // In an area from 0 to 10000 a text 2000 wide starts at 0, 4000 or 8000 for left, centre
        // and right.
        const int x = p.place == 0   ? static_cast<int>(area->left)
                      : p.place == 1 ? static_cast<int>(area->left + (area->right - area->left - size[0]) / 2)
                                     : static_cast<int>(area->right) - size[0];
        // Heads stand on the bottom of their area and feet hang from the top of theirs. Texts of
        // different heights thus line up on the side facing the body.
        const int y = head ? static_cast<int>(area->bottom) - size[1] : static_cast<int>(area->top);
        HGDIOBJ old = SelectFont(dc, p.font);
        TextOut(dc, x, y, text.GetString(), text.GetLength(), nullptr);
        RestoreObject(dc, old);
        tallest = std::max(tallest, size[1]);
    }
    return tallest;
}

// The entry point for both book designs, also reached from DrawPageFrame for border style 8.
// Setting lineagePageState to -1 when the lineage changes happens while measuring too; a page
// without an entry keeps the lineage tracked so far.
void BookDocument::DrawBookStyleFrame(BookEntry* first, HDC dc, RECT* rect, int page, const wchar_t* title, bool draw) {
    if (!rect) return;
    // Both designs track the page's lineage.
    if (first && first->lineageId != lastLineageId) {
        lastLineageId = first->lineageId;
        lineagePageState = -1;
    }
    if (layout.Get(layout::kHorizontalHeadStyle) == 1)
        DrawModernBookFrame(first, dc, rect, page, title, draw);
    else
        DrawClassicBookFrame(first, dc, rect, page, title, draw);
}

// Every shift of L, T, R and B happens whether or not something is drawn; draw only gates the
// lines and texts. Any new line that takes room must therefore move the edges outside the draw
// test, or measured pages would differ from drawn ones.
void BookDocument::DrawClassicBookFrame(BookEntry* first, HDC dc, RECT* rect, int page, const wchar_t* title,
                                        bool draw) {
    draw = draw && dc;
    // A negative height counts as none, so it cannot push the frame out of the rectangle.
    const int headHeight = std::max(0, static_cast<int>(runningHeadHeight));
    const int footHeight = std::max(0, static_cast<int>(runningFootHeight));
    const bool thin = layout.Get(layout::kThinHeadLines);
    const bool table = BookStyle(styleCode) && layout.Get(layout::kNameLayout) == 3;
    const bool ruled = layout.Get(layout::kBookTableLines);
    int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    auto line = [&](int x1, int y1, int x2, int y2, int width) {
        if (draw) DrawStyledLine(dc, x1, y1, x2, y2, width, RGB(0, 0, 0), PS_SOLID);
    };
    if (draw) {
        const RECT headArea = {L, T, R, T + headHeight};
        DrawRunningHeads(true, dc, &headArea, page, first, true, title);
        const RECT footArea = {L, B - footHeight, R, B};
        DrawRunningHeads(false, dc, &footArea, page, first, true, title);
    }
    // With a head of 1000, a foot of 800, plain lines and a rectangle from 0 to 20000, T becomes
    // 1200 and B 18900. The last step before the result adds 200 on each side: the body runs from
    // 1400 to 18700.
    T += headHeight + 200;
    B -= footHeight + 300;
    // The table form draws a closed double frame, 200 thick outside and 100 thick inside with its
    // centre at 350. The inset of 700 is followed by the shared insets at the end, so the body
    // starts 900 below the frame's top, or 950 with thin head lines.
    if (table) {
        line(L, T + 100, R, T + 100, 200);
        line(L, B - 100, R, B - 100, 200);
        line(L + 100, T, L + 100, B, 200);
        line(R - 100, T, R - 100, B, 200);
        line(L + 300, T + 350, R - 300, T + 350, 100);
        line(L + 300, B - 350, R - 300, B - 350, 100);
        line(L + 350, T + 350, L + 350, B - 350, 100);
        line(R - 350, T + 350, R - 350, B - 350, 100);
        L += 700;
        T += 700;
        R -= 700;
        B -= 700;
    } else {
        if (!thin) {
            line(L, T, R, T, 200);
            line(L, B, R, B, 200);
        } else {
            // The thin form has two lines at the head and one at the foot. That is why the insets
            // at the end are 250 above but only 100 below, against 200 on both for the thick form.
            line(L, T, R, T, 100);
            line(L, T + 150, R, T + 150, 100);
            line(L, B, R, B, 100);
        }
        // The vertical side lines cost 1000 of width on each side. The table form has its own
        // sides, so it does not come here.
        if (ruled) {
            line(L + 100, T, L + 100, B, 200);
            line(R - 100, T, R - 100, B, 200);
            L += 1000;
            R -= 1000;
        }
    }
    T += thin ? 250 : 200;
    B -= thin ? 100 : 200;
    *rect = RECT{L, T, R, B};
}

// Puts a vertical band beside the body, at the left on even pages and at the right on odd ones.
// The band holds the page number and the head's three texts stacked downwards. The rectangle is
// complete before anything is drawn in the band, so measuring gets the same body.
void BookDocument::DrawModernBookFrame(BookEntry* first, HDC dc, RECT* rect, int page, const wchar_t* title,
                                       bool draw) {
    draw = draw && dc;
    const bool table = styleCode == PageStyle::kBook && layout.Get(layout::kNameLayout) == 3 && first;
    const int T0 = rect->top;
    int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    int W = 0;
    // The band is as wide as its widest user needs. If "wwww" measures 1800, the title cell 1200
    // and the side title cell 1500, the candidates are 1900, 1300 and 2000, so W is 2000. A
    // missing font simply adds no candidate.
    if (pageNumberFont) W = std::max(W, GetTextWidth(pageNumberFont, L"wwww", 4) + 100);
    if (headFootTitleFont) W = std::max(W, headFootTitleFont->cellWidth + 100);
    if (sideTitleFont) W = std::max(W, sideTitleFont->cellWidth + 500);
    const int e = pageNumberFont ? pageNumberFont->cellHeight : 0;
    const bool even = page % 2 == 0;
    const int bx = even ? L : R - W;
    auto line = [&](int x1, int y1, int x2, int y2, int width) {
        if (draw) DrawStyledLine(dc, x1, y1, x2, y2, width, RGB(0, 0, 0), PS_SOLID);
    };
    if (table) {
        // The double frame beside the band.
        const int l = even ? L + W : L, r = even ? R : R - W, t = T + e;
        line(l, t + 100, r, t + 100, 200);
        line(l, B - 100, r, B - 100, 200);
        line(l + 300, t + 350, r - 300, t + 350, 100);
        line(l + 300, B - 350, r - 300, B - 350, 100);
        line(l + 100, t, l + 100, B, 200);
        line(r - 100, t, r - 100, B, 200);
        line(l + 350, t + 350, l + 350, B - 350, 100);
        line(r - 350, t + 350, r - 350, B - 350, 100);
        // These odd shifts allow for the W + 1000 added further down for the band. On an even page
        // L ends at L - 300 + W + 1000, which is 700 inside the frame's left side at L + W; R also
        // ends 700 inside. Odd pages mirror this. Changing one of the numbers means changing the
        // other.
        if (even) {
            L -= 300;
            R -= 700;
        } else {
            L += 700;
            R += 300;
        }
        // The height e of the number line is still to be added to T, which places the body 900
        // below the frame's top line, just as B stays 900 above its bottom line.
        T += 900;
        B -= 900;
    } else if (layout.Get(layout::kBookTableLines) && first) {
        // The ruled form boxes the body and leaves 1000 of extra room on the side away from the
        // band; the band side gets its gap from the shared step below.
        if (even) {
            line(L + W, T, L + W, B, 100);
            line(L, T + e, R, T + e, 100);
            line(R, T + e, R, B, 100);
            line(L + W, B, R, B, 100);
            R -= 1000;
        } else {
            line(L, T + e, R, T + e, 100);
            line(L, T + e, L, B, 100);
            line(R - W, T, R - W, B, 100);
            line(L, B, R - W, B, 100);
            L += 1000;
        }
    } else {
        const int inner = even ? L + W : R - W;
        line(inner, T, inner, B, 100);
        // Despite its name this is two thirds of the width: 9000 gives 6000. The rule starts at
        // the band's outer edge and stops short of the opposite side.
        const int third = (R - L) * 2 / 3;
        if (even)
            line(L, T + e, L + third, T + e, 100);
        else
            line(R - third, T + e, R, T + e, 100);
    }
    if (even)
        L += W + 1000;
    else
        R -= W + 1000;
    // Skips the line that holds the page number. A page without an entry gets 500 more.
    T += e + (first ? 0 : 500);
    *rect = RECT{L, T, R, B};
    if (!draw) return;
    // The band: the page number, then the head's templates down it.
    const int centre = bx + W / 2;
    // The mode and the text colour are saved because the blocks below write white on black. With a
    // transparent background the characters do not paint their own cells over the black fill.
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = ::GetTextColor(dc);
    // The number stands at the untouched top T0, in the height e that T has already skipped,
    // centred on the band.
    if (pageNumberFont) {
        const std::wstring number = std::to_wstring(PrintedPageNumber(pageOffset + page));
        const int w = GetTextWidth(pageNumberFont, number.c_str(), static_cast<int>(number.size()));
        HGDIOBJ old = SelectFont(dc, pageNumberFont);
        TextOut(dc, centre - w / 2, T0, number.c_str(), static_cast<int>(number.size()), nullptr);
        RestoreObject(dc, old);
    }
    // Stacked characters centred on x: a vertical face's cells end at x.
    auto columnX = [](const KFont* f, int middle) {
        return f->verticalFont ? middle + f->cellWidth / 2 : middle - f->cellWidth / 2;
    };
    // Draws a black block with white characters and returns the text height without the block's
    // padding, or 0 when there is nothing to draw. Three characters of 900 give h = 2700 and a
    // block of 3700 with 500 free above and below. The lower block is placed by B after its
    // shifts, so it ends level with the body.
    auto inverse = [&](const std::wstring& pattern, bool atTop) {
        if (pattern.empty() || !sideTitleFont) return 0;
        KString text;
        ExpandRunningHead(pattern.c_str(), text, first, page, title);
        const int h = text.GetLength() * sideTitleFont->cellHeight;
        const int top = atTop ? T0 + e : B - h - 1000;
        FillSolidRectXY(dc, bx, top, W, h + 1000, RGB(0, 0, 0));
        ::SetTextColor(dc, RGB(255, 255, 255));
        HGDIOBJ old = SelectFont(dc, sideTitleFont);
        DrawVerticalText(dc, columnX(sideTitleFont, centre), top + 500, text.GetString(), text.GetLength());
        RestoreObject(dc, old);
        ::SetTextColor(dc, colour);
        return h;
    };
    const int h = inverse(layout.Get(layout::kHeadLeftText), true);
    const std::wstring middle = layout.Get(layout::kHeadMiddleText);
    if (!middle.empty() && headFootTitleFont) {
        KString text;
        ExpandRunningHead(middle.c_str(), text, first, page, title);
        HGDIOBJ old = SelectFont(dc, headFootTitleFont);
        // The upper block ends at T0 + e + h + 1000, so the middle text starts 1000 below it.
        // Without an upper text h is 0 and the start is still 2000 down.
        DrawVerticalText(dc, columnX(headFootTitleFont, centre + 50), T0 + e + h + 2000, text.GetString(),
                         text.GetLength());
        RestoreObject(dc, old);
    }
    inverse(layout.Get(layout::kHeadRightText), false);
    ::SetBkMode(dc, mode);
}

// ---- frame lines ---------------------------------------------------------------------------

void BookDocument::FrameLines(HDC dc, RECT* rect, bool right, bool draw) {
    const int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    const int m = marginBandWidth;
    auto line = [&](int x1, int y1, int x2, int y2, int width) {
        if (draw) DrawStyledLine(dc, x1, y1, x2, y2, width, RGB(0, 0, 0), PS_SOLID);
    };
    auto edge = [&](int x1, int y1, int x2, int y2, int width) {
        if (draw) DrawEdgeLine(dc, x1, y1, x2, y2, width, RGB(0, 0, 0), PS_SOLID);
    };
    const int style = static_cast<int>(layout.Get(layout::kBorderStyle));
    // The starting body only cuts off the band. Border styles without a case of their own keep it
    // and draw no lines.
    RECT body = {L + (right ? 0 : m), T, R - (right ? m : 0), B};
    switch (style) {
    // Both styles run the top and bottom lines on through the band to the page's edge, so the band
    // looks like part of the frame. They differ at the border to the band: style 5 has a thick
    // line there and gives up 500 more. With R = 20000 and m = 3000 the body ends at 17000 or at
    // 16500.
    case 0:
    case 5:
        line(L, T + 250, R, T + 250, kThick);
        line(L, B - 250, R, B - 250, kThick);
        if (right) {
            line(L + 700, T + 700, R, T + 700, kThin);
            line(L + 700, B - 700, R, B - 700, kThin);
            line(L + 250, T, L + 250, B, kThick);
            line(L + 700, T + 650, L + 700, B - 650, kThin);
            if (style == 0)
                line(R - m + 50, T + 700, R - m + 50, B - 700, kThin);
            else
                line(R - m - 200, T + 700, R - m - 200, B - 700, kThick);
            body = {L + 700, T + 700, R - m - (style == 5 ? 500 : 0), B - 700};
        } else {
            line(L, T + 700, R - 700, T + 700, kThin);
            line(L, B - 700, R - 700, B - 700, kThin);
            line(R - 250, T, R - 250, B, kThick);
            line(R - 700, T + 650, R - 700, B - 650, kThin);
            if (style == 0)
                line(L + m - 50, T + 700, L + m - 50, B - 700, kThin);
            else
                line(L + m + 200, T + 700, L + m + 200, B - 700, kThick);
            body = {L + m + (style == 5 ? 500 : 0), T + 700, R - 700, B - 700};
        }
        break;
    case 1:
        // Here the double frame closes around the body alone. Its side towards the band is drawn
        // in the band's room, with the thick line centred about 500 beyond the body, so the body
        // keeps its full width up to the band.
        if (right) {
            line(L, T + 250, R - m + 650, T + 250, kThick);
            line(L, B - 250, R - m + 650, B - 250, kThick);
            line(L + 700, T + 700, R - m + 100, T + 700, kThin);
            line(L + 700, B - 700, R - m + 100, B - 700, kThin);
            line(L + 250, T, L + 250, B, kThick);
            line(L + 650, T + 650, L + 650, B - 650, kThin);
            line(R - m + 500, T, R - m + 500, B, kThick);
            line(R - m + 50, T + 650, R - m + 50, B - 650, kThin);
            body = {L + 700, T + 700, R - m, B - 700};
        } else {
            line(L + m - 650, T + 250, R, T + 250, kThick);
            line(L + m - 650, B - 250, R, B - 250, kThick);
            line(L + m, T + 700, R - 700, T + 700, kThin);
            line(L + m, B - 700, R - 700, B - 700, kThin);
            line(L + m - 450, T, L + m - 450, B, kThick);
            line(L + m, T + 650, L + m, B - 650, kThin);
            line(R - 250, T, R - 250, B, kThick);
            line(R - 700, T + 650, R - 700, B - 650, kThin);
            body = {L + m, T + 700, R - 700, B - 700};
        }
        break;
    case 2:
        // One line of 300 all round, with the body reaching 400 into the band's room: for R =
        // 20000 and m = 3000 it ends at 17400.
        if (right) {
            line(L, T + 150, R - m + 400, T + 150, 300);
            line(L, B - 150, R - m + 400, B - 150, 300);
            line(L + 150, T, L + 150, B, 300);
            line(R - m + 400, T, R - m + 400, B, 300);
            body = {L + 300, T + 300, R - m + 400, B - 300};
        } else {
            line(L + m - 400, T + 150, R, T + 150, 300);
            line(L + m - 400, B - 150, R, B - 150, 300);
            line(L + m - 250, T, L + m - 250, B, 300);
            line(R - 150, T, R - 150, B, 300);
            body = {L + m - 400, T + 300, R - 300, B - 300};
        }
        break;
    case 3: {
        // The fret surrounds the page without the band, but the body gives up the fret's 2400 on
        // three sides only. The side towards the band stays at the band's edge, because
        // DrawMarginBand places its column from there; DrawPageFrame takes off the missing 2400
        // afterwards.
        const RECT fret = right ? RECT{L, T, R - m, B} : RECT{L + m, T, R, B};
        if (draw)
            for (int e = 0; e < 4; ++e) DrawFretBorder(dc, &fret, e, false, false);
        body = right ? RECT{L + 2400, T + 2400, R - m, B - 2400} : RECT{L + m, T + 2400, R - 2400, B - 2400};
        break;
    }
    case 4: {
        // The double frame goes around body and band together, so the band lies inside it and two
        // edge lines part it from the body. The body loses both 700 and m on the band's side.
        if (draw) {
            const RECT outer = {L, T, R, B};
            DrawDoubleFrame(dc, &outer, 500, 100, 100, RGB(0, 0, 0));
        }
        const int L2 = L + 700, T2 = T + 700, R2 = R - 700, B2 = B - 700;
        if (right) {
            edge(R2 - m + 200, T2, R2 - m + 200, B2, 500);
            edge(R2 - m, T2, R2 - m, B2, 100);
            body = {L + 700, T + 700, R - 700 - m, B - 700};
        } else {
            edge(L2 + m - 700, T2, L2 + m - 700, B2, 500);
            edge(L2 + m - 100, T2, L2 + m - 100, B2, 100);
            body = {L + 700 + m, T + 700, R - 700, B - 700};
        }
        break;
    }
    case 7: {
        const RECT fret = {L, T, R, B};
        // The fret covers three sides and is open towards the band: top and bottom run through to
        // the page's edge so that they can meet those of the facing page. A plain line of 200
        // closes the body at the band instead.
        if (right) {
            if (draw) {
                DrawFretBorder(dc, &fret, 0, false, false);
                DrawFretBorder(dc, &fret, 1, false, true);
                DrawFretBorder(dc, &fret, 3, false, true);
            }
            line(R - m - 100, T + 2400, R - m - 100, B - 2400, 200);
            body = {L + 2400, T + 2400, R - m - 200, B - 2400};
        } else {
            if (draw) {
                DrawFretBorder(dc, &fret, 2, false, false);
                DrawFretBorder(dc, &fret, 1, true, false);
                DrawFretBorder(dc, &fret, 3, true, false);
            }
            line(L + m + 100, T + 2400, L + m + 100, B - 2400, 200);
            body = {L + m + 200, T + 2400, R - 2400, B - 2400};
        }
        break;
    }
    default:
        break;
    }
    *rect = body;
}

// The order is fixed: reserve the line for the number, draw the frame, draw the band from the body
// it left, then take the room for the body furniture. Each step reads the rect that the step
// before it wrote. An item page stops before the furniture and gets only frame and band.
void BookDocument::DrawPageFrame(BookEntry* first, int page, RECT* rect, HDC dc, const wchar_t* title, bool itemPage,
                                 bool measureOnly) {
    const LayoutSettings& s = layout;
    const int style = static_cast<int>(s.Get(layout::kBorderStyle));
    const bool draw = !measureOnly && dc;
    // Border style 8 is the book design inside a framed style. It has neither a margin band nor
    // body furniture, so nothing below applies.
    if (style == 8) {
        DrawBookStyleFrame(first, dc, rect, page, title, !measureOnly);
        return;
    }
    const bool right = BandAtRight(page);
    // With a fold band the frame lines and the band belong to the whole sheet and come from
    // DrawSheetFrame, so a single page only gets its furniture here.
    if (foldBandWidth == 0) {
        // When the middle area has its own text, the page number is printed in figures under the
        // frame. The frame is shortened by one number line plus 500 before its lines are placed,
        // in measuring as well.
        if (!s.Get(layout::kFoldMiddleLowerTitleText).empty() && frameFonts.pageNumber)
            rect->bottom -= frameFonts.pageNumber->cellHeight + 500;
        FrameLines(dc, rect, right, draw);
        if (draw) {
            const int mode = ::SetBkMode(dc, TRANSPARENT);
            DrawMarginBand(first, page, *rect, dc, title);
            ::SetBkMode(dc, mode);
        }
        // The rest of the fret's width, held back by FrameLines until the margin band was drawn
        // from the body's edge.
        if (style == 3) {
            if (right)
                rect->right -= 2400;
            else
                rect->left += 2400;
        }
    }
    if (itemPage) return;
    DrawBodyFurniture(first, page, rect, draw ? dc : nullptr, measureOnly);
}

// ---- margin band ------------------------------------------------------------------------------

namespace {

// The margin band of one page while its parts are drawn from both ends
// inwards: the column between x1 and x2, the upper parts ending at y, the
// lower parts beginning at yb (the free room for the margin title between).
struct MarginBand {
    // Filled by a braced list in DrawMarginBand, so the order of the members has to match that
    // list. book and body are references and must outlive the band. y only has meaning after
    // DrawUpperTitles and yb after DrawLowerTitle.
    BookDocument& book;
    HDC dc;
    int page;
    const RECT& body;
    bool right;
    int x1, x2;
    bool fishStyle, upperFish, lowerFish;
    int y = 0, yb = 0;

    // A fish tail across the band at height at, opening downwards when top.
    void Fish(int at, bool top) const {
        // The tail is placed by the body's edge and the full band width, not by x1 and x2, so it
        // crosses the gap and the trim that the titles keep free.
        const int m = book.marginBandWidth;
        if (right)
            book.DrawFishTail(dc, body.right + 100, at, m, false, top);
        else
            book.DrawFishTail(dc, body.left - 50, at, m + 50, true, top);
    }
};

// The upper fish tail, the upper main title and the subtitle from the top.
void DrawUpperTitles(MarginBand& b) {
    BookDocument& d = b.book;
    const LayoutSettings& s = d.layout;
    int o = 0;
    if (b.upperFish && b.fishStyle) {
        b.Fish(-100, true);
        o = 1900;
    }
    const std::wstring topTitle = s.Get(layout::kFoldUpperMainTitleText);
    if (!topTitle.empty()) {
        const std::wstring part = PartBySeparator(topTitle, b.right);
        // Both parts of a divided title are centred in the height of the taller one, so facing
        // pages continue at the same y. With heights of 6000 and 4000 the shorter part starts 1000
        // lower and y follows the 6000 on both pages.
        const int hMax = std::max(d.titleLineHeights[0], d.titleLineHeights[1]);
        const int hPart = HasSeparator(topTitle) ? d.titleLineHeights[b.right ? 1 : 0] : hMax;
        d.DrawTitleColumn(b.dc, d.frameFonts.topTitle, b.x1, b.x2, b.body.top + o + 280 + (hMax - hPart) / 2,
                          part.c_str(), static_cast<int>(part.size()), s.Get(layout::kUpperMainTitleInverse), false);
        b.y = b.body.top + o + 280 + hMax;
    } else {
        b.y = o + 8000;
    }
    const std::wstring subtitle = s.Get(layout::kFoldUpperSubtitleText);
    if (!subtitle.empty()) {
        const std::wstring part = PartBySeparator(subtitle, b.right);
        const int bottom =
            d.DrawTitleColumn(b.dc, d.frameFonts.subtitle, b.x1, b.x2, b.y + 500, part.c_str(),
                              static_cast<int>(part.size()), s.Get(layout::kUpperSubtitleInverse), false);
        // A result of 0 or less is not taken as a bottom edge; y then stays where the upper title
        // left it.
        if (bottom > 0) b.y = bottom;
    }
}

// The fish tails below the upper titles and above the lower one, the lower
// main title from the foot, and the Su style's rules beside both.
void DrawLowerTitle(MarginBand& b) {
    BookDocument& d = b.book;
    const LayoutSettings& s = d.layout;
    // From here on yb is the upper end of what is already filled from below. The parts that follow
    // lower y or raise yb's side of the room, so their order decides who stands nearer the edge.
    b.yb = b.body.bottom;
    if (b.fishStyle) {
        if (b.upperFish) {
            b.Fish(b.y, false);
            b.y += 2000;
        }
        // Moves yb up before drawing, because a tail is drawn downwards from the height it is
        // given.
        if (b.lowerFish) {
            b.yb -= 2100;
            b.Fish(b.yb, false);
        }
    }
    const std::wstring bottomTitle = PartBySeparator(s.Get(layout::kFoldLowerMainTitleText), b.right);
    const int t = d.DrawTitleColumnUp(b.dc, d.frameFonts.bottomTitle, b.x1, b.x2, b.yb - 280, bottomTitle.c_str(),
                                      static_cast<int>(bottomTitle.size()), s.Get(layout::kLowerMainTitleInverse));
    if (SuStyle(d.styleCode)) {
        // The rules are taken from y and t before either end moves: one thick rule between two
        // thin ones under the upper titles, and their mirror image above the lower title.
        const int ys[6] = {b.y, b.y + 200, b.y + 800, t - 1000, t - 800, t - 200};
        const int ws[6] = {100, 500, 100, 100, 500, 100};
        for (int i = 0; i < 6; ++i) DrawEdgeLine(b.dc, b.x1, ys[i], b.x2, ys[i], ws[i], RGB(0, 0, 0), PS_SOLID);
        b.yb = t - 1000;
        b.y += 2000;
    } else {
        // The 3000 above the title leave room for a tail, which reaches at most about 2850 below
        // its height. The 4000 added to y at the end do the same below the upper titles.
        b.yb = t - 3000;
        if (b.fishStyle) {
            // With neither main title tail asked for, a pair stands at the two ends of the middle
            // room. With the lower one asked for, a second tail joins it above the title. With
            // only the upper one, nothing is added.
            if (!b.upperFish && !b.lowerFish) {
                b.Fish(b.y, true);
                b.Fish(b.yb, false);
            } else if (b.lowerFish) {
                b.Fish(b.yb, true);
            }
        }
        b.y += 4000;
    }
}

// The middle area above the lower title, from yb upwards: its own text, else
// the Chinese page number, else the residence of the page's lineage. True
// when the area holds its own text.
bool DrawMiddleArea(MarginBand& b, BookEntry* first) {
    BookDocument& d = b.book;
    const LayoutSettings& s = d.layout;
    const std::wstring middle = s.Get(layout::kFoldMiddleLowerTitleText);
    // A single space, narrow or ideographic, counts as no text, so the area falls through to the
    // page number or the residence.
    const bool middleText = !(middle.empty() || middle == L" " || middle == L"\u3000");
    KFont* numberFont = d.frameFonts.pageNumber;
    const int cellH = numberFont ? numberFont->cellHeight : 0;
    if (middleText) {
        const std::wstring part = PartBySeparator(middle, b.right);
        const int top = d.DrawTitleColumnUp(b.dc, d.frameFonts.middleTitle, b.x1, b.x2, b.yb, part.c_str(),
                                            static_cast<int>(part.size()), s.Get(layout::kFoldPageNumberInverse));
        b.yb = top - 500;
    } else if (!s.Get(layout::kFoldResidence)) {
        const std::wstring number = d.ChinesePageNumber(b.page);
        // The height counts characters while the draw call takes wchar_t units. The room is taken
        // off yb even on a page that shows no number, which keeps the margin title's room the same
        // on both sides of a leaf.
        const int top = b.yb - Chars(number) * cellH;
        // Goes by the parity of the offset number, not of page, so that an odd pageOffset moves
        // the number to the other side of the leaf.
        if (!s.Get(layout::kOnePageNumberBothSides) || (d.pageOffset + b.page) % 2 == 1)
            if (numberFont) {
                HGDIOBJ old = d.SelectFont(b.dc, numberFont);
                // Adding the cell width before halving gives the right edge of a centred cell,
                // which is the x a vertical face needs.
                d.DrawVerticalText(b.dc, (b.x1 + b.x2 + numberFont->cellWidth) / 2, top, number.c_str(),
                                   static_cast<int>(number.size()));
                d.RestoreObject(b.dc, old);
            }
        b.yb = top;
    } else if (first) {
        KString name, residence;
        d.LineageTitle(first->lineageId, 0, name, &residence);
        b.yb = DrawResidenceColumns(d, b.dc, d.frameFonts.middleTitle, (b.x1 + b.x2) / 2, b.yb, Wide(residence));
    }
    return middleText;
}

// The volume's name under the upper titles, or above the middle area.
void DrawVolumeLabel(MarginBand& b) {
    BookDocument& d = b.book;
    // A volumeId of -1 means the book has no volume. In these cases y and yb stay as they are and
    // the margin title gains the room.
    if (d.volumeId == -1 || d.volumeLabelSuppressed || !d.frameFonts.volume) return;
    const std::wstring name = Wide(d.volumeName);
    if (!d.layout.Get(layout::kVolumeAboveMiddleTitle)) {
        const int bottom = d.DrawTitleColumn(b.dc, d.frameFonts.volume, b.x1, b.x2, b.y, name.c_str(),
                                             static_cast<int>(name.size()), false, false);
        if (bottom > 0) b.y = bottom + 2000;
    } else {
        // Keeps 2000 free below the label and another 2000 above it, so the margin title cannot
        // touch it. The other branch needs only the gap after the label, since y already lies
        // clear of the titles above.
        const int top = d.DrawTitleColumnUp(b.dc, d.frameFonts.volume, b.x1, b.x2, b.yb - 2000, name.c_str(),
                                            static_cast<int>(name.size()), false);
        b.yb = top - 2000;
    }
}

// The margin title of the page: the even pages' own text, else the caller's
// title, else the title of the page's lineage, else 余庆录 (in traditional
// characters when asked, the band's part of a separated text).
std::wstring MarginTitleText(BookDocument& d, BookEntry* first, int page, const wchar_t* title, bool right) {
    const LayoutSettings& s = d.layout;
    const std::wstring even = s.Get(layout::kEvenPageTitleText);
    // The setting is returned as it stands, neither converted to traditional characters nor cut at
    // a separator.
    if (page % 2 == 0 && !even.empty()) return even;
    std::wstring marginTitle;
    if (title && *title) {
        marginTitle = title;
    } else if (first) {
        KString t;
        // The Su style names the page after the root rather than the lineage unless the generation
        // stands at the top. BookPainter::GetPageTitle makes the same choice, so folded and single
        // pages agree.
        const bool su = SuStyle(d.styleCode) && !s.Get(layout::kSuGenerationAtTop);
        d.LineageTitle(su ? static_cast<int>(first->rootId) : first->lineageId, 2, t, nullptr);
        marginTitle = Wide(t);
    } else {
        marginTitle = L"余庆录";
    }
    // Conversion comes before the cut so that the separator is looked for in the final text.
    if (s.Get(layout::kTraditionalCharacters))
        marginTitle = Wide(ToTraditionalChinese(marginTitle.c_str(), static_cast<int>(marginTitle.size())));
    return PartBySeparator(marginTitle, right);
}

// The margin title in the room between y and yb: in the second margin font,
// and in two columns, when it does not fit. False when there is no title or
// no font for it.
bool DrawMarginTitle(MarginBand& b, const std::wstring& marginTitle) {
    BookDocument& d = b.book;
    KFont* f = d.frameFonts.marginTitle;
    if (!f || marginTitle.empty()) return false;
    const int length = static_cast<int>(marginTitle.size());
    // The fit is tested twice. With a room of 8000 and 12 characters, cells of 900 need 10800, so
    // the second font is tried. At 600 it needs 7200 and stays in one column; at 800 it needs 9600
    // and the test below splits it into 6 and 6.
    if (length * f->cellHeight > b.yb - b.y && d.frameFonts.secondMarginTitle) f = d.frameFonts.secondMarginTitle;
    HGDIOBJ old = d.SelectFont(b.dc, f);
    if (length * f->cellHeight > b.yb - b.y) {
        // The right column is read first and takes the odd unit: a length of 7 gives 4 and 3. Both
        // columns start at y.
        const int half = (length + 1) / 2;
        const int centre = (b.x1 + b.x2) / 2;
        d.DrawVerticalText(b.dc, centre + 150 + f->cellWidth, b.y, marginTitle.c_str(), half);
        d.DrawVerticalText(b.dc, centre - 150, b.y, marginTitle.c_str() + half, length - half);
    } else {
        d.DrawVerticalText(b.dc, (b.x1 + b.x2 + f->cellWidth) / 2, b.y, marginTitle.c_str(), length);
    }
    d.RestoreObject(b.dc, old);
    return true;
}

// The page number in figures under the frame, where the middle area holds
// no Chinese number.
void DrawPageNumberUnderFrame(MarginBand& b, bool middleText) {
    BookDocument& d = b.book;
    const LayoutSettings& s = d.layout;
    // Shown when the middle area holds its own text, when pages carry a double number, or when the
    // residence takes the number's place. Where one number serves both sides of a leaf, the even
    // side stays without it.
    if (!(middleText || s.Get(layout::kFoldDoublePageNumber) || s.Get(layout::kFoldResidence)) ||
        !d.frameFonts.pageNumber || (s.Get(layout::kOnePageNumberBothSides) && (d.pageOffset + b.page) % 2 == 0))
        return;
    int n = d.pageOffset + b.page;
    if (s.Get(layout::kOnePageNumberBothSides)) n = (n - 1) / 2 + 1;
    const std::wstring text = Printf(L"%u", n);
    const int dy = FrameMeasuresOf(d.styleCode).pageNumberDrop;
    // The frame's number font is a vertical face, while figures under the frame run horizontally,
    // so a second font is made from the same setting. It lives only for this call and is
    // deselected before it is deleted.
    KFont* plain = d.CreateFontFromSpec(s.Get(layout::kPageNumberFont), false);
    if (!plain) return;
    HGDIOBJ was = d.SelectFont(b.dc, plain);
    const int width = d.GetTextWidth(plain, text.c_str(), static_cast<int>(text.size()));
    d.TextOut(b.dc, (b.x1 + b.x2 - width) / 2, b.body.bottom + dy, text.c_str(), static_cast<int>(text.size()),
              nullptr);
    d.RestoreObject(b.dc, was);
    d.DeleteFont(plain);
}

}  // namespace

// The calls share one MarginBand and must keep their order: the upper titles set y, the lower
// title sets yb, the middle area and the volume label narrow the room, and the margin title takes
// what is left.
void BookDocument::DrawMarginBand(BookEntry* first, int page, const RECT& body, HDC dc, const wchar_t* title) {
    const LayoutSettings& s = layout;
    const bool right = BandAtRight(page);
    const int m = marginBandWidth;
    const int g = FrameMeasuresOf(styleCode).marginBandGap;
    // x1 and x2 keep a gap g to the body and leave out the trim at the outer edge. With m = 3000,
    // g = 300 and a trim of 200, a body ending at 17000 gives 17300 to 19800; a body starting at
    // 3000 gives 200 to 2700 on the other side.
    MarginBand band{*this,
                    dc,
                    page,
                    body,
                    right,
                    right ? body.right + g : body.left - m + trimExtension,
                    right ? body.right + m - trimExtension : body.left - g,
                    FrameMeasuresOf(styleCode).fishTails,
                    s.Get(layout::kUpperMainTitleFishTail),
                    s.Get(layout::kLowerMainTitleFishTail)};
    DrawUpperTitles(band);
    DrawLowerTitle(band);
    const bool middleText = DrawMiddleArea(band, first);
    DrawVolumeLabel(band);
    // Without a margin title or its font the function ends here, so the number under the frame is
    // not drawn either.
    if (!DrawMarginTitle(band, MarginTitleText(*this, first, page, title, right))) return;
    DrawPageNumberUnderFrame(band, middleText);
}

// ---- body furniture -----------------------------------------------------------------------------

void BookDocument::DrawBodyFurniture(BookEntry* first, int page, RECT* rect, HDC dc, bool measureOnly) {
    const LayoutSettings& s = layout;
    const bool draw = dc && !measureOnly;
    // Stands before the return for the Su style, so that the lineage is tracked there as well
    // although no furniture is drawn.
    if (first && first->lineageId != lastLineageId) {
        lastLineageId = first->lineageId;
        lineagePageState = -1;
    }
    if (SuStyle(styleCode)) return;
    int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    // Writes the four edges back to rect when the function is left. The code below works on the
    // local edges only, and an early return added there would still deliver them. The destructor
    // reads the locals through references, so it sees their last values.
    struct WriteBack {
        RECT* r;
        int &l, &t, &rr, &b;
        ~WriteBack() { *r = RECT{l, t, rr, b}; }
    } writeBack{rect, L, T, R, B};
    const bool traditional = TraditionalTable(styleCode);
    // The lineage's name and generation columns belong to its first page only; a page of -1 on the
    // entry also counts as that page. When lineages start on odd pages, an even page gets no
    // header unless the book has line chart pages and kChartsTogether is not 1.
    const bool header = first && first->lineageStart && (first->page == page || first->page == -1) &&
                        !(s.Get(layout::kEveryLineageOnOddPage) &&
                          (!hasLineChartPages || s.Get(layout::kChartsTogether) == 1) && page % 2 == 0);
    // Both widths stay 0 on a page without the header, so the steps below can subtract them on
    // each page without asking again.
    int N = 0, G = 0;
    if (header) {
        // 0 means automatic: name cells of 1500 and body cells of 900 give N = 3500. A fixed width
        // counts in 254ths of an inch, that is tenths of a millimetre, and is never less than one
        // body cell.
        const int fixedName = s.Get(layout::kFixedLineageNameWidth);
        N = fixedName == 0 ? std::max(lineageNameCellWidth + 2000, bodyCellWidth + 2000)
                           : std::max(fixedName * UnitsPerInch / 254, bodyCellWidth);
        const int fixedGeneration = s.Get(layout::kFixedGenerationBoxWidth);
        // A label 1200 wide gives 2200, or 3200 when the box has a border. A fixed width is used
        // as given, even if the label is wider.
        G = fixedGeneration == 0 ? generationLabelWidth + 1000 + (s.Get(layout::kGenerationBoxBorder) != 0 ? 1000 : 0)
                                 : fixedGeneration * UnitsPerInch / 254;
    }
    const bool noRule = ClassicHangingLine(styleCode) && s.Get(layout::kHangingNoSeparatorAfterLineage);
    auto rule = [&](int x) {
        if (draw && !noRule) DrawStyledLine(dc, x, T, x, B + 100, kThin, RGB(0, 0, 0), PS_SOLID);
    };
    if (header) {
        // Volume banner.
        if (s.Get(layout::kVolumeHeading) && page == 1 && volumeId != -1 && !volumeLabelSuppressed && traditional) {
            if (draw && frameFonts.lineageName) {
                const std::wstring text = source.genealogyName + Wide(volumeName);
                HGDIOBJ old = SelectFont(dc, frameFonts.lineageName);
                // x is the right edge of a cell centred in the column: with N = 3500 and a cell of
                // 1500 it is R - 1000, leaving 1000 on both sides.
                DrawVerticalText(dc, R - (N - lineageNameCellWidth) / 2, T + lineageNameCellHeight, text.c_str(),
                                 static_cast<int>(text.size()));
                RestoreObject(dc, old);
            }
            // Taken off even when measuring or without a font, so that the first page's body has
            // the same width in both passes.
            R -= N;
            rule(R);
        }
        KString name, second;
        if (first) LineageTitle(first->lineageId, 0, name, &second);
        if (traditional) {
            // A lineage without a name takes no column and no rule; the memo then moves up to the
            // edge.
            if (!name.IsEmpty()) {
                if (draw && frameFonts.lineageName) {
                    HGDIOBJ old = SelectFont(dc, frameFonts.lineageName);
                    const int bottom = DrawVerticalText(dc, R - (N - lineageNameCellWidth) / 2,
                                                        T + lineageNameCellHeight, name.GetString(), name.GetLength());
                    RestoreObject(dc, old);
                    if (!second.IsEmpty() && frameFonts.body) {
                        old = SelectFont(dc, frameFonts.body);
                        DrawVerticalText(dc, R - (N - bodyCellWidth) / 2, bottom + 1000, second.GetString(),
                                         second.GetLength());
                        RestoreObject(dc, old);
                    }
                }
                R -= N;
                rule(R);
            }
            if (first && !first->lineageMemo.IsEmpty() && frameFonts.lineageMemo) {
                const int extra = GetExtraLineSpacing(frameFonts.lineageMemo);
                int size[2] = {0, 0};
                // The measuring pass stores the memo's height in the entry, and the drawing pass
                // centres the memo with it. A page therefore has to be measured before it is
                // drawn.
                if (measureOnly) {
                    RECT memo = {L, T + 800, R - extra, B - 800};
                    HGDIOBJ old = nullptr;
                    // There is no device context to select the font into while measuring, so it is
                    // set directly for DrawTextInRect.
                    currentFont = frameFonts.lineageMemo;
                    DrawTextInRect(nullptr, first->lineageMemo.GetString(), first->lineageMemo.GetLength(), &memo,
                                   0x410, size);
                    (void)old;
                    first->lineageMemoHeight = size[1];
                    R -= size[0] + 50;
                } else if (draw) {
                    // Centres the memo by the height measured before: in an area of 20000 a memo
                    // of 8000 starts 6000 down. The lower limit of 0 keeps a memo taller than the
                    // area from starting above it. Without the separating rule it starts just
                    // below the first name cell instead.
                    const int d =
                        noRule ? lineageNameCellHeight + 200 : std::max(0, (B - first->lineageMemoHeight - T) / 2);
                    RECT memo = {L, T + d, R - extra, B - d};
                    // trimLastLine is switched off for the memo only and put back afterwards,
                    // since the body text drawn later relies on its setting.
                    const bool trim = trimLastLine;
                    trimLastLine = false;
                    HGDIOBJ old = SelectFont(dc, frameFonts.lineageMemo);
                    DrawTextInRect(dc, first->lineageMemo.GetString(), first->lineageMemo.GetLength(), &memo, 0x10,
                                   size);
                    RestoreObject(dc, old);
                    trimLastLine = trim;
                    // The width comes off in two steps so that the rule can be placed between
                    // them. The sum is size[0] + 50, as in the measuring branch.
                    R -= size[0];
                    if (!noRule) DrawLine(dc, R + 50, T, R + 50, B, RGB(0, 0, 0), kThin);
                    R -= 50;
                }
            }
        } else if (!name.IsEmpty()) {
            if (draw && frameFonts.lineageName) {
                // The characters stack at x: a vertical face's cells end
                // there, a horizontal one's (these styles' fonts) begin there.
                auto centred = [L, N](const KFont* f, int cell) {
                    return f->verticalFont ? L + (N + cell) / 2 : L + (N - cell) / 2;
                };
                HGDIOBJ old = SelectFont(dc, frameFonts.lineageName);
                const int bottom = DrawVerticalText(dc, centred(frameFonts.lineageName, lineageNameCellWidth),
                                                    T + lineageNameCellHeight, name.GetString(), name.GetLength());
                RestoreObject(dc, old);
                if (!second.IsEmpty() && frameFonts.body) {
                    old = SelectFont(dc, frameFonts.body);
                    DrawVerticalText(dc, centred(frameFonts.body, bodyCellWidth), bottom + 1000, second.GetString(),
                                     second.GetLength());
                    RestoreObject(dc, old);
                }
                DrawStyledLine(dc, L + N, T, L + N, B + 100, kThin, RGB(0, 0, 0), PS_SOLID);
            }
            // The modern styles read from the left, so the name column comes off the left edge. As
            // above, it is taken whether or not it was drawn.
            L += N;
        }
    }
    // Generation column.
    const int topBar = static_cast<int>(s.Get(layout::kTopBarText));
    const bool fatherAbove = s.Get(layout::kFatherRelationPlace) != 0;
    if (traditional) {
        // The generation column lies next to the name column, at the right in the traditional
        // styles and at the left in the modern ones. The separator's 100 come off in both passes,
        // while its line is drawn only in one.
        R -= G;
        if (s.Get(layout::kVerticalSeparatorAfterGeneration)) {
            if (draw)
                DrawStyledLine(dc, R + 50, (topBar >= 0 && topBar <= 2 && fatherAbove) ? T : T + topBandHeight, R + 50,
                               B + 100, kThin, RGB(0, 0, 0), PS_SOLID);
            R -= 100;
        }
    } else {
        L += G;
        if (ModernOu(styleCode) && s.Get(layout::kGenerationBoxBorder) == 0 && draw)
            DrawStyledLine(dc, L, T + topBandHeight, L, B + 100, kThin, RGB(0, 0, 0), PS_SOLID);
        L += 100;
    }
    const int frameStyle = static_cast<int>(s.Get(layout::kBorderStyle));
    // Except in border styles 8 and 9, the body gets 50 back on the side of the margin band.
    if (frameStyle != 8 && frameStyle != 9) {
        if (BandAtRight(page))
            R += 50;
        else
            L -= 50;
    }
    // The generation's character after the box.
    bool poemCharacter = false;
    std::wstring poemChar;
    if (traditional && s.Get(layout::kGenerationPoemPlace) == 2 && first) {
        const std::wstring& poem = source.linking.generationPoem;
        // Position in the poem, counted from 0: with firstGeneration 1, generation 4 gives 2, the
        // third character. A negative index skips the loop and fails the test below, so an earlier
        // generation gets no character.
        int index = first->generation - source.linking.firstGeneration - 1;
        size_t at = 0;
        // Steps over whole characters, two units for a surrogate pair. If the poem ends first, at
        // is no longer below its size. An ideographic space at the place found also counts as no
        // character.
        while (index > 0 && at < poem.size()) {
            at += (poem[at] >= 0xD800 && poem[at] <= 0xDBFF) ? 2 : 1;
            --index;
        }
        if (index == 0 && at < poem.size() && poem[at] != L'\u3000') {
            poemCharacter = true;
            poemChar = poem.substr(at, (poem[at] >= 0xD800 && poem[at] <= 0xDBFF) ? 2 : 1);
        }
    }
    // Top band.
    const bool noBand = (traditional && topBar >= 0 && topBar <= 2 && fatherAbove) ||
                        (!traditional && s.Get(layout::kModernNoTopBarTitle));
    if (!noBand) {
        if (draw) {
            if (first && topBar >= 3 && topBar <= 5 && frameFonts.topBand) {
                KString t;
                LineageTitle(first->lineageId, 3, t, nullptr);
                // With two parts, odd pages show the first and even pages the second. With three,
                // the third is kept for the lineage's first page and the others alternate. Any
                // other count shows the title as it is.
                const int fields = t.GetFieldCountStr(L"；");
                KString text = t;
                if (fields == 2)
                    text = t.GetFieldStr(page % 2 == 1 ? 0 : 1, L"；");
                else if (fields == 3)
                    text = t.GetFieldStr(header ? 2 : (page % 2 == 1 ? 0 : 1), L"；");
                // The text is drawn from left to right, so reversing it makes it read from right
                // to left. This has to follow the split, because it would also reverse the order
                // of the parts.
                if (traditional) text.MakeReverse();
                int size[2] = {0, 0};
                MeasureText(frameFonts.topBand, text.GetString(), text.GetLength(), size);
                HGDIOBJ old = SelectFont(dc, frameFonts.topBand);
                TextOut(dc, L + (G + R - L - size[0] + 200) / 2, T + (topBandHeight - size[1]) / 2, text.GetString(),
                        text.GetLength(), nullptr);
                RestoreObject(dc, old);
            }
            // The rule under the band runs on over the generation column, which lies outside L to
            // R by now: beyond R in the traditional styles and before L in the modern ones.
            const int y = T + topBandHeight;
            if (traditional)
                DrawLine(dc, L, y, R + G + 100, y, RGB(0, 0, 0), kThin);
            else
                DrawLine(dc, L - G, y, R, y, RGB(0, 0, 0), kThin);
        }
        // Moves the body down in measuring as well, by the band and the 100 of its rule.
        T += topBandHeight + 100;
    }
    if (ModernStyle(styleCode) && TurnBack(styleCode))
        T += (frameFonts.headerLine ? frameFonts.headerLine->cellHeight : 0) + 500;
    // Drawn before R is narrowed for the poem character, because the labels are placed from the
    // edge of the generation column.
    if (draw && header && first)
        DrawGenerationBands(dc, first, RECT{L, T, R, B}, G, traditional, poemCharacter, poemChar);
    if (header && poemCharacter) R -= generationLabelWidth + 500;
}

// The generation bands of a lineage's first page: a label a band beside the
// area's body (right of it in the traditional styles, left in the modern
// ones), the generation's poem character after it when asked, and the rules
// between the bands.
void BookDocument::DrawGenerationBands(HDC dc, BookEntry* first, const RECT& area, int G, bool traditional,
                                       bool poemCharacter, const std::wstring& poemChar) {
    const LayoutSettings& s = layout;
    // A table without generations, or a missing font, draws no labels; the test also guards the
    // division by k below.
    const int k = generationsPerTable;
    if (k <= 0 || !frameFonts.generation) return;
    const int L = area.left, T = area.top, R = area.right, B = area.bottom;
    // k bands and the k - 1 rules of 100 between them fill the area: for a height of 20000 and k =
    // 5, h is (20000 - 500 + 100) / 5 = 3920, and 5 * 3920 + 400 is 20000 again.
    const int h = (B - k * 100 - T + 100) / k;
    KString prefix, suffix;
    LineageTitle(first->lineageId, 6, prefix, &suffix);
    const GenerationLabelSource labels{&layout, source.linking.firstGeneration, source.linking.generationPoem};
    const int border = s.Get(layout::kGenerationBoxBorder);
    const bool separator = s.Get(layout::kVerticalSeparatorAfterGeneration);
    int y = T;
    for (int r = 0; r < k; ++r) {
        KString label;
        FormatGenerationLabel(&label, labels, first->generation + r, true, 1, s.Get(layout::kGenerationNumeralJoiner),
                              traditional && s.Get(layout::kGenerationPoemPlace) == 1, false, prefix.GetString(),
                              suffix.GetString());
        int size[2] = {0, 0};
        MeasureText(frameFonts.generation, label.GetString(), label.GetLength(), size);
        // The right edge of a label centred in its column. With G = 3200 and a label width of 1200
        // the traditional x is R + 2300, so the label covers R + 1100 to R + 2300 in a column from
        // R + 100 to R + 3300.
        const int x = traditional ? R + 100 + (G + generationLabelWidth) / 2 : L - (G - generationLabelWidth) / 2;
        int ly;
        // Labels are centred in their band in the Ou family, and in the hanging-line style when a
        // separator or a borderless box leaves the column plain. Otherwise they start at a fixed
        // distance from the band's top.
        if (OuFamily(styleCode) || (ClassicHangingLine(styleCode) && (separator || border == 0)))
            ly = y + (h - size[1]) / 2;
        else if (ClassicHangingLine(styleCode))
            ly = y + 2000;
        else
            ly = y + (border != 0 ? 1500 : 0);
        DrawFramedLabel(dc, frameFonts.generation, x, ly, label.GetString(), label.GetLength(), true, nullptr);
        if (poemCharacter) {
            std::wstring text = poemChar + L"字";
            const wchar_t term = static_cast<wchar_t>(s.Get(layout::kGenerationWordChar));
            // With the character 德 and no closing word, the first band reads "(宗派)德字" and the
            // later ones "德字". With a closing word such as 辈 each band reads "德字辈" and the prefix
            // is left out.
            if (r == 0 && term == 0)
                text = L"(宗派)" + text;
            else if (term)
                text += term;
            HGDIOBJ old = SelectFont(dc, frameFonts.generation);
            // Stands half way down the band, or at its top when the lineage has a label prefix.
            TextOut(dc, x - 1000 - generationLabelWidth, prefix.IsEmpty() ? y + h / 2 : y, text.c_str(),
                    static_cast<int>(text.size()), nullptr);
            RestoreObject(dc, old);
        }
        // No rule follows the last band. y moves on by 100 even in styles that draw no rule,
        // because h was worked out with that room.
        if (r + 1 < k) {
            y += h;
            if (OuFamily(styleCode) && TraditionalTable(styleCode))
                DrawLine(dc, L, y, R + G + 100, y, RGB(0, 0, 0), kThin);
            else if (ModernOu(styleCode))
                DrawLine(dc, L - G, y, R, y, RGB(0, 0, 0), kThin);
            y += 100;
        }
    }
}

// ---- fish tail, fret border, sheet frame -----------------------------------------------------------

void BookDocument::DrawFishTail(HDC dc, int x, int y, int w, bool notchAtLeft, bool top) {
    // Draws half a tail: the notch lies at the band's outer edge, where the facing page's half
    // completes it. x is the edge nearer the body, and the band extends to its left or right by w.
    // DrawSheetFrame draws the whole shape itself, with the notch at the middle of the fold band.
    if (!dc) return;
    const int xa = notchAtLeft ? x - w : x;
    const int xb = notchAtLeft ? x : x + w;
    auto line = [&](int ax, int ay, int bx, int by) {
        DrawStyledLine(dc, ax, ay, bx, by, 200, RGB(0, 0, 0), PS_SOLID);
    };
    auto polygon = [dc](std::initializer_list<POINT> points) { BlackPolygon(dc, points); };
    // The form for top has its straight rule above and its slanted rule below, from y + 450 to y +
    // 2850. The other one is turned round, from y to y + 2400. Callers reserve their room by these
    // depths.
    if (top) {
        line(xa, y + 450, xb, y + 450);
        if (!notchAtLeft) {
            polygon({{xa, y + 750}, {xb - 50, y + 750}, {xb - 50, y + 1650}, {xa, y + 2550}});
            line(xa, y + 2850, xb, y + 1950);
        } else {
            polygon({{xa, y + 750}, {x - 100, y + 750}, {x - 100, y + 2550}, {xa, y + 1650}});
            line(xa, y + 1950, xb, y + 2850);
        }
    } else if (!notchAtLeft) {
        line(xa, y, xb, y + 900);
        polygon({{xa, y + 300}, {xb - 50, y + 1200}, {xb - 50, y + 2100}, {xa, y + 2100}});
        line(xa, y + 2400, xb, y + 2400);
    } else {
        line(xa, y + 900, xb, y);
        polygon({{xa, y + 1200}, {x - 100, y + 300}, {x - 100, y + 2100}, {xa, y + 2100}});
        line(xa, y + 2400, xb, y + 2400);
    }
}

// edge is 0 for left, 1 for top, 2 for right and any other value for the bottom. Each edge has a
// thin outer line, a line of 300 about 2250 further in, and the meander between them. An open end
// runs to the rectangle's edge instead of stopping for a corner; only the horizontal edges look at
// these flags.
void BookDocument::DrawFretBorder(HDC dc, const RECT* r, int edge, bool openStart, bool openEnd) {
    if (!dc || !r) return;
    const int L = r->left, T = r->top, R = r->right, B = r->bottom;
    auto line = [&](int x1, int y1, int x2, int y2, int width) {
        DrawStyledLine(dc, x1, y1, x2, y2, width, RGB(0, 0, 0), PS_SOLID);
    };
    const bool vertical = edge == 0 || edge == 2;
    // The three depths the meander moves between, 500 apart: index 0 lies nearest the body and
    // index 2 nearest the page's edge.
    int levels[3] = {0, 0, 0};
    int s = 0, e = 0;
    switch (edge) {
    case 0:
        line(L, T, L, B, kThin);
        line(L + 2250, T + 2250, L + 2250, B - 2250, 300);
        levels[0] = L + 1475;
        levels[1] = L + 975;
        levels[2] = L + 475;
        s = T + 1025;
        e = B - 1025;
        break;
    case 1:
        line(L, T, R - 50, T, kThin);
        line(openStart ? L : L + 2250, T + 2250, openEnd ? R + 50 : R + 50 - 2250, T + 2250, 300);
        levels[0] = T + 1475;
        levels[1] = T + 975;
        levels[2] = T + 475;
        s = openStart ? L : L + 1025;
        e = openEnd ? R + 50 : R + 50 - 1025;
        break;
    case 2:
        line(R - 50, T, R - 50, B, kThin);
        line(R - 2200, T + 2250, R - 2200, B - 2250, 300);
        levels[0] = R - 1550;
        levels[1] = R - 1050;
        levels[2] = R - 550;
        s = T + 1025;
        e = B - 1025;
        break;
    default:
        line(L, B - 50, R - 50, B - 50, kThin);
        line(openStart ? L : L + 2250, B - 2250, openEnd ? R : R - 2250, B - 2250, 300);
        levels[0] = B - 1575;
        levels[1] = B - 1075;
        levels[2] = B - 575;
        s = openStart ? L : L + 1025;
        e = openEnd ? R + 50 : R + 50 - 1025;
        break;
    }
    // A segment along the edge at a level (from p to q), or across between levels at p.
    auto along = [&](int level, int p, int q) {
        if (vertical)
            line(levels[level], p, levels[level], q, kThin);
        else
            line(p, levels[level], q, levels[level], kThin);
    };
    auto across = [&](int a, int b, int p) {
        if (vertical)
            line(levels[a], p, levels[b], p, kThin);
        else
            line(p, levels[a], p, levels[b], kThin);
    };
    const int len = e - s;
    // An edge too short for one motif (len < 2600) is a straight line.
    const int motifs = len / 2600;
    if (motifs <= 0) {
        if (len > 0) along(0, s, e);
        return;
    }
    // A length of 10400 gives 4 motifs, d = 2600 and v = 1000. Since d is at least 2600 here, v is
    // positive and each pass of the loop moves forward.
    const int d = len / motifs;
    const int v = (d - 600) / 2;
    for (int p = s; p < e; p += d + 600) {
        // A motif hooks back by v and overshoots the next start by the same amount. With d = 2600
        // and v = 1000 it goes out to 2600, back to 1600, on to 4200 and back to 3200, where the
        // next begins. One is drawn only if its overshoot fits: at 10400 the third start, 6400,
        // would reach 10600, so a straight line ends the edge.
        if (p + d + 600 + v < e) {
            along(0, p, p + d);
            across(0, 1, p + d);
            along(1, p + d, p + d - v);
            across(1, 2, p + d - v);
            along(2, p + d - v, p + 2 * d - v);
            across(2, 1, p + 2 * d - v);
            along(1, p + 2 * d - v, p + d + 600);
            across(1, 0, p + d + 600);
        } else {
            along(0, p, e);
        }
    }
}

// Draws the frame of a folded sheet with the fold band in the middle and returns the area inside
// the frame. DrawFoldedSheet then splits that area into the two pages on either side of the band.
// first may be null; only the residence needs it.
void BookDocument::DrawSheetFrame(BookEntry* first, int sheet, RECT* rect, HDC dc, const wchar_t* firstTitle,
                                  const wchar_t* secondTitle) {
    const LayoutSettings& s = layout;
    const int L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    const int F = foldBandWidth;
    auto line = [&](int x1, int y1, int x2, int y2, int width) {
        DrawStyledLine(dc, x1, y1, x2, y2, width, RGB(0, 0, 0), PS_SOLID);
    };
    if (dc) {
        line(L, T + 250, R, T + 250, kThick);
        line(L, B - 250, R, B - 250, kThick);
        line(L + 250, T, L + 250, B, kThick);
        line(R - 250, T, R - 250, B, kThick);
        line(L + 700, T + 700, R - 700, T + 700, kThin);
        line(L + 700, B - 700, R - 700, B - 700, kThin);
        line(L + 700, T + 700, L + 700, B - 700, kThin);
        line(R - 700, T + 700, R - 700, B - 700, kThin);
        // The left edge of the fold band. For a width of 40000 and F = 4000 the two lines stand at
        // 18000 and 22000 from the left.
        const int c = L + (R - L - F) / 2;
        line(c, T + 700, c, B - 700, 300);
        line(c + F, T + 700, c + F, B - 700, 300);
    }
    *rect = RECT{L + 700, T + 700, R - 700, B - 700};
    // rect is already set, so a call without a dc or without titles still yields the inner area.
    if (!dc || !firstTitle || !secondTitle) return;

    // The fold band: single texts in the column a0..a1, texts with a
    // separator in two columns, one in each half of the band around v.
    const int top = rect->top, bottom = rect->bottom;
    // Worked out from the shrunken rect; the frame takes the same from both sides, so the centre
    // is that of the sheet.
    const int v = (rect->left + rect->right) / 2;
    const int a0 = rect->left + (rect->right - rect->left - trimExtension - F - 150) / 2;
    const int a1 = a0 + F - trimExtension;
    const bool traditional = WritesVertically(styleCode);
    // The half of the first page of the sheet (the odd page): the right one
    // in the traditional styles, the left one in the modern styles.
    const bool firstRight = traditional;
    struct Half {
        int x1, x2;
    };
    const Half rightHalf{v, v + F / 2}, leftHalf{v - F / 2, v};
    auto half = [&](bool right) { return right ? rightHalf : leftHalf; };
    // The parts of a text with a separator by half: traditional styles put the
    // part before it at the right, modern styles the part after it.
    auto parts = [&](const std::wstring& text, std::wstring* right, std::wstring* left) {
        const std::wstring before = PartBySeparator(text, false), after = PartBySeparator(text, true);
        *right = traditional ? before : after;
        *left = traditional ? after : before;
    };
    // Returns the lower of the two bottoms for a divided text, so that whatever follows clears
    // both columns. up below does the reverse and returns the higher top.
    auto down = [&](KFont* font, const std::wstring& text, int y, bool boxed) {
        if (!HasSeparator(text))
            return DrawTitleColumn(dc, font, a0, a1, y, text.c_str(), static_cast<int>(text.size()), boxed, false);
        std::wstring right, left;
        parts(text, &right, &left);
        const int r = DrawTitleColumn(dc, font, rightHalf.x1, rightHalf.x2, y, right.c_str(),
                                      static_cast<int>(right.size()), boxed, false);
        const int l = DrawTitleColumn(dc, font, leftHalf.x1, leftHalf.x2, y, left.c_str(),
                                      static_cast<int>(left.size()), boxed, false);
        return std::max(r, l);
    };
    auto up = [&](KFont* font, const std::wstring& text, int yb, bool boxed) {
        if (!HasSeparator(text))
            return DrawTitleColumnUp(dc, font, a0, a1, yb, text.c_str(), static_cast<int>(text.size()), boxed);
        std::wstring right, left;
        parts(text, &right, &left);
        const int r = DrawTitleColumnUp(dc, font, rightHalf.x1, rightHalf.x2, yb, right.c_str(),
                                        static_cast<int>(right.size()), boxed);
        const int l = DrawTitleColumnUp(dc, font, leftHalf.x1, leftHalf.x2, yb, left.c_str(),
                                        static_cast<int>(left.size()), boxed);
        return std::min(r, l);
    };
    const int mode = ::SetBkMode(dc, TRANSPARENT);

    // Top title and subtitle downwards, the bottom title upwards.
    const std::wstring topTitle = s.Get(layout::kFoldUpperMainTitleText);
    int y = 8000;
    if (!topTitle.empty()) {
        const int end = down(frameFonts.topTitle, topTitle, top + 280, s.Get(layout::kUpperMainTitleInverse));
        if (end > 0) y = end;
    }
    const std::wstring subtitle = s.Get(layout::kFoldUpperSubtitleText);
    if (!subtitle.empty()) {
        const int end = down(frameFonts.subtitle, subtitle, y + 500, s.Get(layout::kUpperSubtitleInverse));
        if (end > 0) y = end;
    }
    const std::wstring bottomTitle = s.Get(layout::kFoldLowerMainTitleText);
    // Without a lower title a fixed 8000 above the foot stands in for its top, so the fish tail
    // and the numbers keep a place.
    const int t = bottomTitle.empty()
                      ? bottom - 8000
                      : up(frameFonts.bottomTitle, bottomTitle, bottom - 280, s.Get(layout::kLowerMainTitleInverse));
    // The 3000 hold the lower fish tail, 2400 deep. They stay free when that tail is not asked
    // for.
    int yb = t - 3000;

    // The whole fish tails: the upper one at y, the lower one at yb.
    auto polygon = [dc](std::initializer_list<POINT> points) { BlackPolygon(dc, points); };
    const int xm = a0 + F / 2, xe = a0 + F + 50;
    line(a0, y + 450, xe, y + 450, 200);
    polygon({{a0, y + 750}, {xe, y + 750}, {xe, y + 2550}, {xm, y + 1650}, {a0, y + 2550}});
    line(a0, y + 2850, xm, y + 1950, 200);
    line(xm, y + 1950, xe, y + 2850, 200);
    // Only the upper tail is fixed; the lower one, notched at its top, depends on this setting.
    if (s.Get(layout::kDoubleFishTail)) {
        line(a0, yb, xm, yb + 900, 200);
        line(xm, yb + 900, xe, yb, 200);
        polygon({{a0, yb + 300}, {xm, yb + 1200}, {xe, yb + 300}, {xe, yb + 2100}, {a0, yb + 2100}});
        line(a0, yb + 2400, xe, yb + 2400, 200);
    }
    y += 4000;

    // Page numbers, each in its half, ending at yb.
    KFont* numberFont = frameFonts.pageNumber;
    if (numberFont) {
        // The width of one full-width character serves as the cell of the numerals. With F = 4000
        // and a cell of 800 the inset is 600, so the right number covers v + 600 to v + 1400,
        // centred in its half; the left one mirrors it.
        const int cell = GetTextWidth(numberFont, L"国", 1);
        const int inset = (F / 2 - cell) / 2;
        auto number = [&](bool right, int n) {
            const std::wstring text = PaddedNumeral(*this, n);
            const int x = right ? v + inset + cell : v - inset;
            HGDIOBJ old = SelectFont(dc, numberFont);
            // The numeral ends at yb and grows upwards, so numbers of different length share their
            // lower edge.
            DrawVerticalText(dc, x, yb - Chars(text) * numberFont->cellHeight, text.c_str(),
                             static_cast<int>(text.size()));
            RestoreObject(dc, old);
        };
        const bool doubled = s.Get(layout::kFoldDoublePageNumber);
        const bool single = s.Get(layout::kOnePageNumberBothSides);
        const int n = sheet + pageOffset;
        // For sheet 12 with offset 0, double numbering prints 12 and the number that
        // doublePageRanges gives for it, 6 with a row {11, 5}. A single number prints 12 in the
        // first page's half only. Otherwise the two pages get 23 and 24.
        if (doubled) {
            number(firstRight, n);
            number(!firstRight, SecondNumber(doublePageRanges, n));
        } else if (single) {
            number(firstRight, n);
        } else {
            number(firstRight, 2 * sheet - 1 + pageOffset);
            number(!firstRight, 2 * sheet + pageOffset);
        }
        wchar_t longest[24] = {};
        // The room is taken for the numeral of the run's last number, not for this sheet's, so the
        // texts above start at the same height on each sheet. With a number for each page that
        // last number is pageOffset + 2 * pageCount.
        const int chars = NumberToChinese(pageOffset + (doubled || single ? 1 : 2) * pageCount, longest, false);
        yb -= chars * numberFont->cellHeight + 500;
    }

    // Volume label, then the middle title or the residence above the numbers.
    if (volumeId != -1) {
        // A suppressed label still moves y down by 2000, unlike in the margin band of a single
        // page, where nothing changes.
        if (volumeLabelSuppressed) {
            y += 2000;
        } else if (frameFonts.volume) {
            const std::wstring name = Wide(volumeName);
            if (!s.Get(layout::kVolumeAboveMiddleTitle)) {
                const int end = DrawTitleColumn(dc, frameFonts.volume, a0, a1, y, name.c_str(),
                                                static_cast<int>(name.size()), false, false);
                if (end > 0) y = end + 2000;
            } else {
                const int above = DrawTitleColumnUp(dc, frameFonts.volume, a0, a1, yb - 2000, name.c_str(),
                                                    static_cast<int>(name.size()), false);
                yb = above - 2000;
            }
        }
    }
    const std::wstring middle = s.Get(layout::kFoldMiddleLowerTitleText);
    if (!(middle.empty() || middle == L" " || middle == L"\u3000")) {
        yb = up(frameFonts.middleTitle, middle, yb, s.Get(layout::kFoldPageNumberInverse)) - 500;
    } else if (s.Get(layout::kFoldResidence) && first && frameFonts.middleTitle) {
        // Only when the middle title is blank. The residence goes above the page numbers here,
        // whereas in a single page's band it takes the number's place.
        KString name, residence;
        LineageTitle(first->lineageId, 0, name, &residence);
        yb = DrawResidenceColumns(*this, dc, frameFonts.middleTitle, v, yb, Wide(residence));
    }

    // The margin titles of the two pages.
    KFont* f = frameFonts.marginTitle;
    if (f) {
        const std::wstring one = firstTitle, two = secondTitle;
        std::wstring right, left;
        // Different titles each go to their own page's half. Otherwise the first title serves
        // both: its two parts are shared out, or, without a separator, it is drawn once in the
        // first page's half and the other half stays empty.
        if (one != two && !two.empty()) {
            // Each page's title in its own half: the second page's part after
            // the separator in the traditional styles, before it in the modern.
            const std::wstring firstPart = PartBySeparator(one, !traditional);
            // In the traditional styles "甲;乙" and "丙;丁" give 甲 at the right and 丁 at the left; in
            // the modern ones 乙 at the left and 丙 at the right. A title without a separator is
            // used whole.
            const std::wstring secondPart = PartBySeparator(two, traditional);
            right = firstRight ? firstPart : secondPart;
            left = firstRight ? secondPart : firstPart;
        } else if (HasSeparator(one)) {
            parts(one, &right, &left);
        } else {
            (firstRight ? right : left) = one;
        }
        for (const bool inRight : {true, false}) {
            const std::wstring& text = inRight ? right : left;
            const Half h = half(inRight);
            DrawTitleColumn(dc, f, h.x1, h.x2, y, text.c_str(), static_cast<int>(text.size()), false, false);
        }
    }
    ::SetBkMode(dc, mode);
}

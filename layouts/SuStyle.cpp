// The lineage-body pages of 苏式 (4) in free column widths: a person column
// a person from the right, each as wide as its text (and its header rows)
// need, the header rows across the top (father, generation, name), the
// lineage's header column at the start of a lineage, the generation column
// before the first person of each generation when the generation has no row
// of its own, and the top-bar title above the table.
//
// One walk serves both passes. Measuring keeps the current column edge (it
// starts at the rectangle's right edge and moves left by each column) and
// writes each entry's placement; drawing follows the recorded pages, column
// edges, part starts and part widths only.
#include "layouts/SuStyle.h"

#include "book/BookDocument.h"
#include "framework/KDraw.h"
#include "layouts/detail/BodyText.h"
#include "layouts/detail/LayoutHolds.h"
#include "layouts/detail/ChartPageCommon.h"
#include "lineage/LineageTitles.h"
#include "printing/FormatRun.h"

#include <algorithm>
#include <string>
#include <vector>

using FontIn = layouts::PageFontHold;
using SpacingFor = layouts::LineSpacingHold;

namespace {

// Every rule on these pages is drawn in this one colour, in both the free and the fixed table.
constexpr COLORREF kRuleColour = RGB(0, 0, 0);

// Tests for the leading half of a surrogate pair only. The loops that use it also check that
// another unit follows, so a lead at the very end of a text counts as one character.
bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Characters of a text, a surrogate pair counting once.
int Characters(const KString& text) {
    // The extra step over a pair's second unit happens inside the loop body, so n grows once for
    // it. A text of one plain character and one pair has three units and gives 2.
    int n = 0;
    for (int i = 0; i < text.GetLength(); ++i, ++n)
        if (IsHighSurrogate(text.GetString()[i]) && i + 1 < text.GetLength()) ++i;
    return n;
}

// The code unit where character index begins.
int UnitOf(const KString& text, int index) {
    // An index past the last character gives the text's length, so callers can cut there without a
    // range check of their own.
    int i = 0;
    for (; i < text.GetLength() && index > 0; ++i, --index)
        if (IsHighSurrogate(text.GetString()[i]) && i + 1 < text.GetLength()) ++i;
    return i;
}

}  // namespace

// Pads text in place to an even number of characters with ideographic spaces and returns the
// padded count. The first half fills the right column and the second half the left one. firstCount
// receives the half in characters, firstUnits the same cut in code units; the two differ when
// surrogate pairs are present, so pointers into the text must use the units.
int SplitForTwoColumns(KString& text, int* firstUnits, int* firstCount, bool laterSpace) {
    if (firstUnits) *firstUnits = 0;
    if (firstCount) *firstCount = 0;
    // An empty text is not padded: both outputs are already 0 and the caller draws two empty
    // columns.
    if (text.IsEmpty()) return 0;
    int count = Characters(text);
    // One or two characters are filled up to four, so a text "AB" becomes AB and two spaces: both
    // characters stand in the first column and the second is blank.
    if (count < 3) {
        while (count < 4) {
            text += L'\u3000';
            ++count;
        }
    }
    if (count % 2 == 1) {
        const int n = count / 2;
        // An odd text gets one space after the middle. Five characters ABCDE give n = 2 and at = 2
        // + 3 / 2 = 3, so the columns read ABC and space-DE. With laterSpace at is 4 and they read
        // ABC and D-space-E. The min keeps the place inside a three-character text, where the
        // later space goes to the very end.
        const int at = std::min(count, n + (count - n) / 2 + (laterSpace ? 1 : 0));
        const int unit = UnitOf(text, at);
        text = text.Left(unit) + L"\u3000" + text.MidFrom(unit);
        ++count;
    }
    const int half = count / 2;
    if (firstCount) *firstCount = half;
    // Measured after the padding, because an inserted space can shift the cut.
    if (firstUnits) *firstUnits = UnitOf(text, half);
    return count;
}

// The next entry that gets a column of its own. WalkTable gives name-only and continuation entries
// a page but no column, so they must not decide which column is last on a page or in a lineage.
static const BookEntry* NextPrinted(const BookEntry* e) {
    const BookEntry* n = e ? e->Next() : nullptr;
    while (n && (n->nameOnly || n->continuation)) n = n->Next();
    return n;
}

// Reads recorded pages, so the answer holds once measuring has placed the following entry or
// stopped before it; an entry not yet placed has another page number and counts as a page end.
bool IsLastOnPage(const BookEntry* e, int page) {
    const BookEntry* n = NextPrinted(e);
    return !n || n->page != page;
}

// Compares lineage ids rather than pages: the last entry of a lineage stays the last even when its
// text runs on over several pages.
bool IsLastOfLineage(const BookEntry* e) {
    const BookEntry* n = NextPrinted(e);
    return !n || n->lineageId != e->lineageId;
}

// The working state of one call of the page function.
struct SuStyle::PageWork {
    HDC dc = nullptr;
    RECT rect{};  // the table, below the top-bar title
    int page = 0;
    BookEntry** state = nullptr;
    bool measuring = false;
    int T = 0, B = 0;  // where the person columns' text runs (less 1000 inside)
    int header = 0, fatherRow = 0, generationRow = 0, nameRow = 0;
    int edge = 0;                // the current column edge (measuring)
    bool empty = true;           // nothing stands on the page yet
    SuStyle::SlotMetrics slots;  // the fixed layout's columns
    int slot = -1;               // the next free slot, counting down
};

SuStyle::SuStyle(BookDocument& book) : doc(book) {}

// An entry left out loses its body text only. It is still placed, takes the width of its header
// and has its header rows drawn, so measuring and drawing must both ask this before they touch the
// body.
bool SuStyle::LeftOut(const BookEntry* e) const {
    return doc.layout.Get(layout::kNoUnnamedMembers) &&
           IsUnnamedMember(e->displayName, doc.layout.Get(layout::kNameAutoSpace));
}

// The name row is as high as the fixed setting or, when that is 0, as the book's longest name, and
// at least one character, so that the names of a page share one baseline grid.
int SuStyle::NameRowChars() const {
    const int fixed = doc.layout.Get(layout::kSuFixedNameHeight);
    return fixed != 0 ? fixed : std::max<int>(1, doc.longestNameLength);
}

// Computes the three header rows from settings and book-wide maxima, not from one entry, so that
// the rows line up across all columns and pages. A row that is switched off is 0. The total adds
// 100 for the rule below each row in use: rows of 2300, 0 and 3500 give 2400 + 3600 = 6000.
int SuStyle::GetSuHeaderRows(int* fatherRow, int* generationRow, int* nameRow) const {
    const LayoutSettings& s = doc.layout;
    int f = 0, g = 0, n = 0;
    const int place = s.Get(layout::kFatherRelationPlace);
    if (place != 0 && doc.fatherLineFont) {
        // At least one character, so that a book without any heading still gets a row of usable
        // height.
        const int chars = std::max<int>(1, doc.longestHeadingLength);
        const int cell = doc.fatherLineFont->cellHeight;
        if (place == 1) {
            f = cell * chars + 500;
        } else {
            // Two columns need half the characters, rounded up: a longest heading of 5 with a cell
            // of 600 gives 3 * 600 + 500 = 2300.
            f = cell * ((chars + 1) / 2) + 500;
            if (s.Get(layout::kAncestorListDepth) != 0) f *= 3;
        }
        // Room for the father's page number at the foot of the row; DrawHeaderRows sets the number
        // against the row's lower edge and counts on this extra height.
        if (s.Get(layout::kFatherChildPageNumbers) && doc.smallNumberFont) f += doc.smallNumberFont->cellHeight + 500;
    }
    if (s.Get(layout::kSuGenerationAtTop)) g = 4 * doc.generationLabelWidth + 500;
    if (s.Get(layout::kSuNamePlace) == 0) n = NameRowChars() * doc.nameCellHeight + 500;
    if (fatherRow) *fatherRow = f;
    if (generationRow) *generationRow = g;
    if (nameRow) *nameRow = n;
    int total = 0;
    for (int row : {f, g, n})
        if (row > 0) total += row + 100;
    return total;
}

// A title may hold alternatives divided by a full-width semicolon. With two fields, odd pages show
// the first and even pages the second. With three, the page on which the lineage starts shows the
// third and the others alternate as before. Any other number of fields is shown whole, separators
// included.
KString SuStyle::TopBarTitlePart(const KString& title, int page, bool lineageStartsHere) {
    const int fields = title.GetFieldCountStr(L"；");
    if (fields == 2) return title.GetFieldStr(page % 2 == 1 ? 0 : 1, L"；");
    if (fields == 3) return title.GetFieldStr(lineageStartsHere ? 2 : (page % 2 == 1 ? 0 : 1), L"；");
    return title;
}

void SuStyle::DrawTopBarTitle(HDC dc, const RECT& rect, const BookEntry* first, int page) {
    KString title;
    doc.LineageTitle(first->lineageId, 3, title, nullptr);
    // The page is compared as well because first can be a lineage's opening entry whose text
    // merely runs on here; such a page takes the odd or even field.
    const bool starts = first->lineageStart && first->page == page;
    KString text = TopBarTitlePart(title, page, starts);
    // TextOut sets the characters from left to right, so the text is reversed to be read from
    // right to left like the columns below it.
    text.MakeReverse();
    const int bar = doc.topBandHeight;
    if (doc.topBandFont && !text.IsEmpty()) {
        int size[2] = {0, 0};
        doc.MeasureText(doc.topBandFont, text.GetString(), text.GetLength(), size);
        FontIn f(doc, dc, doc.topBandFont);
        // Centred across the table and, in height, in the band above the upper rule, which lies
        // 150 over the band's foot.
        doc.TextOut(dc, (rect.left + rect.right - size[0]) / 2, rect.top + (bar - 150 - size[1]) / 2, text.GetString(),
                    text.GetLength(), nullptr);
    }
    DrawLine(dc, rect.left, rect.top + bar - 150, rect.right, rect.top + bar - 150, kRuleColour, 100);
    DrawLine(dc, rect.left, rect.top + bar, rect.right, rect.top + bar, kRuleColour, 100);
}

// Chooses between the two tables after taking the title band off the top. A non-null state means
// measuring; it receives the first entry placed on the page, or stays null when nothing was
// placed.
BookEntry* SuStyle::LayoutSuPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state) {
    if (state) *state = nullptr;
    if (!first || !rect) return nullptr;
    const LayoutSettings& s = doc.layout;
    // Asked only while measuring. The page then gets no entry, and returning first offers the same
    // entry again for a following page.
    if (state && layouts::LeavesEvenPageEmpty(doc, first, page)) return first;
    RECT table = *rect;
    if (s.Get(layout::kSuLineageTopBarTitle)) {
        // The title needs the full rectangle, so it is drawn before the table's top is lowered.
        // The lowering happens in the measuring pass too; otherwise the text would be measured for
        // a higher column than it is drawn in.
        if (!state && dc) DrawTopBarTitle(dc, table, first, page);
        table.top += doc.topBandHeight;
    }
    if (s.Get(layout::kSuColumnLayout) != 0) return LayoutSuFixedColumns(first, dc, &table, page, state);
    return LayoutSuFreeColumns(first, dc, &table, page, state);
}

// Lays out body text from start without drawing and returns the offset of the first code unit that
// did not fit. The width used comes back as the extent across the vertical lines.
int SuStyle::LayOut(const BookEntry* e, int start, const RECT& area, int* width) {
    int size[2] = {0, 0};
    const int next = layouts::MeasureBodyText(doc, e, start, area, size);
    if (width) *width = size[0];
    return next;
}

// The one place that turns a column's edges into the rectangle of its text; measuring and drawing
// both go through it, so a changed inset changes both. It leaves 500 at the right, and the 1000
// added to the extent when a column is sized leaves another 500 at the left: an extent of 4000
// gives a column of 5000.
RECT SuStyle::TextArea(const PageWork& w, int left, int right) const {
    RECT r = {left, w.T + 1000, right - 500, w.B - 1000};
    if (doc.layout.Get(layout::kHangingIndent)) r.top += 2 * doc.bodyCellHeight;
    // With this name place the name stands above the text inside the column. DrawHeaderRows finds
    // the name by subtracting the same 800 and cell heights from this top, so the two must change
    // together.
    if (doc.layout.Get(layout::kSuNamePlace) == 2) r.top += NameRowChars() * doc.nameCellHeight + 800;
    return r;
}

// The narrowest column that still holds the entry's header rows. It is the floor for the column's
// width on the first page and on continuation pages, even for an entry with no text.
int SuStyle::HeaderNeed(const BookEntry* e) const {
    const LayoutSettings& s = doc.layout;
    int need = doc.nameCellWidth;
    if (s.Get(layout::kSuGenerationAtTop)) need = std::max(need, doc.generationLabelWidth);
    const int cell = doc.fatherLineFont ? doc.fatherLineFont->cellWidth : 0;
    switch (s.Get(layout::kFatherRelationPlace)) {
    case 1:
        // With an ancestor list the row needs 3.6 cells across: a cell of 700 gives 2520, and 3520
        // with the margins. Multiplying before dividing keeps the fraction in whole numbers.
        need = std::max(need, (s.Get(layout::kAncestorListDepth) != 0 ? cell * 36 / 10 : cell) + 1000);
        break;
    case 2:
        // A heading of up to two characters fills only the first of the two columns, see
        // SplitForTwoColumns, so one cell is counted for it.
        need = std::max(need, (Characters(e->heading) > 2 ? 2 * cell : cell) + 1000);
        break;
    default:
        break;
    }
    return need;
}

// 0 means no generation column: either a header row shows the generation or the entry does not
// open one. The fixed table uses the result only as a yes or no, since there the column takes one
// whole slot.
int SuStyle::GenerationColumnWidth(const BookEntry* e) const {
    if (doc.layout.Get(layout::kSuGenerationAtTop) || !e->generationStart) return 0;
    return doc.generationLabelWidth + 1000;
}

// Adds up the extent of an entry's text over as many page-sized passes as it needs: a width in the
// free table, a number of slots in the fixed one. It gives -1 when father-child page numbers are
// not printed and 0 for an entry without text.
int SuStyle::MeasureSuEntryText(HDC, int width, int height, BookEntry* e) {
    if (!doc.layout.Get(layout::kFatherChildPageNumbers)) return -1;
    if (!e || e->body.IsEmpty()) return 0;
    // The 1500 at each end is the 500 by which WalkTable sets the text range inside the table plus
    // the 1000 inset of TextArea, here for a table that starts at 0.
    RECT area = {0, GetSuHeaderRows(nullptr, nullptr, nullptr) + 1500, width, height - 1500};
    if (doc.layout.Get(layout::kSuColumnLayout) != 0) {
        // The slots a pass takes, with a counter that never runs out.
        const SlotMetrics m = GetSuSlotMetrics(width);
        // With no column that fits the width there is nothing to sum, and the passes could not
        // advance.
        if (m.count <= 0) return 0;
        // Each pass returns the offset it reached. FillSuSlots returns a number of units, so it is
        // added to at, and the slots used are the amount by which the counter fell.
        return layouts::SumOfPasses(0, e->body.GetLength(), [&](int at, int* slots) {
            int counter = 100000;
            const int placed = FillSuSlots(nullptr, area, &counter, m, e, at, 0, 0);
            *slots = 100000 - counter;
            return at + std::max(0, placed);
        });
    }
    if (doc.layout.Get(layout::kHangingIndent)) area.top += 2 * doc.bodyCellHeight;
    return layouts::SumOfPasses(0, e->body.GetLength(),
                                [&](int at, int* extent) { return LayOut(e, at, area, extent); });
}

// Sets a lineage's note as a column ending at *edge and moves *edge left past it. With a text 3000
// wide, an edge of 50000 goes to 49400 for the text and then to 45800, and 4200 is returned.
// Measuring must move the edge by the same amount, or the persons' columns would be recorded in
// the wrong place.
int SuStyle::LayoutLineageDescription(HDC dc, int left, int top, int* edge, int bottom, int ruleTop, int ruleBottom,
                                      const KString* text, bool measureOnly) {
    // Without a note or its font the edge stays where it is, so the gaps of 600 are not spent
    // either.
    if (!edge || !text || text->IsEmpty() || !doc.lineageNoteFont) return 0;
    *edge -= 600;
    // The rectangle is built after the first gap is taken off, so its right side is where the
    // note's first line begins.
    RECT r = {left, top, *edge, bottom};
    doc.currentFont = doc.lineageNoteFont;
    int size[2] = {0, 0};
    if (measureOnly || !dc) {
        doc.DrawTextInRect(nullptr, text->GetString(), text->GetLength(), &r, kTextMultiLine | kTextMeasureOnly, size);
    } else {
        FontIn f(doc, dc, doc.lineageNoteFont);
        doc.DrawTextInRect(dc, text->GetString(), text->GetLength(), &r, kTextMultiLine | kTextNoClip, size);
    }
    *edge -= size[0] + 600;
    if (!measureOnly && dc) DrawLine(dc, *edge, ruleTop, *edge, ruleBottom, kRuleColour, 100);
    return size[0] + 1200;
}

// The lineage's header column (name and description) at the right of its
// first page; the width it took.
int SuStyle::LineageHeader(PageWork& w, BookEntry* first) {
    // Takes the header column off the right of the page. The order of the calls sets the order on
    // paper: a note with place 1 stands right of the name, one with place 2 left of it, and other
    // values print no note.
    const LayoutSettings& s = doc.layout;
    const int before = w.edge;
    const int place = s.Get(layout::kSuLineageNotePlace);
    // A null dc turns off the drawing below while the edge still moves, so both passes run the
    // same arithmetic.
    HDC dc = w.measuring ? nullptr : w.dc;
    auto memo = [&](int wanted) {
        if (place == wanted)
            LayoutLineageDescription(dc, w.rect.left, w.T + 1000, &w.edge, w.B - 1000, w.rect.top, w.rect.bottom,
                                     &first->lineageMemo, w.measuring);
    };
    memo(1);
    KString name;
    doc.LineageTitle(first->lineageId, 0, name, nullptr);
    if (dc && doc.lineageNameFont) {
        KString shown;
        // The title is converted before it is drawn; measuring does not need this because the
        // column's width comes from the font's cell, not from the text.
        doc.AssignConverted(shown, name.GetString());
        FontIn f(doc, dc, doc.lineageNameFont);
        doc.DrawVerticalText(dc, w.edge - 1000, w.rect.top + 6000, shown.GetString(), shown.GetLength());
    }
    w.edge -= doc.lineageNameCellWidth + 2100;
    if (dc) DrawLine(dc, w.edge + 50, w.rect.top, w.edge + 50, w.rect.bottom, kRuleColour, 100);
    memo(2);
    return before - w.edge;
}

// ---- measuring -------------------------------------------------------------------------------

void SuStyle::LayOutContinuation(PageWork& w, BookEntry* e) {
    // k counts the pages since the entry's first one. Part k begins where part k - 1 recorded its
    // stop, and the width on this page is kept as Position(k).
    const int k = w.page - e->page;
    const int start = e->PartStart(k - 1);
    // -1 marks a text that has already ended, so the page gives it no column.
    if (start < 0) return;
    const RECT area = TextArea(w, w.rect.left, w.edge);
    int extent = 0;
    const int next = LayOut(e, start, area, &extent);
    const int width = std::max(extent, HeaderNeed(e)) + 1000;
    e->SetPosition(k, width);
    w.edge -= width;
    w.empty = false;
    // More text remains and this page took some of it. For an entry from page 10 with 500 units
    // and PartStart(0) = 200, page 11 has k = 1 and starts at 200; when it stops at 380,
    // PartStart(1) becomes 380 and partCount 2, which makes WalkTable visit page 12.
    if (next < e->body.GetLength() && next > start) {
        e->SetPartStart(k, next);
        e->partCount = static_cast<std::int16_t>(std::min(k + 1, 0x7FFF));
    } else {
        // Reached at the text's end and also when nothing fitted. Ending the chain in the second
        // case keeps a part that cannot advance from asking for page after page.
        e->SetPartStart(k, -1);
    }
}

// Places an entry at the current edge, or returns false to leave it for the next page. On success
// the edge has moved past the generation column, if there is one, and the entry's own column.
bool SuStyle::PlaceEntry(PageWork& w, BookEntry* e) {
    const int need = HeaderNeed(e);
    const int generation = GenerationColumnWidth(e);
    // The room is counted less the 1000 of margins that every column adds to its contents.
    const int room = w.edge - w.rect.left - 1000;
    const RECT probe = TextArea(w, w.rect.left, w.edge);
    // A text area lower than one character holds no text on any page.
    if (!e->body.IsEmpty() && !LeftOut(e) && probe.bottom - probe.top < doc.bodyCellHeight) return false;
    // The first entry of a page is taken even when it is too wide; refusing it would give a page
    // that places nothing, and the same entry would come back on the next. A lineage's header
    // column does not count as content here.
    if (room < need + generation && !w.empty) return false;
    // The position is recorded before the generation column is taken off, so it is the right edge
    // of both together. DrawEntry subtracts the generation width itself.
    PlaceAt(w, e, w.edge);
    w.edge -= generation;
    int extent = 0;
    int next = e->body.GetLength();
    // The text may use all the room left on the page; the column is then made only as wide as the
    // text turned out to be.
    if (!LeftOut(e)) next = LayOut(e, 0, TextArea(w, w.rect.left, w.edge), &extent);
    const int width = std::max(extent, need) + 1000;
    e->SetPosition(0, width);
    w.edge -= width;
    // A part count of 1 means that the text goes on for one more page. LayOutContinuation raises
    // it as long as text remains.
    if (next < e->body.GetLength() && !LeftOut(e)) {
        e->SetPartStart(0, next);
        e->partCount = 1;
    }
    return true;
}

// ---- drawing ---------------------------------------------------------------------------------

void SuStyle::DrawColumnRules(PageWork& w, const BookEntry* e, int left, int right) {
    const LayoutSettings& s = doc.layout;
    const int top = s.Get(layout::kSuSeparatorToTop) ? w.rect.top : w.T - 500;
    // No rule at the table's own right edge: a column that begins there has no neighbour to be
    // divided from.
    if (right < w.rect.right) DrawLine(w.dc, right - 50, top, right - 50, w.rect.bottom, kRuleColour, 100);
    if (s.Get(layout::kSuNoHorizontalSeparator)) return;
    // The last column of the page draws its rules on to the table's left edge.
    const int to = IsLastOnPage(e, w.page) ? w.rect.left : left;
    // Each row in use advances y by its height and 100, and the rule lies in the middle of that
    // 100. From a top of 0, rows of 2300, 0 and 3500 give rules at 2350 and 5950.
    int y = w.rect.top;
    for (int row : {w.fatherRow, w.generationRow, w.nameRow}) {
        if (row <= 0) continue;
        y += row + 100;
        DrawLine(w.dc, to, y - 50, right, y - 50, kRuleColour, 100);
    }
}

// Fills the header rows from the top down. y advances by a row's full height even when the entry
// has nothing to print in it, which keeps the later rows level with the rules.
void SuStyle::DrawHeaderRows(PageWork& w, const BookEntry* e, int left, int right) {
    const LayoutSettings& s = doc.layout;
    HDC dc = w.dc;
    const int x = (left + right) / 2;  // the column's middle
    int y = w.rect.top;
    if (w.fatherRow > 0) {
        if (!e->heading.IsEmpty() && doc.fatherLineFont) {
            const int cell = doc.fatherLineFont->cellWidth;
            FontIn f(doc, dc, doc.fatherLineFont);
            if (s.Get(layout::kFatherRelationPlace) == 1) {
                doc.DrawVerticalText(dc, x + cell / 2, y + 250, e->heading.GetString(), e->heading.GetLength());
            } else {
                KString text = e->heading;
                int units = 0, count = 0;
                SplitForTwoColumns(text, &units, &count);
                // The first half goes right of the column's middle and the second half left of it,
                // so the heading is read from right to left. The cut is in code units, never in
                // characters.
                doc.DrawVerticalText(dc, x + cell, y + 250, text.GetString(), units);
                doc.DrawVerticalText(dc, x, y + 250, text.GetString() + units, text.GetLength() - units);
            }
        }
        // The father's page under his line.
        if (s.Get(layout::kFatherChildPageNumbers) && doc.smallNumberFont && e->parent && e->parent->page > 0) {
            KString number;
            number.Format(L"%u", static_cast<unsigned>(doc.PrintedPageNumber(e->parent->page + doc.pageOffset)));
            int size[2] = {0, 0};
            doc.MeasureText(doc.smallNumberFont, number.GetString(), number.GetLength(), size);
            FontIn f(doc, dc, doc.smallNumberFont);
            doc.TextOut(dc, x - size[0] / 2, y + w.fatherRow - size[1] - 250, number.GetString(), number.GetLength(),
                        nullptr);
        }
        y += w.fatherRow + 100;
    }
    if (w.generationRow > 0) {
        if (doc.generationFont && !e->generationLabel.IsEmpty()) {
            FontIn f(doc, dc, doc.generationFont);
            doc.DrawVerticalText(dc, x + doc.generationLabelWidth / 2, y + 250, e->generationLabel.GetString(),
                                 e->generationLabel.GetLength());
        }
        y += w.generationRow + 100;
    }
    const int namePlace = s.Get(layout::kSuNamePlace);
    // Two places lead here: a name in its header row, and a name inside the column above the text.
    // In the first case rowTop is set 250 too high on purpose, since the 250 added below brings
    // the name back to y.
    if ((w.nameRow > 0 || namePlace == 2) && doc.nameFont) {
        const int rowTop =
            namePlace == 2 ? TextArea(w, left, right).top - 800 - NameRowChars() * doc.nameCellHeight : y - 250;
        const int chars = Characters(e->displayName);
        const int fixed = s.Get(layout::kSuFixedNameHeight);
        // A fixed height of 3 squeezes a name of 4 characters and stretches one of 2 to the same
        // three cells; a name of exactly 3 takes the unscaled path.
        if (fixed != 0 && chars != fixed) {
            // Squeezed (or stretched) into the fixed name height.
            const RECT cells = {x - doc.nameCellWidth / 2, rowTop + 250, x + doc.nameCellWidth / 2,
                                rowTop + 250 + fixed * doc.nameCellHeight};
            doc.DrawTextScaled(dc, doc.nameFont, e->displayName.GetString(), e->displayName.GetLength(), &cells);
        } else {
            // Bottom-aligned in the row.
            const int top = rowTop + 250 + std::max(0, NameRowChars() - chars) * doc.nameCellHeight;
            // The shift down is one cell for each missing character: in a row for 4, a name of 3
            // starts one cell lower.
            FontIn f(doc, dc, doc.nameFont);
            doc.DrawVerticalText(dc, x + doc.nameCellWidth / 2, top, e->displayName.GetString(),
                                 e->displayName.GetLength());
        }
    }
}

// Draws an entry from its recorded position and width and does not read the running edge, so the
// result does not depend on the columns drawn before it.
void SuStyle::DrawEntry(PageWork& w, BookEntry* e) {
    int right = e->columnPosition;
    const int generation = GenerationColumnWidth(e);
    if (generation > 0) {
        const int left = right - generation;
        if (doc.generationFont) {
            doc.DrawFramedLabel(w.dc, doc.generationFont, left + (generation + doc.generationLabelWidth) / 2,
                                w.T + 8000, e->generationLabel.GetString(), e->generationLabel.GetLength(), true,
                                nullptr);
        }
        // Leaves the current generation in the document as the page is drawn; after the page it
        // holds the generation of the last generation column drawn.
        doc.lineagePageState = e->generation;
        DrawColumnRules(w, e, left, right);
        right = left;
    }
    // Position(0) is the width measured for the entry's first page, without the generation column.
    const int left = right - e->Position(0);
    DrawColumnRules(w, e, left, right);
    DrawHeaderRows(w, e, left, right);
    if (!LeftOut(e) && doc.bodyFont) {
        const RECT area = TextArea(w, left, right);
        doc.currentFont = doc.bodyFont;
        FontIn f(doc, w.dc, doc.bodyFont);
        int size[2] = {0, 0};
        doc.DrawFormattedText(w.dc, e->body.GetString(), e->body.GetLength(), 0, &area,
                              doc.formatRuns.empty() ? nullptr : doc.formatRuns.data(),
                              static_cast<int>(doc.formatRuns.size()), kTextNoClip, size);
        // Closes a lineage with a rule just left of its last text line, provided the text ends on
        // this page. With right = 20000 and an extent of 4000 it stands at 19500 - 4000 - 450 =
        // 15050. When the header made the column wider than the text, it falls inside the column.
        if (IsLastOfLineage(e) && e->partCount == 0)
            DrawLine(w.dc, area.right - size[0] - 450, w.T - 500, area.right - size[0] - 450, w.rect.bottom,
                     kRuleColour, 100);
    }
}

// ---- the page function -------------------------------------------------------------------------

// ---- the fixed columns ---------------------------------------------------------------------------

SuStyle::SlotMetrics SuStyle::GetSuSlotMetrics(int areaWidth) {
    // Finds how many equal slots the table holds and how wide each is. The pitch starts from the
    // text and is raised to the widest thing a slot must carry in its header, then the slots are
    // stretched to use up the width.
    const LayoutSettings& s = doc.layout;
    SlotMetrics m;
    if (!doc.bodyFont) return m;
    // One column: a name of three characters with the marks of every run, set on one line.
    std::wstring sample = L"国国国";
    // Every run's opening and closing marks are put into the sample, so that a run that widens the
    // line is counted whichever text uses it later.
    for (const FormatRun& run : doc.formatRuns) {
        sample += L'\x01';
        sample += static_cast<wchar_t>(run.firstCode);
        sample += L'\x02';
        sample += static_cast<wchar_t>(run.firstCode);
    }
    doc.currentFont = doc.bodyFont;
    RECT r = {0, 0, std::max(1, areaWidth), 1000000};
    int size[2] = {0, 0};
    doc.DrawFormattedText(nullptr, sample.c_str(), static_cast<int>(sample.size()), 0, &r,
                          doc.formatRuns.empty() ? nullptr : doc.formatRuns.data(),
                          static_cast<int>(doc.formatRuns.size()), kTextMeasureOnly | kTextSingleLine, size);
    const int column = std::max(size[0], doc.bodyCellWidth) + doc.GetExtraLineSpacing(doc.bodyFont);
    m.twoLines = s.Get(layout::kSuColumnLayout) == 2;
    int pitch = m.twoLines ? 2 * column : column;
    // Taken before the pitch is raised: m.line is the width of the text alone, and the fill
    // functions centre it in the wider slot.
    m.line = pitch;
    // One line: room for a two-row note's two small columns.
    if (!m.twoLines && NoteFont()) pitch = std::max(pitch, 2 * NoteFont()->cellWidth + 1000);
    pitch = std::max(pitch, doc.generationLabelWidth + 500);
    const int fatherCell = doc.fatherLineFont ? doc.fatherLineFont->cellWidth : 0;
    if (s.Get(layout::kFatherRelationPlace) == 1) pitch = std::max(pitch, fatherCell + 500);
    if (s.Get(layout::kFatherRelationPlace) >= 2) pitch = std::max(pitch, 2 * (fatherCell + 500) + 500);
    if (s.Get(layout::kSuNamePlace) == 0 || s.Get(layout::kSuNamePlace) == 2)
        pitch = std::max(pitch, doc.nameCellWidth + 500);
    pitch = std::max(pitch, doc.lineageNameCellWidth + 1000);
    // n slots have n - 1 gaps of 100, hence the 100 added on both sides of the division. An area
    // of 50000 with a pitch of 4000 gives 50100 / 4100 = 12 slots, each 50100 / 12 - 100 = 4075
    // wide; 12 * 4075 + 11 * 100 is 50000 again.
    m.count = (areaWidth + 100) / (pitch + 100);  // 0: one column is wider than the area
    m.width = m.count > 0 ? (areaWidth + 100) / m.count - 100 : 0;
    return m;
}

// Fills slots with two text lines each, from *slot downwards, and returns the code units placed,
// not an offset. *slot ends at the next free slot, or at -1 when the page is full, so callers get
// the slots used from the difference.
int SuStyle::FillSuTwoLineSlots(HDC dc, const RECT& area, int* slot, const SlotMetrics& m, const BookEntry* e,
                                int start, int ruleTop, int ruleBottom) {
    if (!slot || !e || !doc.bodyFont || m.count <= 0) return 0;
    const int length = e->body.GetLength();
    // o centres the pair of lines in the slot. h is one line's width with the extra spacing left
    // between the two: a line width of 4000 with 400 of spacing gives 1800 each, the right line
    // from 2200 to 4000 and the left from 0 to 1800.
    const int o = (m.width - m.line) / 2;
    const int h = (m.line - doc.GetExtraLineSpacing(doc.bodyFont)) / 2;
    int top = static_cast<int>(area.top);
    if (doc.layout.Get(layout::kSuNamePlace) == 2) top += 2 * doc.nameCellHeight;
    const FormatRun* runs = doc.formatRuns.empty() ? nullptr : doc.formatRuns.data();
    const int runCount = static_cast<int>(doc.formatRuns.size());
    const unsigned flags = kTextSingleLine | kTextNoClip | (dc ? 0u : kTextMeasureOnly);
    FontIn f(doc, dc, doc.bodyFont);
    int at = start;
    while (at < length && *slot >= 0) {
        const int x = static_cast<int>(area.left) + *slot * (m.width + 100) + o;
        --*slot;
        // The slot has already been counted down, so this leaves out the rule at the left of slot
        // 0, the table's edge. It falls in the middle of the gap of 100 between two slots.
        if (dc && at < length && *slot >= 0)
            DrawLine(dc, x - o - 50, ruleTop, x - o - 50, ruleBottom, kRuleColour, 100);
        // The right line is filled first, then the left one goes on from the same offset.
        for (const int lineLeft : {x + m.line - h, x}) {
            if (at >= length) break;
            const RECT line = {lineLeft, top, lineLeft + h, static_cast<int>(area.bottom)};
            doc.currentFont = doc.bodyFont;
            const int n =
                doc.DrawFormattedText(dc, e->body.GetString(), length, at, &line, runs, runCount, flags, nullptr);
            // Returning stops a loop that would otherwise use up all slots without advancing. What
            // earlier lines placed is still reported.
            if (n <= 0) return at - start;  // the line holds not one character
            at += n;
        }
    }
    return at - start;
}

// ---- one text line a slot: two-row notes and birth-death blocks ----------------------------------

namespace {

// These characters are markers inside the body text and are never printed. A note lies between its
// open and close marks; a block starts with a group mark and ends with one of the two block ends.
constexpr wchar_t kNoteOpen = 0x0382, kNoteClose = 0x0383;
constexpr wchar_t kRightGroup = 0x037E, kLeftGroup = 0x037F, kNextGroup = 0x0380;
constexpr wchar_t kBlockEnd = 0x0381, kBlockEndWithText = 0x037D;

// The range test works because the seven marks are consecutive, from 037D to 0383. A new mark has
// to stay within the range, or it would be printed as text.
bool IsSlotMark(wchar_t c) { return c >= kBlockEndWithText && c <= kNoteClose; }

// The small characters of text[from, to), each as (offset, units): the
// format-run marks (two units each) and line breaks are left out, and so is
// any slot mark (a note opened inside a note, a stray close).
struct SmallChar {
    int at, units;
};
// Offsets refer to the original text, so callers can draw straight from it while counting only
// what is visible.
std::vector<SmallChar> SmallChars(const wchar_t* text, int from, int to) {
    std::vector<SmallChar> out;
    for (int i = from; i < to;) {
        const wchar_t c = text[i];
        // A format-run mark is followed by its code unit; skipping both keeps the code from being
        // printed as a character.
        if (c == L'\x01' || c == L'\x02') {
            i += 2;
            continue;
        }
        if (c == L'\n' || c == L'\r' || IsSlotMark(c)) {
            ++i;
            continue;
        }
        const int units = IsHighSurrogate(c) && i + 1 < to ? 2 : 1;
        out.push_back({i, units});
        i += units;
    }
    return out;
}

// Where the block that starts at `at` (an opening group mark) ends: the
// offset of its closing mark, or the text's end.
int BlockEnd(const wchar_t* text, int at, int length) {
    // The search starts after the opening mark. For a block that is never closed the result is
    // length, so a caller must test it before reading the closing mark.
    int i = at + 1;
    while (i < length && text[i] != kBlockEnd && text[i] != kBlockEndWithText) ++i;
    return i;
}

}  // namespace

// Falls back to the body font, so it is non-null whenever a body font is set. FillSuOneLineSlots
// checks the body font and then uses this result unchecked.
KFont* SuStyle::NoteFont() const { return doc.emphasisFont ? doc.emphasisFont : doc.bodyFont; }

// The height kept free at the foot of a slot for a block, taken from the longest group of the
// whole book so that all blocks begin level. The scan of all entries runs once and is repeated
// when the book's first entry is another one. The font is multiplied in on each call: 12
// characters with a cell of 350 give 4200.
int SuStyle::GroupReserve() {
    if (m_reserveOf != doc.firstEntry) {
        m_reserveOf = doc.firstEntry;
        m_reserveChars = 0;
        for (const BookEntry* e = doc.firstEntry; e; e = e->Next()) {
            const wchar_t* text = e->body.GetString();
            const int length = e->body.GetLength();
            for (int i = 0; i < length; ++i) {
                if (text[i] != kRightGroup && text[i] != kLeftGroup && text[i] != kNextGroup) continue;
                int j = i + 1;
                while (j < length && !IsSlotMark(text[j])) ++j;
                m_reserveChars = std::max(m_reserveChars, static_cast<int>(SmallChars(text, i + 1, j).size()));
                // The loop's own increment then lands on j, which may itself be the next group's
                // mark and must not be skipped.
                i = j - 1;
            }
        }
    }
    KFont* font = NoteFont();
    return font ? m_reserveChars * font->cellHeight : 0;
}

// Ends the run with a message that quotes the text that did not fit, so that the user can find the
// place.
void SuStyle::FailNoRoomForNote(const BookEntry* e, int at) {
    // The rest of the text, its marks left out, at most 200 characters.
    std::wstring rest;
    int chars = 0;
    bool cut = false;
    for (const SmallChar& c : SmallChars(e->body.GetString(), at, e->body.GetLength())) {
        // The mark of omission is added when a 201st character exists; a rest of exactly 200 is
        // shown complete.
        if (chars == 200) {
            cut = true;
            break;
        }
        rest.append(e->body.GetString() + c.at, c.units);
        ++chars;
    }
    if (cut) rest += L"…";
    Fail(L"纸张高度太小，无法放置双排文字！请在“版面设置”中将字体调小或调整纸张大小。\n\n要双排打印的原文如下：\n" +
         rest);
}

// Fills slots with one text line each, mixing plain text, two-row notes and blocks. It returns the
// units placed and counts *slot down. Measuring and drawing take the same path and differ only in
// the output calls, so a recorded part is drawn over the same slots it was measured in.
int SuStyle::FillSuOneLineSlots(HDC dc, const RECT& area, int* slot, const SlotMetrics& m, const BookEntry* e,
                                int start, int ruleTop, int ruleBottom) {
    // After a recorded failure nothing more is placed, which lets the callers unwind to WalkTable.
    if (!slot || !e || !doc.bodyFont || m.count <= 0 || !Failure().empty()) return 0;
    const wchar_t* text = e->body.GetString();
    const int length = e->body.GetLength();
    int top = static_cast<int>(area.top);
    if (doc.layout.Get(layout::kSuNamePlace) == 2) top += 2 * doc.nameCellHeight;
    const int bottom = static_cast<int>(area.bottom);
    KFont* small = NoteFont();
    const int fw = small->cellWidth, fh = small->cellHeight;
    const int reserve = GroupReserve();
    // A spacing of 0 percent stands for the normal 100, not for characters on top of each other.
    const int pitch = layouts::Percent(doc.bodyCellHeight, doc.charSpacingPercent == 0 ? 100 : doc.charSpacingPercent);
    const FormatRun* runs = doc.formatRuns.empty() ? nullptr : doc.formatRuns.data();
    const int runCount = static_cast<int>(doc.formatRuns.size());
    const unsigned flags = kTextSingleLine | kTextNoClip | (dc ? 0u : kTextMeasureOnly);
    // Small characters top-down from y in the column whose right edge is x.
    auto writeSmall = [&](const std::vector<SmallChar>& chars, size_t from, size_t to, int x, int y) {
        if (!dc) return;
        FontIn f(doc, dc, small);
        for (size_t i = from; i < to && i < chars.size(); ++i, y += fh)
            doc.TextOut(dc, x, y, text + chars[i].at, chars[i].units, nullptr);
    };
    int at = start;
    while (at < length && *slot >= 0) {
        const int x = static_cast<int>(area.left) + *slot * (m.width + 100);
        const int lineLeft = x + (m.width - m.line) / 2, lineRight = lineLeft + m.line;
        --*slot;
        if (dc && *slot >= 0) DrawLine(dc, x - 50, ruleTop, x - 50, ruleBottom, kRuleColour, 100);
        const int outer = lineRight + 100;
        // Places the two small columns 250 apart and centred between lineLeft and outer; xr and xl
        // are their right edges. With lineLeft 0, a line of 2000 and fw = 800, outer is 2100, the
        // margin (2100 - 1600 - 250) / 2 = 125, xr = 1975 and xl = 925, which leaves 125 at the
        // left as well.
        const int xr = outer - (outer - 2 * fw - lineLeft - 250) / 2;
        const int xl = xr - fw - 250;
        int y = top;
        // Tells a full slot from a hopeless one. What does not fit after other content moves to
        // the next slot; what does not fit in a fresh slot would fit in none.
        bool any = false;  // the slot received something
        while (at < length) {
            const wchar_t c = text[at];
            if (!IsSlotMark(c)) {
                // Plain text up to the next mark.
                int end = at;
                while (end < length && !IsSlotMark(text[end])) ++end;
                const RECT line = {lineLeft, y, lineRight, bottom};
                int size[2] = {0, 0};
                int n = 0;
                if (y < bottom) {
                    FontIn f(doc, dc, doc.bodyFont);
                    doc.currentFont = doc.bodyFont;
                    // The end of the run is passed as the text's length, so the layout stops
                    // before the next mark.
                    n = doc.DrawFormattedText(dc, text, end, at, &line, runs, runCount, flags, size);
                }
                if (n > 0) {
                    any = true;
                    at += n;
                    y += size[1];
                }
                // Either nothing fitted or only part of the run did; the rest begins the next slot
                // at the advanced offset.
                if (n <= 0 || at < end) break;  // the slot is full
                continue;
            }
            if (c == kNoteOpen) {
                int close = at + 1;
                while (close < length && text[close] != kNoteClose) ++close;
                const std::vector<SmallChar> chars = SmallChars(text, at + 1, close);
                // Half the characters rounded up: 7 characters take 4 rows, the first 4 in the
                // right column and 3 in the left. With a cell of 350 the note is 1400 high. A note
                // is never split over two slots.
                const size_t rows = (chars.size() + 1) / 2;
                // The note takes its rows, half its characters.
                if (y + static_cast<int>(rows) * fh > bottom) {
                    if (!any) FailNoRoomForNote(e, at);
                    break;
                }
                writeSmall(chars, 0, rows, xr, y);
                writeSmall(chars, rows, chars.size(), xl, y);
                y += static_cast<int>(rows) * fh;
                any = true;
                // An unclosed note runs to the text's end, and the min keeps the offset from
                // passing it.
                at = std::min(length, close + 1);
                continue;
            }
            if (c == kRightGroup || c == kLeftGroup || c == kNextGroup) {
                // Tested against the book-wide reserve, not this block's own length, because the
                // block always starts at the common foot.
                if (c != kNextGroup && y + reserve > bottom) {
                    if (!any) FailNoRoomForNote(e, at);
                    break;
                }
                // The block's groups side by side at the foot; it ends the slot.
                const int end = BlockEnd(text, at, length);
                // Text above may end anywhere; the groups start here regardless, so blocks in
                // neighbouring slots stand level.
                const int foot = bottom - reserve;
                int deepest = foot;
                for (int i = at; i < end;) {
                    int j = i + 1;
                    while (j < end && text[j] != kNextGroup && text[j] != kLeftGroup && text[j] != kRightGroup) ++j;
                    const std::vector<SmallChar> chars = SmallChars(text, i + 1, j);
                    // The right group takes the right column and the other two kinds the left one.
                    writeSmall(chars, 0, chars.size(), text[i] == kRightGroup ? xr : xl, foot);
                    deepest = std::max(deepest, foot + static_cast<int>(chars.size()) * fh);
                    i = j;
                }
                any = true;
                at = end;
                if (at < length) {
                    const bool withText = text[at] == kBlockEndWithText;
                    ++at;
                    // A line break straight after the block is used up here, since the block
                    // already ends the slot.
                    if (at < length && text[at] == L'\n') {
                        ++at;
                    } else if (withText && at < length) {
                        // A short text below the block in the same slot.
                        int q = at;
                        while (q < length && text[q] != L'\n' && text[q] != L'\u3000') ++q;
                        const std::vector<SmallChar> chars = SmallChars(text, at, q);
                        const int k = static_cast<int>(chars.size());
                        // The text may hang up to 1500 below the column. With bottom at 60000,
                        // deepest at 55000 and a pitch of 1000, five characters end at 60500 and
                        // fit under 61500, while seven end at 62500. Text that does not fit is
                        // left at its offset and becomes plain text in the next slot.
                        if (k < kFollowUpLimit && deepest + 500 + k * pitch <= bottom + 1500) {
                            if (dc) {
                                FontIn f(doc, dc, doc.bodyFont);
                                int cy = deepest + 500;
                                for (const SmallChar& ch : chars) {
                                    doc.TextOut(dc, lineLeft + (m.line + doc.bodyCellWidth) / 2, cy, text + ch.at,
                                                ch.units, nullptr);
                                    cy += pitch;
                                }
                            }
                            at = q;
                            // The separator that ended the short text is dropped with it, so the
                            // next slot does not begin with a blank.
                            if (at < length && (text[at] == L'\n' || text[at] == L'\u3000')) ++at;
                        }
                    }
                }
                break;
            }
            // A stray close (or a block end without its block) stands for nothing.
            ++at;
            // Counts as progress: a slot that met nothing but a stray mark must not end the loop
            // below while text remains.
            any = true;
        }
        if (!Failure().empty()) break;
        // The offset has not moved, so further slots would bring the same result.
        if (!any) break;  // the line holds not one character
    }
    return at - start;
}

// Slot 0 is at the left edge. With slots 4075 wide, slot 11 begins at 11 * 4175 = 45925 and ends
// at 50000.
int SuStyle::SlotLeft(const PageWork& w, int slot) const {
    return static_cast<int>(w.rect.left) + slot * (w.slots.width + 100);
}

// Records the entry as the page's next, at that column position (a right
// edge in the free table, a slot in the fixed one), with its measured extent.
void SuStyle::PlaceAt(PageWork& w, BookEntry* e, int column) {
    // Part count and first part start are reset, so values from an earlier pagination cannot make
    // the entry run on. It is called only while measuring, since it writes through w.state, which
    // is null in drawing.
    e->page = w.page;
    e->columnPosition = column;
    e->partCount = 0;
    e->SetPartStart(0, -1);
    e->measuredExtent = MeasureSuEntryText(w.dc, w.rect.right - w.rect.left, w.rect.bottom - w.rect.top, e);
    // The first entry placed on the page is reported to the caller; later ones leave it alone.
    if (!*w.state) *w.state = e;
    w.empty = false;
}

// Places an entry in slots, with Position(0) holding a number of slots where the free table holds
// a width. A generation column needs a slot of its own and must not be parted from its first
// person, hence two free slots: at w.slot = 0 such an entry waits for the next page unless this
// one is still empty.
bool SuStyle::PlaceInSlots(PageWork& w, BookEntry* e) {
    const bool generation = GenerationColumnWidth(e) > 0;
    const int needed = generation ? 2 : 1;
    if (w.slot + 1 < needed && !w.empty) return false;
    // The recorded slot is the generation's when there is one; the person's text then begins one
    // slot lower.
    PlaceAt(w, e, w.slot);
    if (generation) --w.slot;
    const int before = w.slot;
    int placed = e->body.GetLength();
    if (!LeftOut(e) && !e->body.IsEmpty()) {
        const RECT area = TextArea(w, w.rect.left, w.rect.right);
        placed = FillSuSlots(nullptr, area, &w.slot, w.slots, e, 0, 0, 0);
    }
    if (w.slot == before) --w.slot;  // an entry without text takes one slot
    e->SetPosition(0, before - w.slot);
    if (placed < e->body.GetLength() && !LeftOut(e)) {
        e->SetPartStart(0, std::max(placed, 0));
        e->partCount = 1;
        if (placed <= 0) return true;  // (the forced entry of a page too low for one character)
    }
    return true;
}

// Draws an entry in its recorded slots. The edges reach 50 into the gap on both sides, so the
// horizontal rules of neighbouring slots meet without a break.
void SuStyle::DrawInSlots(PageWork& w, BookEntry* e) {
    int first = e->columnPosition;
    if (GenerationColumnWidth(e) > 0) {
        const int left = SlotLeft(w, first);
        if (doc.generationFont)
            doc.DrawFramedLabel(w.dc, doc.generationFont, left + (w.slots.width + doc.generationLabelWidth) / 2,
                                w.T + 8000, e->generationLabel.GetString(), e->generationLabel.GetLength(), true,
                                nullptr);
        doc.lineagePageState = e->generation;
        DrawColumnRules(w, e, left - 50, left + w.slots.width + 50);
        --first;
    }
    const int count = std::max(1, e->Position(0));
    const int left = SlotLeft(w, first - count + 1) - 50, right = SlotLeft(w, first) + w.slots.width + 50;
    DrawColumnRules(w, e, left, right);
    DrawHeaderRows(w, e, left, right);
    if (!LeftOut(e)) {
        // A copy is counted down, because WalkTable sets the page's own slot from the records
        // afterwards.
        int slot = first;
        FillSuSlots(w.dc, TextArea(w, w.rect.left, w.rect.right), &slot, w.slots, e, 0, w.T - 500,
                    static_cast<int>(w.rect.bottom));
    }
}

void SuStyle::ContinueFree(PageWork& w, BookEntry* e) {
    if (w.measuring) {
        LayOutContinuation(w, e);
        return;
    }
    // The continued column stands where the columns before it on the page end.
    const int k = w.page - e->page;
    // In drawing too the edge is a running value here: only the first page's column position is
    // recorded, so continued columns must be drawn in list order.
    const int right = w.edge;
    const int left = right - e->Position(k);
    DrawColumnRules(w, e, left, right);
    const RECT area = TextArea(w, left, right);
    doc.currentFont = doc.bodyFont;
    FontIn f(doc, w.dc, doc.bodyFont);
    doc.DrawFormattedText(w.dc, e->body.GetString(), e->body.GetLength(), e->PartStart(k - 1), &area,
                          doc.formatRuns.empty() ? nullptr : doc.formatRuns.data(),
                          static_cast<int>(doc.formatRuns.size()), kTextNoClip, nullptr);
    w.edge = left;
}

void SuStyle::ContinueInSlots(PageWork& w, BookEntry* e) {
    const int k = w.page - e->page;
    const int start = e->PartStart(k - 1);
    if (start < 0) return;
    const int before = w.slot;
    const RECT area = TextArea(w, w.rect.left, w.rect.right);
    if (w.measuring) {
        const int placed = FillSuSlots(nullptr, area, &w.slot, w.slots, e, start, 0, 0);
        // Recorded even when no text was placed, so that drawing moves by the same number of
        // slots.
        e->SetPosition(k, before - w.slot);
        w.empty = false;
        const int next = start + placed;
        // Without progress the chain ends, as in the free table.
        if (next < e->body.GetLength() && placed > 0) {
            e->SetPartStart(k, next);
            e->partCount = static_cast<std::int16_t>(std::min(k + 1, 0x7FFF));
        } else {
            e->SetPartStart(k, -1);
        }
        return;
    }
    const int count = std::max(1, e->Position(k));
    DrawColumnRules(w, e, SlotLeft(w, before - count + 1) - 50, SlotLeft(w, before) + w.slots.width + 50);
    FillSuSlots(w.dc, area, &w.slot, w.slots, e, start, w.T - 500, static_cast<int>(w.rect.bottom));
    // Set from the record rather than from what the drawing call used up, so the following column
    // stands where it was measured.
    w.slot = before - e->Position(k);
}

// Puts the lineage's name in the page's first slot. The slot is counted down in both passes and
// also without a font, so the persons keep their places.
void SuStyle::SlotLineageHeader(PageWork& w, const BookEntry* first) {
    // The lineage's name takes the first slot.
    if (!w.measuring && doc.lineageNameFont) {
        const int x = SlotLeft(w, w.slot) - 100;
        KString name, shown;
        doc.LineageTitle(first->lineageId, 0, name, nullptr);
        doc.AssignConverted(shown, name.GetString());
        FontIn f(doc, w.dc, doc.lineageNameFont);
        doc.DrawVerticalText(w.dc, x + (doc.lineageNameCellWidth + w.slots.width) / 2, w.rect.top + 6000,
                             shown.GetString(), shown.GetLength());
        DrawLine(w.dc, x, w.rect.top, x, w.rect.bottom, kRuleColour, 100);
    }
    --w.slot;
}

BookEntry* SuStyle::LayoutSuFreeColumns(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state) {
    return WalkTable(first, dc, rect, page, state, false);
}

BookEntry* SuStyle::LayoutSuFixedColumns(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state) {
    return WalkTable(first, dc, rect, page, state, true);
}

// The walk of both tables: measuring places each entry in a column of its own
// width (free) or in slots (fixed), drawing follows what was placed.
BookEntry* SuStyle::WalkTable(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state, bool fixed) {
    if (state) *state = nullptr;
    if (!first || !rect) return nullptr;
    PageWork w;
    w.dc = dc;
    w.rect = *rect;
    w.page = page;
    w.state = state;
    // The presence of state alone selects the pass. Measuring writes to the entries; drawing needs
    // a dc and reads what was written.
    w.measuring = state != nullptr;
    if (!w.measuring && !dc) return nullptr;
    if (fixed) {
        w.slots = GetSuSlotMetrics(static_cast<int>(w.rect.right - w.rect.left));
        // No column fits the page: nothing is placed (the pagination stops with its message).
        if (w.slots.count <= 0) return first;
        w.slot = w.slots.count - 1;
    }
    w.header = GetSuHeaderRows(&w.fatherRow, &w.generationRow, &w.nameRow);
    // The rows' foot is at T - 500, which is where the shorter vertical rules start, and the text
    // range ends 500 above the table's foot.
    w.T = w.rect.top + w.header + 500;
    w.B = w.rect.bottom - 500;
    w.edge = w.rect.right;
    SpacingFor spacing(doc);
    // An opening entry that began on an earlier page gets no second header. -1 is an entry not yet
    // placed, and the comparison with page lets drawing repeat what measuring did.
    if (first->lineageStart && (first->page == -1 || first->page == page)) {
        if (fixed)
            SlotLineageHeader(w, first);
        else
            LineageHeader(w, first);
    }
    // The walk begins at first, so an unfinished entry is continued only if it lies at or after
    // first in the list. The result is the entry at which the page stopped, or null at the list's
    // end or after a failure.
    BookEntry* e = first;
    for (; e; e = e->Next()) {
        // Checked for each entry because filling slots reports its failure through this text and
        // not by its return value.
        if (!Failure().empty()) return nullptr;  // the run ends
        const bool placedBefore = e->page != -1 && e->page < page;
        if (e != first && e->lineageStart && !placedBefore) break;  // one lineage a page
        // Drawing ends at the first entry recorded for another page, including one never placed.
        if (!w.measuring && !placedBefore && e->page != page) break;
        // An entry recorded for this very page may be placed again; one recorded for a later page
        // ends the measuring.
        if (w.measuring && e->page > page) break;
        // Set before the entry is measured or drawn, so that both passes break its lines alike.
        spacing.Use(e->lineSpacing);
        if (placedBefore) {
            // partCount is the number of pages after the first: an entry from page 10 with 2 is
            // continued on pages 11 and 12 and skipped from 13 on.
            if (page > e->page + e->partCount) continue;
            if (fixed)
                ContinueInSlots(w, e);
            else
                ContinueFree(w, e);
            continue;
        }
        if (e->nameOnly || e->continuation) {
            // These entries belong to the page but take no column; the position of -1 makes the
            // drawing branches pass over them.
            if (w.measuring) {
                e->page = page;
                e->partCount = 0;
                e->SetPartStart(0, -1);
                e->columnPosition = -1;
            }
            continue;
        }
        if (w.measuring) {
            // The lineage's name may have used the only slot, so a free one is required even when
            // the page is still empty.
            const bool placed = fixed ? w.slot >= 0 && PlaceInSlots(w, e) : PlaceEntry(w, e);
            if (!placed) break;
        } else if (e->columnPosition >= 0 && fixed) {
            DrawInSlots(w, e);
            // The next free slot follows from the record: position 11 with a generation column and
            // 3 slots of text uses 11 to 8 and leaves 7. Continued entries drawn later start from
            // it.
            w.slot = e->columnPosition - (GenerationColumnWidth(e) > 0 ? 1 : 0) - std::max(1, e->Position(0));
        } else if (e->columnPosition >= 0) {
            DrawEntry(w, e);
            // The same step in free widths: 50000 less a generation column of 3000 and a width of
            // 5000 gives 42000.
            w.edge = e->columnPosition - GenerationColumnWidth(e) - e->Position(0);
        }
    }
    // Catches a failure raised by the last entry handled, after which the loop's own check is not
    // reached again.
    if (!Failure().empty()) return nullptr;
    return e;
}

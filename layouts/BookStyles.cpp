// The lineage-body pages of 书籍式 and 书籍分栏式: entries one block under
// the other in one column, or in two columns side by side. One walk serves
// both passes and both arrangements: measuring writes each entry's page,
// part starts and measured extent; drawing follows the recorded pages and
// part starts and sets the same text in the same rectangles.
#include "layouts/BookStyles.h"

#include "book/BookDocument.h"
#include "layouts/SuStyle.h"
#include "layouts/detail/LayoutHolds.h"
#include "layouts/detail/ChartPageCommon.h"
#include "printing/FormatRun.h"
#include "printing/PageLines.h"
#include "textengine/KinshipTerms.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <string>

using FontIn = layouts::PageFontHold;

// The working state of one call of the page function.
struct BookPageStyle::PageWork {
    // As handed in by the caller. The methods that draw derive a local dc from it that is null
    // while measuring.
    HDC dc = nullptr;
    bool measuring = false;
    int page = 0;
    // Receives the first entry that starts on the page. Whether it was given also decides the
    // pass: non-null means measuring.
    BookEntry** state = nullptr;
    RECT rect{};        // the body rectangle
    int L = 0, R = 0;   // the current column
    int B = 0;          // the bottom of the text
    int y = 0;          // the current point
    int columnTop = 0;  // where a column begins
    int column = 0, columns = 1, columnWidth = 0;
    bool firstInColumn = true;  // nothing set in the column yet
    // While true, the room checks are waived. An entry taller than a page would otherwise be sent
    // on from page to page without end.
    bool emptyPage = true;      // nothing placed on the page yet
    bool hasBox = false;        // the page shows a generation box
    // The second column, once; false when there is none left.
    bool NextColumn() {
        if (column + 1 >= columns) return false;
        ++column;
        // Set against the right edge and not after the first column, so a unit lost in halving the
        // width falls into the gap.
        L = static_cast<int>(rect.right) - columnWidth;
        R = static_cast<int>(rect.right);
        y = columnTop;
        firstInColumn = true;
        return true;
    }
};

BookPageStyle::BookPageStyle(BookDocument& book, PageStyle style)
    : doc(book), m_columns(style == PageStyle::kBookColumns) {}

BookEntry* BookPageStyle::LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) {
    return m_columns ? LayoutBookColumnsPage(first, dc, area, page, state)
                     : LayoutBookPage(first, dc, area, page, state);
}

int BookPageStyle::MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) {
    return m_columns ? MeasureBookColumnEntry(dc, width, height, entry) : MeasureBookEntry(dc, width, height, entry);
}

BookEntry* BookPageStyle::LayoutBookPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state) {
    // Name layout 3 is the table form. The one-column page alone turns to it; the two-column page
    // goes to Walk under every name layout.
    if (doc.layout.Get(layout::kNameLayout) == 3) return LayoutBookTablePage(first, dc, rect, page, state);
    return Walk(first, dc, rect, page, state, false);
}

BookEntry* BookPageStyle::LayoutBookColumnsPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state) {
    return Walk(first, dc, rect, page, state, true);
}

// Asked afresh in both passes, so these settings must not change between measuring and drawing, or
// an entry would count in one pass and not in the other.
bool BookPageStyle::LeftOut(const BookEntry* e) const {
    return doc.layout.Get(layout::kNoUnnamedMembers) &&
           IsUnnamedMember(e->displayName, doc.layout.Get(layout::kNameAutoSpace));
}

BookPageStyle::PhotoBlock BookPageStyle::PhotoBlockOf(const BookEntry* e) const {
    PhotoBlock b;
    const std::uint32_t photo = static_cast<std::uint32_t>(doc.layout.Get(layout::kPhotoSize));
    // The zero block means no photos, and its width of 0 is what the other methods test. A second
    // photo without a first one shows nothing.
    if (photo == 0 || !e->photo1) return b;
    // One number holds both sizes, the width in the low 16 bits and the height in the high ones:
    // 0x0BB807D0 is 2000 wide and 3000 high.
    const int pw = static_cast<int>(photo & 0xFFFF), ph = static_cast<int>(photo >> 16);
    // kEmptyPhotoFrame is ruled out before the picture's size is read; it counts as upright.
    const bool landscape = e->photo1 != kEmptyPhotoFrame && e->photo1->width > e->photo1->height;
    // A landscape picture takes the room of two upright ones and the gap between them, and each
    // picture brings 500 behind it. At a width of 2000 that is 2500 upright, 5000 landscape, and
    // 2500 more for a second photo.
    b.width = (landscape ? 2 * pw + 500 : pw) + 500;
    if (e->photo2) b.width += pw + 500;
    b.photoHeight = ph;
    b.height = ph + 500;
    return b;
}

// The height an entry needs below the current point before it may start.
int BookPageStyle::NeedOf(const BookEntry* e, const PhotoBlock& photos) const {
    const LayoutSettings& s = doc.layout;
    int t = photos.photoHeight;
    switch (s.Get(layout::kNameLayout)) {
    case 0:
        t += doc.nameMarginBottom + doc.nameMarginTop + doc.nameCellHeight;
        // Asks for a body line as well, so that a name is not left at the foot of a page with its
        // text on the next one.
        if (s.Get(layout::kBookNameOnlyToNextPage)) t += doc.bodyCellHeight;
        break;
    case 1:
        t += doc.nameMarginTop + doc.nameCellHeight;
        break;
    // The name has a column of its own. With photos below it the heights add up, with photos
    // beside it the taller counts: margin 300, name 800 and photo 3000 need 300 + 3000 = 3300 side
    // by side.
    default:
        if (s.Get(layout::kBookPhotoBelowName))
            t += doc.nameMarginTop + doc.nameCellHeight + (photos.width > 0 ? doc.nameMarginBottom : 0);
        else
            t = doc.nameMarginTop + std::max(photos.photoHeight, doc.nameCellHeight);
        // The heading block before the name.
        if (s.Get(layout::kBookFatherBeforeName) && doc.fatherLineFont) {
            int hb = doc.fatherLineFont->cellHeight;
            // A heading of more than two units goes on two lines with 200 between them, as in
            // SetEntry: a cell height of 400 makes 2 * 400 + 200 = 1000.
            if (e->heading.GetLength() > 2) hb = 2 * hb + 200;
            // Reserves the page note for any linked parent, whether or not the parent's page is
            // known yet.
            if (s.Get(layout::kFatherChildPageNumbers) && e->parentLink) hb += doc.bodyCellHeight + 300;
            t = std::max(t, hb);
        }
        break;
    }
    // At least one body line, so an entry without name or photo does not start in a sliver at the
    // foot.
    return std::max(t, doc.bodyCellHeight);
}

// Sets or measures the body text from `start` and returns its height, with the offset reached in
// *placed. Both passes come through here with the same font, runs and area, which is why a break
// recorded in measuring holds in drawing.
int BookPageStyle::SetText(PageWork& w, const BookEntry* e, int start, RECT area, int* placed) {
    *placed = start;
    // Height 0 with *placed still at start tells the caller that nothing was set.
    if (!doc.bodyFont || start >= e->body.GetLength() || area.bottom <= area.top || area.right <= area.left) return 0;
    HDC dc = w.measuring ? nullptr : w.dc;
    FontIn f(doc, dc, doc.bodyFont);
    doc.currentFont = doc.bodyFont;
    // trimLastLine belongs to the book and is read by others, so it is switched on for this one
    // call and put back after it.
    const bool trim = doc.trimLastLine;
    doc.trimLastLine = true;
    int size[2] = {0, 0};
    // The return value counts the characters placed; the max further down keeps a negative one
    // from moving *placed back before start.
    const int n = doc.DrawFormattedText(dc, e->body.GetString(), e->body.GetLength(), start, &area,
                                        doc.formatRuns.empty() ? nullptr : doc.formatRuns.data(),
                                        static_cast<int>(doc.formatRuns.size()),
                                        kTextNoClip | (dc ? 0u : kTextMeasureOnly), size);
    doc.trimLastLine = trim;
    *placed = start + std::max(0, n);
    return size[1];
}

// Fills the strip beside a photo and returns the number of characters placed. It also changes the
// area for the caller: the top moves down past the text and the bottom to the end of the strip in
// whole lines.
int BookPageStyle::FlowTextBesidePhoto(HDC dc, RECT* area, int maxBottom, const BookEntry* e, int start) {
    if (!area || !e || e->body.IsEmpty()) return 0;
    const int pitch = doc.bodyFont ? doc.GetLinePitch(doc.bodyFont) : 0;
    if (pitch > 0) {
        // Rounds the strip up to whole lines so that none is cut at the photo's foot: 3500 high at
        // a pitch of 800 gives (3500 + 799) / 800 = 5 lines, or 4000. maxBottom still limits it.
        const int lines = (area->bottom - area->top + pitch - 1) / pitch;
        area->bottom = std::min<LONG>(area->top + lines * pitch, maxBottom);
    }
    // SetText reads just dc and measuring from the work state, so a fresh one will do.
    PageWork w;
    w.dc = dc;
    w.measuring = dc == nullptr;
    int placed = start;
    area->top += SetText(w, e, start, *area, &placed);
    return placed - start;
}

void BookPageStyle::Rule(PageWork& w, int y, bool second) {
    // A rule takes no height of its own; the callers advance by the margins around it in both
    // passes, so leaving it out in measuring shifts nothing.
    if (w.measuring || !doc.layout.Get(layout::kBookTableLines)) return;
    const int kind = doc.layout.Get(second ? layout::kBookTableLineKind2 : layout::kBookTableLineKind1);
    // A thickness of 0 or less is drawn as 1. Kind 1 is dashed, every other kind solid.
    const int width = std::max(1, static_cast<int>(doc.layout.Get(layout::kBookTableLineThickness)));
    DrawStyledLine(w.dc, w.L - 1000, y, w.R + 1000, y, width, RGB(0, 0, 0), kind == 1 ? PS_DASH : PS_SOLID);
}

// The generation box (with the lineage memo at a lineage's start) before an
// entry, when one stands there: false when the box and the entry's need do
// not fit below the current point (nothing is set then).
int BookPageStyle::GenerationBox(PageWork& w, BookEntry* e, int need) {
    const LayoutSettings& s = doc.layout;
    // A box stands where a generation starts. With generations kept together and the every-page
    // option on, it also stands before the first entry that starts on a page without one.
    const bool box = e->generationStart ||
                     (s.Get(layout::kBookSameGenerationTogether) && s.Get(layout::kBookBoxOnEveryPage) && !w.hasBox);
    HDC dc = w.measuring ? nullptr : w.dc;
    if (!box) {
        // An entry at the top of a column gets no margin above it.
        const int before = w.firstInColumn ? 0 : doc.nameMarginTop;
        // Tested before anything moves or is drawn, so after false the caller can repeat the call
        // in the next column with the state unchanged.
        if (!w.emptyPage && w.B - w.y < before + need) return false;
        if (before > 0) {
            // Puts the rule near the middle of the margin: for a margin of 500 it lies 500 - 600 /
            // 2 = 200 below the current point.
            Rule(w, w.y + doc.nameMarginTop - (doc.nameMarginTop + 100) / 2, false);
            w.y += before;
        }
        return true;
    }
    // The memo's height and the label's box.
    int memo = 0;
    // Without a lineage start, a memo or its font the height stays 0, and the later steps then
    // leave the memo out. The 1000 is the space under it.
    if (e->lineageStart && !e->lineageMemo.IsEmpty() && doc.lineageNoteFont) {
        RECT r = {w.L, w.y, w.R, w.B};
        int size[2] = {0, 0};
        doc.currentFont = doc.lineageNoteFont;
        doc.DrawTextInRect(nullptr, e->lineageMemo.GetString(), e->lineageMemo.GetLength(), &r,
                           kTextMultiLine | kTextMeasureOnly, size);
        memo = size[1] + 1000;
    }
    int label[2] = {0, 0};
    if (doc.generationFont)
        doc.MeasureText(doc.generationFont, e->generationLabel.GetString(), e->generationLabel.GetLength(), label);
    if (s.Get(layout::kGenerationBoxBorder) != 0) {
        const int pad = doc.GetFramePadding();
        label[0] += 2 * pad + 1000;
        label[1] += 2 * pad + 500;
    }
    const int top = w.firstInColumn ? 0 : doc.generationBoxMarginTop;
    // Memo, label and the entry's need are tested together, so that outside an empty page a box
    // does not stand at the foot of a column with its entry elsewhere.
    if (!w.emptyPage &&
        w.B - w.y < memo + top + doc.generationBoxMarginTop + doc.generationBoxMarginBottom + label[1] + need)
        return false;
    // Noted only now that the box is sure to stand here; a refused box must still be seen as
    // missing on the next try.
    w.hasBox = true;
    doc.lineagePageState = e->generation;
    if (memo > 0) {
        if (dc) {
            // The rectangle is the one measured above, so the drawn memo fills the height already
            // counted.
            RECT r = {w.L, w.y, w.R, w.B};
            FontIn f(doc, dc, doc.lineageNoteFont);
            doc.currentFont = doc.lineageNoteFont;
            doc.DrawTextInRect(dc, e->lineageMemo.GetString(), e->lineageMemo.GetLength(), &r,
                               kTextMultiLine | kTextNoClip, nullptr);
        }
        w.y += memo;
    }
    if (top > 0) {
        w.y += top;
        Rule(w, w.y - (doc.generationBoxMarginTop + 100) / 2, true);
    }
    if (dc && doc.generationFont) {
        // Centres the label: a column from 0 to 20000 and a label 4000 wide give 8000.
        const int x0 = w.L + (w.R - w.L - label[0]) / 2;
        const RECT r = {x0, w.y, x0 + label[0], w.y + label[1]};
        doc.DrawFramedLabel(dc, doc.generationFont, x0, w.y, e->generationLabel.GetString(),
                            e->generationLabel.GetLength(), false, &r);
        Rule(w, w.y + label[1] + (doc.generationBoxMarginBottom - 100) / 2, true);
    }
    // Moves on whether or not a label was drawn, because both passes must arrive at the same y.
    w.y += label[1] + doc.generationBoxMarginBottom;
    return true;
}

// Sets an entry (its heading, name, photos and text) from the current
// point; the height it takes, *placed the offset where its text stops.
int BookPageStyle::SetEntry(PageWork& w, BookEntry* e, const PhotoBlock& photos, int* placed) {
    const LayoutSettings& s = doc.layout;
    const int mode = s.Get(layout::kNameLayout);
    HDC dc = w.measuring ? nullptr : w.dc;
    // The room left for the parts still to come: each one takes its width off the left or its
    // height off the top.
    RECT c = {w.L, w.y, w.R, w.B};
    // The lowest edge of any part so far. Parts stand side by side, so the entry's height is their
    // maximum and not their sum.
    int bottom = w.y;
    // The heading before the name.
    if (mode == 2 && s.Get(layout::kBookFatherBeforeName) && doc.fatherLineFont) {
        KString heading = e->heading;
        int hb = doc.fatherLineFont->cellHeight;
        int units = heading.GetLength();
        if (heading.GetLength() > 2) {
            // `units` becomes the length of the first line; what is left of the heading goes on
            // the second, 200 below.
            SplitForTwoColumns(heading, &units, nullptr);
            hb = 2 * hb + 200;
        }
        if (dc && !heading.IsEmpty()) {
            FontIn f(doc, dc, doc.fatherLineFont);
            doc.TextOut(dc, c.left, w.y, heading.GetString(), units, nullptr);
            if (units < heading.GetLength())
                doc.TextOut(dc, c.left, w.y + doc.fatherLineFont->cellHeight + 200, heading.GetString() + units,
                            heading.GetLength() - units, nullptr);
        }
        // The note needs a page the parent already has, so it is left out, with its height, while
        // that number is not above 0.
        if (s.Get(layout::kFatherChildPageNumbers) && e->parentLink && e->parentLink->page > 0) {
            if (dc && doc.bodyFont) {
                const std::wstring note = L"见" + std::to_wstring(e->parentLink->page) + L"页";
                FontIn f(doc, dc, doc.bodyFont);
                doc.TextOut(dc, c.left, w.y + hb + 300, note.c_str(), static_cast<int>(note.size()), nullptr);
            }
            hb += doc.bodyCellHeight + 300;
        }
        bottom = std::max(bottom, w.y + hb);
        // The heading's column is taken even when the heading is empty, which keeps the names of
        // all entries in line.
        c.left += doc.headingColumnWidth;
    }
    if (mode == 0 || mode == 2) {
        if (dc && doc.nameFont) {
            FontIn f(doc, dc, doc.nameFont);
            // The text colour belongs to the dc and would colour the text set afterwards, so the
            // old one is put back once the name is out.
            const COLORREF old = ::SetTextColor(dc, doc.redNamesNow ? RGB(255, 0, 0) : RGB(0, 0, 0));
            doc.TextOut(dc, c.left, w.y, e->displayName.GetString(), e->displayName.GetLength(), nullptr);
            ::SetTextColor(dc, old);
        }
        bottom = std::max(bottom, w.y + doc.nameCellHeight);
        // Layout 0 sets the text under the name and past the name column, layout 2 just past it.
        if (mode == 0) c.top += doc.nameMarginBottom + doc.nameCellHeight;
        c.left += doc.nameColumnWidth;
    }
    int start = 0;
    int textTop = c.top;
    if (photos.width > 0) {
        const bool below = mode == 2 && s.Get(layout::kBookPhotoBelowName);
        // Photos below the name go back to the column's left edge; otherwise they follow the
        // heading and name columns.
        const int px = below ? w.L : static_cast<int>(c.left);
        const int py =
            below ? static_cast<int>(c.top) + doc.nameMarginBottom + doc.nameCellHeight : static_cast<int>(c.top);
        DrawPhotos(dc, e, photos, px, py);
        bottom = std::max(bottom, py + photos.height);
        RECT strip = {px + photos.width, py, c.right, py + photos.height};
        // Photos as wide as the column leave no strip, and the text then begins below them.
        if (strip.right > strip.left) start += FlowTextBesidePhoto(dc, &strip, c.bottom, e, start);
        // Rounded to whole lines, the strip can end lower than the photos; the remaining text
        // starts below whichever reaches further down.
        textTop = std::max<int>(strip.bottom, py + photos.height);
        // strip.top now marks the end of the text set beside the photos.
        bottom = std::max<int>(bottom, strip.top);
    }
    int next = start;
    const int h = SetText(w, e, start, RECT{c.left, textTop, c.right, c.bottom}, &next);
    // With no text placed, textTop may lie below everything that was set and would make the entry
    // too tall.
    if (next > start) bottom = std::max(bottom, textTop + h);
    if (e->body.IsEmpty()) next = 0;
    *placed = next;
    // Cut at the bottom of the column, so the caller's y does not pass B.
    return std::min(bottom, w.B) - w.y;
}

// Height of the entry set alone on a page of this size, without margin or generation box. It is -1
// when parent and child page numbers are off and 0 for an entry that is not set. A text longer
// than the page counts up to the page's height, and no dc is needed.
int BookPageStyle::MeasureBookEntry(HDC, int width, int height, BookEntry* e) {
    if (!doc.layout.Get(layout::kFatherChildPageNumbers)) return -1;
    if (!e || e->continuation || LeftOut(e)) return 0;
    PageWork w;
    w.measuring = true;
    w.rect = RECT{0, 0, width, height};
    w.L = 0;
    w.R = width;
    w.B = height;
    int placed = 0;
    return SetEntry(w, e, PhotoBlockOf(e), &placed);
}

// Common opening of both page forms. On false the caller returns *done at once: null when the call
// cannot be served, `first` when the page is to stay empty, so that the same entry can open the
// next one.
bool BookPageStyle::BeginPage(PageWork& w, BookEntry* first, HDC dc, const RECT* rect, int page, BookEntry** state,
                              BookEntry** done) {
    if (state) *state = nullptr;
    *done = nullptr;
    if (!first || !rect) return false;
    w.dc = dc;
    w.measuring = state != nullptr;
    w.page = page;
    w.state = state;
    if (!w.measuring && !dc) return false;
    // Asked in measuring alone. In drawing the recorded page does the same work: the first entry
    // belongs to a later page, and StepOf ends this one.
    if (w.measuring && layouts::LeavesEvenPageEmpty(doc, first, page)) {
        *done = first;
        return false;
    }
    // -1 means that no lineage has begun, so the first entry sets it. The walks stop at an entry
    // of another lineage, and will keep stopping there until this value changes.
    if (doc.lastLineageId == -1) doc.lastLineageId = first->lineageId;
    return true;
}

BookPageStyle::EntryStep BookPageStyle::StepOf(PageWork& w, BookEntry* e) {
    const int p0 = e->page;
    // Drawing follows the recorded page alone and does not weigh the room again when choosing the
    // entries.
    if (!w.measuring && p0 != w.page) return EntryStep::kEndsPage;
    // In measuring, -1 is an entry not placed yet, and one already on this page is simply set
    // again; a later page recorded for it ends this one.
    if (w.measuring && p0 != -1 && p0 > w.page) return EntryStep::kEndsPage;
    if (e->continuation || LeftOut(e)) {
        // Entries without text of their own are recorded on the page too, so that drawing meets
        // them there and passes over them.
        if (w.measuring) layouts::PlaceWithoutText(e, w.page);
        return EntryStep::kPassed;
    }
    return EntryStep::kSet;
}

// Offset at which the entry's text goes on on this page, -1 when it has none here. Begun on page 5
// with partCount 2, it reads PartStart(0) on page 6 and PartStart(1) on page 7, and page 8 gives
// -1.
int BookPageStyle::ContinuedStart(const BookEntry* e, int page) {
    const int p0 = e->page;
    if (p0 == -1 || p0 >= page || page > p0 + e->partCount) return -1;
    return e->PartStart(page - p0 - 1);
}

// k is the number of pages since the entry's first. When the text goes on, the next page's start
// is stored and counted: k = 1 fills slot 1 and makes partCount 2. When it ends, the slot gets -1
// and the count stays.
void BookPageStyle::RecordPart(BookEntry* e, int k, int next, bool ends) {
    e->SetPartStart(k, ends ? -1 : next);
    // Held at 0x7FFF, the largest value the 16-bit count can take.
    if (!ends) e->partCount = static_cast<std::int16_t>(std::min(k + 1, 0x7FFF));
}

void BookPageStyle::DrawPhotos(HDC dc, const BookEntry* e, const PhotoBlock& photos, int x, int y) {
    if (!dc || photos.width <= 0) return;
    const std::uint32_t photo = static_cast<std::uint32_t>(doc.layout.Get(layout::kPhotoSize));
    const int pw = static_cast<int>(photo & 0xFFFF);
    // Takes PhotoBlockOf's sum apart to find the first picture's width: a block of 7500 with a
    // second photo at size 2000 leaves 7500 - 500 - 2500 = 4500, a landscape picture.
    const int first = photos.width - 500 - (e->photo2 ? pw + 500 : 0);
    layouts::DrawEntryPhoto(doc, dc, x, y, first, photos.photoHeight, e->photo1);
    if (e->photo2) layouts::DrawEntryPhoto(doc, dc, x + first + 500, y, pw, photos.photoHeight, e->photo2);
}

// Sets entries until the page is full, the lineage changes or the list ends, and returns the entry
// it stopped at, null when none is left. After an unfinished text it returns the entry behind it;
// where the text goes on is kept in its part starts.
BookEntry* BookPageStyle::Walk(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state, bool columns) {
    PageWork w;
    BookEntry* done = nullptr;
    if (!BeginPage(w, first, dc, rect, page, state, &done)) return done;
    w.rect = *rect;
    w.B = static_cast<int>(rect->bottom);
    w.L = static_cast<int>(rect->left);
    w.R = static_cast<int>(rect->right);
    if (columns) {
        w.columns = 2;
        // The columns share what a gap of 2000 leaves: a width of 30000 gives 14000 each.
        w.columnWidth = (w.R - w.L - 2000) / 2;
        // Columns narrower than nothing: no layout at this page size (the
        // pagination stops with its message).
        if (w.columnWidth <= 0) return first;
        w.R = w.L + w.columnWidth;
    }
    // The top margin depends on whether the page opens with a generation box. A first entry
    // carried over from an earlier page brings none, although it starts a generation.
    const bool boxFirst = first->generationStart && (first->page == -1 || first->page == page);
    w.y = static_cast<int>(rect->top) + (boxFirst ? doc.topMarginWithBox : doc.topMarginWithoutBox);
    w.columnTop = w.y;
    // Text that runs on keeps the indent of the heading and name columns, so it stays in line with
    // the text it continues.
    const int textLeftGap = doc.headingColumnWidth + doc.nameColumnWidth;
    layouts::LineSpacingHold spacing(doc);
    const int mode = w.measuring ? 0 : ::SetBkMode(dc, TRANSPARENT);
    // Puts the background mode back at whichever return ends the walk; with the null dc of
    // measuring it does nothing.
    struct ModeBack {
        HDC dc;
        int mode;
        ~ModeBack() {
            if (dc) ::SetBkMode(dc, mode);
        }
    } modeBack{w.measuring ? nullptr : dc, mode};
    // The rest of a text from `at` in the columns left on the page; the offset reached.
    auto runOn = [&](BookEntry* e, int at) {
        // The column is changed only while text is left, so a finished text does not use up the
        // second column for the next entry.
        while (at < e->body.GetLength() && w.NextColumn()) {
            int next = at;
            w.y += SetText(w, e, at, RECT{w.L + textLeftGap, w.y, w.R, w.B}, &next);
            w.firstInColumn = false;
            // Nothing placed means that not even a line fits, so the offset is left for the next
            // page.
            if (next <= at) break;
            at = next;
        }
        return at;
    };
    for (BookEntry* e = first; e; e = e->Next()) {
        // Both columns are full: this entry has not been touched and can open the next page.
        if (w.y >= w.B && !w.NextColumn()) return e;
        // An entry of another lineage is not set on this page, however much room is left.
        if (e->lineageId != doc.lastLineageId) return e;
        spacing.Use(e->lineSpacing);
        if (e->page != -1 && e->page < page) {
            // A text that goes on on this page.
            const int k = page - e->page;
            const int start = ContinuedStart(e, page);
            // The entry began on an earlier page and also ended before this one.
            if (start < 0) continue;
            int next = start;
            w.y += SetText(w, e, start, RECT{w.L + textLeftGap, w.y, w.R, w.B}, &next);
            w.firstInColumn = false;
            w.emptyPage = false;
            if (next > start) next = runOn(e, next);
            // A part without progress counts as the end too; otherwise the same text would be
            // carried on to every following page.
            const bool ends = next >= e->body.GetLength() || next <= start;
            if (w.measuring) RecordPart(e, k, next, ends);
            if (!ends) return e->Next();
            continue;
        }
        const EntryStep step = StepOf(w, e);
        if (step == EntryStep::kEndsPage) return e;
        if (step == EntryStep::kPassed) continue;
        const PhotoBlock photos = PhotoBlockOf(e);
        // The room test uses this least need and not the full height, since a long text may break
        // across columns and pages.
        const int need = NeedOf(e, photos);
        // The entry (and its box) here, else at the top of the next column, else on the next page.
        while (!GenerationBox(w, e, need))
            if (!w.NextColumn()) return e;
        int placed = 0;
        const int height = SetEntry(w, e, photos, &placed);
        w.y += height;
        w.firstInColumn = false;
        w.emptyPage = false;
        if (placed < e->body.GetLength()) placed = runOn(e, placed);
        const bool ends = placed >= e->body.GetLength();
        if (w.measuring) {
            // Takes the first entry that starts here; a text carried over from an earlier page
            // does not count.
            if (!*w.state) *w.state = e;
            // Written after the entry has found its place, so one that was sent on keeps its old
            // value.
            e->page = page;
            // Measured apart from `height`, which stops at the foot of this column, while the
            // extent is taken for a whole page.
            e->measuredExtent = MeasureBodyEntryText(dc, static_cast<int>(rect->right - rect->left),
                                                     static_cast<int>(rect->bottom - rect->top), e);
            // With 120 of 300 characters set, partCount is 1 and part 0 starts at 120; a finished
            // text has 0 and -1.
            e->partCount = ends ? 0 : 1;
            e->SetPartStart(0, ends ? -1 : placed);
        }
        if (!ends) return e->Next();
    }
    return nullptr;
}

// ---- the table form ------------------------------------------------------------------------------

namespace {

// The next entry after e that takes a row (not name-only, not a continuation).
const BookEntry* NextRowEntry(const BookEntry* e) {
    const BookEntry* n = e ? e->Next() : nullptr;
    while (n && (n->nameOnly || n->continuation)) n = n->Next();
    return n;
}

// Counts characters and not UTF-16 units, so a rare character stored as a surrogate pair takes one
// cell: one plain character and one pair are 3 units but 2 characters. A high surrogate at the
// very end counts as one.
int CharsOf(const KString& text) {
    int n = 0;
    for (int i = 0; i < text.GetLength(); ++i, ++n)
        if (text.GetString()[i] >= 0xD800 && text.GetString()[i] <= 0xDBFF && i + 1 < text.GetLength()) ++i;
    return n;
}

}  // namespace

// The columns left of the description. The last number of each says what CellText puts there: 0 to
// 2 an ancestor line, 3 the relation term, 4 the heading, 5 the generation label, 6 the name.
// Kinds 0 to 2 must stay leftmost and in this order, because merging passes from one to the next.
std::vector<BookPageStyle::TableColumn> BookPageStyle::TableColumns() const {
    const LayoutSettings& s = doc.layout;
    const int header = doc.topBandFont ? doc.topBandFont->cellWidth : 0;
    // Widths take the larger of header and content font, so neither overruns its column; a missing
    // font counts 0.
    const int father = std::max(doc.fatherLineFont ? doc.fatherLineFont->cellWidth : 0, header);
    std::vector<TableColumn> columns;
    if (s.Get(layout::kBookSameGenerationTogether)) {
        if (s.Get(layout::kAncestorListDepth) != 0) {
            columns.push_back({L"曾祖", father + 1000, 0});
            columns.push_back({L"祖父", father + 1000, 1});
            columns.push_back({L"父亲", father + 1000, 2});
            columns.push_back({L"次第", father + 1000, 3});
        } else {
            // Twice the cell width, since a heading may be set in two columns of characters.
            columns.push_back({L"上代名讳", 2 * father + 1000, 4});
        }
    } else {
        const int generation = doc.generationFont ? doc.generationFont->cellWidth : 0;
        // When generations are not kept together no label box is drawn in the table, so each row
        // names its generation in this column.
        columns.push_back({L"世数", std::max(generation, header) + 1000, 5});
        columns.push_back({L"上代名讳", 2 * father + 1000, 4});
    }
    columns.push_back({L"名讳", std::max(doc.nameCellWidth, header) + 1000, 6});
    return columns;
}

KString BookPageStyle::CellText(const BookEntry* e, int kind) const {
    switch (kind) {
    case 0:
    case 1:
    case 2:
        // An entry with fewer ancestor lines gets an empty cell and no read past the end.
        return static_cast<size_t>(kind) < e->ancestorLines.size() ? e->ancestorLines[kind] : KString();
    case 3:
        return RelationTerm(e->relation, KinshipTermOptions{}).c_str();
    case 4:
        return e->heading;
    case 5:
        return e->generationLabel;
    default:
        return e->displayName;
    }
}

bool BookPageStyle::MergesDown(const BookEntry* e, const BookEntry* next, int kind, bool previousMerged,
                               int page) const {
    if (kind > 2 || !next || next->generation != e->generation || next->page != page) return false;
    // Ancestors merge from the left: the same father's name under two different grandfathers means
    // two different people, so those cells stay apart.
    if (kind > 0 && !previousMerged) return false;
    return CellText(e, kind) == CellText(next, kind);
}

// Height of a row from the longest text of its cells, and at least `minimum`. A null entry stands
// for an empty row, which assumes 2 characters for name and heading and 3 for the generation.
int BookPageStyle::GetTableRowHeight(const BookEntry* e, int minimum) const {
    const LayoutSettings& s = doc.layout;
    const int fatherH = doc.fatherLineFont ? doc.fatherLineFont->cellHeight : 0;
    int a = minimum;
    // The heading may run in two columns, so half its characters, rounded up, set the height: 5
    // characters need (5 + 1) / 2 = 3 cells.
    auto headingRule = [&] { a = std::max(a, (e ? (CharsOf(e->heading) + 1) / 2 : 2) * fatherH); };
    if (!s.Get(layout::kBookSameGenerationTogether)) {
        const int generationH = doc.generationFont ? doc.generationFont->cellHeight : 0;
        a = std::max(a, (e ? CharsOf(e->generationLabel) : 3) * generationH);
        headingRule();
    } else if (s.Get(layout::kAncestorListDepth) != 0) {
        int longest = 2;
        if (e && !e->ancestorLines.empty()) {
            longest = 0;
            for (size_t i = 0; i < 3 && i < e->ancestorLines.size(); ++i)
                longest = std::max(longest, CharsOf(e->ancestorLines[i]));
        }
        // Two cells are the least here, even when all the ancestor lines are empty.
        a = std::max({a, longest * fatherH, 2 * fatherH});
    } else {
        headingRule();
    }
    // The name is set one character below the other, so each adds a full cell height.
    a = std::max(a, (e ? CharsOf(e->displayName) : 2) * doc.nameCellHeight);
    return std::max(a, doc.bodyCellHeight) + 1000;
}

// Sets the text in the middle of the cell, with k characters side by side and `lines` rows of
// them, then draws the rule at the cell's right.
void BookPageStyle::DrawTableCell(HDC dc, KFont* font, int x, int y, int width, int height, const KString& text,
                                  bool twoColumns, bool oneLine, bool empty) {
    if (!dc) return;
    if (!empty && font && !text.IsEmpty()) {
        KString shown = text;
        const int cw = font->cellWidth, ch = font->cellHeight;
        int n = CharsOf(shown);
        int k = 1;
        if (twoColumns) {
            // A two-column cell keeps to a single column while that fits: 3 characters 400 high
            // need a cell of 1200; anything lower is split.
            if (oneLine && height >= n * ch) {
                k = 1;
            } else {
                n = SplitForTwoColumns(shown, nullptr, nullptr);
                k = 2;
            }
        } else if (oneLine) {
            k = n;
        }
        // Rounds up, so an odd character gets a row of its own: 5 characters, two side by side,
        // make (5 + 1) / 2 = 3 rows.
        const int lines = (n + k - 1) / std::max(1, k);
        FontIn f(doc, dc, font);
        // Centred by its measured width and not by k cells, because characters may be narrower
        // than the font's cell.
        if (oneLine && !twoColumns) {
            int size[2] = {0, 0};
            doc.MeasureText(font, shown.GetString(), shown.GetLength(), size);
            doc.TextOut(dc, x + (width - size[0]) / 2, y + (height - ch) / 2, shown.GetString(), shown.GetLength(),
                        nullptr);
        } else {
            const int x0 = x + (width - k * cw) / 2, y0 = y + (height - lines * ch) / 2;
            int at = 0;
            for (int line = 0; line < lines; ++line) {
                int units = 0;
                for (int c = 0; c < k && at + units < shown.GetLength(); ++c) {
                    const wchar_t u = shown.GetString()[at + units];
                    // Both halves of a surrogate pair go out together; cut between rows they would
                    // show as two broken characters.
                    units += (u >= 0xD800 && u <= 0xDBFF && at + units + 1 < shown.GetLength()) ? 2 : 1;
                }
                doc.TextOut(dc, x0, y0 + line * ch, shown.GetString() + at, units, nullptr);
                at += units;
            }
        }
    }
    // Drawn for empty cells as well, so the table's vertical lines have no gaps.
    DrawStyledLine(dc, x + width, y, x + width, y + height, 100, RGB(0, 0, 0), PS_SOLID);
}

BookEntry* BookPageStyle::LayoutBookTablePage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state) {
    PageWork w;
    BookEntry* done = nullptr;
    if (!BeginPage(w, first, dc, rect, page, state, &done)) return done;
    // m_rows describes the page drawn last; a measuring pass leaves it alone.
    if (!w.measuring) m_rows.clear();
    const LayoutSettings& s = doc.layout;
    HDC out = w.measuring ? nullptr : dc;
    // The table between the frame's double lines.
    const int L = static_cast<int>(rect->left) - 350, R = static_cast<int>(rect->right) + 350;
    const int T = static_cast<int>(rect->top) - 550, B = static_cast<int>(rect->bottom) + 550;
    w.rect = RECT{L, T, R, B};
    w.L = L;
    w.R = R;
    w.B = B;
    const std::vector<TableColumn> columns = TableColumns();
    int descLeft = L;
    // Each column is followed by 100 for its rule, and the description gets what remains of the
    // line.
    for (const TableColumn& c : columns) descLeft += c.width + 100;
    // No room for the description: no table at this page size.
    if (descLeft + 1000 >= R) return first;
    const int headerH = 2 * (doc.topBandFont ? doc.topBandFont->cellHeight : doc.bodyCellHeight) + 1000;
    int y = T + headerH;
    if (out) {
        int x = L;
        for (const TableColumn& c : columns) {
            DrawTableCell(out, doc.topBandFont, x, T, c.width, headerH, c.title, c.kind == 4, false, false);
            x += c.width + 100;
        }
        DrawTableCell(out, doc.topBandFont, x, T, R - x, headerH,
                      L"简\u3000\u3000\u3000\u3000\u3000\u3000\u3000\u3000介", false, true, false);
        DrawStyledLine(out, L, y, R, y, 100, RGB(0, 0, 0), PS_SOLID);
    }
    // Height of an empty row. It is also the least height of a continued row and decides whether
    // blank rows fit at the end.
    const int E = GetTableRowHeight(nullptr, 0);
    // For each column, the top of the cell that is still open. A row that merges down leaves it as
    // it is, and the row that closes the cell draws from there.
    std::vector<int> mergeTop(columns.size(), y);
    layouts::LineSpacingHold spacing(doc);
    const int mode = out ? ::SetBkMode(out, TRANSPARENT) : 0;
    struct ModeBack {
        HDC dc;
        int mode;
        ~ModeBack() {
            if (dc) ::SetBkMode(dc, mode);
        }
    } modeBack{out, mode};
    bool emptyPage = true;
    // The cells of a row (text only on the entry's own page) and the rule under it.
    auto drawRow = [&](const BookEntry* e, int top, int g, bool withText) {
        int x = L, ruleFrom = -1;
        bool previousMerged = true;
        const BookEntry* next = NextRowEntry(e);
        for (size_t i = 0; i < columns.size(); ++i) {
            const TableColumn& c = columns[i];
            const bool merges = c.kind <= 2 && MergesDown(e, next, c.kind, previousMerged, page);
            previousMerged = merges;
            if (!merges) {
                // The rule under the row starts at the first column that does not merge, so it
                // does not cut through the open cells to its left.
                if (ruleFrom < 0) ruleFrom = x - 50;
                KFont* font = c.kind == 6 ? doc.nameFont : c.kind == 5 ? doc.generationFont : doc.fatherLineFont;
                // Two merged rows at 1000 and 3000, each 2000 high: the first draws nothing in
                // this column, the second draws from 1000 with a height of 3000 + 2000 - 1000 =
                // 4000.
                const int cellTop = c.kind <= 2 ? mergeTop[i] : top;
                DrawTableCell(out, font, x, cellTop, c.width, top + g - cellTop, CellText(e, c.kind),
                              c.kind == 4 || c.kind == 5, c.kind == 4 || c.kind == 5, !withText);
                mergeTop[i] = top + g;
            }
            x += c.width + 100;
        }
        DrawStyledLine(out, ruleFrom < 0 ? x - 50 : ruleFrom, top + g, R, top + g, 100, RGB(0, 0, 0), PS_SOLID);
        m_rows.push_back({e, top, g});
    };
    auto emptyRows = [&](int top) {
        const int rest = B - top;
        const int count = E > 0 ? rest / E : 0;
        if (count <= 0) return;
        // Spreads the rest over the rows that fit: 7000 left with E at 2000 gives 3 rows of 2333.
        const int pitch = rest / count;
        for (int r = 0; r < count; ++r) {
            const int rowTop = top + r * pitch;
            int x = L;
            for (const TableColumn& c : columns) {
                DrawTableCell(out, nullptr, x, rowTop, c.width, pitch, KString(), false, false, true);
                x += c.width + 100;
            }
            // No rule under the last row, which ends at the table's bottom.
            if (r + 1 < count) DrawStyledLine(out, L, rowTop + pitch, R, rowTop + pitch, 100, RGB(0, 0, 0), PS_SOLID);
            // Blank rows are listed with a null entry, so readers of m_rows must expect one.
            m_rows.push_back({nullptr, rowTop, pitch});
        }
    };
    // The description cell's text from start; its height, *next where it stops.
    auto describe = [&](const BookEntry* e, int top, int start, const PhotoBlock& photos, int* next) {
        // The text stands 500 inside the cell on each side; the callers add 1000 to the returned
        // height for it.
        const RECT cell = {descLeft + 500, top + 500, R - 500, B - 500};
        int at = start, bottom = top + 500;
        int textTop = cell.top;
        // Photos belong to the entry's first part; a continued text gets the full width of the
        // cell.
        if (photos.width > 0 && start == 0) {
            DrawPhotos(out, e, photos, cell.left, cell.top);
            RECT strip = {cell.left + photos.width, cell.top, cell.right, cell.top + photos.height};
            if (strip.right > strip.left) at += FlowTextBesidePhoto(out, &strip, cell.bottom, e, at);
            textTop = std::max<int>(strip.bottom, cell.top + photos.height);
            bottom = std::max<int>(bottom, textTop);
        }
        int placed = at;
        const int h = SetText(w, e, at, RECT{cell.left, textTop, cell.right, cell.bottom}, &placed);
        // Counts the text area only when something was placed in it, as in SetEntry.
        if (placed > at) bottom = std::max(bottom, textTop + h);
        *next = e->body.IsEmpty() ? e->body.GetLength() : placed;
        return bottom - (top + 500);
    };
    for (BookEntry* e = first; e; e = e->Next()) {
        if (y >= B || e->lineageId != doc.lastLineageId) return e;
        spacing.Use(e->lineSpacing);
        if (e->page != -1 && e->page < page) {
            const int k = page - e->page;
            const int start = ContinuedStart(e, page);
            if (start < 0) continue;
            int next = start;
            const int th = describe(e, y, start, PhotoBlock{}, &next);
            // No progress ends the text here as well, so it cannot be carried on for ever.
            const bool ends = next >= e->body.GetLength() || next <= start;
            int g = std::min(std::max(th + 1000, E), B - y);
            // A text that goes on takes the rest of the page, so the table reaches down to the
            // frame.
            if (!ends) g = B - y;
            if (w.measuring)
                RecordPart(e, k, next, ends);
            else
                drawRow(e, y, g, false);
            y += g;
            emptyPage = false;
            if (!ends) return e->Next();
            continue;
        }
        const EntryStep step = StepOf(w, e);
        if (step == EntryStep::kEndsPage) return e;
        if (step == EntryStep::kPassed) continue;
        const PhotoBlock photos = PhotoBlockOf(e);
        // The photo's height is passed as the minimum, so the cells beside a photo are as high as
        // it is.
        const int m = GetTableRowHeight(e, photos.photoHeight);
        const int extra = s.Get(layout::kBookNameOnlyToNextPage) ? doc.bodyCellHeight : 0;
        // The first entry of a page is set whatever its height, as it would find no more room on
        // the next one.
        if (!emptyPage && B - y < m + extra) return e;
        // The generation box (and the lineage memo) before the entry.
        if (e->generationStart || (s.Get(layout::kBookBoxOnEveryPage) && !w.hasBox)) {
            w.hasBox = true;
            doc.lineagePageState = e->generation;
            if (e->lineageStart && !e->lineageMemo.IsEmpty() && doc.lineageNoteFont) {
                RECT r = {L + 500, y, R - 500, B};
                int size[2] = {0, 0};
                FontIn f(doc, out, doc.lineageNoteFont);
                doc.currentFont = doc.lineageNoteFont;
                doc.DrawTextInRect(out, e->lineageMemo.GetString(), e->lineageMemo.GetLength(), &r,
                                   kTextMultiLine | (out ? kTextNoClip : kTextMeasureOnly), size);
                y += size[1] + 1000;
                if (out) DrawStyledLine(out, L, y - 50, R, y - 50, 100, RGB(0, 0, 0), PS_SOLID);
                y += 100;
            }
            if (s.Get(layout::kBookSameGenerationTogether)) {
                int label[2] = {0, 0};
                if (doc.generationFont)
                    doc.MeasureText(doc.generationFont, e->generationLabel.GetString(), e->generationLabel.GetLength(),
                                    label);
                const int pad = s.Get(layout::kGenerationBoxBorder) != 0 ? doc.GetFramePadding() : 0;
                // Allows 500 above and below the frame: the box starts at y + 500 and is label[1]
                // - 1000 high.
                label[0] += 2 * pad + 2000;
                label[1] += 2 * pad + 2000;
                if (!emptyPage && B - y < label[1] + m + extra) return e;
                if (out && doc.generationFont) {
                    const int x0 = L + (R - L - label[0]) / 2;
                    const RECT box = {x0, y + 500, x0 + label[0], y + 500 + label[1] - 1000};
                    doc.DrawFramedLabel(out, doc.generationFont, x0, y + 500, e->generationLabel.GetString(),
                                        e->generationLabel.GetLength(), false, &box);
                    const int kind = s.Get(layout::kBookTableLineKind2);
                    DrawStyledLine(out, L, y + label[1] + 50, R, y + label[1] + 50, 100, RGB(0, 0, 0),
                                   kind == 1 ? PS_DASH : PS_SOLID);
                }
                y += label[1] + 100;
            }
            // Memo and box interrupt the table, so no merged cell may reach across them; every
            // column opens anew at this y.
            std::fill(mergeTop.begin(), mergeTop.end(), y);
        }
        int next = 0;
        const int th = describe(e, y, 0, photos, &next);
        const bool ends = next >= e->body.GetLength();
        // Tall enough for text or photos with their 1000 of space, at least m, and cut at the
        // table's bottom: a text of 4200 with m at 3000 makes 5200.
        int g = std::min(std::max(std::max(th, photos.height) + 1000, m), B - y);
        if (w.measuring) {
            if (!*w.state) *w.state = e;
            e->page = page;
            e->measuredExtent = MeasureBookEntry(dc, static_cast<int>(rect->right - rect->left),
                                                 static_cast<int>(rect->bottom - rect->top), e);
            e->partCount = ends ? 0 : 1;
            e->SetPartStart(0, ends ? -1 : next);
        } else {
            const BookEntry* after = NextRowEntry(e);
            // The end of the list counts like a change of lineage.
            const bool newLineage = !after || after->lineageId != e->lineageId;
            bool ruleEmpty = false;
            // The last row of a page is stretched down to the frame. This is done in drawing
            // alone, because the following entry's page is recorded by then.
            if (!ends || (after && after->page != page && !newLineage)) {
                g = B - y;
            } else if (newLineage) {
                // At a lineage's end the rest becomes blank rows when at least one fits; a smaller
                // rest goes to this row.
                if (B - (y + g) >= E)
                    ruleEmpty = true;
                else
                    g = B - y;
            }
            drawRow(e, y, g, true);
            if (ruleEmpty) emptyRows(y + g);
        }
        y += g;
        emptyPage = false;
        if (!ends) return e->Next();
    }
    return nullptr;
}

// The lineage-body pages of 书籍式 and 书籍分栏式: entries one block under
// the other in one column, or in two columns side by side. One walk serves
// both passes and both arrangements: measuring writes each entry's page,
// part starts and measured extent; drawing follows the recorded pages and
// part starts and sets the same text in the same rectangles.
#include "layouts/BookStyles.h"

#include "book/BookDocument.h"
#include "layouts/SuStyle.h"
#include "layouts/detail/LayoutHolds.h"
#include "layouts/detail/PagePieces.h"
#include "printing/FormatRun.h"
#include "printing/PageLines.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <string>

using FontIn = layouts::PageFontHold;

// The working state of one call of the page function.
struct BookPageStyle::PageWork {
    HDC dc = nullptr;
    bool measuring = false;
    int page = 0;
    BookEntry** state = nullptr;
    RECT rect{};        // the body rectangle
    int L = 0, R = 0;   // the current column
    int B = 0;          // the bottom of the text
    int y = 0;          // the current point
    int columnTop = 0;  // where a column begins
    int column = 0, columns = 1, columnWidth = 0;
    bool firstInColumn = true;  // nothing set in the column yet
    bool emptyPage = true;      // nothing placed on the page yet
    bool hasBox = false;        // the page shows a generation box
    // The second column, once; false when there is none left.
    bool NextColumn() {
        if (column + 1 >= columns) return false;
        ++column;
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
    return Walk(first, dc, rect, page, state, false);
}

BookEntry* BookPageStyle::LayoutBookColumnsPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state) {
    return Walk(first, dc, rect, page, state, true);
}

bool BookPageStyle::LeftOut(const BookEntry* e) const {
    return doc.layout.Get(layout::kNoUnnamedMembers) &&
           IsUnnamedMember(e->displayName, doc.layout.Get(layout::kNameAutoSpace));
}

BookPageStyle::PhotoBlock BookPageStyle::PhotoBlockOf(const BookEntry* e) const {
    PhotoBlock b;
    const std::uint32_t photo = static_cast<std::uint32_t>(doc.layout.Get(layout::kPhotoSize));
    if (photo == 0 || !e->photo1) return b;
    const int pw = static_cast<int>(photo & 0xFFFF), ph = static_cast<int>(photo >> 16);
    const bool landscape = e->photo1 != kEmptyPhotoFrame && e->photo1->width > e->photo1->height;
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
        if (s.Get(layout::kBookNameOnlyToNextPage)) t += doc.bodyCellHeight;
        break;
    case 1:
        t += doc.nameMarginTop + doc.nameCellHeight;
        break;
    default:
        if (s.Get(layout::kBookPhotoBelowName))
            t += doc.nameMarginTop + doc.nameCellHeight + (photos.width > 0 ? doc.nameMarginBottom : 0);
        else
            t = doc.nameMarginTop + std::max(photos.photoHeight, doc.nameCellHeight);
        // The heading block before the name.
        if (s.Get(layout::kBookFatherBeforeName) && doc.fatherLineFont) {
            int hb = doc.fatherLineFont->cellHeight;
            if (e->heading.GetLength() > 2) hb = 2 * hb + 200;
            if (s.Get(layout::kFatherChildPageNumbers) && e->parentLink) hb += doc.bodyCellHeight + 300;
            t = std::max(t, hb);
        }
        break;
    }
    return std::max(t, doc.bodyCellHeight);
}

int BookPageStyle::SetText(PageWork& w, const BookEntry* e, int start, RECT area, int* placed) {
    *placed = start;
    if (!doc.bodyFont || start >= e->body.GetLength() || area.bottom <= area.top || area.right <= area.left) return 0;
    HDC dc = w.measuring ? nullptr : w.dc;
    FontIn f(doc, dc, doc.bodyFont);
    doc.currentFont = doc.bodyFont;
    const bool trim = doc.trimLastLine;
    doc.trimLastLine = true;
    int size[2] = {0, 0};
    const int n = doc.DrawFormattedText(dc, e->body.GetString(), e->body.GetLength(), start, &area,
                                        doc.formatRuns.empty() ? nullptr : doc.formatRuns.data(),
                                        static_cast<int>(doc.formatRuns.size()),
                                        kTextNoClip | (dc ? 0u : kTextMeasureOnly), size);
    doc.trimLastLine = trim;
    *placed = start + std::max(0, n);
    return size[1];
}

int BookPageStyle::FlowTextBesidePhoto(HDC dc, RECT* area, int maxBottom, const BookEntry* e, int start) {
    if (!area || !e || e->body.IsEmpty()) return 0;
    const int pitch = doc.bodyFont ? doc.GetLinePitch(doc.bodyFont) : 0;
    if (pitch > 0) {
        const int lines = (area->bottom - area->top + pitch - 1) / pitch;
        area->bottom = std::min<LONG>(area->top + lines * pitch, maxBottom);
    }
    PageWork w;
    w.dc = dc;
    w.measuring = dc == nullptr;
    int placed = start;
    area->top += SetText(w, e, start, *area, &placed);
    return placed - start;
}

void BookPageStyle::Rule(PageWork& w, int y, bool second) {
    if (w.measuring || !doc.layout.Get(layout::kBookTableLines)) return;
    const int kind = doc.layout.Get(second ? layout::kBookTableLineKind2 : layout::kBookTableLineKind1);
    const int width = std::max(1, static_cast<int>(doc.layout.Get(layout::kBookTableLineThickness)));
    DrawStyledLine(w.dc, w.L - 1000, y, w.R + 1000, y, width, RGB(0, 0, 0), kind == 1 ? PS_DASH : PS_SOLID);
}

// The generation box (with the lineage memo at a lineage's start) before an
// entry, when one stands there: false when the box and the entry's need do
// not fit below the current point (nothing is set then).
int BookPageStyle::GenerationBox(PageWork& w, BookEntry* e, int need) {
    const LayoutSettings& s = doc.layout;
    const bool box = e->generationStart ||
                     (s.Get(layout::kBookSameGenerationTogether) && s.Get(layout::kBookBoxOnEveryPage) && !w.hasBox);
    HDC dc = w.measuring ? nullptr : w.dc;
    if (!box) {
        const int before = w.firstInColumn ? 0 : doc.nameMarginTop;
        if (!w.emptyPage && w.B - w.y < before + need) return false;
        if (before > 0) {
            Rule(w, w.y + doc.nameMarginTop - (doc.nameMarginTop + 100) / 2, false);
            w.y += before;
        }
        return true;
    }
    // The memo's height and the label's box.
    int memo = 0;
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
    if (!w.emptyPage &&
        w.B - w.y < memo + top + doc.generationBoxMarginTop + doc.generationBoxMarginBottom + label[1] + need)
        return false;
    w.hasBox = true;
    doc.lineagePageState = e->generation;
    if (memo > 0) {
        if (dc) {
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
        const int x0 = w.L + (w.R - w.L - label[0]) / 2;
        const RECT r = {x0, w.y, x0 + label[0], w.y + label[1]};
        doc.DrawFramedLabel(dc, doc.generationFont, x0, w.y, e->generationLabel.GetString(),
                            e->generationLabel.GetLength(), false, &r);
        Rule(w, w.y + label[1] + (doc.generationBoxMarginBottom - 100) / 2, true);
    }
    w.y += label[1] + doc.generationBoxMarginBottom;
    return true;
}

// Sets an entry (its heading, name, photos and text) from the current
// point; the height it takes, *placed the offset where its text stops.
int BookPageStyle::SetEntry(PageWork& w, BookEntry* e, const PhotoBlock& photos, int* placed) {
    const LayoutSettings& s = doc.layout;
    const int mode = s.Get(layout::kNameLayout);
    HDC dc = w.measuring ? nullptr : w.dc;
    RECT c = {w.L, w.y, w.R, w.B};
    int bottom = w.y;
    // The heading before the name.
    if (mode == 2 && s.Get(layout::kBookFatherBeforeName) && doc.fatherLineFont) {
        KString heading = e->heading;
        int hb = doc.fatherLineFont->cellHeight;
        int units = heading.GetLength();
        if (heading.GetLength() > 2) {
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
        if (s.Get(layout::kFatherChildPageNumbers) && e->parentLink && e->parentLink->page > 0) {
            if (dc && doc.bodyFont) {
                const std::wstring note = L"见" + std::to_wstring(e->parentLink->page) + L"页";
                FontIn f(doc, dc, doc.bodyFont);
                doc.TextOut(dc, c.left, w.y + hb + 300, note.c_str(), static_cast<int>(note.size()), nullptr);
            }
            hb += doc.bodyCellHeight + 300;
        }
        bottom = std::max(bottom, w.y + hb);
        c.left += doc.headingColumnWidth;
    }
    if (mode == 0 || mode == 2) {
        if (dc && doc.nameFont) {
            FontIn f(doc, dc, doc.nameFont);
            const COLORREF old = ::SetTextColor(dc, doc.redNamesNow ? RGB(255, 0, 0) : RGB(0, 0, 0));
            doc.TextOut(dc, c.left, w.y, e->displayName.GetString(), e->displayName.GetLength(), nullptr);
            ::SetTextColor(dc, old);
        }
        bottom = std::max(bottom, w.y + doc.nameCellHeight);
        if (mode == 0) c.top += doc.nameMarginBottom + doc.nameCellHeight;
        c.left += doc.nameColumnWidth;
    }
    int start = 0;
    int textTop = c.top;
    if (photos.width > 0) {
        const bool below = mode == 2 && s.Get(layout::kBookPhotoBelowName);
        const int px = below ? w.L : static_cast<int>(c.left);
        const int py =
            below ? static_cast<int>(c.top) + doc.nameMarginBottom + doc.nameCellHeight : static_cast<int>(c.top);
        if (dc) {
            const std::uint32_t photo = static_cast<std::uint32_t>(s.Get(layout::kPhotoSize));
            const int pw = static_cast<int>(photo & 0xFFFF);
            const int first = photos.width - 500 - (e->photo2 ? pw + 500 : 0);
            layouts::DrawEntryPhoto(doc, dc, px, py, first, photos.photoHeight, e->photo1);
            if (e->photo2) layouts::DrawEntryPhoto(doc, dc, px + first + 500, py, pw, photos.photoHeight, e->photo2);
        }
        bottom = std::max(bottom, py + photos.height);
        RECT strip = {px + photos.width, py, c.right, py + photos.height};
        if (strip.right > strip.left) start += FlowTextBesidePhoto(dc, &strip, c.bottom, e, start);
        textTop = std::max<int>(strip.bottom, py + photos.height);
        bottom = std::max<int>(bottom, strip.top);
    }
    int next = start;
    const int h = SetText(w, e, start, RECT{c.left, textTop, c.right, c.bottom}, &next);
    if (next > start) bottom = std::max(bottom, textTop + h);
    if (e->body.IsEmpty()) next = 0;
    *placed = next;
    return std::min(bottom, w.B) - w.y;
}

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

BookEntry* BookPageStyle::Walk(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state, bool columns) {
    if (state) *state = nullptr;
    if (!first || !rect) return nullptr;
    PageWork w;
    w.dc = dc;
    w.measuring = state != nullptr;
    w.page = page;
    w.state = state;
    if (!w.measuring && !dc) return nullptr;
    if (w.measuring && layouts::LeavesEvenPageEmpty(doc, first, page)) return first;
    if (doc.lastLineageId == -1) doc.lastLineageId = first->lineageId;
    w.rect = *rect;
    w.B = static_cast<int>(rect->bottom);
    w.L = static_cast<int>(rect->left);
    w.R = static_cast<int>(rect->right);
    if (columns) {
        w.columns = 2;
        w.columnWidth = (w.R - w.L - 2000) / 2;
        // Columns narrower than nothing: no layout at this page size (the
        // pagination stops with its message).
        if (w.columnWidth <= 0) return first;
        w.R = w.L + w.columnWidth;
    }
    const bool boxFirst = first->generationStart && (first->page == -1 || first->page == page);
    w.y = static_cast<int>(rect->top) + (boxFirst ? doc.topMarginWithBox : doc.topMarginWithoutBox);
    w.columnTop = w.y;
    const int textLeftGap = doc.headingColumnWidth + doc.nameColumnWidth;
    layouts::LineSpacingHold spacing(doc);
    const int mode = w.measuring ? 0 : ::SetBkMode(dc, TRANSPARENT);
    struct ModeBack {
        HDC dc;
        int mode;
        ~ModeBack() {
            if (dc) ::SetBkMode(dc, mode);
        }
    } modeBack{w.measuring ? nullptr : dc, mode};
    // The rest of a text from `at` in the columns left on the page; the offset reached.
    auto runOn = [&](BookEntry* e, int at) {
        while (at < e->body.GetLength() && w.NextColumn()) {
            int next = at;
            w.y += SetText(w, e, at, RECT{w.L + textLeftGap, w.y, w.R, w.B}, &next);
            w.firstInColumn = false;
            if (next <= at) break;
            at = next;
        }
        return at;
    };
    for (BookEntry* e = first; e; e = e->Next()) {
        if (w.y >= w.B && !w.NextColumn()) return e;
        if (e->lineageId != doc.lastLineageId) return e;
        spacing.Use(e->lineSpacing);
        const int p0 = e->page;
        if (p0 != -1 && p0 < page) {
            // A text that goes on on this page.
            if (page > p0 + e->partCount) continue;
            const int k = page - p0;
            const int start = e->PartStart(k - 1);
            if (start < 0) continue;
            int next = start;
            w.y += SetText(w, e, start, RECT{w.L + textLeftGap, w.y, w.R, w.B}, &next);
            w.firstInColumn = false;
            w.emptyPage = false;
            if (next > start) next = runOn(e, next);
            const bool ends = next >= e->body.GetLength() || next <= start;
            if (w.measuring) {
                e->SetPartStart(k, ends ? -1 : next);
                if (!ends) e->partCount = static_cast<std::int16_t>(std::min(k + 1, 0x7FFF));
            }
            if (!ends) return e->Next();
            continue;
        }
        if (!w.measuring && p0 != page) return e;
        if (w.measuring && p0 != -1 && p0 > page) return e;
        if (e->continuation || LeftOut(e)) {
            if (w.measuring) layouts::PlaceWithoutText(e, page);
            continue;
        }
        const PhotoBlock photos = PhotoBlockOf(e);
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
            if (!*w.state) *w.state = e;
            e->page = page;
            e->measuredExtent = MeasureBodyEntryText(dc, static_cast<int>(rect->right - rect->left),
                                                     static_cast<int>(rect->bottom - rect->top), e);
            e->partCount = ends ? 0 : 1;
            e->SetPartStart(0, ends ? -1 : placed);
        }
        if (!ends) return e->Next();
    }
    return nullptr;
}

#pragma once
// BookPageStyle: the lineage-body pages of the book styles, 书籍式 (9) in one
// column and 书籍分栏式 (10) in two, set horizontally like a modern book: one
// block under the other, a lineage memo and a generation box where a
// generation begins, then each entry's name, its heading (before the name
// when asked), up to two photos with the text flowing beside them, and the
// text below. The page rectangle comes from the book-style frame.
//
// Invariants of the page function:
//  1. Measuring (a state given) draws nothing and writes the placement of
//     every entry it places: page, part count, part starts (where the text
//     goes on, per following page) and measured extent. Drawing reads only
//     those fields and lays the same text out in the same rectangles.
//  2. One lineage a page (the frame sets the page's lineage).
//  3. A page on which nothing stands yet takes its first entry whatever its
//     height: what does not fit is clipped at the page's foot (a photo) or
//     goes on on the next page (the text), so every page places something.
//  4. In two columns a text that does not end in the first column goes on
//     at the top of the second, then on the next page.
#include "book/BodyStyle.h"
#include "framework/KString.h"
#include "settings/PageStyle.h"

#include <vector>

class BookDocument;
struct KFont;

class BookPageStyle : public BodyStyle {
public:
    BookPageStyle(BookDocument& book, PageStyle style);

    BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) override;
    int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) override;

    // 书籍式 in one column, 书籍分栏式 in two.
    BookEntry* LayoutBookPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    BookEntry* LayoutBookColumnsPage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    // The height of an entry's text block set in that width: -1 when the
    // father-child page numbers are not printed, 0 for an entry that takes
    // no room.
    int MeasureBookEntry(HDC dc, int width, int height, BookEntry* entry);
    int MeasureBookColumnEntry(HDC dc, int width, int height, BookEntry* entry) {
        return MeasureBookEntry(dc, (width - 2000) / 2, height, entry);
    }
    // Sets the body from start into the strip beside the photos, its bottom
    // first rounded up to whole body-font lines (not past maxBottom); the
    // code units placed, and the strip's top moved down by the height used.
    int FlowTextBesidePhoto(HDC dc, RECT* area, int maxBottom, const BookEntry* entry, int start);
    // The photo block of an entry: the photos' width with their gaps, and
    // their height + 500; 0 × 0 without photos.
    struct PhotoBlock {
        int width = 0, height = 0, photoHeight = 0;
    };
    PhotoBlock PhotoBlockOf(const BookEntry* entry) const;

    // ---- the table form (书籍式 with 谱名排版方式 使用表格) ----
    BookEntry* LayoutBookTablePage(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state);
    // The least height of an entry's row (or of an empty row, entry null).
    int GetTableRowHeight(const BookEntry* entry, int minimum) const;
    // One cell: its text centred (one character a line, two with
    // twoColumns, all on one line with oneLine alone) and its right border.
    void DrawTableCell(HDC dc, KFont* font, int x, int y, int width, int height, const KString& text, bool twoColumns,
                       bool oneLine, bool empty);
    // The table's fixed columns before the description: kind 0 to 2 the
    // ancestors (曾祖, 祖父, 父亲), 3 次第, 4 上代名讳, 5 世数, 6 名讳.
    struct TableColumn {
        const wchar_t* title;
        int width, kind;
    };
    std::vector<TableColumn> TableColumns() const;
    // The text of an entry in a fixed column.
    KString CellText(const BookEntry* entry, int kind) const;
    // Whether an ancestors cell of entry merges into the row of next below
    // it (same generation, same page, same text, and the column before it
    // merged too).
    bool MergesDown(const BookEntry* entry, const BookEntry* next, int kind, bool previousMerged, int page) const;
    // The rows the last drawn table page showed, top to bottom (the empty
    // rows under a lineage's last entry with a null entry).
    struct DrawnRow {
        const BookEntry* entry;
        int top, height;
    };
    const std::vector<DrawnRow>& LastDrawnRows() const { return m_rows; }

private:
    struct PageWork;
    BookDocument& doc;
    const bool m_columns;
    std::vector<DrawnRow> m_rows;

    // The start of the page functions: false when the call has nothing to do
    // (*done is then its result).
    bool BeginPage(PageWork& w, BookEntry* first, HDC dc, const RECT* rect, int page, BookEntry** state,
                   BookEntry** done);
    void DrawPhotos(HDC dc, const BookEntry* e, const PhotoBlock& photos, int x, int y);
    // An entry not continued onto the page ends it, is passed over (placed
    // with no text) or is set here.
    enum class EntryStep { kEndsPage, kPassed, kSet };
    EntryStep StepOf(PageWork& w, BookEntry* e);
    // The part start of the k-th following page of a continued text.
    static void RecordPart(BookEntry* e, int k, int next, bool ends);
    // Where an entry placed on an earlier page goes on on this one; -1 when not.
    static int ContinuedStart(const BookEntry* e, int page);
    BookEntry* Walk(BookEntry* first, HDC dc, RECT* rect, int page, BookEntry** state, bool columns);
    bool LeftOut(const BookEntry* e) const;
    int NeedOf(const BookEntry* e, const PhotoBlock& photos) const;
    int GenerationBox(PageWork& w, BookEntry* e, int need);
    int SetEntry(PageWork& w, BookEntry* e, const PhotoBlock& photos, int* placed);
    int SetText(PageWork& w, const BookEntry* e, int start, RECT area, int* placed);
    void Rule(PageWork& w, int y, bool second);
};

#pragma once
// BookPaginator: the pagination of a book model with the page function of
// its style. It makes the page fonts and measured sizes into the model,
// measures the page area of the sections, lays the lineage body out page by
// page through the style (writing each entry's placement), fills the
// father-child page numbers and turn-back notes as the entries are placed,
// and numbers every page across the sections in section order. The searches
// over the paginated book (the entry with which a page begins, the page of a
// name) are its too, since they follow the placements it wrote.
//
// Invariants:
//  1. The paginator owns nothing of the model: the page fonts it makes are
//     the model's (BookDocument::ReleasePageFonts frees them), the
//     placements are the entries' fields. Paginate releases the fonts of an
//     earlier pagination first and again when it fails.
//  2. The body pagination always ends: a page on which the page function
//     placed nothing gets its first entry forced onto it (an even page kept
//     blank before a lineage by the odd-page rule excepted); when the
//     function then places nothing again before it placed anything itself,
//     the pagination stops with a message and Paginate fails.
//  3. A filled page number that changes the layout of a placed text clears
//     every placement from that text's page on, and the body is laid out
//     again from there.
//  4. FindEntryOnPage walks on from its last answer only while the body is
//     paginated and no placement was cleared since; outside the pagination
//     it answers from a page index made once per set of placements (a
//     caller that writes placements itself says so with PlacementsChanged).
#include "framework/KWin32.h"

#include <string>
#include <vector>

class BodyStyle;
class BookDocument;
class KPrintDocument;
class KString;
struct BookEntry;

class BookPaginator {
public:
    // The pagination of book's pages with style's page function.
    BookPaginator(BookDocument& book, BodyStyle& style) : m_book(book), m_style(style) {}
    BookPaginator(const BookPaginator&) = delete;
    BookPaginator& operator=(const BookPaginator&) = delete;

    // Makes the page fonts and measured sizes, measures the sections and
    // numbers every page across them in section order; *pageCount is the
    // count of physical pages (halved in fold mode). False after a cancel or
    // when the body could not be laid out (the fonts are then released).
    bool Paginate(HDC dc, int width, int height, int* pageCount);
    // After the page size changed in the open preview (between Paginate and
    // the release of its fonts): the page area measured again for width ×
    // height and every section counted and numbered anew with the model and
    // the fonts of the pagination. Under a turn-back style the stored page
    // links are marked stale first and the user is told to analyse again.
    bool Repaginate(HDC dc, int width, int height, int* pageCount);
    // Numbers all sections in sectionCodes order; the total pages, -1 on cancel.
    int NumberPages(HDC dc, int width, int height);
    // Lays out the lineage body from page pagesBefore + 1; the last body page
    // plus the volume's blank pages, -1 on cancel or when it stopped.
    int PaginateBody(HDC dc, int width, int height, int pagesBefore);

    // The entry with which the body of the page begins (the entry continuing
    // onto it, else the first placed on it, else on a page without a new
    // entry the one before); null past the body. sideTitle, when given,
    // receives the side title in force on the page.
    BookEntry* FindEntryOnPage(int page, KString* sideTitle = nullptr) const;
    // Placements were written other than by this paginator: the page index
    // of the searches is made again.
    void PlacementsChanged();
    // The page of the first printed entry after afterPage with that name;
    // under booklet imposition of sheets the sheet side that holds it. -1
    // when none.
    int FindNamePage(const wchar_t* name, int afterPage, const KPrintDocument* sheets = nullptr);

    // ---- father-child page numbers and turn-back notes --------------------------
    // Writes one page number into a slot: with childSlot entry's page into
    // the child slot after entry's name in relative's text, else relative's
    // page into the father slot of entry's text. The page from which the
    // pagination must restart because the layout changed, or -1.
    int FillRelativePage(BookEntry* entry, BookEntry* relative, bool childSlot, HDC dc, int width, int height);
    // Before the body is laid out: keeps the slots whose relative is printed
    // (and marks them), sets the chart references and drops the turn-back
    // placeholders of persons without a turn-back link. The wait lists are
    // emptied first unless the caller has done it (waitListsCleared).
    void PreparePageReferences(bool waitListsCleared = false);
    // The numbers of the entries placed from first up to end (exclusive);
    // the page to restart from, or -1.
    int FillPlacedPageNumbers(BookEntry* first, BookEntry* end, HDC dc, int width, int height);
    // After the last body page: the turn-back notes and their forward notes.
    void FillTurnBackNotes();

private:
    BookDocument& m_book;
    BodyStyle& m_style;
    // FindEntryOnPage walks on from its last answer while no placement was
    // cleared since (m_placementEpoch counts the clearings).
    mutable const BookEntry* m_findHint = nullptr;
    mutable int m_findHintPage = 0;
    mutable unsigned m_findHintEpoch = 0;
    unsigned m_placementEpoch = 0;
    // Outside the pagination, per page from 1: the entry FindEntryOnPage
    // answers and the entry whose side title is in force (null: none).
    mutable std::vector<const BookEntry*> m_pageStarts;
    mutable std::vector<const BookEntry*> m_pageSideTitles;
    mutable unsigned m_pageIndexEpoch = 0;
    mutable bool m_pageIndexMade = false;
    // False (and no index) when the page numbers are too far apart for one.
    bool MakePageIndex() const;
    bool m_walkFromHint = false;  // only while PaginateBody runs
    // The entries FindNamePage may answer (printed, no repeated name, no
    // continuation) by page, in print order on each page: made on the first
    // find under booklet imposition after the placements were cleared, so
    // that a find over every sheet side walks each entry once.
    struct PagedEntry {
        int page;
        const BookEntry* entry;
    };
    std::vector<PagedEntry> m_findablePages;
    unsigned m_findablePagesEpoch = 0;
    bool m_findablePagesMade = false;
    const std::vector<PagedEntry>& FindablePages();

    // The numbering that ends Paginate and Repaginate: spacing, progress
    // text, the fold-mode page size and the page counts.
    bool NumberAll(HDC dc, int width, int height, int* pageCount, const wchar_t* progressText);
    void MakePageFonts();
    void MeasurePageArea(RECT* area);
    void ClearPlacement(BookEntry* entry);
    void ClearPlacementsFrom(int page);
    bool TurnBackNotesWanted() const;
};

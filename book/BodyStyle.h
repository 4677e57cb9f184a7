#pragma once
// BodyStyle: the page layout of one style family's lineage-body pages (世表),
// behind which the pagination and the page drawing call the style's page
// function. A style object serves one book document: it is made for it (the
// layouts' table chooses it by page style) and reads the document's model,
// fonts and measured cells.
//
// The page function contract (also in BookDocument.h): with state
// (measuring) nothing is drawn, the placement fields of every entry placed
// are written and *state receives the first entry placed; without state
// (drawing) it draws exactly what the measuring pass placed. It returns the
// first entry that did not fit, null when the body is complete.
//
// A page function never throws: when it cannot lay out what it must (text
// that has no place at this paper size whatever the page), it records a
// failure and returns; the pagination then stops with the failure's message
// and the painter draws no more pages until the next pagination.
#include "framework/KWin32.h"

#include <string>
#include <utility>

struct BookEntry;

class BodyStyle {
public:
    BodyStyle() = default;
    BodyStyle(const BodyStyle&) = delete;
    BodyStyle& operator=(const BodyStyle&) = delete;
    virtual ~BodyStyle() = default;

    // The page function: lays out the body page that begins with first in area.
    virtual BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) = 0;
    // The height of an entry's text block as the page function sets it; -1
    // when the father-child page numbers are not printed or the style places
    // nothing.
    virtual int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) = 0;

    // Called when a pagination of the body begins: a new run (what the style
    // counted of the model may have changed, an earlier failure is over).
    virtual void BeginRun() { ClearFailure(); }
    // The failure that ended the run: its message for the user, empty while
    // none. The first failure of a run is kept.
    const std::wstring& Failure() const { return m_failure; }
    void ClearFailure() {
        m_failure.clear();
        m_failureShown = false;
    }
    // Whether the failure still has to be shown (true once per failure).
    bool TakeFailureToShow() { return !m_failure.empty() && !std::exchange(m_failureShown, true); }

protected:
    void Fail(std::wstring message) {
        if (m_failure.empty()) m_failure = std::move(message);
    }

private:
    std::wstring m_failure;
    bool m_failureShown = false;
};

// The layout of a style whose pages are not laid out yet: its body places
// nothing.
class UnplacedBodyStyle : public BodyStyle {
public:
    BookEntry* LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) override;
    int MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) override;
};

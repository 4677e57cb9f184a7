/*
 * Turns a stored person into the text shown on screen. ReadPreviewPerson loads the row into a
 * PersonRecord, ComposeRecordPreview gives the record and the layout to the composer and tidies
 * the result, and the other preview functions add a name or put the text into a window. Nothing is
 * written to the database. DrawPlainListItem stands apart and paints one list box item.
 */
#include "entry/PersonPreview.h"

#include "entry/GenealogyHelpers.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KString.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/Composer.h"
#include "textengine/DetailRecords.h"
#include "textengine/FatherLinking.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"
#include "textengine/PersonRows.h"
#include "textengine/BoundQuery.h"

#include <vector>

std::wstring DisplayNameOf(const std::wstring& storedName) {
    KString shown;
    DisplayName(shown, KString(storedName.c_str()));
    return shown.GetString();
}

PersonReadContext PersonReadContextFor(const LinkingContext& context) {
    PersonReadContext read;
    read.db = context.db;
    read.table = context.table;
    read.familyTreeMode = context.familyTreeMode;
    read.youngestWords = context.Layout().Get(layout::kYoungestChildWords);
    return read;
}

bool ReadPreviewPerson(const LinkingContext& c, int personId, PersonRecord* out) {
    KRecordset row(c.db);
    // The tests run in this order so that no query is made without a database or for an id of 0 or
    // less. On failure out is left untouched.
    if (!c.db || personId <= 0 || !row.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", c.Table().c_str(), personId) ||
        row.IsEOF())
        return false;
    ReadPersonRecord(row, out, false, PersonReadContextFor(c));
    return true;
}

std::wstring ComposePersonPreview(const LinkingContext& c, int personId, bool withDates) {
    PersonRecord person;
    if (!ReadPreviewPerson(c, personId, &person)) return std::wstring();
    return ComposeRecordPreview(c, person, withDates);
}

std::wstring ComposeRecordPreview(const LinkingContext& c, const PersonRecord& person, bool withDates) {
    const LayoutSettings& layout = c.Layout();
    ComposeOptions options(layout, c.familyTreeMode);
    options.person = &person;
    // c.db must not be null here; ReadPreviewPerson has made sure of that for the callers that
    // start from an id.
    options.LoadNameOrder(*c.db);
    if (withDates) options.dateMode = layout.Get(layout::kDateCompletion);
    const std::wstring composed = RemoveRunMarks(ComposeGenealogyText(options));
    std::wstring shown;
    shown.reserve(composed.size() + 8);
    for (size_t i = 0; i < composed.size(); ++i) {
        // A CR is added only before a lone LF, so an existing CR LF is not doubled. Windows edit
        // controls need both characters to break a line.
        if (composed[i] == L'\n' && (i == 0 || composed[i - 1] != L'\r')) shown += L'\r';
        shown += composed[i];
    }
    return shown;
}

std::wstring NamedPersonPreview(const LinkingContext& c, int personId, bool withDates) {
    if (!c.db) return std::wstring();
    BoundQuery q(*c.db, L"SELECT sb_min FROM %s WHERE sb_id=?1", c.Table().c_str());
    q.Bind(1, personId);
    // Without the row the text is empty rather than a lone line break.
    if (!q.Next()) return std::wstring();
    return DisplayNameOf(q.Text(0)) + L"\r\n" + ComposePersonPreview(c, personId, withDates);
}

void ShowPersonText(const LinkingContext& c, int personId, HWND box, bool bracketedName) {
    PersonRecord person;
    std::wstring text;
    // The window text is set in either case, so a missing person clears what the box showed
    // before.
    if (ReadPreviewPerson(c, personId, &person)) {
        if (bracketedName) text = L"【" + DisplayNameOf(person.sb_min.GetString()) + L"】";
        text += ComposeRecordPreview(c, person);
    }
    ::SetWindowTextW(box, text.c_str());
}

std::wstring BuildAncestorChain(const LinkingContext& c, int personId) {
    if (!c.db) return std::wstring();
    KString chain;
    // Four arguments select the helper of GenealogyHelpers, not this two-argument function.
    BuildAncestorChain(*c.db, c.table.GetString(), chain, personId);
    return chain.GetString();
}

void DrawPlainListItem(const DRAWITEMSTRUCT* item, int indent) {
    // Windows sends item -1 for an empty list box.
    if (!item || item->itemID == static_cast<UINT>(-1)) return;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    ::FillRect(dc, &r, ::GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    const int length = static_cast<int>(::SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0));
    if (length > 0) {
        // LB_GETTEXT writes a terminating null after the text, hence one more character, cut off
        // again below.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        ::SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        RECT textRect = r;
        textRect.left += indent;
        ::DrawTextW(dc, text.c_str(), length, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    // Drawn last, since the fill would cover it.
    if (item->itemState & ODS_FOCUS) ::DrawFocusRect(dc, &r);
}

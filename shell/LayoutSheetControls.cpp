/*
 * Reads and writes dialog controls addressed by page window and control id, keeping no state but
 * the lazily built defaults. Combos and list boxes carry stored values as item data, so lookups go
 * by value and not by position or text. Readers return nullopt when there is no usable answer and
 * leave the fallback to the caller. For database rows, FillRowList puts the ids into a list box,
 * ListItemIds takes them out in display order, and StoreRowOrder writes that order back.
 */
#include "shell/LayoutSheetControls.h"

#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KStatement.h"
#include "framework/KTransaction.h"
#include "framework/KString.h"
#include "shell/ShellResources.h"

#include <cwchar>

namespace layoutsheet {

void FillCombo(HWND page, int id, const ComboItem* items, std::size_t count, std::int32_t selected) {
    HWND combo = ::GetDlgItem(page, id);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // The value is attached at the index the combo reports, since a sorted combo may insert
        // the text somewhere other than at i.
        LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i].text));
        ::SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), LPARAM(items[i].value));
    }
    SelectComboValue(page, id, selected);
}

// The first match wins. Selecting by message sends no CBN_SELCHANGE, so callers have to update
// dependent controls themselves.
bool SelectComboValue(HWND page, int id, std::int32_t value) {
    HWND combo = ::GetDlgItem(page, id);
    for (int i = 0, n = int(::SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
        if (std::int32_t(::SendMessageW(combo, CB_GETITEMDATA, WPARAM(i), 0)) == value) {
            ::SendMessageW(combo, CB_SETCURSEL, WPARAM(i), 0);
            return true;
        }
    }
    ::SendMessageW(combo, CB_SETCURSEL, WPARAM(-1), 0);
    return false;
}

std::optional<std::int32_t> ComboValue(HWND page, int id) {
    HWND combo = ::GetDlgItem(page, id);
    LRESULT at = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return std::nullopt;
    return std::int32_t(::SendMessageW(combo, CB_GETITEMDATA, WPARAM(at), 0));
}

const LayoutSettings& CreationDefaults() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const LayoutSettings defaults = MakeCreationDefaults(LayoutCreationChoices{});
    return defaults;
}

bool Checked(HWND page, int id) { return ::IsDlgButtonChecked(page, id) == BST_CHECKED; }
void SetChecked(HWND page, int id, bool checked) { ::CheckDlgButton(page, id, checked ? BST_CHECKED : BST_UNCHECKED); }
void Show(HWND page, int id, bool shown) { ::ShowWindow(::GetDlgItem(page, id), shown ? SW_SHOW : SW_HIDE); }
void Enable(HWND page, int id, bool enabled) { ::EnableWindow(::GetDlgItem(page, id), enabled); }

std::wstring EditText(HWND page, int id) {
    HWND edit = ::GetDlgItem(page, id);
    // One extra character leaves room for the terminator; the resize then cuts the text to the
    // length really copied, which is 0 for an empty control.
    std::wstring text(std::size_t(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(std::size_t(::GetWindowTextW(edit, text.data(), int(text.size()))));
    return text;
}

std::optional<long> ParseWholeNumber(const std::wstring& text) {
    std::size_t first = text.find_first_not_of(L" \t");
    std::size_t last = text.find_last_not_of(L" \t");
    if (first == std::wstring::npos) return std::nullopt;
    long value = 0;
    for (std::size_t i = first; i <= last; ++i) {
        // Signs, decimal points and blanks between digits all end here: "-5" and "1 2" give
        // nullopt.
        if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
        // Tested before the multiplication: value is at most 100000000 here, so the result is at
        // most 1000000009 and fits a 32-bit long.
        if (value > 100000000) return std::nullopt;  // no field takes a number this long
        value = value * 10 + (text[i] - L'0');
    }
    return value;
}

// The percent is set as text, not as a selection, so a stored 93 shows as "93%" although the list
// steps from 90 to 95.
void FillSpacingCombo(HWND page, int id, unsigned percent) {
    HWND combo = ::GetDlgItem(page, id);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (unsigned p = 80; p <= 200; p += 5)
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::to_wstring(p) + L"%").c_str()));
    ::SetWindowTextW(combo, (std::to_wstring(percent) + L"%").c_str());
}

std::optional<long> SpacingValue(HWND page, int id) {
    std::wstring text = EditText(page, id);
    // Finds the first non-digit after leading spaces: " 120%" is cut to " 120" and gives 120,
    // "95.5" gives 95. Text starting with a letter is cut to nothing, and blank text stays whole;
    // both give nullopt.
    std::size_t end = text.find_first_not_of(L"0123456789", text.find_first_not_of(L' '));
    if (end != std::wstring::npos) text.resize(end);
    return ParseWholeNumber(text);
}

bool CheckSpacing(HWND page, int id, bool lineSpacing) {
    const std::optional<long> value = SpacingValue(page, id);
    // The upper limit lies above the last list item, so a typed "210%" passes while "300%" is
    // refused.
    if (value && *value >= 80 && *value <= 255) return true;
    wchar_t message[128] = {};
    LoadResourceText(lineSpacing ? IDS_LS_LINE_SPACING_RANGE : IDS_LS_CHAR_SPACING_RANGE, message, 128);
    RefuseAt(page, id, message);
    return false;
}

void FillRowList(HWND list, KDatabase& db, const wchar_t* select) {
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    KRecordset rows(&db);
    // A failed query leaves the box empty, just like a query without rows.
    if (!rows.Open(select)) return;
    for (; !rows.IsEOF(); rows.MoveNext()) {
        // A row without a name still gets an item; without it, its id would be absent from
        // ListItemIds and the row would get no place in a stored order.
        const wchar_t* name = rows.GetText(1);
        LRESULT at = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name ? name : L""));
        ::SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(rows.GetInt(0, 0)));
    }
}

std::vector<int> ListItemIds(HWND list) {
    std::vector<int> ids;
    for (int i = 0, n = int(::SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
        ids.push_back(int(::SendMessageW(list, LB_GETITEMDATA, WPARAM(i), 0)));
    return ids;
}

// With ids {7, 3, 9}, row 7 gets place 1, row 3 place 2 and row 9 place 3. Every early return
// leaves the unit uncommitted.
bool StoreRowOrder(KDatabase& db, const wchar_t* update, const std::vector<int>& ids) {
    KTransaction unit(db);
    if (!unit.IsOpen()) return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Prepared anew for each row, because Release gives the statement up to StepAndFinalize.
        KStatement row(db.Prepare(update));
        if (!row || !KDatabase::BindInt(row.Get(), 1, int(i + 1)) || !KDatabase::BindInt(row.Get(), 2, ids[i]))
            return false;
        if (!KDatabase::StepAndFinalize(row.Release())) return false;
    }
    return unit.Commit();
}

// Only shows the refusal; the caller still has to return false, as CheckSpacing does.
void RefuseAt(HWND page, int id, const wchar_t* message) {
    HWND control = ::GetDlgItem(page, id);
    ::SetFocus(control);
    ::SendMessageW(control, EM_SETSEL, 0, -1);
    KBalloonTip::Show(control, message, 0);
}

}  // namespace layoutsheet

/*
 * Fills the dynasty and era combo boxes and expands rows of the era table into numbered lists of
 * years. The item data set here, a dynasty id and a table row or -1, has the form that
 * FillEraCombo and ListEraYears take as arguments. Both list functions share RowName for the text
 * before the year.
 */
#include "textengine/EraLookup.h"

#include "textengine/EraTable.h"

namespace {

std::wstring RowName(int row) {
    const EraRow& r = EraTableRow(row);
    if (r.displayName) return r.displayName;
    std::wstring n = CleanEraPatternText(r.dynastyPattern);
    if (r.emperorPattern) n += CleanEraPatternText(r.emperorPattern);
    if (r.eraPattern) n += CleanEraPatternText(r.eraPattern);
    return n;
}

void AddRowYears(std::vector<EraListRow>& rows, int row) {
    const EraRow& r = EraTableRow(row);
    // endYear is exclusive: 5 to 8 gives the years 5, 6 and 7. Numbers follow the size of the
    // shared list, so they run on from one table row to the next.
    for (int year = r.firstYear; year < r.endYear; ++year) {
        const int shown = year == 0 ? 1 : year;
        rows.push_back(
            {static_cast<int>(rows.size()) + 1, shown, GanzhiOfYear(shown), RowName(row) + EraYearTextOf(shown, row)});
    }
}

}  // namespace

void FillDynastyCombo(HWND combo) {
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int id = 0; id < kDynastyCount; ++id) {
        // The id is stored as item data because a sorted combo may place the item at another
        // index.
        const LRESULT item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DynastyLabel(id)));
        ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), id);
    }
    ::SendMessageW(combo, CB_SETCURSEL, kDynastyCount - 1, 0);
}

void FillEraCombo(HWND combo, int dynasty) {
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    LRESULT item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"<全部>"));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(-1));
    for (int row = 0; row < kEraRowCount; ++row) {
        const EraRow& r = EraTableRow(row);
        if (r.dynasty != dynasty || !r.dynastyPattern[0]) continue;
        const std::wstring era = r.eraPattern ? CleanEraPatternText(r.eraPattern) : std::wstring();
        const std::wstring text = r.emperorPattern ? L"【" + CleanEraPatternText(r.emperorPattern) + L"】" + era : era;
        // item keeps the index of the latest addition, so the final selection is the last era
        // added, or <全部> when no row fits.
        item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), row);
    }
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
}

std::vector<EraListRow> ListEraYears(int dynasty, int row) {
    std::vector<EraListRow> rows;
    // A row from 0 up decides alone and dynasty is ignored; past the table the list stays empty. A
    // negative row lists the whole dynasty.
    if (row >= 0) {
        if (row < kEraRowCount) AddRowYears(rows, row);
        return rows;
    }
    for (int r = 0; r < kEraRowCount; ++r)
        if (EraTableRow(r).dynasty == dynasty) AddRowYears(rows, r);
    return rows;
}

std::vector<EraListRow> ListErasOfYear(int year) {
    if (year == 0) year = 1;
    std::vector<EraListRow> rows;
    // The last table row is not searched. Overlapping eras each add an entry for the same year.
    for (int row = 0; row < kEraRowCount - 1; ++row) {
        const EraRow& r = EraTableRow(row);
        if (r.firstYear <= year && year < r.endYear)
            rows.push_back(
                {static_cast<int>(rows.size()) + 1, year, GanzhiOfYear(year), RowName(row) + EraYearTextOf(year, row)});
    }
    return rows;
}

/*
 * Shows the birth and death years of a person's family in a grouped list, reading the person table
 * with one query per group. The father and grandfather ids are looked up once, when the dialog
 * opens, and decide which queries run. Groups are filled from the oldest generation down, because
 * rows take their year difference from dates that were stored while the group above was read. Each
 * row carries a person id as its item data, which a double click turns back into the record to
 * edit.
 */
#include "lineage/DateTableDialog.h"

#include "framework/KRecordset.h"
#include "lineage/LineageResources.h"
#include "lineage/PersonEditDialog.h"
#include "lineage/RecordEditing.h"
#include "textengine/DetailRecords.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/PersonRecord.h"
#include "textengine/PersonRows.h"

#include <string>

namespace {

constexpr COLORREF kPersonColour = RGB(255, 204, 153);
constexpr COLORREF kFatherColour = RGB(0, 204, 255);

// kYearNone and anything below it count as no year, so the cells built from such a year stay
// empty.
bool Known(int year) { return year > kYearNone; }

// "text(year)", or empty when the year is unknown.
std::wstring DateCell(const std::wstring& text, int year) {
    return Known(year) ? text + L"(" + std::to_wstring(year) + L")" : std::wstring();
}

// Both years must be known. With 1900 and 1870 above it, the cell is the label followed by 30; a
// negative result is shown as it is.
std::wstring Difference(const wchar_t* label, int year, int above) {
    return Known(year) && Known(above) ? label + std::to_wstring(year - above) : std::wstring();
}

// Counts the first and the last year both, hence the + 1: born 1900 and died 1970 gives 71.
std::wstring AgeCell(const LifeDates& d) {
    return Known(d.birthYear) && Known(d.deathYear) ? std::to_wstring(d.deathYear - d.birthYear + 1) : std::wstring();
}

// Widens the id to pointer size before the cast; OnDoubleClick reverses the two steps to get the
// id back.
void* IdData(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

}  // namespace

K_BEGIN_MESSAGE_MAP(DateTableDialog, KDialog)
    K_ON_NOTIFY(NM_DBLCLK, IDC_DATE_TABLE_LIST, OnDoubleClick)
K_END_MESSAGE_MAP()

DateTableDialog::DateTableDialog(const LinkingContext& context, int personId)
    : m_context(context), m_personId(personId) {}

int DateTableDialog::Run() { return DoModal(IDD_DATE_TABLE); }

bool DateTableDialog::OnInitDialog(LPARAM initParam) {
    m_table.Create(::GetDlgItem(Hwnd(), IDC_DATE_TABLE_LIST), L"");
    m_table.SetRowHeight(18);
    // Added in the order of enum Group, whose values serve as group indexes when rows are added.
    // Changing one order means changing the other.
    m_table.AddGroup(L"祖辈", 0);
    m_table.AddGroup(L"父辈", 1);
    m_table.AddGroup(L"同辈", 1);
    m_table.AddGroup(L"晚辈", 0);
    const std::pair<int, const wchar_t*> columns[] = {{40, L"编号"},     {40, L"谱名"},  {180, L"生于"},
                                                      {60, L"年龄差距"}, {180, L"殁于"}, {40, L"享寿"}};
    for (const auto& [width, caption] : columns) m_table.AddColumn(width, caption, LVCFMT_LEFT);
    m_fatherId = FindDetailedFather(m_context, m_personId);
    // Fill tests both ids with > 0, so -1 leaves the grandfather's query out.
    m_grandfatherId = m_fatherId > 0 ? FindDetailedFather(m_context, m_fatherId) : -1;
    Fill();
    return KDialog::OnInitDialog(initParam);
}

void DateTableDialog::Fill() {
    // Cleared first so that a refill cannot measure against the dates of an earlier pass when a
    // query returns no row for that person.
    m_grandfatherDates = m_fatherDates = m_personDates = LifeDates{};
    // The longest condition takes 57 characters even with two ids of 11 characters each, so 96
    // leaves room.
    wchar_t where[96];
    if (m_grandfatherId > 0) {
        std::swprintf(where, 96, L"sb_id=%d", m_grandfatherId);
        AddRows(kGrandparents, where);
        // The OR part brings in the father even when his own sb_bei is 200 or more, which the
        // first part would drop.
        std::swprintf(where, 96, L"(sb_fuid=%d AND sb_bei<200) OR sb_id=%d", m_grandfatherId, m_fatherId);
        AddRows(kParents, where);
    } else if (m_fatherId > 0) {
        std::swprintf(where, 96, L"sb_id=%d", m_fatherId);
        AddRows(kParents, where);
    }
    if (m_fatherId > 0)
        std::swprintf(where, 96, L"(sb_fuid=%d AND sb_bei<200) OR sb_id=%d", m_fatherId, m_personId);
    else
        std::swprintf(where, 96, L"sb_id=%d", m_personId);
    AddRows(kSiblings, where);
    std::swprintf(where, 96, L"sb_fuid=%d AND sb_bei<200", m_personId);
    AddRows(kChildren, where);
}

void DateTableDialog::AddRows(int group, const wchar_t* where) {
    KRecordset rows(m_context.db);
    // A query that fails leaves its group without rows, and Fill goes on with the next one.
    if (!rows.OpenF(L"SELECT * FROM %s WHERE %s ORDER BY sb_bei", m_context.Table().c_str(), where)) return;
    const PersonReadContext read = PersonReadContextFor(m_context);
    for (; !rows.IsEOF(); rows.MoveNext()) {
        PersonRecord record;
        ReadPersonFields(rows, &record, read);
        ExpandPlaceholders(record);
        AddPersonRows(record, group);
    }
}

void DateTableDialog::AddPersonRows(const PersonRecord& record, int group) {
    LifeDates dates;
    SpouseList spouses;
    ExtractPersonFields(record.sb_text, dates, &spouses, false);
    const bool isPerson = record.sb_id == m_personId, isFather = record.sb_id == m_fatherId;
    // Only the direct line is stored for the group below: an uncle's dates never replace the
    // father's. This happens before the row is added, so a failed insertion does not cost the next
    // generation its differences.
    if (group == kGrandparents) m_grandfatherDates = dates;
    if (group == kParents && isFather) m_fatherDates = dates;
    if (group == kSiblings && isPerson) m_personDates = dates;
    // The top group has nothing above it, so its difference column is left unset.
    const LifeDates* above = group == kParents    ? &m_grandfatherDates
                             : group == kSiblings ? &m_fatherDates
                             : group == kChildren ? &m_personDates
                                                  : nullptr;
    const COLORREF colour = isPerson ? kPersonColour : isFather ? kFatherColour : CLR_INVALID;
    KString name;
    StripHonorificSuffix(name, record.sb_min);
    const int item =
        m_table.AddItem(group, std::to_wstring(record.sb_id).c_str(), 0, IdData(record.sb_id), CLR_INVALID, colour);
    if (item < 0) return;
    m_table.SetItemText(group, item, 1, name);
    m_table.SetItemText(group, item, 2, DateCell(dates.birthText, dates.birthYear).c_str());
    if (above) m_table.SetItemText(group, item, 3, Difference(L"父：", dates.birthYear, above->birthYear).c_str());
    m_table.SetItemText(group, item, 4, DateCell(dates.deathText, dates.deathYear).c_str());
    m_table.SetItemText(group, item, 5, AgeCell(dates).c_str());
    // Spouse rows leave the id and name columns blank but carry the same id and colour as the
    // person, so a double click on one opens that person's record. Their difference is measured
    // against the person, not the generation above: 1903 beside 1900 gives 3.
    for (const LifeDates& spouse : spouses) {
        const int row = m_table.AddItem(group, L"", 0, IdData(record.sb_id), CLR_INVALID, colour);
        if (row < 0) continue;
        m_table.SetItemText(group, row, 2, DateCell(spouse.birthText, spouse.birthYear).c_str());
        m_table.SetItemText(group, row, 3, Difference(L"夫：", spouse.birthYear, dates.birthYear).c_str());
        m_table.SetItemText(group, row, 4, DateCell(spouse.deathText, spouse.deathYear).c_str());
        m_table.SetItemText(group, row, 5, AgeCell(spouse).c_str());
    }
}

void DateTableDialog::OnDoubleClick(NMHDR*, LRESULT* result) {
    *result = 0;
    HWND list = m_table.Hwnd();
    // Starting from -1 makes the search cover the list from its first row.
    const int row = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    int group = -1, item = -1;
    if (row < 0 || !m_table.RowToItem(row, group, item)) return;
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(m_table.GetItemData(group, item)));
    PersonEditDialog editor(m_context);
    // Any result other than IDOK leaves the table as it stands.
    if (editor.Run(id) != IDOK) return;
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // Fill adds only rows, so the groups and columns made in OnInitDialog are used again.
    // Redrawing is off until it finishes, which keeps the emptied list from showing.
    m_table.RemoveAllItems();
    Fill();
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
    // The selection is put back by position, using the row number taken before the refill.
    LVITEMW state = {};
    state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&state));
    ::SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

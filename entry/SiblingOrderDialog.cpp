/*
 * Lets the user look through the stored sibling orders and edit persons from the list. Both combos
 * lead to Show, where Compute writes missing orders to the table and FillList then reads them
 * back, so the list displays stored values. m_shown keeps the generation for a change of filter,
 * m_computed the generations that need no further computing, and m_filling silences selection
 * notices during a fill. A double click runs the editor and then Refresh, which updates rows in
 * place.
 */
#include "entry/SiblingOrderDialog.h"

#include "entry/EntryResources.h"
#include "framework/KDatabase.h"
#include "framework/KListControls.h"
#include "framework/KRecordset.h"
#include "framework/KTransaction.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/Composer.h"
#include "textengine/PersonRecord.h"
#include "textengine/PersonRows.h"
#include "textengine/TextFormatRules.h"

#include <commctrl.h>

#include <map>
#include <utility>

namespace {

constexpr COLORREF kPreviewBackground = RGB(255, 255, 225);

std::wstring Shown(const wchar_t* storedName) {
    KString shown;
    DisplayName(shown, KString(storedName ? storedName : L""));
    return shown.GetString();
}

// The edit control breaks lines only at CR LF.
std::wstring WithCrLf(const std::wstring& text) {
    // The text must have bare LF line ends: "a\nb" grows from three characters to the four of
    // "a\r\nb", but an existing CR LF would get a second CR.
    std::wstring out;
    out.reserve(text.size() + 8);
    for (wchar_t c : text) {
        if (c == L'\n') out += L'\r';
        out += c;
    }
    return out;
}

// 手动 for a manual 行, 自动 for a birth date without one, else nothing.
SiblingOrderFilter KindOf(const wchar_t* hangji, int date) {
    // The 行 is tested first, so a person with both a 行 and a birth date is manual. FillList
    // filters by the same result that SetPersonColumns displays.
    if (hangji && *hangji) return SiblingOrderFilter::kManual;
    return date != 0 ? SiblingOrderFilter::kAutomatic : SiblingOrderFilter::kUnknown;
}

const wchar_t* KindText(SiblingOrderFilter kind) {
    switch (kind) {
    case SiblingOrderFilter::kManual:
        return L"手动";
    case SiblingOrderFilter::kAutomatic:
        return L"自动";
    default:
        return L"";
    }
}

std::wstring Number(int n) { return n != 0 ? std::to_wstring(n) : std::wstring(); }

// Columns 1-4 of a row: name, 行, birth date and kind.
void SetPersonColumns(KListCtrl& list, int item, const wchar_t* name, const wchar_t* hangji, int date) {
    list.SetItemText(item, 1, Shown(name).c_str());
    list.SetItemText(item, 2, hangji ? hangji : L"");
    list.SetItemText(item, 3, FormatPackedDate(date).c_str());
    list.SetItemText(item, 4, KindText(KindOf(hangji, date)));
}

// Columns 5 and 6: the order and its text, empty without an order.
void SetOrderColumns(KListCtrl& list, int item, int order, const wchar_t* text) {
    list.SetItemText(item, 5, Number(order).c_str());
    list.SetItemText(item, 6, order != 0 && text ? text : L"");
}

}  // namespace

K_BEGIN_MESSAGE_MAP(SiblingOrderDialog, KDialog)
    K_ON_CONTROL(CBN_SELCHANGE, IDC_SIBLING_GENERATION, OnGenerationChange)
    K_ON_CONTROL(CBN_SELCHANGE, IDC_SIBLING_TYPE, OnTypeChange)
    K_ON_NOTIFY(LVN_ITEMCHANGED, IDC_SIBLING_LIST, OnItemChanged)
    K_ON_NOTIFY(NM_DBLCLK, IDC_SIBLING_LIST, OnDoubleClick)
    K_ON_WM_CTLCOLOR(OnColor)
K_END_MESSAGE_MAP()

SiblingOrderDialog::SiblingOrderDialog(const SiblingOrderContext& context, const LayoutSettings& layout,
                                       bool familyTreeMode, PersonEditor editor)
    : m_context(context), m_layout(layout), m_familyTreeMode(familyTreeMode), m_editor(std::move(editor)) {}

// Defined here because the header only forward-declares TextFormatRuleHold, and the unique_ptr
// needs the complete type to delete it.
SiblingOrderDialog::~SiblingOrderDialog() = default;

int SiblingOrderDialog::Run() { return DoModal(IDD_SIBLING_ORDER); }

bool SiblingOrderDialog::OnInitDialog(LPARAM initParam) {
    KListCtrl list(::GetDlgItem(Hwnd(), IDC_SIBLING_LIST));
    const struct {
        const wchar_t* heading;
        int format;
        int width;
    } columns[] = {
        {L"编号", LVCFMT_RIGHT, 45},     {L"谱名", LVCFMT_LEFT, 50},       {L"行", LVCFMT_LEFT, 110},
        {L"出生日期", LVCFMT_LEFT, 200}, {L"行几类型", LVCFMT_CENTER, 80}, {L"行几编号", LVCFMT_RIGHT, 80},
        {L"行几信息", LVCFMT_LEFT, 110},
    };
    // The columns get the indexes 0 to 6 in this order. SetPersonColumns and SetOrderColumns
    // address them by number, so inserting one in the middle shifts both.
    int index = 0;
    for (const auto& c : columns) list.InsertColumn(index++, c.heading, c.format, c.width);
    ListView_SetExtendedListViewStyle(list.Hwnd(), LVS_EX_FULLROWSELECT);
    list.SetRowHeight(18);

    HWND preview = ::GetDlgItem(Hwnd(), IDC_SIBLING_PREVIEW);
    if (m_previewFont.CreatePointFont(160, L"宋体"))
        ::SendMessageW(preview, WM_SETFONT, reinterpret_cast<WPARAM>(m_previewFont.Font()), FALSE);
    m_previewBrush.Replace(::CreateSolidBrush(kPreviewBackground));
    m_rules = std::make_unique<TextFormatRuleHold>(*m_context.db);

    HWND type = ::GetDlgItem(Hwnd(), IDC_SIBLING_TYPE);
    // The position in this array becomes the item data, which FillList casts to
    // SiblingOrderFilter, so the texts must stay in enum order: 自动 at index 2 is kAutomatic.
    const wchar_t* const kinds[] = {L"全部", L"手动", L"自动", L"<未知>"};
    for (int i = 0; i < 4; ++i) {
        const LRESULT item = ::SendMessageW(type, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kinds[i]));
        ::SendMessageW(type, CB_SETITEMDATA, item, i);
    }
    ::SendMessageW(type, CB_SETCURSEL, 0, 0);
    FillGenerations();
    return KDialog::OnInitDialog(initParam);
}

bool SiblingOrderDialog::GenerationRange(int* lowest, int* highest) const {
    const std::wstring table = KDatabase::QuoteIdentifier(m_context.table.GetString());
    KRecordset range(m_context.db);
    // An aggregate without GROUP BY returns one row even for an empty table, with NULL in both
    // columns, so emptiness is recognised by the NULL type and not by a missing row.
    if (!range.OpenF(L"SELECT MIN(sb_shi), MAX(sb_shi) FROM %s", table.c_str()) || range.IsEOF() ||
        range.GetColumnType(0) == SQLITE_NULL)
        return false;
    *lowest = range.GetInt(0, 0);
    *highest = range.GetInt(1, 0);
    return true;
}

void SiblingOrderDialog::FillGenerations() {
    HWND combo = ::GetDlgItem(Hwnd(), IDC_SIBLING_GENERATION);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const LRESULT all = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"<全部>"));
    ::SendMessageW(combo, CB_SETITEMDATA, all, 0);
    ::SendMessageW(combo, CB_SETCURSEL, all, 0);
    int lowest = 0, highest = 0;
    if (!GenerationRange(&lowest, &highest)) return;
    // Numbers without persons inside the range get an entry too. With the poem 文德 and first
    // generation 1, generation 2 reads 第 2 世（德字辈） and generation 3, past the poem's end, 第 3 世.
    for (int g = lowest; g <= highest; ++g) {
        const std::wstring poem = GenerationPoemCharacter(m_context, g);
        std::wstring text = L"第 " + std::to_wstring(g) + L" 世";
        if (!poem.empty()) text += L"（" + poem + L"字辈）";
        const LRESULT item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ::SendMessageW(combo, CB_SETITEMDATA, item, g);
    }
    // "<全部>" stays chosen; the list starts with the lowest generation alone.
    Show(lowest);
}

int SiblingOrderDialog::SelectedFilter() const {
    HWND type = ::GetDlgItem(Hwnd(), IDC_SIBLING_TYPE);
    const LRESULT item = ::SendMessageW(type, CB_GETCURSEL, 0, 0);
    return item < 0 ? 0 : static_cast<int>(::SendMessageW(type, CB_GETITEMDATA, item, 0));
}

void SiblingOrderDialog::OnGenerationChange() {
    HWND combo = ::GetDlgItem(Hwnd(), IDC_SIBLING_GENERATION);
    const LRESULT item = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (item < 0) return;
    Show(static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, item, 0)));
}

void SiblingOrderDialog::OnTypeChange() {
    // The filter is applied while rows are read, so the same generation is filled again; -1 means
    // that nothing has been shown yet.
    if (m_shown >= 0) Show(m_shown);
}

void SiblingOrderDialog::Compute(int generation) {
    if (generation != 0) {
        // The generation is marked before it is computed and the result is not looked at, so a
        // user who declined is not asked again when this generation is chosen later.
        if (m_computed.insert(generation).second) ComputeSiblingOrder(m_context, generation, nullptr);
        return;
    }
    int lowest = 0, highest = 0;
    if (!GenerationRange(&lowest, &highest)) return;
    // Every generation not computed yet, the highest first, as one unit.
    KTransaction unit(*m_context.db);
    // Kept apart from m_computed until the commit succeeds, because a rollback undoes these
    // orders. With generations 1 to 3 and 2 already computed, 3 and 1 run and done ends as {1, 3};
    // a declined generation stays out and is tried again when all are next shown.
    std::set<int> done;
    for (int g = highest; g >= lowest; --g)
        if (!m_computed.count(g) && ComputeSiblingOrder(m_context, g, nullptr)) done.insert(g);
    if (unit.Commit()) m_computed.insert(done.begin(), done.end());
}

void SiblingOrderDialog::Show(int generation) {
    KWaitCursor wait;
    HWND list = ::GetDlgItem(Hwnd(), IDC_SIBLING_LIST);
    const int controls[] = {IDC_SIBLING_LIST, IDC_SIBLING_GENERATION, IDC_SIBLING_TYPE};
    // The list and both combos stay disabled until the fill is over, so a click on them cannot
    // start a second Show or open the editor halfway.
    for (int id : controls) EnableDlgItem(id, false);
    ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    ::SetDlgItemTextW(Hwnd(), IDC_SIBLING_PREVIEW, L"");
    Compute(generation);
    FillList(generation);
    m_shown = generation;
    for (int id : controls) EnableDlgItem(id, true);
    ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void SiblingOrderDialog::FillList(int generation) {
    KListCtrl list(::GetDlgItem(Hwnd(), IDC_SIBLING_LIST));
    // Deleting and inserting rows can send LVN_ITEMCHANGED, for which OnItemChanged would
    // otherwise compose a preview.
    m_filling = true;
    ListView_DeleteAllItems(list.Hwnd());
    const std::wstring table = KDatabase::QuoteIdentifier(m_context.table.GetString());
    KRecordset rs(m_context.db);
    const wchar_t* columns = L"SELECT sb_id,sb_min,sb_hangji,sb_shixu,sb_hangxu,sb_hangwen FROM %s";
    // The table name is quoted into the text because an SQL parameter cannot stand for an
    // identifier. With all generations shown, the order 1 of each comes before any order 2, and
    // sb_id settles ties.
    const bool opened = generation != 0
                            ? rs.OpenF((std::wstring(columns) + L" WHERE sb_shi=%d ORDER BY sb_hangxu,sb_id").c_str(),
                                       table.c_str(), generation)
                            : rs.OpenF((std::wstring(columns) + L" ORDER BY sb_hangxu,sb_id").c_str(), table.c_str());
    const auto filter = static_cast<SiblingOrderFilter>(SelectedFilter());
    for (; opened && !rs.IsEOF(); rs.MoveNext()) {
        const int id = rs.GetInt(0, 0), date = rs.GetInt(3, 0);
        const wchar_t* hangji = rs.GetText(2);
        if (filter != SiblingOrderFilter::kAll && KindOf(hangji, date) != filter) continue;
        const int item =
            list.InsertItem(LVIF_TEXT | LVIF_PARAM, list.GetItemCount(), std::to_wstring(id).c_str(), 0, 0, 0, id);
        if (item < 0) continue;
        SetPersonColumns(list, item, rs.GetText(1), hangji, date);
        SetOrderColumns(list, item, rs.GetInt(4, 0), rs.GetText(5));
    }
    m_filling = false;
}

void SiblingOrderDialog::ShowPreview(int personId) {
    const std::wstring table = KDatabase::QuoteIdentifier(m_context.table.GetString());
    KRecordset row(m_context.db);
    if (!row.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", table.c_str(), personId) || row.IsEOF()) {
        ::SetDlgItemTextW(Hwnd(), IDC_SIBLING_PREVIEW, L"");
        return;
    }
    PersonReadContext read;
    read.db = m_context.db;
    read.table = m_context.table;
    read.familyTreeMode = m_familyTreeMode;
    read.youngestWords = m_layout.Get(layout::kYoungestChildWords);
    PersonRecord person;
    person.Reset();
    ReadPersonRecord(row, &person, false, read);
    row.Close();
    ComposeOptions options(m_layout, m_familyTreeMode);
    options.LoadNameOrder(*m_context.db);
    // Only the address is stored, so person must live until ComposeGenealogyText returns.
    options.person = &person;
    const std::wstring text = Shown(person.sb_min) + L"\n" + ComposeGenealogyText(options);
    ::SetDlgItemTextW(Hwnd(), IDC_SIBLING_PREVIEW, WithCrLf(text).c_str());
}

void SiblingOrderDialog::OnItemChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Moving the selection sends one notice for the row that loses it and one for the row that
    // gains it. Only the second, selected in the new state but not in the old, leads to a preview.
    if (m_filling || !(change->uChanged & LVIF_STATE) || !(change->uNewState & LVIS_SELECTED) ||
        (change->uOldState & LVIS_SELECTED))
        return;
    ShowPreview(static_cast<int>(change->lParam));
}

void SiblingOrderDialog::OnDoubleClick(NMHDR* header, LRESULT* result) {
    *result = 0;
    const int item = reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem;
    // iItem is -1 for a double click outside the rows, and calling an empty std::function would
    // throw.
    if (item < 0 || !m_editor) return;
    KListCtrl list(::GetDlgItem(Hwnd(), IDC_SIBLING_LIST));
    const int personId = static_cast<int>(list.GetItemData(item));
    if (!m_editor(personId)) return;
    Refresh(item, personId);
}

void SiblingOrderDialog::Refresh(int item, int personId) {
    KListCtrl list(::GetDlgItem(Hwnd(), IDC_SIBLING_LIST));
    const std::wstring table = KDatabase::QuoteIdentifier(m_context.table.GetString());
    int generation = 0;
    {
        // The inner scope ends this recordset before ComputeSiblingOrder writes to the same table.
        KRecordset row(m_context.db);
        if (!row.OpenF(L"SELECT sb_min,sb_hangji,sb_shixu,sb_shi FROM %s WHERE sb_id=%d", table.c_str(), personId) ||
            row.IsEOF())
            return;
        SetPersonColumns(list, item, row.GetText(0), row.GetText(1), row.GetInt(2, 0));
        generation = row.GetInt(3, 0);
    }
    // The saved person may have changed the generation's orders.
    ComputeSiblingOrder(m_context, generation, nullptr);
    // ComputeSiblingOrder is called directly above because Compute would skip a generation already
    // in m_computed. The insert keeps a later Show from computing this one again.
    m_computed.insert(generation);
    std::map<int, std::pair<int, std::wstring>> orders;
    KRecordset rs(m_context.db);
    if (rs.OpenF(L"SELECT sb_id,sb_hangxu,sb_hangwen FROM %s WHERE sb_shi=%d", table.c_str(), generation))
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const wchar_t* text = rs.GetText(2);
            orders[rs.GetInt(0, 0)] = {rs.GetInt(1, 0), text ? text : L""};
        }
    // Rows keep their places until the next fill, even when their numbers change. With all
    // generations shown, rows of the other generations are not found in orders and stay untouched.
    for (int i = 0, n = list.GetItemCount(); i < n; ++i) {
        const auto found = orders.find(static_cast<int>(list.GetItemData(i)));
        if (found != orders.end()) SetOrderColumns(list, i, found->second.first, found->second.second.c_str());
    }
    // Saving does not change the selection, so no notice would bring the new text.
    ShowPreview(personId);
}

HBRUSH SiblingOrderDialog::OnColor(HDC dc, HWND control, UINT) {
    if (control == ::GetDlgItem(Hwnd(), IDC_SIBLING_PREVIEW) && m_previewBrush.Brush()) {
        ::SetBkColor(dc, kPreviewBackground);
        // Windows does not take over the returned brush, so m_previewBrush must keep it as long as
        // the preview is painted.
        return m_previewBrush.Brush();
    }
    return reinterpret_cast<HBRUSH>(Default());
}

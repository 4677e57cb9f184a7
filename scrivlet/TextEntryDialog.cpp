#include "scrivlet/TextEntryDialog.h"

#include "entry/EditFilters.h"
#include "entry/ExchangeDocument.h"
#include "entry/JoinPointDialog.h"
#include "framework/KListControls.h"
#include "framework/KNumericEdit.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "scrivlet/EditRecordDialog.h"
#include "entry/EntryResources.h"
#include "scrivlet/EntryFilters.h"
#include "scrivlet/EntrySession.h"
#include "scrivlet/ListFindDialog.h"
#include "scrivlet/ScrivletResources.h"
#include "textengine/Colorize.h"
#include "textengine/GenealogyTextEngine.h"

K_BEGIN_MESSAGE_MAP(TextEntryDialog, EntryDialog)
    K_ON_EN_CHANGE(IDC_ENTRY_TEXT, OnTextChange)
    K_ON_COMMAND(IDC_ENTRY_ADD_BROKEN, OnAddBroken)
    K_ON_COMMAND(IDC_ENTRY_SHOW_ALL, ShowAll)
    K_ON_COMMAND(IDC_ENTRY_EDIT, EditSelected)
    K_ON_COMMAND(IDC_ENTRY_FIND, OnFind)
    K_ON_CONTROL(LBN_SELCHANGE, IDC_ENTRY_RECENT, ShowPreview)
    K_ON_CONTROL(LBN_DBLCLK, IDC_ENTRY_RECENT, EditSelected)
    K_ON_MESSAGE(WM_SCRIVLET_FIND_NEXT, OnFindNext)
    K_ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
K_END_MESSAGE_MAP()

int TextEntryDialog::Run() {
    return DoModal(EntrySession::Current().laopuMode ? IDD_TEXT_ENTRY_LINEAGES : IDD_TEXT_ENTRY);
}

KString TextEntryDialog::ItemName(const wchar_t* text) const {
    const KString whole = text ? text : L"";
    const int comma = whole.FindChar(L'，');
    return comma < 0 ? whole : whole.Left(comma);
}

bool TextEntryDialog::OnInitDialog(LPARAM initParam) {
    InitEntryDialog();
    HWND rich = Item(IDC_ENTRY_TEXT);
    PrepareRichEditBox(rich, 0x15);
    InstallEntryRichEditFilter(rich, 0x95);
    InstallEntryEditFilter(Item(IDC_ENTRY_NOTE), inputfilter::kPlainPunctuation);
    ::SendDlgItemMessageW(Hwnd(), IDC_ENTRY_RECENT, LB_SETITEMHEIGHT, 0, 20);
    {
        const std::wstring sql =
            L"SELECT ID,PUWEN FROM " + KDatabase::QuoteIdentifier(Volume()) + L" ORDER BY ID DESC LIMIT 3";
        KStatement rows(Db().Prepare(sql.c_str()));
        while (rows && sqlite3_step(rows.Get()) == SQLITE_ROW)
            AddRecentItem(sqlite3_column_int(rows.Get(), 0),
                          ItemName(static_cast<const wchar_t*>(sqlite3_column_text16(rows.Get(), 1))), true);
    }
    m_greyCount = static_cast<int>(::SendDlgItemMessageW(Hwnd(), IDC_ENTRY_RECENT, LB_GETCOUNT, 0, 0));
    if (EntrySession::Current().laopuMode) {
        SetComboBoxItemHeight(Item(IDC_ENTRY_LINEAGE), 18);
        for (const ZpLineage& l : ZpDocument::ReadLineages(Db(), EntrySession::Current().volumeId))
            AddLineageEntry(l.id, l.startGeneration, l.name.c_str());
    }
    EnableDlgItem(IDOK, false);
    EnableDlgItem(IDC_ENTRY_ADD_BROKEN, false);
    return KDialog::OnInitDialog(initParam);
}

void TextEntryDialog::AddRecentItem(int id, const KString& name, bool atTop) {
    HWND list = Item(IDC_ENTRY_RECENT);
    const int index = static_cast<int>(
        ::SendMessageW(list, atTop ? LB_INSERTSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString())));
    ::SendMessageW(list, LB_SETITEMDATA, index, id);
    ::SendMessageW(list, LB_SETCURSEL, index, 0);
    ShowPreview();
}

bool TextEntryDialog::SaveRecord(int elderGeneration, const KString& elderName, int ownGeneration) {
    const KString text = GetDlgItemText(IDC_ENTRY_TEXT);
    GenealogyTextEngine engine;
    PersonRecord parsed;
    KString consumed = text;
    if (!engine.ParseEntry(consumed, &parsed, !elderName.IsEmpty())) {
        engine.ShowParseError();
        ::SetFocus(Item(IDC_ENTRY_TEXT));
        return false;
    }
    ZpRecord r;
    r.text = text.GetString();
    r.photo1 = m_photo1;
    r.photo2 = m_photo2;
    r.note = GetDlgItemText(IDC_ENTRY_NOTE).GetString();
    r.lineage = EntrySession::Current().laopuMode ? m_currentLineage : EntrySession::Current().volumeId;
    r.elderGeneration = elderGeneration;
    r.elderName = elderName.GetString();
    r.ownGeneration = ownGeneration;
    r.house = GetDlgItemText(IDC_ENTRY_HOUSE).GetString();
    r.branch = GetDlgItemText(IDC_ENTRY_BRANCH).GetString();
    r.sideTitle = GetDlgItemText(IDC_ENTRY_SIDE_TITLE).GetString();
    const int id = ZpDocument::InsertRecord(Db(), Volume(), r, false);
    if (id < 0) {
        AppMessageBox(L"保存失败！", MB_OK | MB_ICONWARNING);
        ::SetFocus(Item(IDC_ENTRY_TEXT));
        return false;
    }
    KString name;
    DisplayName(name, parsed.sb_min);
    AddRecentItem(id, name, false);
    ClearPhotos();
    for (int field : {IDC_ENTRY_TEXT, IDC_ENTRY_NOTE, IDC_ENTRY_BRANCH, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_HOUSE})
        ::SetDlgItemTextW(Hwnd(), field, L"");
    ::SetFocus(Item(IDC_ENTRY_TEXT));
    return true;
}

void TextEntryDialog::OnOK() {
    if (HasLineageOrSay()) SaveRecord(0, KString(), 0);
}

void TextEntryDialog::OnAddBroken() {
    if (!HasLineageOrSay()) return;
    OldTextJoinPointDialog join;
    if (join.Run() == IDOK) SaveRecord(join.ancestorGeneration, join.ancestorName, join.personGeneration);
}

void TextEntryDialog::OnTextChange() {
    const KString text = GetDlgItemText(IDC_ENTRY_TEXT);
    ColorizeGenealogyText(Item(IDC_ENTRY_TEXT), true, text, false);
    EnableDlgItem(IDOK, !text.IsEmpty());
    EnableDlgItem(IDC_ENTRY_ADD_BROKEN, !text.IsEmpty());
}

void TextEntryDialog::ShowAll() {
    HWND list = Item(IDC_ENTRY_RECENT);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    EnableDlgItem(IDC_ENTRY_SHOW_ALL, false);
    m_greyCount = 0;
    const std::wstring sql = L"SELECT ID,PUWEN FROM " + KDatabase::QuoteIdentifier(Volume());
    KStatement rows(Db().Prepare(sql.c_str()));
    while (rows && sqlite3_step(rows.Get()) == SQLITE_ROW)
        AddRecentItem(sqlite3_column_int(rows.Get(), 0),
                      ItemName(static_cast<const wchar_t*>(sqlite3_column_text16(rows.Get(), 1))), false);
}

void TextEntryDialog::ShowPreview() {
    HWND list = Item(IDC_ENTRY_RECENT);
    const int index = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    ZpRecord r;
    if (index >= 0 &&
        ZpDocument::ReadRecord(Db(), Volume(), static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, index, 0)), r))
        ::SetDlgItemTextW(Hwnd(), IDC_ENTRY_PREVIEW, r.text.c_str());
    else
        ::SetDlgItemTextW(Hwnd(), IDC_ENTRY_PREVIEW, L"");
}

void TextEntryDialog::EditSelected() {
    HWND list = Item(IDC_ENTRY_RECENT);
    const int index = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (index < 0) return;
    const int id = static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, index, 0));
    ZpRecord r;
    if (!ZpDocument::ReadRecord(Db(), Volume(), id, r)) return;
    EditRecordDialog edit(this);
    edit.text = r.text.c_str();
    edit.note = r.note.c_str();
    edit.photo1 = r.photo1;
    edit.photo2 = r.photo2;
    edit.elderGeneration = r.elderGeneration;
    edit.elderName = r.elderName.c_str();
    edit.ownGeneration = r.ownGeneration;
    edit.house = r.house.c_str();
    edit.branch = r.branch.c_str();
    edit.sideTitle = r.sideTitle.c_str();
    edit.lineage = r.lineage;
    if (edit.Run(EntrySession::Current().laopuMode ? IDD_EDIT_LIST_LINEAGES : IDD_EDIT_LIST) != IDOK) return;
    const std::wstring sql = L"UPDATE " + KDatabase::QuoteIdentifier(Volume()) +
                             L" SET PUWEN=?1,说明=?2,相片1=?3,相片2=?4,世1=?5,前辈=?6,世2=?7,房系=?8,支下=?9,侧边=?10,"
                             L"卷系=?11 WHERE ID=?12";
    KStatement update(Db().Prepare(sql.c_str()));
    sqlite3_stmt* s = update.Get();
    const bool stored = s && KDatabase::BindText(s, 1, edit.text) && KDatabase::BindText(s, 2, edit.note) &&
                        KDatabase::BindBuffer(s, 3, edit.photo1) && KDatabase::BindBuffer(s, 4, edit.photo2) &&
                        KDatabase::BindInt(s, 5, edit.elderGeneration) && KDatabase::BindText(s, 6, edit.elderName) &&
                        KDatabase::BindInt(s, 7, edit.ownGeneration) && KDatabase::BindText(s, 8, edit.house) &&
                        KDatabase::BindText(s, 9, edit.branch) && KDatabase::BindText(s, 10, edit.sideTitle) &&
                        KDatabase::BindInt(s, 11, edit.lineage) && KDatabase::BindInt(s, 12, id) &&
                        sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(Db().GetHandle()) == 1;
    // The list and the preview show the record as the file holds it.
    if (!stored) {
        AppMessageBox(L"保存失败！", MB_OK | MB_ICONWARNING);
        return;
    }
    const KString name = ItemName(edit.text);
    ::SendMessageW(list, LB_DELETESTRING, index, 0);
    ::SendMessageW(list, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(name.GetString()));
    ::SendMessageW(list, LB_SETITEMDATA, index, id);
    ::SendMessageW(list, LB_SETCURSEL, index, 0);
    ::SetDlgItemTextW(Hwnd(), IDC_ENTRY_PREVIEW, edit.text);
}

void TextEntryDialog::OnFind() {
    const LPARAM selection = ::SendDlgItemMessageW(Hwnd(), IDC_ENTRY_RECENT, LB_GETCURSEL, 0, 0);
    ListFindDialog find(Hwnd(), selection, 0, -1);
    find.Run();
}

LRESULT TextEntryDialog::OnFindNext(WPARAM after, LPARAM text) {
    HWND list = Item(IDC_ENTRY_RECENT);
    const LRESULT match = ::SendMessageW(list, LB_FINDSTRING, after, text);
    if (match == LB_ERR) return -1;
    ::SendMessageW(list, LB_SETCURSEL, match, 0);
    ShowPreview();
    return match;
}

LRESULT TextEntryDialog::OnDrawItem(WPARAM, LPARAM item) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(item);
    if (!d || d->CtlID != IDC_ENTRY_RECENT) return FALSE;
    if (d->itemID == static_cast<UINT>(-1)) return TRUE;
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    if (selected) {
        ::FillRect(d->hDC, &d->rcItem, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    } else {
        ::FillRect(d->hDC, &d->rcItem, m_brush.Brush());
    }
    COLORREF colour = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    if (static_cast<int>(d->itemID) < m_greyCount) colour = RGB(128, 128, 128);
    // An item is a whole record when its text has no "，": any length.
    KString text;
    KListBox(d->hwndItem).GetText(static_cast<int>(d->itemID), text);
    ::SetBkMode(d->hDC, TRANSPARENT);
    ::SetTextColor(d->hDC, colour);
    RECT r = d->rcItem;
    r.left += 5;
    ::DrawTextW(d->hDC, text.GetString(), text.GetLength(), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (d->itemState & ODS_FOCUS) ::DrawFocusRect(d->hDC, &d->rcItem);
    return TRUE;
}

void TextEntryDialog::OnCancel() {
    if (::GetWindowTextLengthW(Item(IDC_ENTRY_TEXT)) > 0 &&
        AppMessageBox(L"您确定要放弃当前窗口中录入的资料吗？", MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    EndDialog(IDCANCEL);
}

/*
 * Turns typed genealogy text into a stored person and shows him in the member tree. The text goes
 * through the correction table, the parser and the insert; only a successful insert updates the
 * tree and clears the inputs, so a refused entry can be edited and tried again. The first combo
 * box lists lineages in the old arrangement and volumes otherwise. The choices in the boxes are
 * mirrored in m_selectedLineage, m_entryVolume and m_parentScopeVolume, which the insert reads.
 * Selecting by CB_SETCURSEL sends no notification, so code that does it must bring these members
 * up to date itself.
 */
#include "entry/DataEntryDialog.h"

#include "entry/EntryResources.h"
#include "entry/GenealogyHelpers.h"
#include "entry/JoinPointDialog.h"
#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KNumericEdit.h"
#include "framework/KProgressDlg.h"
#include "framework/KRecordset.h"
#include "framework/KSystem.h"
#include "textengine/Colorize.h"
#include "textengine/DetailRecords.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"
#include "textengine/BoundQuery.h"

#include <commctrl.h>
#include <cwctype>
#include <richedit.h>

namespace {

// A negative item, which is what CB_GETCURSEL gives without a selection, yields 0. Callers that
// need another value for that case test the item first.
int ComboData(HWND combo, int item) {
    return item < 0 ? 0 : static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, item, 0));
}

int SelectedComboData(HWND combo, int fallback) {
    const int item = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    return item < 0 ? fallback : ComboData(combo, item);
}

// The index of the first item with that data, or -1. Items are found by their data because labels
// can change and need not be unique.
int FindComboData(HWND combo, int data) {
    for (int i = 0, n = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0)); i < n; ++i)
        if (ComboData(combo, i) == data) return i;
    return -1;
}

// Replaces the text of the combo item with that data (same index, selection
// kept) or appends it; its index.
int SetComboItem(HWND combo, int data, const std::wstring& text) {
    int index = FindComboData(combo, data);
    if (index >= 0) {
        // Asked before the deletion, because deleting the selected item leaves the box without a
        // selection.
        const bool selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0) == index;
        ::SendMessageW(combo, CB_DELETESTRING, index, 0);
        // CB_INSERTSTRING puts the text at the given index even in a sorted box, while
        // CB_ADDSTRING below may sort it in; the returned index is therefore the one to go on
        // with.
        index = static_cast<int>(::SendMessageW(combo, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str())));
        if (selected) ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    } else {
        index = static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    }
    // The new string starts without the old item's data, so it is set again after a replacement
    // too; FindComboData could not find the item otherwise.
    if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, index, static_cast<LPARAM>(data));
    return index;
}

// The last test is true only when both texts ended together: "Ab" against "abc" leaves the loop at
// the end of the first text and compares zero with "c", which is false.
bool SameIgnoringCase(const KString& a, const wchar_t* b) {
    const wchar_t* p = a.GetString();
    for (; *p && *b; ++p, ++b)
        if (std::towlower(*p) != std::towlower(*b)) return false;
    return *p == *b;
}

// ClearInputs empties these and OnClose counts them as unsaved input; a further optional edit has
// to be listed here to get both.
constexpr int kOptionalEdits[] = {IDC_ENTRY_MEMO, IDC_ENTRY_ZHIXIA, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_FANGXI};

}  // namespace

K_BEGIN_MESSAGE_MAP(DataEntryDialog, FamilyTreeDialog)
    K_ON_BN_CLICKED(IDC_ENTRY_ADD_PARTIAL, OnAddPartialText)
    K_ON_EN_CHANGE(IDC_ENTRY_TEXT, OnTextChanged)
    K_ON_CONTROL(CBN_SELENDOK, IDC_ENTRY_LINEAGE_COMBO, OnLineageSelEndOk)
    K_ON_CONTROL(CBN_SELENDOK, IDC_ENTRY_SCOPE_COMBO, OnScopeSelEndOk)
    K_ON_BN_CLICKED(IDC_ENTRY_ADD_LINEAGE, OnAddLineageOrVolume)
    K_ON_BN_CLICKED(IDC_ENTRY_DELETE_LINEAGE, OnDeleteEmptyLineage)
    K_ON_BN_CLICKED(IDC_ENTRY_SYNC_LINEAGE, OnSyncLineage)
    K_ON_MESSAGE(kFindNextMessage, OnFindNextMessage)
    K_ON_WM_DESTROY(OnDestroyForm)
K_END_MESSAGE_MAP()

DataEntryDialog::DataEntryDialog(EntryFormHost* host) : FamilyTreeDialog(host) {}

DataEntryDialog::~DataEntryDialog() = default;

// This picks the dialog template, so it must give the same answer for as long as the window lives.
// Without a host the answer is false.
bool DataEntryDialog::OldLineageArrangement() const { return m_host && m_host->Context().UsesOldLineageColumn(); }

UINT DataEntryDialog::TemplateId() const {
    return OldLineageArrangement() ? IDD_DATA_ENTRY_OLD_LINEAGES : IDD_DATA_ENTRY;
}

// Builds the tree before the boxes, because the lineage list opens on the lineage of the newest
// person found while loading. The explicit update at the end is needed for an empty tree, where
// nothing gets selected.
bool DataEntryDialog::OnInitDialog() {
    const LinkingContext& c = m_host->Context();
    KProgressDlg progress;
    if (progress.Create(L"请稍候...", true, 1, 300)) {
        progress.SetRange(0, c.db->QueryIntF(L"SELECT COUNT(sb_id) FROM %s", c.Table().c_str()));
        progress.SetText(L"正在读取族丁结构图，请稍候...");
    }
    KFormView::OnInitDialog();
    AddAnchor(IDC_MEMBER_SHOW_GENERATIONS, kAnchorMove, kAnchorNone);
    for (int id : {IDC_ENTRY_TEXT_GROUP, IDC_ENTRY_TEXT}) AddAnchor(id, kAnchorNone, kAnchorStretch);
    for (int id :
         {IDC_ENTRY_MEMO_LABEL, IDC_ENTRY_FILL_LABEL, IDC_ENTRY_ZHIXIA_LABEL, IDC_ENTRY_FANGXI_LABEL,
          IDC_ENTRY_SIDE_TITLE_LABEL, IDC_ENTRY_MEMO, IDC_ENTRY_ZHIXIA, IDC_ENTRY_SIDE_TITLE, IDC_ENTRY_FANGXI, IDOK,
          IDC_ENTRY_ADD_PARTIAL, IDC_ENTRY_PHOTOS, IDCANCEL, IDC_ENTRY_HINT, IDC_ENTRY_NUMERALS, IDC_ENTRY_NO_BLANKS})
        AddAnchor(id, kAnchorNone, kAnchorMove);
    for (int id : {IDC_MEMBER_FIND, IDC_MEMBER_EXPAND, IDC_MEMBER_EDIT, IDC_MEMBER_DELETE})
        AddAnchor(id, kAnchorMove, kAnchorNone);
    if (OldLineageArrangement()) AddAnchor(IDC_ENTRY_SYNC_LINEAGE, kAnchorMove, kAnchorNone);
    AddAnchor(IDC_MEMBER_TREE, kAnchorStretch, kAnchorStretch);
    AddAnchor(IDC_MEMBER_TEXT, kAnchorStretch, kAnchorMove);

    int newestLineage = -1;
    // The load reports through the progress window only if that window came up; it returns the
    // node to open on and, through the pointer, that node's lineage.
    HTREEITEM newest = LoadMemberTree(progress.Window() ? &progress : nullptr, &newestLineage);
    m_selectedLineage = newest ? newestLineage : -1;

    HWND lineageCombo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE_COMBO);
    HWND scopeCombo = ::GetDlgItem(Hwnd(), IDC_ENTRY_SCOPE_COMBO);
    SetComboBoxItemHeight(lineageCombo, 14);
    SetComboBoxItemHeight(scopeCombo, 14);
    if (OldLineageArrangement())
        SetToolButton(IDC_ENTRY_SYNC_LINEAGE, IDI_ENTRY_SYNC_LINEAGE,
                      L"在左侧“所属世系”列表中选择当前所选节点对应的世系");
    if (OldLineageArrangement()) {
        FillLineageCombo(m_selectedLineage);
    } else {
        m_host->FillVolumeCombo(lineageCombo, L"自动", 0);
        m_host->FillVolumeCombo(scopeCombo, L"<任意分卷>", 0);
        // Without old lineages the first box offers volumes, so no lineage is chosen and new
        // records carry -1.
        m_selectedLineage = -1;
    }
    if (newest) {
        TreeView_SelectItem(m_tree.Hwnd(), newest);
        TreeView_EnsureVisible(m_tree.Hwnd(), newest);
    }
    OnTreeSelectionChanged();
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), FALSE);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_ENTRY_ADD_PARTIAL), FALSE);
    // 0 is also the value the volume boxes were filled to select above, so members and boxes start
    // out in agreement.
    m_parentScopeVolume = 0;
    m_entryVolume = 0;
    progress.Destroy();
    return true;
}

// Each current choice is read before its box is refilled and handed on to be selected again. In
// the old arrangement the first box holds lineages and is left alone.
void DataEntryDialog::FillVolumeCombos() {
    HWND lineageCombo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE_COMBO);
    HWND scopeCombo = ::GetDlgItem(Hwnd(), IDC_ENTRY_SCOPE_COMBO);
    if (!OldLineageArrangement()) m_host->FillVolumeCombo(lineageCombo, L"自动", SelectedComboData(lineageCombo, 0));
    m_host->FillVolumeCombo(scopeCombo, L"<任意分卷>", SelectedComboData(scopeCombo, 0));
}

// Refills the box and selects the given lineage. With -1 the earlier selection is restored by its
// index, and the delete button keeps its state.
void DataEntryDialog::FillLineageCombo(int lineageId) {
    if (!OldLineageArrangement()) return;
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE_COMBO);
    const int previous = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    ::SendMessageW(combo, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    const LinkingContext& c = m_host->Context();
    // The LEFT JOIN keeps a lineage in the list even when its volume has no row in BOOKID. Rows
    // with a negative sx_zhi are left out, so a search by data may fail for those lineages.
    BoundQuery rows(*c.db,
                    L"SELECT sx_id,sx_book,sx_name,sx_shi FROM [tblYuanXi] LEFT JOIN [BOOKID] ON bkid=sx_book "
                    L"WHERE sx_zhi>=0 ORDER BY bkord,sx_prnord");
    int selected = -1, selectedStart = -1;
    while (rows.Next()) {
        const int id = rows.Int(0);
        const std::wstring label = m_host->LineageLabel(rows.Int(1), rows.Int(3), rows.Text(2));
        const int index =
            static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str())));
        ::SendMessageW(combo, CB_SETITEMDATA, index, static_cast<LPARAM>(id));
        if (id == lineageId) {
            selected = index;
            selectedStart = rows.Int(3);
        }
    }
    if (lineageId == -1) selected = previous;
    ::SendMessageW(combo, CB_SETCURSEL, selected, 0);
    ::SendMessageW(combo, WM_SETREDRAW, TRUE, 0);
    // Only a lineage with start generation 0 may be offered for deletion: 0 enables the button, 5
    // disables it, and a lineage that was not found leaves -1, which disables it too.
    if (lineageId != -1) ::EnableWindow(::GetDlgItem(Hwnd(), IDC_ENTRY_DELETE_LINEAGE), selectedStart == 0);
    FillVolumeCombos();
}

// Besides the lineage's label this renews its volume in the scope box. In the old arrangement
// UpdateVolumeItem stops before the first box, so the lineage items are not mixed with volumes.
void DataEntryDialog::UpdateLineageItem(int lineageId, int volumeId, int startGeneration,
                                        const std::wstring& packedName) {
    if (!OldLineageArrangement()) return;
    SetComboItem(::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE_COMBO), lineageId,
                 m_host->LineageLabel(volumeId, startGeneration, packedName));
    UpdateVolumeItem(volumeId, m_host->VolumeName(volumeId), false);
}

// Adds or renames a volume in the boxes that list volumes. The scope box keeps its selection;
// select affects only the entry box, where a volume just created becomes the one new persons go
// to.
void DataEntryDialog::UpdateVolumeItem(int volumeId, const std::wstring& name, bool select) {
    HWND scope = ::GetDlgItem(Hwnd(), IDC_ENTRY_SCOPE_COMBO);
    const int index = SetComboItem(scope, volumeId, name);
    if (index >= 0 && ::SendMessageW(scope, CB_GETCURSEL, 0, 0) == index) m_parentScopeVolume = volumeId;
    if (OldLineageArrangement()) return;
    HWND entry = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE_COMBO);
    const int entryIndex = SetComboItem(entry, volumeId, name);
    // The member is set together with the selection, or when the renamed item was already
    // selected; in other cases the user's choice stays.
    if (entryIndex >= 0 && (select || ::SendMessageW(entry, CB_GETCURSEL, 0, 0) == entryIndex)) {
        ::SendMessageW(entry, CB_SETCURSEL, entryIndex, 0);
        m_entryVolume = volumeId;
    }
}

KString DataEntryDialog::RichText() const { return GetDlgItemText(IDC_ENTRY_TEXT); }

void DataEntryDialog::ColourText(const KString& typed, bool noFather) {
    ColorizeGenealogyText(::GetDlgItem(Hwnd(), IDC_ENTRY_TEXT), true, typed, noFather);
}

// The photos go with the text, so that the next person does not inherit them.
void DataEntryDialog::ClearInputs() {
    photo1.Free();
    photo2.Free();
    for (int id : kOptionalEdits) ::SetDlgItemTextW(Hwnd(), id, L"");
    ::SetDlgItemTextW(Hwnd(), IDC_ENTRY_TEXT, L"");
}

// Parses, completes and inserts one whole person. Corrections apply to a copy, so the edit keeps
// what the user typed, and the colouring gets that typed text.
void DataEntryDialog::OnAdd() {
    const KString typed = RichText();
    // The parser reads the text with the correction table applied; the
    // colouring marks the text as typed.
    KString text = typed;
    ApplyCorrectionsToText(*m_host->Context().db, text);
    GenealogyTextEngine engine;
    PersonRecord record;
    if (!engine.ParseEntry(text, &record, false)) {
        engine.ShowParseError();
        // Only the first failed parse colours the text here; after that the flag makes
        // OnTextChanged recolour at each edit until an entry succeeds.
        if (m_colourAfterFailure == 0) {
            m_colourAfterFailure = 1;
            ColourText(typed, false);
        }
        ::SetFocus(::GetDlgItem(Hwnd(), IDC_ENTRY_TEXT));
        return;
    }
    // The fields from outside the text are filled in only now, because ParseEntry resets the
    // record.
    record.sb_yxid = m_selectedLineage;
    record.sb_photo1.ShareFrom(photo1);
    record.sb_photo2.ShareFrom(photo2);
    record.sb_memo = GetDlgItemText(IDC_ENTRY_MEMO);
    record.sb_zhixia = GetDlgItemText(IDC_ENTRY_ZHIXIA);
    record.sb_cebiantitle = GetDlgItemText(IDC_ENTRY_SIDE_TITLE);
    record.sb_fangxi = GetDlgItemText(IDC_ENTRY_FANGXI);
    // The engine's message is the only one a refusal shows; a question the
    // user cancelled leaves no code, and nothing to show.
    engine.SetErrorCode(0);
    const int id = engine.InsertPerson(m_host->Context(), &record, -1, m_parentScopeVolume, m_entryVolume, true, -1, 0,
                                       m_entryVolume);
    if (id < 0) {
        // Only the record gives up its photos; photo1 and photo2 of the form stay for the next
        // attempt.
        record.sb_photo1.Free();
        record.sb_photo2.Free();
        engine.ShowParseError();
        m_colourAfterFailure = 1;
        ColourText(typed, false);
    } else {
        // The node is built from the record as it stands after the insert, with the returned id.
        AddTreeNode(record.sb_fuid, id, record.sb_shi, record.sb_min, record.sb_pname, record.sb_prnord);
        ShowFoundedOldLineage(id);
        ClearInputs();
        m_colourAfterFailure = 0;
    }
    ::SetFocus(::GetDlgItem(Hwnd(), IDC_ENTRY_TEXT));
}

// Stores a text whose person is tied to an ancestor chosen in the join dialog. That dialog comes
// first, and cancelling it leaves the form untouched.
void DataEntryDialog::OnAddPartialText() {
    JoinPointDialog join(m_host->Context());
    if (join.DoModal(IDD_JOIN_POINT) != IDOK) return;
    KString text = RichText();
    GenealogyTextEngine engine;
    PersonRecord record;
    record.sb_zhixia = GetDlgItemText(IDC_ENTRY_ZHIXIA);
    record.sb_cebiantitle = GetDlgItemText(IDC_ENTRY_SIDE_TITLE);
    record.sb_fangxi = GetDlgItemText(IDC_ENTRY_FANGXI);
    ApplyCorrectionsToText(*m_host->Context().db, text);
    // The last argument tells the parser that this is a partial text; OnAdd passes false for a
    // whole entry.
    if (!engine.ParseEntry(text, &record, true)) {
        engine.ShowParseError();
        ::SetFocus(::GetDlgItem(Hwnd(), IDC_ENTRY_TEXT));
        return;
    }
    // The parse resets the record: the optional fields are set again.
    record.sb_zhixia = GetDlgItemText(IDC_ENTRY_ZHIXIA);
    record.sb_cebiantitle = GetDlgItemText(IDC_ENTRY_SIDE_TITLE);
    record.sb_fangxi = GetDlgItemText(IDC_ENTRY_FANGXI);
    record.sb_memo = GetDlgItemText(IDC_ENTRY_MEMO);
    engine.SetErrorCode(0);
    // The photos go in as separate arguments here and not through the record, so a refusal has
    // nothing to free in it.
    const int id = engine.InsertPartialText(m_host->Context(), &record, join.ancestorGeneration, join.ancestorLineage,
                                            join.ancestorId, join.personGeneration, m_selectedLineage,
                                            static_cast<short>(join.joinRelation), photo1, photo2, m_parentScopeVolume,
                                            m_entryVolume, m_entryVolume);
    if (id < 0) {
        engine.ShowParseError();
    } else {
        AddTreeNode(record.sb_fuid, id, record.sb_shi, record.sb_min, record.sb_pname, record.sb_prnord);
        ShowFoundedOldLineage(id);
        ClearInputs();
    }
    ::SetFocus(::GetDlgItem(Hwnd(), IDC_ENTRY_TEXT));
}

void DataEntryDialog::ShowFoundedOldLineage(int personId) {
    const LinkingContext& c = m_host->Context();
    // The query reads old lineage rows, which matter only when the genealogy has them and is not
    // in family-tree mode.
    if (!c.hasOldLineages || c.familyTreeMode) return;
    // The person heads his old lineage when he founded it with this entry: its
    // start generation, and so its label in the list, are new.
    BoundQuery q(*c.db,
                 L"SELECT sx_id, sx_book, sx_shi, sx_name FROM [tblYuanXi] WHERE sx_zhi=?1 AND sx_id=(SELECT sb_yxid "
                 L"FROM %s WHERE sb_id=?1)",
                 c.Table().c_str());
    q.Bind(1, personId);
    // No row means that the person does not head his lineage, and the list stays as it is.
    if (q.Next()) UpdateLineageItem(q.Int(0), q.Int(1), q.Int(2), q.Text(3));
}

// Asks before closing when anything was entered; photos and optional fields count as well as the
// text. Refusing the question returns to the text with nothing lost.
void DataEntryDialog::OnClose() {
    bool typed = !RichText().IsEmpty() || !photo1.IsEmpty() || !photo2.IsEmpty();
    for (int id : kOptionalEdits) typed = typed || !GetDlgItemText(id).IsEmpty();
    if (typed && AppMessageBoxId(IDS_ENTRY_DISCARD_INPUT, MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
        ::SetFocus(::GetDlgItem(Hwnd(), IDC_ENTRY_TEXT));
        return;
    }
    // The window goes after this handler has returned: it deletes the form.
    if (HWND window = ::GetParent(Hwnd())) ::PostMessageW(window, WM_CLOSE, 0, 0);
}

void DataEntryDialog::OnTextChanged() {
    const KString text = RichText();
    if (m_colourAfterFailure) ColourText(text, false);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), !text.IsEmpty());
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_ENTRY_ADD_PARTIAL), !text.IsEmpty());
}

// Carries the first box's choice into the members. It is also called directly after CB_SETCURSEL,
// where no notification would arrive.
void DataEntryDialog::OnLineageSelEndOk() {
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE_COMBO);
    const int item = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (!OldLineageArrangement()) {
        m_entryVolume = ComboData(combo, item);
        return;
    }
    // Tested here and not left to ComboData, which would give 0 for no selection, while "no
    // lineage" is -1.
    m_selectedLineage = item < 0 ? -1 : ComboData(combo, item);
    if (m_selectedLineage == -1) {
        m_entryVolume = 0;
        return;
    }
    const LinkingContext& c = m_host->Context();
    BoundQuery q(*c.db, L"SELECT sx_book,sx_shi FROM [tblYuanXi] WHERE sx_id=?1");
    q.Bind(1, m_selectedLineage);
    // The volume follows from the chosen lineage, and the delete button is offered only while its
    // start generation is 0. If the row is gone, both stay as they were.
    if (q.Next()) {
        m_entryVolume = q.Int(0);
        ::EnableWindow(::GetDlgItem(Hwnd(), IDC_ENTRY_DELETE_LINEAGE), q.Int(1) == 0);
    }
}

void DataEntryDialog::OnScopeSelEndOk() {
    m_parentScopeVolume = SelectedComboData(::GetDlgItem(Hwnd(), IDC_ENTRY_SCOPE_COMBO), 0);
}

// The first box's button adds what that box lists: a volume, or a lineage in the old arrangement.
// A new entry is selected at once, so the next person goes there.
void DataEntryDialog::OnAddLineageOrVolume() {
    if (!OldLineageArrangement()) {
        int volumeId = 0;
        std::wstring name;
        if (m_host->AddVolume(Hwnd(), &volumeId, &name)) UpdateVolumeItem(volumeId, name, true);
        return;
    }
    AddedLineage added;
    if (!m_host->AddLineage(Hwnd(), &added)) return;
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE_COMBO);
    const std::wstring label = m_host->LineageLabel(added.volumeId, -1, added.packedName);
    const int index = static_cast<int>(::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str())));
    ::SendMessageW(combo, CB_SETITEMDATA, index, static_cast<LPARAM>(added.lineageId));
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    HWND scope = ::GetDlgItem(Hwnd(), IDC_ENTRY_SCOPE_COMBO);
    // The volume may be new to the scope box too; it is added there without being selected, so the
    // search scope does not change.
    if (FindComboData(scope, added.volumeId) < 0)
        SetComboItem(scope, added.volumeId, m_host->VolumeName(added.volumeId));
    // Sets the lineage and volume members for the selection just made and updates the delete
    // button.
    OnLineageSelEndOk();
}

void DataEntryDialog::OnDeleteEmptyLineage() {
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE_COMBO);
    const int item = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (!OldLineageArrangement() || item < 0) return;
    const int lineage = ComboData(combo, item);
    const LinkingContext& c = m_host->Context();
    // Emptiness is asked of the database at this moment, not taken from the button's state. The
    // count is 1 only if the row exists and still has all the listed starting values; one person
    // counted in sx_peoples makes it 0.
    if (c.db->QueryIntF(L"SELECT count(*) FROM [tblYuanXi] WHERE sx_id=%d AND sx_yi=-1 AND sx_shi=0 AND sx_zhi=0 AND "
                        L"sx_peoples=0",
                        lineage) != 1) {
        AppMessageBox(L"世系中有资料，不能进行删除！", MB_OK | MB_ICONWARNING);
        return;
    }
    if (AppMessageBox(L"您确定要删除这个世系吗？", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (!c.db->ExecF(L"DELETE FROM [tblYuanXi] WHERE sx_id=%d", lineage)) return;
    ::SendMessageW(combo, CB_DELETESTRING, item, 0);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_ENTRY_DELETE_LINEAGE), FALSE);
    // The deleted lineage must not stay chosen, or the next entry would be stored under an id that
    // no longer exists.
    m_selectedLineage = -1;
    m_entryVolume = 0;
}

// Chooses in the box the lineage of the person selected in the tree. Nothing happens, and no
// balloon appears, when the lineage is not listed or is already chosen.
void DataEntryDialog::OnSyncLineage() {
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    const MemberNodeData* data = NodeData(item);
    if (!OldLineageArrangement() || !data) return;
    HWND combo = ::GetDlgItem(Hwnd(), IDC_ENTRY_LINEAGE_COMBO);
    const int index = FindComboData(combo, data->lineageId);
    if (index < 0 || index == ::SendMessageW(combo, CB_GETCURSEL, 0, 0)) return;
    ::SendMessageW(combo, CB_SETCURSEL, index, 0);
    OnLineageSelEndOk();
    KBalloonTip::Show(combo, L"已经同步到指定的世系！", 5);
}

void DataEntryDialog::OnTreeSelectionChanged() {
    FamilyTreeDialog::OnTreeSelectionChanged();
    if (OldLineageArrangement()) ::EnableWindow(::GetDlgItem(Hwnd(), IDC_ENTRY_SYNC_LINEAGE), SelectedPersonId() >= 0);
}

// Makes the person visible in the tree and selects him. If he is there already, he is only
// selected; if his father is there or he has none, one node is added; otherwise the missing line
// is loaded from the database. The result is null when he still could not be placed.
HTREEITEM DataEntryDialog::AddTreeNode(int fatherId, int personId, int generation, const KString& name,
                                       const KString& pname, int printOrder) {
    HWND tree = m_tree.Hwnd();
    ::SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
    HTREEITEM result = ItemOfPerson(personId);
    if (!result) {
        HTREEITEM parent = fatherId == -1 ? nullptr : ItemOfPerson(fatherId);
        if (fatherId == -1 || parent) {
            // The insert may have changed the print orders of the siblings, so their nodes are
            // refreshed before the sort uses them.
            if (parent) RefreshChildPrintOrders(parent);
            result = InsertPersonItem(parent, personId, printOrder, generation, m_selectedLineage, name, pname);
            SortChildrenByPrintOrder(parent);
        } else {
            // The father came in elsewhere: the nearest ancestor in the tree
            // takes the missing line, or its top becomes a new root.
            const LinkingContext& c = m_host->Context();
            // Example: father 12 and his father 7 are missing, but 3 is in the tree. The walk goes
            // 12, 7, 3 and loads everything below 3. If 7 had no father, top would be 7 and he
            // would become a root.
            int ancestor = fatherId, top = fatherId;
            HTREEITEM known = nullptr;
            // The limit ends the walk even if the stored father links run in a circle.
            for (int walked = 0; ancestor != -1 && walked < kMaxAncestorWalk; ++walked) {
                if ((known = ItemOfPerson(ancestor))) break;
                top = ancestor;
                ancestor = c.db->QueryIntF(L"SELECT sb_fuid FROM %s WHERE sb_id=%d", c.Table().c_str(), ancestor);
                if (ancestor == 0) ancestor = -1;  // no such row
            }
            if (known) {
                LoadChildNodes(ancestor, known);
            } else {
                BoundQuery row(*c.db,
                               L"SELECT sb_id,sb_fuid,sb_min,sb_prnord,sb_shi,sb_yxid,sb_pname FROM %s "
                               L"WHERE sb_id=?1",
                               c.Table().c_str());
                row.Bind(1, top);
                if (row.Next()) {
                    HTREEITEM root = InsertPersonItem(nullptr, row.Int(0), row.Int(3), row.Int(4), row.Int(5),
                                                      KString(row.Text(2).c_str()), KString(row.Text(6).c_str()));
                    if (root) LoadChildNodes(top, root);
                }
            }
            // Looked up again because the loading inserts whole branches and does not report this
            // person's node.
            result = ItemOfPerson(personId);
        }
    }
    if (result) TreeView_SelectItem(tree, result);
    ::SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(tree, nullptr, TRUE);
    if (result) TreeView_EnsureVisible(tree, result);
    return result;
}

// Adds the descendants of a person below his node, depth first, in the order of generation and
// print order.
void DataEntryDialog::LoadChildNodes(int personId, HTREEITEM item) {
    const LinkingContext& c = m_host->Context();
    struct Row {
        int id, printOrder, generation, lineage;
        std::wstring name, pname;
    };
    // The rows are copied out first so that the query is closed before the recursion; otherwise
    // each level would keep one open.
    std::vector<Row> rows;
    {
        BoundQuery q(*c.db,
                     L"SELECT sb_id,sb_fuid,sb_min,sb_prnord,sb_shi,sb_yxid,sb_pname FROM %s WHERE sb_fuid=?1 "
                     L"ORDER BY sb_shi,sb_prnord",
                     c.Table().c_str());
        q.Bind(1, personId);
        while (q.Next()) rows.push_back({q.Int(0), q.Int(3), q.Int(4), q.Int(5), q.Text(2), q.Text(6)});
    }
    for (const Row& r : rows) {
        // A person already in the tree is skipped together with his branch. This prevents double
        // nodes and stops the recursion on a circle of father links, including a person stored as
        // his own father.
        if (ItemOfPerson(r.id) || r.id == personId) continue;
        HTREEITEM child = InsertPersonItem(item, r.id, r.printOrder, r.generation, r.lineage, KString(r.name.c_str()),
                                           KString(r.pname.c_str()));
        if (child) LoadChildNodes(r.id, child);
    }
}

// Searches in tree order from the node after the given one, or from the root for null, and does
// not wrap around. The match must be the whole name.
HTREEITEM DataEntryDialog::FindNext(const wchar_t* text, HTREEITEM after) {
    for (HTREEITEM item = after ? m_tree.GetNextInOrder(after) : m_tree.GetRoot(); item;
         item = m_tree.GetNextInOrder(item)) {
        KString label = m_tree.GetItemText(item);
        // With generations shown the label has an addition starting at 【, which is not part of the
        // name: 甲【5】 is compared as 甲.
        if (m_showGenerations) {
            const int at = label.FindChar(L'【');
            if (at >= 0) label = label.Left(at);
        }
        if (SameIgnoringCase(label, text)) {
            TreeView_EnsureVisible(m_tree.Hwnd(), item);
            TreeView_SelectItem(m_tree.Hwnd(), item);
            return item;
        }
    }
    return nullptr;
}

// Positions, not item handles, travel through the find dialog: it keeps them
// in an int, which a handle does not fit in the 64-bit build.
LRESULT DataEntryDialog::OnFindNextMessage(WPARAM wParam, LPARAM lParam) {
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    if (!text) return -1;
    HTREEITEM found = FindNext(text, ItemAtPosition(static_cast<int>(wParam)));
    return found ? PositionOfItem(found) : -1;
}

// Lets the host give the selected person another father, then moves his branch in the tree to
// match. A result of 0 or less means there is nothing to move; if the new father has no node, the
// tree stays as it is.
void DataEntryDialog::CorrectLineageOfSelected() {
    const int id = SelectedPersonId();
    if (id < 0 || id == 1) return;
    HTREEITEM item = TreeView_GetSelection(m_tree.Hwnd());
    const int newFather = m_host->CorrectLineage(id);
    if (newFather <= 0) return;
    HTREEITEM parent = ItemOfPerson(newFather);
    if (!parent) return;
    // Moving creates new tree items, so the callback must be set for the duration of the move to
    // carry the node records over to the new handles.
    m_tree.SetMoveCallback(&DataEntryDialog::OnItemMoved, reinterpret_cast<LPARAM>(this));
    HTREEITEM moved = m_tree.MoveItem(item, parent, TVI_LAST);
    m_tree.SetMoveCallback(nullptr, 0);
    // TVI_LAST was only a provisional place: the orders are refreshed first, then the sort puts
    // the moved person among his siblings.
    RefreshChildPrintOrders(parent);
    SortChildrenByPrintOrder(parent);
    if (moved) TreeView_SelectItem(m_tree.Hwnd(), moved);
}

void DataEntryDialog::OnItemMoved(HTREEITEM, HTREEITEM newParent, HTREEITEM newItem, LPARAM self) {
    auto* form = reinterpret_cast<DataEntryDialog*>(self);
    MemberNodeData* data = form->NodeData(newItem);
    if (!data) return;
    // The map must point to the new item; ItemOfPerson would otherwise return the handle from
    // before the move.
    form->m_nodes[data->personId] = newItem;
    data->moved = 1;
    const MemberNodeData* parentData = newParent ? form->NodeData(newParent) : nullptr;
    // A child stands one generation below his parent: under a parent of generation 5, a node
    // marked 9 becomes 6 and gets a new label. The parent's own number must be right by then. At
    // the top level there is no parent, and the number is kept.
    if (parentData && data->generation != parentData->generation + 1) {
        data->generation = static_cast<std::uint16_t>(parentData->generation + 1);
        form->RelabelNode(newItem, data->generation);
    }
}

void DataEntryDialog::SplitLineageOfSelected() {
    const int id = SelectedPersonId();
    // Person 1 is refused here just as in CorrectLineageOfSelected, and the host is asked for
    // permission last.
    if (id < 0 || id == 1 || !m_host->CanSplitLineage()) return;
    m_host->SplitLineage(id);
}

// The balloon and the tree's resources are released while the window still exists; the default
// handling of the message comes after that.
void DataEntryDialog::OnDestroyForm() {
    KBalloonTip::Close();
    ReleaseTreeResources();
    Default();
}

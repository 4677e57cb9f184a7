/*
 * Edits the lineages of tblYuanXi through two dialogs, one that adds a row from a property grid
 * and one that picks a row of a given volume. The chooser opens the adding dialog itself, then
 * puts the new lineage into the name cache and its list without reading the table again. List
 * entries carry the lineage id as item data, and the results are left in public fields that count
 * only after IDOK.
 */
#include "lineage/LineageChoiceDialogs.h"

#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "lineage/LineageLabels.h"
#include "lineage/LineageNameText.h"
#include "lineage/LineageResources.h"
#include "lineage/detail/ListBoxItems.h"
#include "lineage/detail/NamePartItems.h"
#include "lineage/LineageTitles.h"
#include "lineage/VolumeDialog.h"
#include "lineage/VolumeNames.h"
#include "textengine/LinkingContext.h"
#include "textengine/BoundQuery.h"

namespace {

using lineage::detail::AddListItem;
using lineage::detail::LoadText;

// The entry of the volume choice that adds a volume.
constexpr int kAddVolumeChoice = 0;

HWND LineageList(HWND dialog) { return ::GetDlgItem(dialog, IDC_LINEAGE_CHOICE_LIST); }

}  // namespace

// ---- 239 添加世系信息 ----------------------------------------------------------------

K_BEGIN_MESSAGE_MAP(AddLineageDialog, KDialog)
    K_ON_MESSAGE(KM_PROPCHANGED, OnPropChanged)
    K_ON_WM_DESTROY(OnDestroyDialog)
K_END_MESSAGE_MAP()

AddLineageDialog::AddLineageDialog(const LinkingContext& context, int currentVolume)
    : m_context(context), m_currentVolume(currentVolume) {}

int AddLineageDialog::Run() { return DoModal(IDD_ADD_LINEAGE, 0); }

// The work mode decides which variables the grid edits: a fixed volume with a start generation, or
// a volume choice without one. OnOK branches on the same flag and must read the same variables.
bool AddLineageDialog::OnInitDialog(LPARAM initParam) {
    lineage::detail::BeginNameGrid(m_list, Hwnd(), IDC_ADD_LINEAGE_PROPS, L"添加世系");
    if (m_context.familyTreeMode) {
        m_currentVolumeName = GetVolumeName(*m_context.db, m_currentVolume).c_str();
        m_list.AddStringItem(L"所属分卷", L"　　要添加的世系所属的分卷。", &m_currentVolumeName, 1, 0);
        m_list.AddIntItem(L"起始世数", L"　　【必填】填写世系的起始世数", &m_start, 1);
    } else {
        m_volumes = KPropList::CreateChoiceList();
        BoundQuery rows(*m_context.db, L"SELECT bkid,name FROM [BOOKID] WHERE type=1 ORDER BY bkord");
        while (rows.Next()) KPropList::AddChoice(m_volumes, rows.Text(1).c_str(), rows.Int(0));
        // This entry's value is not positive, like the initial -1, so a single test in OnOK
        // refuses both as no volume.
        KPropList::AddChoice(m_volumes, L"添加新分卷...", kAddVolumeChoice);
        m_list.AddIntChoiceItem(L"所属分卷", L"　　【必填】选择要添加的世系所属的分卷。", m_volumes, &m_volumeChoice,
                                1);
    }
    lineage::detail::AddNamePartItems(m_list, m_parts, note);
    m_list.SetRedraw(1);
    return KDialog::OnInitDialog(initParam);
}

// Choosing "添加新分卷..." adds a volume and chooses it; a cancelled volume
// dialog leaves no volume chosen.
LRESULT AddLineageDialog::OnPropChanged(WPARAM variable, LPARAM) {
    // The message carries the address of the edited variable, which tells the volume choice apart
    // from the other items. Any ordinary volume needs no further action.
    if (variable != reinterpret_cast<WPARAM>(&m_volumeChoice) || m_volumeChoice != kAddVolumeChoice) return 0;
    VolumeDialog dialog(*m_context.db, 1);
    // The new volume is selected only if it also got into the choice list; a failed insertion ends
    // like a cancelled dialog.
    if (dialog.Run() == IDOK &&
        KPropList::InsertChoiceBefore(m_volumes, kAddVolumeChoice, dialog.name.GetString(), dialog.volumeId))
        m_volumeChoice = dialog.volumeId;
    else
        m_volumeChoice = -1;
    return 0;
}

void AddLineageDialog::OnOK() {
    // Ends editing in the grid before any of its variables are read below.
    m_list.EndEdit();
    int volume = 0, start = 0;
    if (m_context.familyTreeMode) {
        volume = m_currentVolume;
        // The initial -1 lies below any valid first generation, so an untouched start field is
        // refused here too.
        if (m_start < m_context.firstGeneration) {
            m_list.ShowItemTip(&m_start, L"起始世数不能小于始祖的世数！");
            return;
        }
        // Only the family-tree mode asks for a start generation; in the other mode it is stored as
        // 0.
        start = m_start;
    } else if (m_volumeChoice <= 0) {
        m_list.ShowItemTip(&m_volumeChoice, LoadText(IDS_CHOOSE_VOLUME_TIP).GetString());
        return;
    } else {
        volume = m_volumeChoice;
    }
    const std::wstring packed = lineage::detail::PackNameParts(m_parts);
    // The new lineage holds nobody yet: its count is 0 (the column's default
    // of 1 would keep "删除空世系" from ever deleting it), the first person
    // written into it makes it 1.
    int id = -1;
    if (m_context.hasOldLineages) {
        BoundQuery insert(*m_context.db,
                          L"INSERT INTO [tblYuanXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_memo,sx_peoples) "
                          L"VALUES(?1,-1,0,?2,?3,?4,0)");
        insert.Bind(1, start).Bind(2, packed).Bind(3, volume).Bind(4, note.GetString());
        if (insert.Run()) id = static_cast<int>(m_context.db->LastInsertRowId());
    }
    // The id is still -1 both when there is no old set to write to and when the insertion failed,
    // so one test covers the two cases.
    if (id <= 0) {
        AppMessageBox(L"添加老谱的世系信息失败！", MB_OK | MB_ICONWARNING);
        return;
    }
    // The public results are set only once the row exists; a refused or failed attempt leaves them
    // at their former values.
    volumeId = volume;
    lineageId = id;
    startGeneration = start;
    packedName = packed;
    EndDialog(IDOK);
}

// The grid is detached while the dialog's child windows still exist, and only then does the
// message go on to the default handling.
void AddLineageDialog::OnDestroyDialog() {
    m_list.Detach();
    Default();
}

// ---- 282 选择世系 ----------------------------------------------------------------------

K_BEGIN_MESSAGE_MAP(ChooseLineageDialog, KDialog)
    K_ON_BN_CLICKED(IDC_CHOOSE_LINEAGE_ADD, OnAddLineage)
    K_ON_BN_CLICKED(IDC_CHOOSE_LINEAGE_DELETE_EMPTY, OnDeleteEmptyLineages)
K_END_MESSAGE_MAP()

ChooseLineageDialog::ChooseLineageDialog(const LinkingContext& context, int volumeId, int initialLineage)
    : m_context(context), m_volume(volumeId), m_initial(initialLineage) {}

int ChooseLineageDialog::Run(const wchar_t* prompt) {
    // The prompt is passed as a bare pointer; that is enough because the modal call does not
    // return before the dialog has read it.
    return DoModal(IDD_CHOOSE_LINEAGE, reinterpret_cast<LPARAM>(prompt));
}

bool ChooseLineageDialog::OnInitDialog(LPARAM initParam) {
    if (const auto* prompt = reinterpret_cast<const wchar_t*>(initParam))
        ::SetDlgItemTextW(Hwnd(), IDC_CHOOSE_LINEAGE_PROMPT, prompt);
    HWND list = LineageList(Hwnd());
    ::SendMessageW(list, LB_SETITEMHEIGHT, 0, 18);
    // Lineages with sx_zhi of 0 are included, since that is what AddLineageDialog writes for one
    // that has no person yet.
    BoundQuery rows(*m_context.db,
                    L"SELECT sx_id,sx_name,sx_shi,sx_peoples FROM [tblYuanXi] WHERE sx_zhi>=0 AND sx_book=?1 "
                    L"ORDER BY sx_id");
    rows.Bind(1, m_volume);
    while (rows.Next()) {
        const int index =
            AddListItem(list, FormatLineageTitle(m_context.Layout(), rows.Int(2), rows.Text(1), rows.Int(3)),
                        static_cast<LPARAM>(rows.Int(0)));
        // If the initial lineage is not in this volume nothing is selected, and OnOK then asks for
        // a choice.
        if (rows.Int(0) == m_initial) ::SendMessageW(list, LB_SETCURSEL, index, 0);
    }
    return KDialog::OnInitDialog(initParam);
}

void ChooseLineageDialog::OnAddLineage() {
    AddLineageDialog add(m_context, m_volume);
    if (add.Run() != IDOK) return;
    // The cached name is updated because the row was written by the other dialog, past the cache.
    SetCachedLineageName(m_context, add.lineageId, KString(add.packedName.c_str()));
    HWND list = LineageList(Hwnd());
    // The count of 0 matches the row as just inserted, so the entry reads as it would after
    // reloading.
    const int index = AddListItem(list, FormatLineageTitle(m_context.Layout(), add.startGeneration, add.packedName, 0),
                                  static_cast<LPARAM>(add.lineageId));
    ::SendMessageW(list, LB_SETCURSEL, index, 0);
}

// No question: only lineages without persons go, and only of this volume.
// The list loses the entries whose row went (a label shows its count only
// from a start generation on, so the text cannot tell).
void ChooseLineageDialog::OnDeleteEmptyLineages() {
    BoundQuery remove(*m_context.db, L"DELETE FROM [tblYuanXi] WHERE sx_book=?1 AND sx_peoples=0");
    remove.Bind(1, m_volume);
    if (!remove.Run()) return;
    HWND list = LineageList(Hwnd());
    BoundQuery exists(*m_context.db, L"SELECT COUNT(*) FROM [tblYuanXi] WHERE sx_id=?1");
    // Runs from the end because each deletion moves the later entries up; going forward would skip
    // the one after a deleted entry.
    for (int i = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)) - 1; i >= 0; --i) {
        // The same statement serves every entry and has to be reset before a new id is bound.
        exists.Reset();
        exists.Bind(1, static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, i, 0)));
        // The fallback of 1 means that a failed query keeps the entry; it is dropped only when the
        // row is known to be gone.
        if (QueryIntOr(exists, 1) == 0) ::SendMessageW(list, LB_DELETESTRING, i, 0);
    }
}

void ChooseLineageDialog::OnOK() {
    HWND list = LineageList(Hwnd());
    const int item = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    if (item < 0) {
        AppMessageBox(L"请选择该条记录所属的世系！", MB_OK | MB_ICONWARNING);
        return;
    }
    lineageId = static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, item, 0));
    // The list holds only ids and labels, so the start generation is read from the table, with 0
    // when it cannot be found.
    BoundQuery start(*m_context.db, L"SELECT sx_shi FROM [tblYuanXi] WHERE sx_id=?1");
    start.Bind(1, lineageId);
    startGeneration = QueryIntOr(start, 0);
    EndDialog(IDOK);
}

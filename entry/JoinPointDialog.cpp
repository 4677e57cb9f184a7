/*
 * Collects an elder's generation and name and the person's own generation, checks them and leaves
 * the answer in the dialog's public fields. The base class keeps OK disabled until the three edits
 * hold text. JoinPointDialog then looks the elder up in the person table and works out his id, his
 * lineage and a relation number above those of his children; OldTextJoinPointDialog only copies
 * values in and out. The fields are written after the last check, right before EndDialog, so a
 * refused entry leaves them unchanged.
 */
#include "entry/JoinPointDialog.h"

#include "entry/EntryResources.h"
#include "framework/KDatabase.h"
#include "framework/KNumericEdit.h"
#include "framework/KSystem.h"
#include "textengine/LinkingContext.h"
#include "textengine/LinkingDialogs.h"
#include "textengine/PersonRecord.h"
#include "textengine/BoundQuery.h"

#include <string>
#include <vector>

namespace {

constexpr int kJoinEdits[] = {IDC_JOIN_ELDER_GENERATION, IDC_JOIN_ELDER_NAME, IDC_JOIN_PERSON_GENERATION};

bool IsHonorificMarker(wchar_t c) { return c == L'G' || c == L'公' || c == L'Z' || c == L'祖'; }

}  // namespace

K_BEGIN_MESSAGE_MAP(JoinPointDialogBase, KDialog)
    K_ON_EN_CHANGE(IDC_JOIN_ELDER_GENERATION, OnEditChanged)
    K_ON_EN_CHANGE(IDC_JOIN_ELDER_NAME, OnEditChanged)
    K_ON_EN_CHANGE(IDC_JOIN_PERSON_GENERATION, OnEditChanged)
K_END_MESSAGE_MAP()

bool JoinPointDialogBase::OnInitDialog() {
    MakeNumericEdit(::GetDlgItem(Hwnd(), IDC_JOIN_ELDER_GENERATION), 0, 3);
    MakeNumericEdit(::GetDlgItem(Hwnd(), IDC_JOIN_PERSON_GENERATION), 0, 3);
    // Called once by hand because no edit has changed yet: OK starts disabled while the edits are
    // empty.
    OnEditChanged();
    return KDialog::OnInitDialog();
}

void JoinPointDialogBase::OnEditChanged() {
    bool all = true;
    // Only the length counts, so "0" or blanks enable OK; the values are checked in OnOK.
    for (int id : kJoinEdits) all = all && ::GetWindowTextLengthW(::GetDlgItem(Hwnd(), id)) > 0;
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), all);
}

unsigned JoinPointDialogBase::ElderGeneration() const {
    BOOL ok = FALSE;
    const UINT value = ::GetDlgItemInt(Hwnd(), IDC_JOIN_ELDER_GENERATION, &ok, FALSE);
    return ok ? value : 0;
}

unsigned JoinPointDialogBase::PersonGeneration() const {
    BOOL ok = FALSE;
    const UINT value = ::GetDlgItemInt(Hwnd(), IDC_JOIN_PERSON_GENERATION, &ok, FALSE);
    return ok ? value : 0;
}

void JoinPointDialog::OnOK() {
    const unsigned elder = ElderGeneration(), person = PersonGeneration();
    // No elder generation is below 0, so a person's generation of 0 is refused here too.
    if (elder >= person) {
        AppMessageBox(L"当前谱文所对应的世数应大于其前辈的世数！", MB_OK | MB_ICONWARNING);
        return;
    }
    std::wstring name = GetDlgItemText(IDC_JOIN_ELDER_NAME).GetString();
    if (name.empty()) {
        AppMessageBox(L"请输入其前辈的谱名！", MB_OK | MB_ICONWARNING);
        return;
    }
    std::erase(name, L'\x3000');
    // The name may have become empty when its ideographic spaces were erased, so that is tested
    // before back(). 德公 gives the stem 德; a name without a marker is its own stem.
    const std::wstring stem = !name.empty() && IsHonorificMarker(name.back()) ? name.substr(0, name.size() - 1) : name;
    const std::wstring table = m_context.Table();
    // The name and the stem are bound texts: a pattern built from them would
    // let the user's brackets and stars change what is matched.
    std::vector<FatherCandidate> candidates;
    {
        // Finds the exact name, or the stem followed by nothing but G and Z: 德公 also finds 德, 德G
        // and 德Z.
        BoundQuery q(*m_context.db,
                     L"SELECT sb_id,sb_min,sb_fuid,sb_yxid,sb_sxid FROM %s WHERE sb_shi=%u AND (sb_min=?1 OR "
                     L"(substr(sb_min,1,length(?2))=?2 AND ltrim(substr(sb_min,length(?2)+1),'GZ')='')) "
                     L"ORDER BY sb_prnord",
                     table.c_str(), elder);
        q.Bind(1, name).Bind(2, stem);
        while (q.Next()) candidates.push_back({q.Int(0), q.Text(1), q.Int(2), q.Int(3), q.Int(4)});
    }
    if (candidates.empty()) {
        AppMessageBox(L"在已录入的宗谱资料中没有找到这个前辈！", MB_OK | MB_ICONWARNING);
        return;
    }
    int chosen = candidates[0].id, lineage = candidates[0].oldLineage;
    if (candidates.size() > 1) {
        PersonRecord unnamed;  // the partial text is not parsed yet: no child name to leave candidates out by
        // Without dialogs the choice counts as cancelled; the dialog then stays open with its
        // fields unchanged.
        chosen = m_context.dialogs ? m_context.dialogs->BindSameName(m_context, candidates, unnamed) : 0;
        if (chosen <= 0) return;
        lineage = m_context.db->QueryIntF(L"SELECT sb_yxid FROM %s WHERE sb_id=%d", table.c_str(), chosen);
    }
    ancestorGeneration = static_cast<int>(elder);
    personGeneration = static_cast<int>(person);
    ancestorId = chosen;
    ancestorLineage = lineage;
    BoundQuery children(*m_context.db, L"SELECT MAX(sb_bei), COUNT(*) FROM %s WHERE sb_fuid=?1", table.c_str());
    children.Bind(1, chosen);
    // MAX is null for an elder without children, so the count is tested before it is used.
    const int highest = children.Next() && children.Int(1) > 0 ? children.Int(0) : 0;
    // A highest relation of 3 gives 20000, and one of 20000 gives 20001.
    joinRelation = highest < 20000 ? 20000 : highest + 1;
    EndDialog(IDOK);
}

int OldTextJoinPointDialog::Run() { return DoModal(IDD_JOIN_POINT); }

bool OldTextJoinPointDialog::OnInitDialog() {
    // The base goes first, setting the edits up before they are filled. A generation of 0 means
    // none and leaves its edit empty.
    JoinPointDialogBase::OnInitDialog();
    if (ancestorGeneration > 0)
        ::SetDlgItemInt(Hwnd(), IDC_JOIN_ELDER_GENERATION, static_cast<UINT>(ancestorGeneration), FALSE);
    ::SetDlgItemTextW(Hwnd(), IDC_JOIN_ELDER_NAME, ancestorName.GetString());
    if (personGeneration > 0)
        ::SetDlgItemInt(Hwnd(), IDC_JOIN_PERSON_GENERATION, static_cast<UINT>(personGeneration), FALSE);
    return true;
}

void OldTextJoinPointDialog::OnOK() {
    const unsigned elder = ElderGeneration(), person = PersonGeneration();
    // A stored 0 would read as "none" at the next prefilling, so neither generation may be 0.
    if (elder == 0 || person == 0) {
        AppMessageBox(L"世数不能为0！", MB_OK | MB_ICONWARNING);
        return;
    }
    if (elder >= person) {
        AppMessageBox(L"当前谱文所对应的世数应大于其前辈的世数！", MB_OK | MB_ICONWARNING);
        return;
    }
    const KString name = GetDlgItemText(IDC_JOIN_ELDER_NAME);
    if (name.IsEmpty()) {
        AppMessageBox(L"请输入其前辈的谱名！", MB_OK | MB_ICONWARNING);
        return;
    }
    ancestorGeneration = static_cast<int>(elder);
    personGeneration = static_cast<int>(person);
    ancestorName = name;
    EndDialog(IDOK);
}

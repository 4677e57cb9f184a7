/*
 * Three list dialogs share a base that draws the list, colours the preview box and holds the
 * text-format rules until WM_DESTROY. Each one fills its list in OnInitDialog and stores a number
 * with every entry; OnSelect turns that number into a preview and enables OK, and OnOK checks it
 * and publishes the answer in public members before closing. CorrectLineageDialog also writes: its
 * OnOK runs MoveUnder, which changes father, names, counts, lineages and print order in one
 * savepoint and leaves the dialog open when it returns false.
 */
#include "lineage/LineageCorrectionDialogs.h"

#include "entry/DataEntryDialog.h"
#include "entry/EntryResources.h"
#include "entry/PersonPreview.h"
#include "framework/KBalloonTip.h"
#include "framework/KDatabase.h"
#include "framework/KString.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "framework/KBusyWnd.h"
#include "lineage/LineageLabels.h"
#include "lineage/LineageResources.h"
#include "lineage/LineageTitles.h"
#include "lineage/PersonDeletion.h"
#include "lineage/RecordEditing.h"
#include "lineage/detail/ListBoxItems.h"
#include "shell/data/PageLinks.h"
#include "textengine/FatherLinking.h"
#include "textengine/KinshipTerms.h"
#include "textengine/LinkingContext.h"
#include "textengine/ParseErrors.h"
#include "textengine/PrintOrder.h"
#include "textengine/TextFormatRules.h"
#include "textengine/BoundQuery.h"

#include <cwctype>
#include <utility>

namespace {

HWND List(HWND dialog) { return ::GetDlgItem(dialog, IDC_LINEAGE_CHOICE_LIST); }

using lineage::detail::AddListItem;

// The number stored with the selected entry. 0 is also a real value here (a taken entry, or index
// 0), so *any alone tells whether something is selected; LB_GETCURSEL gives a negative number when
// nothing is.
int SelectedData(HWND list, bool* any) {
    const int item = static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0));
    *any = item >= 0;
    return item < 0 ? 0 : static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, item, 0));
}

// A person of the table whose father is candidate and whose sb_min is the
// name, or (withMarkers) the name with G or Z.
bool HasChildNamed(const LinkingContext& c, int candidate, const std::wstring& name, bool withMarkers) {
    // For the name "X" the marker form counts children called X, XG or XZ, the other form only X
    // itself. ?3 and ?4 exist only in the marker form and are bound only there.
    BoundQuery q(*c.db,
                 withMarkers ? L"SELECT COUNT(*) FROM %s WHERE sb_fuid=?1 AND sb_min IN (?2,?3,?4)"
                             : L"SELECT COUNT(*) FROM %s WHERE sb_fuid=?1 AND sb_min=?2",
                 c.Table().c_str());
    q.Bind(1, candidate).Bind(2, name);
    if (withMarkers) q.Bind(3, name + L"G").Bind(4, name + L"Z");
    return QueryIntOr(q, 0) > 0;
}

// Drops one trailing G or Z at most: "AG" gives "A", "AGZ" gives "AG", and an empty name comes
// back empty.
std::wstring WithoutMarker(const std::wstring& name) {
    return !name.empty() && (name.back() == L'G' || name.back() == L'Z') ? name.substr(0, name.size() - 1) : name;
}

// A COLORREF is laid out as 0x00BBGGRR, so this is red FF, green FF, blue E1.
constexpr COLORREF kPreviewYellow = 0xE1FFFF;

std::wstring LowerCase(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

}  // namespace

// ---- the preview shared by the dialogs ------------------------------------------

K_BEGIN_MESSAGE_MAP(PersonPreviewDialog, KDialog)
    K_ON_MESSAGE(WM_DRAWITEM, OnDrawListItem)
    K_ON_WM_DESTROY(OnDestroyPreview)
    K_ON_WM_CTLCOLOR(OnPreviewColor)
K_END_MESSAGE_MAP()

void PersonPreviewDialog::PreparePreview() {
    // WM_SETFONT hands over no ownership: the control goes on using m_font's handle, so the object
    // has to stay a member and live as long as the window.
    if (m_font.CreatePointFont(160, L"宋体"))
        ::SendDlgItemMessageW(Hwnd(), IDC_LINEAGE_PREVIEW, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.Font()), FALSE);
    m_brush.Replace(::CreateSolidBrush(kPreviewYellow));
    // m_holdsRules pairs this Acquire with the Release in OnDestroyPreview. It stays false without
    // a database, and a second call takes no second hold.
    if (m_context.db && !m_holdsRules) {
        TextFormatRuleCache::Acquire(*m_context.db);
        m_holdsRules = true;
    }
    ::SendDlgItemMessageW(Hwnd(), IDC_LINEAGE_CHOICE_LIST, LB_SETITEMHEIGHT, 0, 18);
}

void PersonPreviewDialog::ShowPreview(const std::wstring& text) {
    ::SetDlgItemTextW(Hwnd(), IDC_LINEAGE_PREVIEW, text.c_str());
}

LRESULT PersonPreviewDialog::OnDrawListItem(WPARAM, LPARAM lParam) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->CtlType != ODT_LISTBOX) return Default();
    DrawPlainListItem(item, 10);
    return TRUE;
}

void PersonPreviewDialog::OnDestroyPreview() {
    if (m_holdsRules) TextFormatRuleCache::Release();
    m_holdsRules = false;
    Default();
}

// SetBkColor fills behind the characters and the returned brush fills the rest of the box, so both
// need the same yellow. The brush stays owned by m_brush, because Windows does not delete what
// this message returns.
HBRUSH PersonPreviewDialog::OnPreviewColor(HDC dc, HWND control, UINT) {
    if (control == ::GetDlgItem(Hwnd(), IDC_LINEAGE_PREVIEW) && m_brush.Brush()) {
        ::SetBkColor(dc, kPreviewYellow);
        return m_brush.Brush();
    }
    return reinterpret_cast<HBRUSH>(Default());
}

// ---- 132 ------------------------------------------------------------------------

K_BEGIN_MESSAGE_MAP(BindSameNameDialog, PersonPreviewDialog)
    K_ON_CONTROL(LBN_SELCHANGE, IDC_LINEAGE_CHOICE_LIST, OnSelect)
    K_ON_CONTROL(LBN_DBLCLK, IDC_LINEAGE_CHOICE_LIST, OnDoubleClick)
K_END_MESSAGE_MAP()

BindSameNameDialog::BindSameNameDialog(const LinkingContext& context, std::vector<FatherCandidate> candidates,
                                       std::wstring newName)
    : PersonPreviewDialog(context), m_candidates(std::move(candidates)), m_newName(std::move(newName)) {}

bool BindSameNameDialog::OnInitDialog() {
    for (auto [label, id] : {std::pair{&m_warning1, IDC_SAME_NAME_WARNING1}, {&m_warning2, IDC_SAME_NAME_WARNING2}}) {
        label->SubclassWindow(::GetDlgItem(Hwnd(), id), KWindowBase::kPlainObject);
        label->SetTextColor(RGB(255, 0, 0));
        label->SetBackColors(::GetSysColor(COLOR_BTNFACE), CLR_INVALID);
    }
    PreparePreview();
    HWND list = List(Hwnd());
    for (const FatherCandidate& row : m_candidates) {
        // An empty m_newName switches the filter off. The marker form is used, so for a new "X" a
        // candidate with a child XG is left out too.
        if (!m_newName.empty() && HasChildNamed(m_context, row.id, m_newName, true)) continue;
        AddListItem(list, BuildAncestorChain(m_context, row.fatherId) + DisplayNameOf(row.name), row.id);
    }
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), FALSE);
    return KDialog::OnInitDialog();
}

void BindSameNameDialog::OnSelect() {
    bool any = false;
    const int id = SelectedData(List(Hwnd()), &any);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), any);
    ShowPreview(any && id > 0 ? NamedPersonPreview(m_context, id) : std::wstring());
}

// The record editor comes with its own window; until then a double click
// only previews.
void BindSameNameDialog::OnDoubleClick() {
    // The record editor on the candidate; what it saved shows in the preview.
    bool any = false;
    const int id = SelectedData(List(Hwnd()), &any);
    if (any && id > 0) EditPersonRecord(m_context, id, nullptr, nullptr, false);
    OnSelect();
}

void BindSameNameDialog::OnOK() {
    bool any = false;
    const int id = SelectedData(List(Hwnd()), &any);
    if (!any) return;
    if (id == 0) {
        AppMessageBox(L"这个位置已经被其他资料绑定了！", MB_OK | MB_ICONWARNING);
        return;
    }
    chosenId = id;
    EndDialog(IDOK);
}

// ---- 255 ------------------------------------------------------------------------

K_BEGIN_MESSAGE_MAP(ChooseFatherLineageDialog, PersonPreviewDialog)
    K_ON_CONTROL(LBN_SELCHANGE, IDC_LINEAGE_CHOICE_LIST, OnSelect)
K_END_MESSAGE_MAP()

ChooseFatherLineageDialog::ChooseFatherLineageDialog(const LinkingContext& context,
                                                     std::vector<FatherCandidate> candidates)
    : PersonPreviewDialog(context), m_candidates(std::move(candidates)) {}

bool ChooseFatherLineageDialog::OnInitDialog() {
    PreparePreview();
    HWND list = List(Hwnd());
    BoundQuery lineage(*m_context.db, L"SELECT sx_book,sx_name,sx_shi FROM [tblYuanXi] WHERE sx_id=?1");
    for (const FatherCandidate& row : m_candidates) {
        lineage.Reset();
        lineage.Bind(1, row.oldLineage);
        if (!lineage.Next()) continue;
        // The entry carries its index in m_items because an answer needs two numbers, lineage and
        // person. The index is taken before push_back, and the pair is added only when the list
        // accepted the entry, so the next entry's index still equals its slot.
        const int index = AddListItem(
            list,
            FormatLineageLabel(*m_context.db, m_context.Layout(), lineage.Int(0), lineage.Int(2), lineage.Text(1)),
            static_cast<LPARAM>(m_items.size()));
        if (index >= 0) m_items.push_back({row.oldLineage, row.id});
    }
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), FALSE);
    return KDialog::OnInitDialog();
}

void ChooseFatherLineageDialog::OnSelect() {
    bool any = false;
    const int index = SelectedData(List(Hwnd()), &any);
    if (!any || index < 0 || index >= static_cast<int>(m_items.size())) return;
    const int person = m_items[static_cast<size_t>(index)].second;
    BoundQuery q(*m_context.db, L"SELECT sb_min FROM %s WHERE sb_id=?1", m_context.Table().c_str());
    q.Bind(1, person);
    const std::wstring name = q.Next() ? DisplayNameOf(q.Text(0)) : std::wstring();
    ShowPreview(L"【" + name + L"】" + ComposePersonPreview(m_context, person));
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), TRUE);
}

void ChooseFatherLineageDialog::OnOK() {
    bool any = false;
    const int index = SelectedData(List(Hwnd()), &any);
    if (!any || index < 0 || index >= static_cast<int>(m_items.size())) {
        KBalloonTip::Show(List(Hwnd()), L"请从列表中选择正确的世系！", 0);
        return;
    }
    chosenLineage = m_items[static_cast<size_t>(index)].first;
    chosenId = m_items[static_cast<size_t>(index)].second;
    EndDialog(IDOK);
}

// ---- 146 ------------------------------------------------------------------------

K_BEGIN_MESSAGE_MAP(CorrectLineageDialog, PersonPreviewDialog)
    K_ON_CONTROL(LBN_SELCHANGE, IDC_LINEAGE_CHOICE_LIST, OnSelect)
    K_ON_BN_CLICKED(IDC_CORRECT_FIND, OnFind)
    K_ON_MESSAGE(kFindNextMessage, OnFindNext)
K_END_MESSAGE_MAP()

void CorrectLineageDialog::OnFind() {
    // Position -1 stands for a search from the first entry, because OnFindNext starts at position
    // + 1. Without a callback only the focus moves.
    if (findDialog) findDialog(Hwnd(), -1, -1, -1);
    ::SetFocus(List(Hwnd()));
}

// The part of an entry after its last "-> " (the name, its mark and its
// lineage) holds the search text, letter case ignored: the next such entry
// after the position is selected.
LRESULT CorrectLineageDialog::OnFindNext(WPARAM position, LPARAM text) {
    const auto* wanted = reinterpret_cast<const wchar_t*>(text);
    if (!wanted || !*wanted) return -1;
    const std::wstring needle = LowerCase(wanted);
    HWND list = List(Hwnd());
    const int count = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0));
    // WPARAM is unsigned, but the cast brings a passed -1 back, so the loop starts at 0; i >= 0
    // keeps positions below -1 away from the list. The search does not wrap round.
    for (int i = static_cast<int>(position) + 1; i >= 0 && i < count; ++i) {
        std::wstring entry = lineage::detail::ListItemText(list, i);
        // For "A-> B-> C【D】" only "C【D】" is searched, so an ancestor's name gives no hit; 3 is the
        // length of "-> ". An entry with no arrow is searched whole.
        const size_t arrow = entry.rfind(L"-> ");
        if (arrow != std::wstring::npos) entry.erase(0, arrow + 3);
        if (LowerCase(entry).find(needle) == std::wstring::npos) continue;
        ::SendMessageW(list, LB_SETCURSEL, i, 0);
        // LB_SETCURSEL from code sends no LBN_SELCHANGE, so the preview and OK are brought up to
        // date by hand.
        OnSelect();
        return i;
    }
    return -1;
}

CorrectLineageDialog::CorrectLineageDialog(const LinkingContext& context, std::vector<FatherCandidate> candidates,
                                           const PersonRecord& person)
    : PersonPreviewDialog(context), m_candidates(std::move(candidates)), m_person(person) {}

bool CorrectLineageDialog::OnInitDialog() {
    m_origin.SubclassWindow(::GetDlgItem(Hwnd(), IDC_CORRECT_ORIGIN), KWindowBase::kPlainObject);
    m_origin.SetFont(L"黑体", 140, true, false, false);
    m_origin.SetTextColor(RGB(255, 0, 0));
    m_origin.SetBackColors(::GetSysColor(COLOR_BTNFACE), CLR_INVALID);
    const std::wstring name = m_person.sb_min.GetString();
    ::SetWindowTextW(m_origin.Hwnd(),
                     (BuildAncestorChain(m_context, m_person.sb_fuid) + L"【" + DisplayNameOf(name) + L"】").c_str());
    PreparePreview();
    // The titles are held for the whole loop, as GetLineageTitle is called for each candidate;
    // nothing between here and ReleaseLineageTitles returns early.
    AcquireLineageTitles(m_context, true);
    HWND list = List(Hwnd());
    for (const FatherCandidate& row : m_candidates) {
        std::wstring text = BuildAncestorChain(m_context, row.fatherId) + DisplayNameOf(row.name);
        LPARAM data = row.id;
        // A candidate with a child of exactly this name stays in the list, marked as taken, with 0
        // in place of its id. The person's present father is marked too if he is a candidate,
        // since the person himself is that child. OnSelect still enables OK for such an entry, so
        // that OnOK can say why it is refused.
        if (HasChildNamed(m_context, row.id, name, false)) {
            text += L" (已有资料与其绑定)";
            data = 0;
        }
        const int lineage = m_context.db->QueryIntF(L"SELECT %s FROM %s WHERE sb_id=%d", m_context.LineageColumn(),
                                                    m_context.Table().c_str(), row.id);
        KString title;
        GetLineageTitle(lineage, 0, title, nullptr);
        std::wstring plain = title.GetString();
        std::erase(plain, L'\x3000');
        if (!plain.empty()) text += L"【" + plain + L"】";
        AddListItem(list, text, data);
    }
    ReleaseLineageTitles();
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), FALSE);
    return KDialog::OnInitDialog();
}

void CorrectLineageDialog::OnSelect() {
    bool any = false;
    const int id = SelectedData(List(Hwnd()), &any);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), any);
    ShowPreview(any && id > 0 ? NamedPersonPreview(m_context, id, true) : std::wstring());
}

void CorrectLineageDialog::OnOK() {
    bool any = false;
    const int candidate = SelectedData(List(Hwnd()), &any);
    if (!any) return;
    if (candidate == 0) {
        AppMessageBox(L"这个位置已经被其他资料绑定了！", MB_OK | MB_ICONWARNING);
        return;
    }
    if (!MoveUnder(candidate)) return;
    newFather = candidate;
    EndDialog(IDOK);
}

// The subtree check comes before the savepoint, the relation and rank checks inside it. The writes
// follow in a fixed order: the person's row, the fathers' child counts, the old lineage, the
// lineage, the print order, and last what refers to him. By the time the lineage is looked for,
// his row already holds the new father and generation.
bool CorrectLineageDialog::MoveUnder(int candidate) {
    const LinkingContext& c = m_context;
    const std::wstring t = c.Table();
    const int personId = m_person.sb_id;
    // The person's own line never takes him: he would be his own ancestor.
    for (int id : SubtreeIds(c, personId))
        if (id == candidate) {
            AppMessageBox(L"不能把该人移到他自己或他的后代之下！", MB_OK | MB_ICONWARNING);
            return false;
        }
    // ResolveRelationFromFather below can report a failed save, so the savepoint has to be open
    // before it runs.
    KTransaction unit(*c.db, KTransaction::Savepoint);
    if (!unit.IsOpen()) return false;
    // Starts as the stored relation. Both checks below get its address and may replace it, so
    // generation, print order and sb_bei use the value after them.
    short code = m_person.sb_bei;
    const std::wstring bare = WithoutMarker(m_person.sb_min.GetString());
    // A refusal is also the id of its message in the string table; kErrSaveFailed is the exception
    // and has a message of its own.
    if (const int refusal = ResolveRelationFromFather(c, candidate, bare.c_str(), &code)) {
        if (refusal == kErrSaveFailed) {
            AppMessageBoxId(IDS_RENAME_UPDATE_FAILED, MB_OK | MB_ICONWARNING);
            return false;
        }
        KString text;
        text.LoadString(static_cast<UINT>(refusal));
        AppMessageBox(text.GetString(), MB_OK | MB_ICONWARNING);
        return false;
    }
    if (!CheckSiblingRank(c, candidate, KString(bare.c_str()), &code)) return false;

    BoundQuery father(*c.db, L"SELECT sb_shi, sb_min, sb_yxid FROM %s WHERE sb_id=?1", t.c_str());
    father.Bind(1, candidate);
    if (!father.Next()) return false;
    const int generation = father.Int(0) + RelationGenerationStep(code);
    const int candidateOldLineage = father.Int(2);
    KString fatherName(father.Text(1).c_str());
    KString personName = m_person.sb_min;
    // Codes 100 to 199 keep both names as stored. For the others both are brought to display form
    // before SyncHonorificSuffixes gets them, and the update stores the results.
    if (code < 100 || code > 199) {
        KString shownFather, shownPerson;
        DisplayName(shownFather, fatherName);
        DisplayName(shownPerson, personName);
        fatherName = shownFather;
        personName = shownPerson;
        SyncHonorificSuffixes(c, candidate, fatherName, personName);
    }
    // The new place in the print order is taken while the person still
    // stands under his old father: afterwards he would count as a sibling
    // of his own block.
    const int target = NextChildPrintOrder(c, candidate, code);
    // The old values are needed after the row is overwritten, to decide which counts and lineages
    // move. The lineage is read from the table while it is still the old one.
    const int oldFather = m_person.sb_fuid;
    const int oldOldLineage = m_person.sb_yxid;
    const int oldLineage = c.db->QueryIntF(L"SELECT sb_sxid FROM %s WHERE sb_id=%d", t.c_str(), personId);
    const int oldGeneration = m_person.sb_shi;
    bool ok = false;
    {
        BoundQuery update(*c.db,
                          L"UPDATE %s SET sb_min=?1, sb_fu=?2, sb_fuid=?3, sb_bei=?4, sb_shi=?5, sb_detail=-1 "
                          L"WHERE sb_id=?6",
                          t.c_str());
        update.Bind(1, personName.GetString()).Bind(2, fatherName.GetString()).Bind(3, candidate).Bind(4, code);
        update.Bind(5, generation).Bind(6, personId);
        ok = update.Run();
    }
    // A root has no father to count down. Each step runs only while ok holds, so the first failure
    // stops the rest. If old and new father are the same person, -1 and +1 cancel out.
    if (oldFather > 0)
        ok = ok && c.db->ExecF(L"UPDATE %s SET sb_children=sb_children-1 WHERE sb_id=%d", t.c_str(), oldFather);
    ok = ok && c.db->ExecF(L"UPDATE %s SET sb_children=sb_children+1 WHERE sb_id=%d", t.c_str(), candidate);
    // A write that failed: the unit rolls everything back when it goes.
    const auto failed = [] {
        AppMessageBoxId(IDS_RENAME_UPDATE_FAILED, MB_OK | MB_ICONWARNING);
        return false;
    };
    if (!ok) return failed();

    if (c.hasOldLineages) {
        const int oldFatherOldLineage =
            oldFather > 0 ? c.db->QueryIntF(L"SELECT sb_yxid FROM %s WHERE sb_id=%d", t.c_str(), oldFather) : -1;
        // He takes the new father's old lineage only if he shared his old father's. Person 4, old
        // father 4, candidate 7: he becomes 7, lineage 4 loses one and 7 gains one. A person with
        // 5 under a father with 4 keeps 5.
        if (oldFatherOldLineage == oldOldLineage && candidateOldLineage != oldOldLineage) {
            if (c.oldLineageArrangement)
                ok = c.db->ExecF(L"UPDATE %s SET sb_yxid=%d,sb_shizu=%d WHERE sb_id=%d", t.c_str(), candidateOldLineage,
                                 candidateOldLineage, personId);
            else
                ok = c.db->ExecF(L"UPDATE %s SET sb_yxid=%d WHERE sb_id=%d", t.c_str(), candidateOldLineage, personId);
            ok = ok && c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples-1 WHERE sx_id=%d", oldOldLineage) &&
                 c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", candidateOldLineage);
            if (!ok || !PropagateOldLineage(c, 0, personId, oldOldLineage, candidateOldLineage)) return failed();
        }
    }
    if (!c.oldLineageArrangement) {
        AcquireLineageTitles(c, true);
        int shizu = c.db->QueryIntF(L"SELECT sb_shizu FROM %s WHERE sb_id=%d", t.c_str(), personId);
        const int lineage = FindOrCreatePersonLineage(c, generation, personId, shizu, 0);
        // A changed generation alone is reason enough to go on, since the branch below him depends
        // on it too. The head counts further down move only when the lineage itself differs.
        if (lineage > 0 && (lineage != oldLineage || generation != oldGeneration)) {
            ok = c.db->ExecF(L"UPDATE %s SET sb_sxid=%d,sb_shizu=%d WHERE sb_id=%d", t.c_str(), lineage, shizu,
                             personId);
            if (ok) {
                // Not cancellable: a stop halfway would leave descendants in the old place.
                KBusyWnd busy;
                busy.Show(false, L"正在修正世系，请稍候...");
                ok = PropagateLineage(c, generation, personId, &busy);
            }
            // If the old lineage's row is gone after this, the count-down below matches no row,
            // which SQL does not treat as an error.
            ok = ok && DeleteEmptyLineages(c, -1, oldLineage);
            if (ok && lineage != oldLineage)
                ok = c.db->ExecF(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples-1 WHERE sx_id=%d", oldLineage) &&
                     c.db->ExecF(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", lineage);
        }
        // Released before either failure return, so that neither leaves the titles held.
        ReleaseLineageTitles();
        if (lineage <= 0) {
            AppMessageBox(L"无法为该人找到或建立世系，世系没有修正！", MB_OK | MB_ICONWARNING);
            return false;
        }
        if (!ok) return failed();
    }
    ok = MoveSubtreePrintOrder(c, personId, target);
    // Rows whose sb_detail names this person are cut loose: one with sb_bx 2 becomes 1, one with
    // sb_bx 0 keeps 0, and both get sb_detail -1.
    ok = ok && MarkPageLinksStale(*c.db, c.table.GetString()) &&
         c.db->ExecF(L"UPDATE %s SET sb_detail=-1,sb_bx=1 WHERE sb_detail=%d AND sb_bx=2", t.c_str(), personId) &&
         c.db->ExecF(L"UPDATE %s SET sb_detail=-1 WHERE sb_detail=%d AND sb_bx<>2", t.c_str(), personId);
    return ok && unit.Commit() ? true : failed();
}

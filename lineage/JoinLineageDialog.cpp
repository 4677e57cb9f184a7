/*
 * Lets the user pick a detached lineage, computes the groups it could be joined to, and performs
 * the join for a full match. Choosing a lineage rebuilds m_groups and the second list together,
 * and each entry there carries its index into m_groups, so the two must be cleared and filled as a
 * pair. The join button follows the selected group, and a successful join empties the group side
 * again.
 */
#include "lineage/JoinLineageDialog.h"

#include "framework/KSystem.h"
#include "lineage/LineageResources.h"
#include "lineage/detail/ListBoxItems.h"

namespace {

using lineage::detail::AddListItem;

constexpr int kItemHeight = 18;

}  // namespace

K_BEGIN_MESSAGE_MAP(JoinLineageDialog, KDialog)
    K_ON_CONTROL(LBN_SELCHANGE, IDC_JOIN_DETACHED, OnLineageChosen)
    K_ON_CONTROL(LBN_SELCHANGE, IDC_JOIN_GROUPS, OnGroupChosen)
K_END_MESSAGE_MAP()

int JoinLineageDialog::Run() { return DoModal(IDD_JOIN_LINEAGE); }

bool JoinLineageDialog::OnInitDialog(LPARAM initParam) {
    HWND lineages = ::GetDlgItem(Hwnd(), IDC_JOIN_DETACHED);
    for (int id : {IDC_JOIN_DETACHED, IDC_JOIN_GROUPS})
        ::SendMessageW(::GetDlgItem(Hwnd(), id), LB_SETITEMHEIGHT, 0, kItemHeight);
    // The lineage id is stored as item data, where ChosenLineage finds it.
    for (const auto& [id, label] : DetachedLineages(m_context)) AddListItem(lineages, label, id);
    // The view of the matches (257) is not part of this window yet.
    for (int id : {IDOK, IDC_JOIN_SHOW_MATCH}) ::EnableWindow(::GetDlgItem(Hwnd(), id), FALSE);
    return KDialog::OnInitDialog(initParam);
}

// Gives -1 when nothing is selected, which callers reject with the same test as any id that is not
// positive.
int JoinLineageDialog::ChosenLineage() const {
    HWND lineages = ::GetDlgItem(Hwnd(), IDC_JOIN_DETACHED);
    const auto at = ::SendMessageW(lineages, LB_GETCURSEL, 0, 0);
    return at < 0 ? -1 : static_cast<int>(::SendMessageW(lineages, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

void JoinLineageDialog::OnLineageChosen() {
    HWND groups = ::GetDlgItem(Hwnd(), IDC_JOIN_GROUPS);
    HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    ::SendMessageW(groups, LB_RESETCONTENT, 0, 0);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), FALSE);
    // The old groups go before the new search, so if no lineage is chosen the list stays empty.
    m_groups.clear();
    const int lineage = ChosenLineage();
    // The search also sets m_roots, which the match rate texts below need, so it has to run before
    // the list is filled.
    if (lineage > 0) m_groups = ComputeJoinCandidates(m_context, lineage, &m_roots);
    for (size_t i = 0; i < m_groups.size(); ++i)
        AddListItem(groups, m_groups[i]->label + MatchRateText(*m_groups[i], m_roots), static_cast<LPARAM>(i));
    ::SetCursor(previous);
}

void JoinLineageDialog::OnGroupChosen() {
    HWND groups = ::GetDlgItem(Hwnd(), IDC_JOIN_GROUPS);
    const auto at = ::SendMessageW(groups, LB_GETCURSEL, 0, 0);
    // The test of the selection comes first because an index of -1 must not reach m_groups.
    const bool full =
        at >= 0 &&
        m_groups[static_cast<size_t>(::SendMessageW(groups, LB_GETITEMDATA, static_cast<WPARAM>(at), 0))]->fullMatch;
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), full ? TRUE : FALSE);
}

void JoinLineageDialog::OnOK() {
    HWND groups = ::GetDlgItem(Hwnd(), IDC_JOIN_GROUPS);
    const auto at = ::SendMessageW(groups, LB_GETCURSEL, 0, 0);
    const int lineage = ChosenLineage();
    if (at < 0 || lineage <= 0) return;
    const JoinCandidateGroup& group =
        *m_groups[static_cast<size_t>(::SendMessageW(groups, LB_GETITEMDATA, static_cast<WPARAM>(at), 0))];
    // Repeats the condition behind the enabled button, so a partial match is never joined even if
    // the command arrives another way.
    if (!group.fullMatch) return;
    std::wstring warning;
    if (!JoinDetachedLineage(m_context, lineage, group, &warning)) {
        // A failure may come without a text; then no message is shown here.
        if (!warning.empty()) AppMessageBox(warning.c_str(), MB_OK | MB_ICONWARNING);
        return;  // the lists stay as they were
    }
    // Stays set for the life of the dialog, so Joined still reports the change if the user then
    // closes it by cancelling.
    m_joined = true;
    HWND lineages = ::GetDlgItem(Hwnd(), IDC_JOIN_DETACHED);
    ::SendMessageW(lineages, LB_DELETESTRING, static_cast<WPARAM>(::SendMessageW(lineages, LB_GETCURSEL, 0, 0)), 0);
    ::SendMessageW(groups, LB_RESETCONTENT, 0, 0);
    // This destroys the group that the local reference points to, so it must come after the join
    // and nothing below may use group.
    m_groups.clear();
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), FALSE);
}

/*
 * Runs the two modal questions asked when a person is split off from his lineage, and leaves the
 * answer in a public field the caller reads after IDOK. The placement dialog turns a radio pair
 * into 1 or 0. The target dialog fills its combo box once, then works as a chain: choosing a
 * lineage fills the member list, and choosing a member shows that person's text. Database ids
 * travel as item data of the combo and list entries, so nothing here maps a row position back to
 * an id.
 */
#include "lineage/SplitDialogs.h"

#include "entry/PersonPreview.h"
#include "framework/KBalloonTip.h"
#include "lineage/LineageLabels.h"
#include "lineage/LineageResources.h"
#include "textengine/LinkingContext.h"
#include "textengine/BoundQuery.h"

namespace {

// Serves combo and list boxes alike, since CB_ERR and LB_ERR are both -1. Without a selection the
// result is -1, which callers test before using it as an id.
int SelectedData(HWND control, UINT getSelection, UINT getData) {
    const LRESULT item = ::SendMessageW(control, getSelection, 0, 0);
    return item < 0 ? -1 : static_cast<int>(::SendMessageW(control, getData, static_cast<WPARAM>(item), 0));
}

}  // namespace

// ---- 295 ----------------------------------------------------------------------------

K_BEGIN_MESSAGE_MAP(SplitPlacementDialog, KDialog)
K_END_MESSAGE_MAP()

bool SplitPlacementDialog::OnInitDialog() {
    ::CheckRadioButton(Hwnd(), IDC_SPLIT_FIRST, IDC_SPLIT_OTHER, firstColumn ? IDC_SPLIT_FIRST : IDC_SPLIT_OTHER);
    return KDialog::OnInitDialog();
}

void SplitPlacementDialog::OnOK() {
    firstColumn = ::IsDlgButtonChecked(Hwnd(), IDC_SPLIT_FIRST) == BST_CHECKED ? 1 : 0;
    EndDialog(IDOK);
}

// ---- 1018 ---------------------------------------------------------------------------

K_BEGIN_MESSAGE_MAP(SplitTargetDialog, KDialog)
    K_ON_BN_CLICKED(IDC_SPLIT_FIRST, OnChooseNew)
    K_ON_BN_CLICKED(IDC_SPLIT_OTHER, OnChooseOther)
    K_ON_CONTROL(CBN_SELCHANGE, IDC_SPLIT_LINEAGES, OnLineageChanged)
    K_ON_CONTROL(LBN_SELCHANGE, IDC_SPLIT_MEMBERS, OnMemberChanged)
K_END_MESSAGE_MAP()

bool SplitTargetDialog::OnInitDialog() {
    HWND combo = ::GetDlgItem(Hwnd(), IDC_SPLIT_LINEAGES);
    ::SendMessageW(combo, CB_SETITEMHEIGHT, 0, 16);
    ::SendDlgItemMessageW(Hwnd(), IDC_SPLIT_MEMBERS, LB_SETITEMHEIGHT, 0, 16);
    // Restricting the query to sx_shi equal to the person's start generation keeps lineages that
    // begin elsewhere out of the choice.
    BoundQuery lineages(*m_context.db,
                        L"SELECT sx_id,sx_book,sx_name FROM [tblYuanXi] WHERE sx_shi=?1 ORDER BY sx_book,sx_id");
    lineages.Bind(1, m_startGeneration);
    while (lineages.Next()) {
        const std::wstring label =
            FormatLineageLabel(*m_context.db, m_context.Layout(), lineages.Int(1), m_startGeneration, lineages.Text(2));
        const LRESULT item = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        // The index comes from the message and not from a counter, because a sorting box may
        // insert the label elsewhere. A failed insert gives a negative index and gets no data.
        if (item >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), lineages.Int(0));
    }
    ::CheckRadioButton(Hwnd(), IDC_SPLIT_FIRST, IDC_SPLIT_OTHER, IDC_SPLIT_FIRST);
    EnableOtherLineage(false);
    return KDialog::OnInitDialog();
}

// Disabling leaves the combo's selection in place, so switching back finds the earlier choice.
// That is why OnOK goes by the radio button and not by what the combo holds.
void SplitTargetDialog::EnableOtherLineage(bool enable) {
    for (int id :
         {IDC_SPLIT_LINEAGES, IDC_SPLIT_LINEAGE_LABEL, IDC_SPLIT_MEMBER_LABEL, IDC_SPLIT_MEMBERS, IDC_SPLIT_TEXT})
        ::EnableWindow(::GetDlgItem(Hwnd(), id), enable ? TRUE : FALSE);
}

void SplitTargetDialog::OnLineageChanged() {
    ::SetDlgItemTextW(Hwnd(), IDC_SPLIT_TEXT, L"");
    HWND list = ::GetDlgItem(Hwnd(), IDC_SPLIT_MEMBERS);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // Text and list were emptied first, so an early return here cannot leave members of the
    // previous lineage on view.
    const int lineage = SelectedData(::GetDlgItem(Hwnd(), IDC_SPLIT_LINEAGES), CB_GETCURSEL, CB_GETITEMDATA);
    if (lineage < 0) return;
    // The first column: the persons of the lineage at its start generation.
    BoundQuery members(*m_context.db, L"SELECT sb_id, sb_min FROM %s WHERE sb_yxid=?1 AND sb_shi=?2 ORDER BY sb_id",
                       m_context.Table().c_str());
    members.Bind(1, lineage).Bind(2, m_startGeneration);
    while (members.Next()) {
        const std::wstring name = DisplayNameOf(members.Text(1));
        const LRESULT item = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (item >= 0) ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(item), members.Int(0));
    }
}

void SplitTargetDialog::OnMemberChanged() {
    const int person = SelectedData(::GetDlgItem(Hwnd(), IDC_SPLIT_MEMBERS), LB_GETCURSEL, LB_GETITEMDATA);
    ShowPersonText(m_context, person, ::GetDlgItem(Hwnd(), IDC_SPLIT_TEXT), true);
}

void SplitTargetDialog::OnOK() {
    if (::IsDlgButtonChecked(Hwnd(), IDC_SPLIT_OTHER) == BST_CHECKED) {
        HWND combo = ::GetDlgItem(Hwnd(), IDC_SPLIT_LINEAGES);
        const int lineage = SelectedData(combo, CB_GETCURSEL, CB_GETITEMDATA);
        if (lineage < 0) {
            // Returning without EndDialog keeps the dialog open, with the balloon on the combo box
            // that still needs a choice.
            KBalloonTip::Show(combo, L"请选择要转入到的世系！", 0);
            return;
        }
        target = lineage;
    } else {
        target = -1;
    }
    EndDialog(IDOK);
}

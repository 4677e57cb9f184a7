/*
 * Lets the user reorder the rows of MZHHORD in a list box that serves as the working copy. Fill
 * loads it from the database, the move buttons change only the list, and OnOK reads the row ids
 * back in list order and stores their places.
 */
#include "shell/NameOrderDialog.h"

#include "framework/KListControls.h"
#include "framework/KSystem.h"
#include "shell/LayoutSheetControls.h"
#include "shell/ShellResources.h"

K_BEGIN_MESSAGE_MAP(NameOrderDialog, KDialog)
    K_ON_BN_CLICKED(IDC_NAME_ORDER_RESET, Fill)
    K_ON_BN_CLICKED(IDC_NAME_ORDER_UP, MoveUp)
    K_ON_BN_CLICKED(IDC_NAME_ORDER_DOWN, MoveDown)
K_END_MESSAGE_MAP()

int NameOrderDialog::Run() { return DoModal(IDD_NAME_ORDER); }

bool NameOrderDialog::OnInitDialog() {
    ::SendDlgItemMessageW(Hwnd(), IDC_NAME_ORDER_LIST, LB_SETITEMHEIGHT, 0, 18);
    Fill();
    return true;
}

void NameOrderDialog::Fill() {
    // Rows with equal po_order fall back to id, so the list order is the same at each load.
    layoutsheet::FillRowList(::GetDlgItem(Hwnd(), IDC_NAME_ORDER_LIST), m_db,
                             L"SELECT id, po_name FROM [MZHHORD] ORDER BY po_order, id");
}

void NameOrderDialog::MoveUp() { KListBox(::GetDlgItem(Hwnd(), IDC_NAME_ORDER_LIST)).MoveSelectionUp(); }
void NameOrderDialog::MoveDown() { KListBox(::GetDlgItem(Hwnd(), IDC_NAME_ORDER_LIST)).MoveSelectionDown(); }

void NameOrderDialog::OnOK() {
    // All rows or none: a half-written order would leave two kinds at one
    // place.
    if (!layoutsheet::StoreRowOrder(m_db, L"UPDATE [MZHHORD] SET po_order=?1 WHERE id=?2",
                                    layoutsheet::ListItemIds(::GetDlgItem(Hwnd(), IDC_NAME_ORDER_LIST)))) {
        AppMessageBox(L"名字号讳的打印顺序保存失败，请重试！", MB_ICONWARNING);
        return;
    }
    // Reached only after the store succeeded; after a failure the dialog stays open with the moves
    // still in the list.
    EndDialog(IDOK);
}

/*
 * Lets the user pick one of the genealogies found on disk, or add one, and opens it in the
 * session. The scan fills m_entries, and each combo item carries its index into that vector. OK
 * follows the index back to the path; the result of opening decides whether the dialog ends or
 * stays.
 */
#include "shell/GenealogyChooserDialog.h"

#include "framework/KPictureControl.h"
#include "framework/KSystem.h"
#include "shell/ShellResources.h"
#include "shell/GenealogyAdding.h"
#include "shell/data/GenealogySession.h"
#include "shell/UpgradeBusyWindow.h"

K_BEGIN_MESSAGE_MAP(GenealogyChooserDialog, KDialog)
    K_ON_COMMAND(IDC_ADD_GENEALOGY, OnAddGenealogy)
K_END_MESSAGE_MAP()

bool GenealogyChooserDialog::OnInitDialog() {
    SetPictureFromResource(::GetDlgItem(Hwnd(), IDC_CHOOSER_BANNER), L"GIF", IDR_CHOOSER_BANNER, true,
                           RGB(128, 128, 128));
    HWND list = ::GetDlgItem(Hwnd(), IDC_GENEALOGY_LIST);
    {
        // The busy window covers the scan only and is closed before the list is filled.
        UpgradeBusyWindow busy;
        m_entries = ScanGenealogies(GenealogyFolder().GetString(), 0, &busy);
        busy.Close();
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const int item = static_cast<int>(
            ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_entries[i].name.GetString())));
        ::SendMessageW(list, CB_SETITEMDATA, item, static_cast<LPARAM>(i));
    }
    // The current genealogy's entry by its exact name (the combo's own search
    // ignores case), else the first.
    int selected = 0;
    for (int item = 0, count = static_cast<int>(::SendMessageW(list, CB_GETCOUNT, 0, 0)); item < count; ++item) {
        const auto index = static_cast<size_t>(::SendMessageW(list, CB_GETITEMDATA, item, 0));
        if (index < m_entries.size() && !m_session.name.IsEmpty() && m_entries[index].name == m_session.name) {
            selected = item;
            break;
        }
    }
    // With no entries nothing is selected and OK is disabled until one is added.
    if (!m_entries.empty()) ::SendMessageW(list, CB_SETCURSEL, selected, 0);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), !m_entries.empty());
    return KDialog::OnInitDialog();
}

void GenealogyChooserDialog::OnOK() {
    HWND list = ::GetDlgItem(Hwnd(), IDC_GENEALOGY_LIST);
    const int item = static_cast<int>(::SendMessageW(list, CB_GETCURSEL, 0, 0));
    if (item < 0) return;
    const auto index = static_cast<size_t>(::SendMessageW(list, CB_GETITEMDATA, item, 0));
    // Also catches CB_ERR, which becomes a huge value when cast to size_t.
    if (index >= m_entries.size()) return;
    switch (OpenGenealogy(m_session, m_entries[index].path.GetString())) {
    case 0:
        // Written only after a successful opening; it replaces the count that AddGenealogy raised
        // and includes the entries added here.
        m_session.genealogyCount = static_cast<int>(m_entries.size());
        EndDialog(IDOK);
        break;
    case 1:
        AppMessageBox(L"输入的口令错误，无法打开宗谱！系统自动退出！", MB_ICONSTOP);
        EndDialog(IDCANCEL);
        break;
    default:
        break;  // not opened: the dialog stays
    }
}

void GenealogyChooserDialog::OnAddGenealogy() {
    AddedGenealogy added;
    if (!AddGenealogy(m_session, &added)) return;
    HWND list = ::GetDlgItem(Hwnd(), IDC_GENEALOGY_LIST);
    // Entries are only appended after the scan, so the indexes held by older items stay valid. The
    // path comes first in the entry.
    m_entries.push_back({added.path, added.name});
    const int item =
        static_cast<int>(::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(added.name.GetString())));
    // If the combo refuses the item, the entry stays in m_entries but cannot be chosen.
    if (item < 0) return;
    ::SendMessageW(list, CB_SETITEMDATA, item, static_cast<LPARAM>(m_entries.size() - 1));
    ::SendMessageW(list, CB_SETCURSEL, item, 0);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDOK), TRUE);
}

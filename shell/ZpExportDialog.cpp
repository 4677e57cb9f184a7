/*
 * Lets the user pick volumes, front-matter kinds, ordering and a target file, and runs the export
 * from them. OnInitDialog fills the controls from the open genealogy; from then on the controls
 * hold the state, apart from the path, which is kept in m_path and mirrored to its text field. On
 * OK, Choice reads the controls into a ZpExportChoice, ExportZpDocument settles what happens to an
 * existing file, and ExportToZpDocument does the writing. The outcome comes back as one message.
 */
#include "shell/ZpExportDialog.h"

#include "framework/KDatabase.h"
#include "framework/KFileDialogs.h"
#include "framework/KGdi.h"
#include "framework/KPathHelpers.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "lineage/VolumeNames.h"
#include "shell/ShellResources.h"
#include "shell/data/GenealogySession.h"

#include <string>

namespace {

// The boxes of the front-matter kinds, in the order of kZpFrontMatterKinds.
const int kFrontMatterBoxes[4] = {IDC_ZP_EXPORT_PREFACES, IDC_ZP_EXPORT_PHOTOS, IDC_ZP_EXPORT_GRAVE_MAPS,
                                  IDC_ZP_EXPORT_ORIGIN_CHARTS};

}  // namespace

K_BEGIN_MESSAGE_MAP(ZpExportDialog, KDialog)
    K_ON_BN_CLICKED(IDC_ZP_EXPORT_CHOOSE, OnChooseTarget)
    K_ON_MESSAGE(KM_LINKCLICKED, OnLinkClicked)
K_END_MESSAGE_MAP()

int ZpExportDialog::Run() { return DoModal(IDD_ZP_EXPORT); }

// m_volumes has to be attached to its list before FillVolumes, which adds rows through its window
// handle.
bool ZpExportDialog::OnInitDialog(LPARAM initParam) {
    KDialog::OnInitDialog(initParam);
    HWND order = ::GetDlgItem(Hwnd(), IDC_ZP_EXPORT_ORDER);
    const wchar_t* orders[] = {L"按打印顺序导出", L"按录入顺序导出"};
    // The item data, 0 for print order and 1 for entry order, is what Choice tests, so the meaning
    // of an entry does not hang on its position in the list.
    for (int i = 0; i < 2; ++i) {
        const LRESULT item = ::SendMessageW(order, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(orders[i]));
        ::SendMessageW(order, CB_SETITEMDATA, item, i);
    }
    ::SendMessageW(order, CB_SETCURSEL, 0, 0);

    // The proposed name is made fit for a file name first, because the genealogy's name may hold
    // characters such as "/" or ":".
    m_path = MakeFullPath(ZpProposedFileName(static_cast<const wchar_t*>(m_session.name)).c_str());
    ::SetDlgItemTextW(Hwnd(), IDC_ZP_EXPORT_PATH, m_path);

    m_volumes.Attach(::GetDlgItem(Hwnd(), IDC_ZP_EXPORT_VOLUMES));
    FillVolumes();
    EnableFrontMatter();
    for (KHyperLink* link : {&m_checkAll, &m_checkNone}) link->SetNotifyMessage(KM_LINKCLICKED);
    m_checkAll.SubclassWindow(::GetDlgItem(Hwnd(), IDC_ZP_EXPORT_CHECK_ALL), KWindowBase::kPlainObject);
    m_checkNone.SubclassWindow(::GetDlgItem(Hwnd(), IDC_ZP_EXPORT_CHECK_NONE), KWindowBase::kPlainObject);
    return true;
}

void ZpExportDialog::FillVolumes() {
    KDatabase& db = m_session.database;
    // Offers the volumes that have at least one lineage with sx_zhi above 0, each of them once. If
    // the statement cannot be prepared, the list stays empty.
    KStatement books(db.PrepareF(L"SELECT DISTINCT sx_book FROM [%s] WHERE sx_zhi>0 ORDER BY sx_book",
                                 static_cast<const wchar_t*>(m_session.lineageTable)));
    HWND list = m_volumes.Hwnd();
    while (books && sqlite3_step(books.Get()) == SQLITE_ROW) {
        const int bkid = sqlite3_column_int(books.Get(), 0);
        const std::wstring name = GetVolumeName(db, bkid);
        const LRESULT item = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // The bkid travels as item data because the row shows just the name, and Choice needs the
        // number. A negative result means the row was not added, so there is nothing to attach it
        // to.
        if (item >= 0) ::SendMessageW(list, LB_SETITEMDATA, item, bkid);
    }
}

void ZpExportDialog::EnableFrontMatter() {
    for (int i = 0; i < 4; ++i) {
        // A kind whose records table has no rows is greyed out, and Choice then treats it as not
        // chosen.
        const int count =
            m_session.database.QueryIntF(L"SELECT COUNT(rec_id) FROM [%s]", kZpFrontMatterKinds[i].records);
        ::EnableWindow(::GetDlgItem(Hwnd(), kFrontMatterBoxes[i]), count >= 1);
    }
}

ZpExportChoice ZpExportDialog::Choice() const {
    ZpExportChoice choice;
    choice.path = static_cast<const wchar_t*>(m_path);
    // A disabled box counts as unchecked whatever mark it shows, so an empty front-matter kind
    // cannot enter the choice.
    auto checked = [this](int id) {
        return ::IsWindowEnabled(::GetDlgItem(Hwnd(), id)) && ::IsDlgButtonChecked(Hwnd(), id) == BST_CHECKED;
    };
    for (int i = 0; i < 4; ++i) choice.*kZpFrontMatterKinds[i].chosen = checked(kFrontMatterBoxes[i]);
    choice.generationFirst = checked(IDC_ZP_EXPORT_BY_GENERATION);
    choice.fatherLinks = checked(IDC_ZP_EXPORT_FATHER_LINKS);
    HWND order = ::GetDlgItem(Hwnd(), IDC_ZP_EXPORT_ORDER);
    const LRESULT chosenOrder = ::SendMessageW(order, CB_GETCURSEL, 0, 0);
    // With no selection CB_GETCURSEL returns -1; that falls back to print order and avoids asking
    // for the data of an entry that does not exist.
    choice.entryOrder = chosenOrder >= 0 && ::SendMessageW(order, CB_GETITEMDATA, chosenOrder, 0) == 1;
    HWND list = m_volumes.Hwnd();
    for (int i = 0, n = static_cast<int>(::SendMessageW(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
        if (m_volumes.GetCheck(i) == KCheckListBox::kChecked)
            choice.volumes.push_back(static_cast<int>(::SendMessageW(list, LB_GETITEMDATA, i, 0)));
    return choice;
}

void ZpExportDialog::OnChooseTarget() {
    const KString chosen =
        ShowSaveFileDialog(Hwnd(), L"翎帆宗谱专用文档|*.ZP||", m_session.name, L"ZP", L"导出的资料保存到...");
    // An empty result leaves the earlier target in place.
    if (chosen.IsEmpty()) return;
    m_path = chosen;
    ::SetDlgItemTextW(Hwnd(), IDC_ZP_EXPORT_PATH, m_path);
}

LRESULT ZpExportDialog::OnLinkClicked(WPARAM id, LPARAM) {
    if (id == IDC_ZP_EXPORT_CHECK_ALL || id == IDC_ZP_EXPORT_CHECK_NONE)
        m_volumes.CheckAll(id == IDC_ZP_EXPORT_CHECK_ALL);
    return 0;
}

void ZpExportDialog::OnOK() { ExportZpDocument(); }

void ZpExportDialog::ExportZpDocument() {
    // The choice is taken once, so the checks, the question about overwriting and the export work
    // from the same values.
    const ZpExportChoice choice = Choice();
    if (!choice.AnyFrontMatter() && choice.volumes.empty()) {
        AppMessageBox(L"请选择要导出的内容！", MB_ICONWARNING);
        return;
    }
    const DWORD attributes = ::GetFileAttributesW(choice.path.c_str());
    // INVALID_FILE_ATTRIBUTES is taken to mean that the path is free. For an existing one the user
    // is asked first, and No returns to the dialog with nothing changed.
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        const std::wstring question = L"“" + choice.path + L"”文件已经存在，覆盖它吗？";
        if (AppMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        // The old file is removed before the export starts. A directory of that name is turned
        // away without trying to delete it, and a file that cannot be deleted, for instance
        // because it is open elsewhere, ends with the same message.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !::DeleteFileW(choice.path.c_str())) {
            AppMessageBox(L"创建文档失败，无法导出数据！", MB_ICONWARNING);
            return;
        }
    }
    ZpExportOutcome outcome;
    {
        // The block ends the wait cursor before a message box appears.
        KWaitCursor wait;
        outcome = ExportToZpDocument(m_session, choice);
    }
    switch (outcome) {
    case ZpExportOutcome::Exported:
        AppMessageBox(L"资料导出成功！", MB_ICONINFORMATION);
        break;
    case ZpExportOutcome::CannotCreate:
        AppMessageBox(L"创建文档失败，无法导出数据！", MB_ICONWARNING);
        break;
    case ZpExportOutcome::Failed:
        AppMessageBox(L"资料导出失败！", MB_ICONWARNING);
        break;
    }
}

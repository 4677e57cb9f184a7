#include "shell/ImportForm.h"

#include "entry/EntryResources.h"
#include "entry/ToolButtons.h"
#include "framework/KFileDialogs.h"
#include "framework/KPathHelpers.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "framework/KTreeCtrl.h"
#include "lineage/LineageLabels.h"
#include "shell/ShellResources.h"
#include "shell/ZpExport.h"
#include "shell/data/GenealogySession.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// The buttons that act on an opened document, disabled while none is open.
const int kTreeButtons[] = {IDC_IMPORT_EXPAND_OR_SAVE, IDC_IMPORT_FIND,       IDC_IMPORT_EDIT,      IDC_IMPORT_DELETE,
                            IDC_IMPORT_GENERATION,     IDC_IMPORT_MOVE_UP,    IDC_IMPORT_MOVE_DOWN, IDC_IMPORT_LEVEL_UP,
                            IDC_IMPORT_LEVEL_DOWN,     IDC_IMPORT_SAVE_MOVES, IDC_IMPORT_DETACH,    IDC_IMPORT_START,
                            IDC_IMPORT_MARK_ALL,       IDC_IMPORT_MARK_NONE};

struct ToolButton {
    int id;
    int icon;
    const wchar_t* tip;
};

const ToolButton kToolButtons[] = {
    {IDC_IMPORT_CHOOSE_FILE, 297, L"指定要导入的资料文件"},
    {IDC_IMPORT_EXPAND_OR_SAVE, IDI_MEMBER_EXPAND, L"将当前所选节点的子节点全部展开"},
    {IDC_IMPORT_FIND, IDI_MEMBER_FIND, L"从族丁结构图中当前选定的记录开始，向后查找族丁谱名"},
    {IDC_IMPORT_EDIT, IDI_MEMBER_EDIT, L"修改当前所选节点"},
    {IDC_IMPORT_DELETE, IDI_MEMBER_DELETE, L"删除当前所选节点"},
    {IDC_IMPORT_GENERATION, 301, L"更改所选节点的世数"},
    {IDC_IMPORT_DETACH, 278, L"将当前所选节点从父节点断开，并移至顶层"},
    {IDC_IMPORT_MOVE_UP, 220, L"将当前所选节点向上移"},
    {IDC_IMPORT_MOVE_DOWN, 221, L"将当前所选节点向下移"},
    {IDC_IMPORT_LEVEL_UP, 279, L"将当前所选节点移至上一层"},
    {IDC_IMPORT_LEVEL_DOWN, 280, L"将当前所选节点移至下一层"},
    {IDC_IMPORT_SAVE_MOVES, 218, L"保存所移动的节点"},
    {IDC_IMPORT_MARK_ALL, 300, L"选中左侧列表中的所有项目"},
    {IDC_IMPORT_MARK_NONE, 299, L"取消选中左侧列表中的所有项目"},
    {IDC_IMPORT_START, 295, L"开始导入所选中的节点或项目"},
};

const wchar_t* const kFrontMatterTables[] = {L"tblPuXu", L"tblPhotos", L"tblQiuLongTu", L"tblYuanLiu"};

// Faults of the records left out, a screenful at most.
std::wstring FaultList(const std::vector<std::wstring>& faults) {
    std::wstring text = L"以下记录的资料不正确，不能导入：\n";
    const size_t shown = faults.size() < 20 ? faults.size() : 20;
    for (size_t i = 0; i < shown; ++i) text += L"\n" + faults[i];
    if (shown < faults.size()) text += L"\n……（共" + std::to_wstring(faults.size()) + L"条）";
    return text;
}

}  // namespace

K_BEGIN_MESSAGE_MAP(ImportForm, KFormView)
    K_ON_BN_CLICKED(IDC_IMPORT_CHOOSE_FILE, OnChooseFile)
    K_ON_NOTIFY(TVN_SELCHANGEDW, IDC_IMPORT_SOURCE_TREE, OnSourceSelectionChanged)
    K_ON_WM_DESTROY(OnDestroyForm)
K_END_MESSAGE_MAP()

ImportForm::ImportForm(GenealogySession& session) : m_session(session) {}

ImportForm::~ImportForm() {
    for (HICON icon : m_icons) ::DestroyIcon(icon);
}

bool ImportForm::Create(HWND parent) { return KDialog::Create(IDD_IMPORT_FORM, parent); }

bool ImportForm::OnInitDialog() {
    KFormView::OnInitDialog();
    AddAnchor(IDC_IMPORT_FILE_LABEL, kAnchorStretch, kAnchorNone);
    AddAnchor(IDC_IMPORT_SOURCE_TREE, kAnchorStretch, kAnchorStretch);
    AddAnchor(IDC_IMPORT_SOURCE_TEXT, kAnchorStretch, kAnchorMove);
    for (const ToolButton& button : kToolButtons) {
        const bool bottom =
            button.id == IDC_IMPORT_MARK_ALL || button.id == IDC_IMPORT_MARK_NONE || button.id == IDC_IMPORT_START;
        AddAnchor(button.id, kAnchorMove, bottom ? kAnchorMove : kAnchorNone);
    }
    AddAnchor(IDC_IMPORT_DONE_LABEL, kAnchorMove, kAnchorNone);
    AddAnchor(IDC_IMPORT_DONE_TREE, kAnchorMove, kAnchorStretch);
    AddAnchor(IDC_IMPORT_DONE_TEXT, kAnchorMove, kAnchorMove);

    m_tips.Create(Hwnd(), 0);
    for (const ToolButton& button : kToolButtons)
        SetToolButton(::GetDlgItem(Hwnd(), button.id), button.icon, button.tip, m_tips, m_icons);
    if (m_session.FamilyTreeMode()) ::ShowWindow(::GetDlgItem(Hwnd(), IDC_IMPORT_GENERATION), SW_HIDE);
    for (int tree : {IDC_IMPORT_SOURCE_TREE, IDC_IMPORT_DONE_TREE})
        TreeView_SetBkColor(::GetDlgItem(Hwnd(), tree), RGB(255, 255, 225));
    EnableTreeButtons(false);
    return true;
}

void ImportForm::OnDestroyForm() {
    m_document.Close();
    m_source.Clear();
    Default();
}

void ImportForm::Warn(const wchar_t* text) const { AppMessageBox(text, MB_ICONWARNING); }

void ImportForm::EnableTreeButtons(bool enable) {
    for (int id : kTreeButtons) ::EnableWindow(::GetDlgItem(Hwnd(), id), enable);
}

void ImportForm::ChooseFile() {
    // Text files come with their own opening; until then only documents are offered.
    const KString path = ShowOpenFileDialog(Hwnd(), L"翎帆数据文件(*.ZP)|*.ZP||", nullptr);
    HWND tree = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    if (path.IsEmpty()) return;
    if (!FileExists(path)) {
        AppMessageBoxId(IDS_IMPORT_FILE_MISSING, MB_ICONWARNING);
    } else if (OpenZpDocument(path) && m_document.IsOpen()) {
        m_path = path;
        const std::wstring label = std::wstring(static_cast<const wchar_t*>(path)) + L"【" + m_volumeName + L"】";
        ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_FILE_LABEL, label.c_str());
    }
    ::SetFocus(tree);
}

void ImportForm::Forget() {
    TreeView_DeleteAllItems(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    m_source.Clear();
    ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_FILE_LABEL, L"");
    m_path.Empty();
    m_volumeId = -1;
    m_volumeName.clear();
    // Also when the next file does not open: nothing may act on the old one.
    EnableTreeButtons(false);
    ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_SOURCE_TEXT, L"");
}

bool ImportForm::OpenZpDocument(const wchar_t* path) {
    Forget();
    if (!ZpDocument::Open(m_document, path)) {
        Warn(L"无法打开翎帆资料文件！");
        return false;
    }
    auto fail = [this](const wchar_t* message) {
        m_document.Close();
        if (message) Warn(message);
        return false;
    };

    const std::wstring key = ZpProjectKeyOf(m_session);
    {
        KStatement own(m_document.Prepare(L"SELECT laopu_mode, sushi_mode FROM [CONFIG] WHERE userinfo=?1"));
        if (!own || !KDatabase::BindText(own.Get(), 1, key.c_str())) return fail(L"宗谱数据文件格式不正确！");
        const int rc = sqlite3_step(own.Get());
        if (rc == SQLITE_ROW) {
            m_laopuMode = sqlite3_column_int(own.Get(), 0);
            m_sushiMode = sqlite3_column_int(own.Get(), 1);
        } else if (rc != SQLITE_DONE) {
            return fail(L"宗谱数据文件格式不正确！");
        } else {
            if (AppMessageBoxId(IDS_IMPORT_OTHER_GENEALOGY, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
                return fail(nullptr);
            KStatement any(m_document.Prepare(L"SELECT laopu_mode, sushi_mode FROM [CONFIG]"));
            if (!any || sqlite3_step(any.Get()) != SQLITE_ROW) return fail(L"无法打开数据文件！");
            m_laopuMode = sqlite3_column_int(any.Get(), 0);
            m_sushiMode = sqlite3_column_int(any.Get(), 1);
        }
    }

    const std::vector<ZpVolume> volumes = ZpDocument::ReadVolumes(m_document, true);
    bool frontMatter = false;
    for (const wchar_t* table : kFrontMatterTables) frontMatter = frontMatter || m_document.TableExists(table);
    if (volumes.empty()) {
        // Front matter waits in the document for its own import.
        if (frontMatter) {
            m_document.Close();
            AppMessageBox(L"没有资料需要导入！", MB_ICONINFORMATION);
            return false;
        }
        return fail(L"空资料文件，没有数据可以导入！");
    }
    // The first volume until the volume chooser comes.
    m_volumeId = volumes.front().bookid;
    m_volumeName = volumes.front().bookname;

    std::vector<ZpRecord> records;
    if (!ZpDocument::ReadRecords(m_document, m_volumeName.c_str(), records)) {
        m_document.Close();
        AppMessageBox(L"无法导入世表(行传)！", MB_ICONWARNING);
        return false;
    }
    m_source.Fill(records, IsListDocument(), m_laopuMode == 1,
                  [this](int no, ZpLineage& out) { return ZpDocument::ReadLineage(m_document, no, out); });
    FillSourceTree();
    if (!m_source.Faults().empty()) Warn(FaultList(m_source.Faults()).c_str());

    HWND expandOrSave = ::GetDlgItem(Hwnd(), IDC_IMPORT_EXPAND_OR_SAVE);
    SetExpandOrSave(IsListDocument());
    HWND tree = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    if (HTREEITEM first = TreeView_GetRoot(tree)) {
        ::EnableWindow(expandOrSave, IsListDocument());
        for (int id : {IDC_IMPORT_FIND, IDC_IMPORT_START, IDC_IMPORT_MARK_ALL, IDC_IMPORT_MARK_NONE})
            ::EnableWindow(::GetDlgItem(Hwnd(), id), TRUE);
        TreeView_SelectItem(tree, first);
    }
    ::SetFocus(tree);
    return true;
}

void ImportForm::SetExpandOrSave(bool saveList) {
    HWND button = ::GetDlgItem(Hwnd(), IDC_IMPORT_EXPAND_OR_SAVE);
    m_tips.UpdateTipText(saveList ? L"将列表中的内容另存为TXT文件！" : L"将当前所选节点的子节点全部展开", button, 0);
    HICON icon = static_cast<HICON>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(saveList ? 304 : IDI_MEMBER_EXPAND), IMAGE_ICON, 16, 16, 0));
    HICON previous =
        reinterpret_cast<HICON>(::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
    // Without its picture the button shows its text.
    const LONG_PTR style = ::GetWindowLongPtrW(button, GWL_STYLE);
    ::SetWindowLongPtrW(button, GWL_STYLE, icon ? style | BS_ICON : style & ~static_cast<LONG_PTR>(BS_ICON));
    if (icon) m_icons.push_back(icon);
    ::InvalidateRect(button, nullptr, TRUE);
    if (previous && previous != icon) {
        std::erase(m_icons, previous);
        ::DestroyIcon(previous);
    }
}

std::wstring ImportForm::HeaderText(const ImportSourceNode& node) const {
    return FormatLineageTitle(m_session.layout, node.headerGeneration, node.headerName, -1);
}

void ImportForm::FillSourceTree() {
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    KTreeCtrl tree(treeWindow);
    LONG_PTR style = ::GetWindowLongPtrW(treeWindow, GWL_STYLE);
    ::SetWindowLongPtrW(treeWindow, GWL_STYLE, style | TVS_LINESATROOT);
    ::SendMessageW(treeWindow, WM_SETREDRAW, FALSE, 0);
    // Parents come before their children in the node list, so one pass places all.
    std::vector<HTREEITEM> items(m_source.Nodes().size(), nullptr);
    for (size_t i = 0; i < m_source.Nodes().size(); ++i) {
        const ImportSourceNode& node = m_source.Nodes()[i];
        const std::wstring text =
            node.item.isHeader ? HeaderText(node) : ImportSourceTree::ItemText(node.item, IsListDocument());
        HTREEITEM parent = node.parent < 0 ? TVI_ROOT : items[static_cast<size_t>(node.parent)];
        items[i] =
            tree.InsertItem(TVIF_TEXT | TVIF_PARAM, text.c_str(), 0, 0, 0, 0, static_cast<LPARAM>(i), parent, TVI_LAST);
    }
    ::SendMessageW(treeWindow, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(treeWindow, nullptr, TRUE);
}

void ImportForm::OnSourceSelectionChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    const size_t index = static_cast<size_t>(change->itemNew.lParam);
    const bool known = change->itemNew.hItem && index < m_source.Nodes().size();
    const std::wstring text = known ? m_source.Nodes()[index].item.text : std::wstring();
    ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_SOURCE_TEXT, text.c_str());
}

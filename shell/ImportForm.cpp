/*
 * Lets the user open a ZP document or a text file, look through its records in a source tree, and
 * mark, find, reorder, renumber or delete them before import. A record is known by its node index
 * in m_source: each tree item carries that index as its data, and m_items leads back from the
 * index to the item. Opening a file runs Forget, fills m_source, builds the tree and selects the
 * first item, whose notification sets the text box and buttons. Deleting, saving moves and
 * changing generations write to the file first and alter nodes and tree only once that has worked.
 * Moves themselves live in memory until SaveMoves writes them.
 */
#include "shell/ImportForm.h"

#include "entry/EntryResources.h"
#include "entry/ToolButtons.h"
#include "framework/KFileDialogs.h"
#include "framework/KMessageBox.h"
#include "framework/KPathHelpers.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "framework/KGdi.h"
#include "framework/KTransaction.h"
#include "framework/KTreeCtrl.h"
#include "lineage/LineageLabels.h"
#include "lineage/LineageManagerDialogs.h"
#include "settings/LayoutFields.h"
#include "shell/FindDialogs.h"
#include "shell/ImportFrontMatter.h"
#include "shell/ImportText.h"
#include "shell/ShellResources.h"
#include "shell/ZpExport.h"
#include "shell/data/GenealogySession.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

// The buttons that act on an opened document, disabled while none is open.
const int kTreeButtons[] = {IDC_IMPORT_EXPAND_OR_SAVE, IDC_IMPORT_FIND,       IDC_IMPORT_EDIT,      IDC_IMPORT_DELETE,
                            IDC_IMPORT_GENERATION,     IDC_IMPORT_MOVE_UP,    IDC_IMPORT_MOVE_DOWN, IDC_IMPORT_LEVEL_UP,
                            IDC_IMPORT_LEVEL_DOWN,     IDC_IMPORT_SAVE_MOVES, IDC_IMPORT_DETACH,    IDC_IMPORT_START,
                            IDC_IMPORT_MARK_ALL,       IDC_IMPORT_MARK_NONE};

// The icon is a resource number, not a handle; SetToolButton gets it together with the tip.
struct ToolButton {
    int id;
    int icon;
    const wchar_t* tip;
};

// OnInitDialog walks this table twice, once for anchors and once for icons and tips, so a new
// button needs a row here to get either. The row for IDC_IMPORT_EXPAND_OR_SAVE gives only its
// starting look, which SetExpandOrSave replaces.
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

// One of these tables in a document is enough for OpenZpDocument to offer the front matter, and
// for FinishEmptied to keep the file on disk.
const wchar_t* const kFrontMatterTables[] = {L"tblPuXu", L"tblPhotos", L"tblQiuLongTu", L"tblYuanLiu"};

// Faults of the records left out, a screenful at most.
std::wstring FaultList(const std::vector<std::wstring>& faults) {
    std::wstring text = L"以下记录的资料不正确，不能导入：\n";
    // With 25 faults, 20 are listed and the closing line names the full count of 25, not the 5
    // left over. With exactly 20 there is no closing line.
    const size_t shown = faults.size() < 20 ? faults.size() : 20;
    for (size_t i = 0; i < shown; ++i) text += L"\n" + faults[i];
    if (shown < faults.size()) text += L"\n……（共" + std::to_wstring(faults.size()) + L"条）";
    return text;
}

}  // namespace

K_BEGIN_MESSAGE_MAP(ImportForm, KFormView)
    K_ON_BN_CLICKED(IDC_IMPORT_CHOOSE_FILE, OnChooseFile)
    K_ON_NOTIFY(TVN_SELCHANGEDW, IDC_IMPORT_SOURCE_TREE, OnSourceSelectionChanged)
    K_ON_NOTIFY(NM_CLICK, IDC_IMPORT_SOURCE_TREE, OnSourceClick)
    K_ON_NOTIFY(NM_CUSTOMDRAW, IDC_IMPORT_SOURCE_TREE, OnSourceCustomDraw)
    K_ON_BN_CLICKED(IDC_IMPORT_MARK_ALL, OnMarkAll)
    K_ON_BN_CLICKED(IDC_IMPORT_MARK_NONE, OnUnmarkAll)
    K_ON_BN_CLICKED(IDC_IMPORT_FIND, OnFind)
    K_ON_BN_CLICKED(IDC_IMPORT_EXPAND_OR_SAVE, OnExpandOrSave)
    K_ON_BN_CLICKED(IDC_IMPORT_DELETE, OnDelete)
    K_ON_BN_CLICKED(IDC_IMPORT_MOVE_UP, OnMoveUp)
    K_ON_BN_CLICKED(IDC_IMPORT_MOVE_DOWN, OnMoveDown)
    K_ON_BN_CLICKED(IDC_IMPORT_LEVEL_UP, OnMoveLevelUp)
    K_ON_BN_CLICKED(IDC_IMPORT_LEVEL_DOWN, OnMoveLevelDown)
    K_ON_BN_CLICKED(IDC_IMPORT_DETACH, OnDetach)
    K_ON_BN_CLICKED(IDC_IMPORT_SAVE_MOVES, OnSaveMoves)
    K_ON_BN_CLICKED(IDC_IMPORT_GENERATION, OnChangeGeneration)
    K_ON_BN_CLICKED(IDC_IMPORT_START, OnImport)
    K_ON_NOTIFY(NM_DBLCLK, IDC_IMPORT_DONE_TREE, OnImportedDoubleClick)
    K_ON_NOTIFY(TVN_SELCHANGEDW, IDC_IMPORT_DONE_TREE, OnImportedSelectionChanged)
    K_ON_NOTIFY(NM_CUSTOMDRAW, IDC_IMPORT_DONE_TREE, OnImportedCustomDraw)
    K_ON_MESSAGE(AM_FINDNEXT, OnFindNext)
    K_ON_WM_DESTROY(OnDestroyForm)
K_END_MESSAGE_MAP()

ImportForm::ImportForm(GenealogySession& session) : m_session(session) {}

// SetExpandOrSave takes a replaced icon out of m_icons before destroying it, so no such handle is
// destroyed a second time here. The image lists are released earlier, in OnDestroyForm.
ImportForm::~ImportForm() {
    for (HICON icon : m_icons) ::DestroyIcon(icon);
}

bool ImportForm::Create(HWND parent) { return KDialog::Create(IDD_IMPORT_FORM, parent); }

bool ImportForm::OnInitDialog() {
    KFormView::OnInitDialog();
    AddAnchor(IDC_IMPORT_FILE_LABEL, kAnchorStretch, kAnchorNone);
    AddAnchor(IDC_IMPORT_SOURCE_TREE, kAnchorStretch, kAnchorStretch);
    AddAnchor(IDC_IMPORT_SOURCE_TEXT, kAnchorStretch, kAnchorMove);
    // The two mark buttons and the start button follow the bottom edge as well as the right one;
    // the other tool buttons keep their height.
    for (const ToolButton& button : kToolButtons) {
        const bool bottom =
            button.id == IDC_IMPORT_MARK_ALL || button.id == IDC_IMPORT_MARK_NONE || button.id == IDC_IMPORT_START;
        AddAnchor(button.id, kAnchorMove, bottom ? kAnchorMove : kAnchorNone);
    }
    AddAnchor(IDC_IMPORT_DONE_LABEL, kAnchorMove, kAnchorNone);
    AddAnchor(IDC_IMPORT_DONE_TREE, kAnchorMove, kAnchorStretch);
    AddAnchor(IDC_IMPORT_DONE_TEXT, kAnchorMove, kAnchorMove);

    // The tooltip control has to exist before the loop hands it to SetToolButton.
    m_tips.Create(Hwnd(), 0);
    for (const ToolButton& button : kToolButtons)
        SetToolButton(::GetDlgItem(Hwnd(), button.id), button.icon, button.tip, m_tips, m_icons);
    // In family tree mode the generation button is hidden rather than disabled, and
    // ChangeGeneration returns at once in that mode too.
    if (m_session.FamilyTreeMode()) ::ShowWindow(::GetDlgItem(Hwnd(), IDC_IMPORT_GENERATION), SW_HIDE);
    // Images are 16 pixels wide with magenta as the transparent colour. FillSourceTree uses index
    // 0 for an unmarked top record, 1 for a marked one and 2 for a record below another.
    m_marks = ImageList_LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_IMPORT_MARKS), 16, 0,
                                   RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    // A tree view does not destroy its normal image list, so the form keeps the handle and frees
    // it in OnDestroyForm.
    if (m_marks) TreeView_SetImageList(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE), m_marks, TVSIL_NORMAL);
    m_personImages = ImageList_LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_MEMBER_NODE), 20, 0,
                                          RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    if (m_personImages) TreeView_SetImageList(::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TREE), m_personImages, TVSIL_NORMAL);
    for (int tree : {IDC_IMPORT_SOURCE_TREE, IDC_IMPORT_DONE_TREE})
        TreeView_SetBkColor(::GetDlgItem(Hwnd(), tree), RGB(255, 255, 225));
    // No document is open yet, so nothing that acts on one may be pressed.
    EnableTreeButtons(false);
    return true;
}

// Closes the document and drops its nodes while the form still exists. The image list handles are
// set to null after release, so a repeated call would not free them twice.
void ImportForm::OnDestroyForm() {
    m_document.Close();
    m_source.Clear();
    Default();
    if (m_marks) ImageList_Destroy(m_marks);
    m_marks = nullptr;
    if (m_personImages) ImageList_Destroy(m_personImages);
    m_personImages = nullptr;
}

void ImportForm::Warn(const wchar_t* text) const { AppMessageBox(text, MB_ICONWARNING); }

// Used to switch the whole group off. The open methods and UpdateButtons then enable single
// buttons as the document and the selection allow.
void ImportForm::EnableTreeButtons(bool enable) {
    for (int id : kTreeButtons) ::EnableWindow(::GetDlgItem(Hwnd(), id), enable);
}

// Picks a file and opens it by its ending. The path and label are stored here, after the open
// methods, because both run Forget, which empties them.
void ImportForm::ChooseFile() {
    // Text files are offered only outside family tree mode; OpenTextDocument checks the mode
    // again, since a name can also be typed into the dialog.
    const wchar_t* filter = m_session.FamilyTreeMode()
                                ? L"翎帆数据文件(*.ZP)|*.ZP||"
                                : L"所有支持的格式|*.ZP;*.TXT|翎帆数据文件(*.ZP)|*.ZP|文本文件(*.TXT)|*.TXT||";
    const KString path = ShowOpenFileDialog(Hwnd(), filter, nullptr);
    HWND tree = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    // A cancelled dialog gives an empty path and leaves the current document as it is.
    if (path.IsEmpty()) return;
    const std::wstring chosen(static_cast<const wchar_t*>(path));
    // Only the last three characters decide, in upper or lower case: "list.txt" goes to
    // OpenTextDocument, any other ending to OpenZpDocument. The length test keeps the pointer
    // inside the string for very short names.
    const bool text =
        chosen.size() >= 3 && ::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, chosen.c_str() + chosen.size() - 3, 3,
                                               L"TXT", 3) == CSTR_EQUAL;
    if (!FileExists(path)) {
        AppMessageBoxId(IDS_IMPORT_FILE_MISSING, MB_ICONWARNING);
    } else if (text) {
        if (OpenTextDocument(path)) {
            m_path = path;
            ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_FILE_LABEL, path);
        }
    } else if (OpenZpDocument(path) && m_document.IsOpen()) {
        // OpenZpDocument also returns true for a file that held nothing but front matter, with the
        // document closed again. The IsOpen test keeps such a file from becoming the current path.
        m_path = path;
        const std::wstring label = chosen + L"【" + m_volumeName + L"】";
        ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_FILE_LABEL, label.c_str());
    }
    ::SetFocus(tree);
}

// Loads a text file as a flat list, one node per line. Returns false with the previous document
// untouched when the mode forbids text or the file cannot be read.
bool ImportForm::OpenTextDocument(const wchar_t* path) {
    if (m_session.FamilyTreeMode()) {
        Warn(L"家族树录入模式下不支持导入文本文件！");
        return false;
    }
    std::vector<std::wstring> lines;
    // Reading comes before Forget, so a file that cannot be read does not cost the user the list
    // already on screen.
    if (!ReadImportTextFile(path, lines)) {
        Warn(L"您指定的宗谱文件无法打开！");
        return false;
    }
    KWaitCursor wait;
    // Forget sets m_textFile to false, so it has to run before the flag is set below.
    Forget();
    m_document.Close();
    m_source.FillLines(lines);
    // A text file has no CONFIG table to take these modes from, so they get fixed values. They
    // have to be set before FillSourceTree, as they belong to the state of the opened document.
    m_laopuMode = 0;
    m_sushiMode = 1;
    m_textFile = true;
    FillSourceTree(false);
    HWND tree = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    SetExpandOrSave(true);
    if (HTREEITEM first = TreeView_GetRoot(tree)) TreeView_SelectItem(tree, first);
    // Selecting the first line has just run UpdateButtons, which can enable the move buttons, so
    // this group is switched off after the selection and not before.
    for (int id : {IDC_IMPORT_EXPAND_OR_SAVE, IDC_IMPORT_GENERATION, IDC_IMPORT_LEVEL_UP, IDC_IMPORT_LEVEL_DOWN,
                   IDC_IMPORT_MOVE_UP, IDC_IMPORT_MOVE_DOWN, IDC_IMPORT_DETACH, IDC_IMPORT_SAVE_MOVES})
        ::EnableWindow(::GetDlgItem(Hwnd(), id), FALSE);
    // An empty text file still opens, but with nothing to find, mark or import.
    for (int id : {IDC_IMPORT_FIND, IDC_IMPORT_START, IDC_IMPORT_MARK_ALL, IDC_IMPORT_MARK_NONE})
        ::EnableWindow(::GetDlgItem(Hwnd(), id), !lines.empty());
    ::SetFocus(tree);
    return true;
}

// Resets everything tied to the open file except m_document itself: OpenTextDocument closes that
// right after the call, and FinishEmptied before it. Path and volume name are lost here, so a
// caller that still needs them must copy them first.
void ImportForm::Forget() {
    // The tree is emptied while nodes and m_items still exist, so a notification raised by the
    // deletion can still look its items up.
    TreeView_DeleteAllItems(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    m_source.Clear();
    m_items.clear();
    m_listSelection.clear();
    m_lineageMap.clear();
    ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_FILE_LABEL, L"");
    m_path.Empty();
    // -1 stands for no volume chosen.
    m_volumeId = -1;
    m_volumeName.clear();
    m_textFile = false;
    // Also when the next file does not open: nothing may act on the old one.
    EnableTreeButtons(false);
    ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_SOURCE_TEXT, L"");
}

// Opens a ZP document in stages: display modes from CONFIG, then front matter, then the records of
// the first volume. Unlike the text path it forgets the old document first, so a failure leaves
// the form empty. True does not promise an open document: a file with front matter but no volumes
// ends with it closed.
bool ImportForm::OpenZpDocument(const wchar_t* path) {
    Forget();
    if (!ZpDocument::Open(m_document, path)) {
        Warn(L"无法打开翎帆资料文件！");
        return false;
    }
    // Closes the document on the way out, so a failed open leaves no connection behind. A null
    // message is for the case where the user declined and needs no warning.
    auto fail = [this](const wchar_t* message) {
        m_document.Close();
        if (message) Warn(message);
        return false;
    };

    const std::wstring key = ZpProjectKeyOf(m_session);
    {
        // The CONFIG row is looked up by this genealogy's own key. A row means the file belongs to
        // it, SQLITE_DONE means it comes from another genealogy, and any other result means the
        // file cannot be read as a document.
        KStatement own(m_document.Prepare(L"SELECT laopu_mode, sushi_mode FROM [CONFIG] WHERE userinfo=?1"));
        if (!own || !KDatabase::BindText(own.Get(), 1, key.c_str())) return fail(L"宗谱数据文件格式不正确！");
        const int rc = sqlite3_step(own.Get());
        if (rc == SQLITE_ROW) {
            m_laopuMode = sqlite3_column_int(own.Get(), 0);
            m_sushiMode = sqlite3_column_int(own.Get(), 1);
        } else if (rc != SQLITE_DONE) {
            return fail(L"宗谱数据文件格式不正确！");
        } else {
            // A file from another genealogy needs consent, and No is the default button so that a
            // stray Enter does not accept it.
            if (AppMessageBoxId(IDS_IMPORT_OTHER_GENEALOGY, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
                return fail(nullptr);
            // With consent given, the modes come from whichever CONFIG row is returned first,
            // since none matches the key.
            KStatement any(m_document.Prepare(L"SELECT laopu_mode, sushi_mode FROM [CONFIG]"));
            if (!any || sqlite3_step(any.Get()) != SQLITE_ROW) return fail(L"无法打开数据文件！");
            m_laopuMode = sqlite3_column_int(any.Get(), 0);
            m_sushiMode = sqlite3_column_int(any.Get(), 1);
        }
    }

    // The volumes are read before the front matter step closes the document; the list is still
    // needed after it is opened again.
    const std::vector<ZpVolume> volumes = ZpDocument::ReadVolumes(m_document, true);
    bool frontMatter = false;
    for (const wchar_t* table : kFrontMatterTables) frontMatter = frontMatter || m_document.TableExists(table);
    if (frontMatter) {
        // Each kind offered and merged on the genealogy's connection; the
        // document is read again afterwards.
        m_document.Close();
        // The lambda puts each question to the user, and a refusal goes back to the import as
        // false.
        const ZpFrontMatterResult merged = ImportZpFrontMatter(m_session, path, [](const wchar_t* question) {
            return AppMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
        });
        if (!merged.attached || merged.failed) AppMessageBox(L"导入失败！", MB_ICONWARNING);
        // The document was closed above, so this exit leaves nothing open.
        if (!merged.attached) return false;
        if (!ZpDocument::Open(m_document, path)) return fail(L"无法打开翎帆资料文件！");
        // With no volumes the file held only front matter. It is deleted when none of the front
        // matter tables and no ZPBOOK row remain; otherwise it stays on disk.
        if (volumes.empty()) {
            bool left = false;
            for (const wchar_t* table : kFrontMatterTables) left = left || m_document.TableExists(table);
            left = left || m_document.QueryInt(L"SELECT COUNT(*) FROM [ZPBOOK] LIMIT 1") != 0;
            // The connection has to be closed before DeleteFileW, because Windows does not delete
            // a database file that SQLite still holds open.
            m_document.Close();
            if (!left && ::DeleteFileW(path)) {
                AppMessageBox(L"导入成功！", MB_ICONINFORMATION);
            } else if (!merged.failed) {
                AppMessageBox(L"没有资料需要导入！", MB_ICONINFORMATION);
            }
            // Counts as success although no document is open; ChooseFile tests IsOpen for this
            // reason.
            return true;
        }
    } else if (volumes.empty()) {
        return fail(L"空资料文件，没有数据可以导入！");
    }
    // The first volume until the volume chooser comes.
    m_volumeId = volumes.front().bookid;
    // The volume name is more than a caption: it is also the name of the table holding the
    // records, which the delete and update statements quote as an identifier.
    m_volumeName = volumes.front().bookname;

    std::vector<ZpRecord> records;
    if (!ZpDocument::ReadRecords(m_document, m_volumeName.c_str(), records)) {
        m_document.Close();
        AppMessageBox(L"无法导入世表(行传)！", MB_ICONWARNING);
        return false;
    }
    // Lineage rows are fetched through the callback from m_document, so the document must be open
    // while the callback can run.
    m_source.Fill(records, IsListDocument(), m_laopuMode == 1,
                  [this](int no, ZpLineage& out) { return ZpDocument::ReadLineage(m_document, no, out); });
    FillSourceTree(true);
    // The warning comes after the tree is filled, so the records that were accepted are already in
    // place behind it.
    if (!m_source.Faults().empty()) Warn(FaultList(m_source.Faults()).c_str());

    HWND expandOrSave = ::GetDlgItem(Hwnd(), IDC_IMPORT_EXPAND_OR_SAVE);
    SetExpandOrSave(IsListDocument());
    HWND tree = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    // When no record was usable the tree is empty and the buttons stay as Forget left them,
    // disabled. Otherwise the first item is selected last, because its notification runs
    // UpdateButtons, which corrects the buttons that depend on the selection.
    if (HTREEITEM first = TreeView_GetRoot(tree)) {
        ::EnableWindow(expandOrSave, IsListDocument());
        for (int id : {IDC_IMPORT_FIND, IDC_IMPORT_START, IDC_IMPORT_MARK_ALL, IDC_IMPORT_MARK_NONE})
            ::EnableWindow(::GetDlgItem(Hwnd(), id), TRUE);
        TreeView_SelectItem(tree, first);
    }
    ::SetFocus(tree);
    return true;
}

// One button has two jobs: saving the list for list documents and expanding the tree for the
// others. This swaps its tip and icon to suit the document.
void ImportForm::SetExpandOrSave(bool saveList) {
    HWND button = ::GetDlgItem(Hwnd(), IDC_IMPORT_EXPAND_OR_SAVE);
    m_tips.UpdateTipText(saveList ? L"将列表中的内容另存为TXT文件！" : L"将当前所选节点的子节点全部展开", button, 0);
    // Loaded without LR_SHARED, so the icon belongs to the form and has to be destroyed by it.
    HICON icon = static_cast<HICON>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(saveList ? 304 : IDI_MEMBER_EXPAND), IMAGE_ICON, 16, 16, 0));
    // BM_SETIMAGE hands back the icon shown until now, and its release falls to the caller. This
    // holds when the new icon failed to load as well, since the button then has no image.
    HICON previous =
        reinterpret_cast<HICON>(::SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
    // Without its picture the button shows its text.
    const LONG_PTR style = ::GetWindowLongPtrW(button, GWL_STYLE);
    ::SetWindowLongPtrW(button, GWL_STYLE, icon ? style | BS_ICON : style & ~static_cast<LONG_PTR>(BS_ICON));
    // From here the destructor takes care of the icon, unless a later call replaces it first.
    if (icon) m_icons.push_back(icon);
    ::InvalidateRect(button, nullptr, TRUE);
    if (previous && previous != icon) {
        // Removed from m_icons before it is destroyed; otherwise the destructor would destroy the
        // same handle again.
        std::erase(m_icons, previous);
        ::DestroyIcon(previous);
    }
}

// Shared by FillSourceTree and the custom drawing, so the stored text and the painted text of a
// header agree.
std::wstring ImportForm::HeaderText(const ImportSourceNode& node) const {
    return FormatLineageTitle(m_session.layout, node.headerGeneration, node.headerName, -1);
}

// Builds the tree anew from m_source and records each item handle in m_items under its node index.
// Redrawing is off meanwhile, so a long list does not flicker.
void ImportForm::FillSourceTree(bool linesAtRoot) {
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    KTreeCtrl tree(treeWindow);
    LONG_PTR style = ::GetWindowLongPtrW(treeWindow, GWL_STYLE);
    ::SetWindowLongPtrW(treeWindow, GWL_STYLE,
                        linesAtRoot ? style | TVS_LINESATROOT : style & ~static_cast<LONG_PTR>(TVS_LINESATROOT));
    ::SendMessageW(treeWindow, WM_SETREDRAW, FALSE, 0);
    // Parents come before their children in the node list, so one pass places all.
    m_items.assign(m_source.Nodes().size(), nullptr);
    for (size_t i = 0; i < m_source.Nodes().size(); ++i) {
        const ImportSourceNode& node = m_source.Nodes()[i];
        const std::wstring text =
            node.item.isHeader ? HeaderText(node) : ImportSourceTree::ItemText(node.item, IsListDocument());
        HTREEITEM parent = node.parent < 0 ? TVI_ROOT : m_items[static_cast<size_t>(node.parent)];
        // Only top items show a mark. A record below another gets image 2 whatever its marked flag
        // says.
        const int image = node.parent >= 0 ? 2 : node.item.marked ? 1 : 0;
        // The node index goes in as item data. NodeOfItem reads it back, so it must stay equal to
        // the position in m_source and m_items.
        m_items[i] = tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text.c_str(), image,
                                     image, 0, 0, static_cast<LPARAM>(i), parent, TVI_LAST);
    }
    ::SendMessageW(treeWindow, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(treeWindow, nullptr, TRUE);
}

// Gives null for an index out of range and for a deleted record. Deleting empties the slot but
// keeps the node, so the other indexes do not shift.
HTREEITEM ImportForm::ItemOfNode(int node) const {
    return node >= 0 && static_cast<size_t>(node) < m_items.size() ? m_items[static_cast<size_t>(node)] : nullptr;
}

// Gives -1 unless the item's data and m_items agree on each other. An item that is not, or not
// yet, entered in its slot counts as unknown; this matters during a move, when a new item already
// carries its index but the slot still holds the old handle.
int ImportForm::NodeOfItem(HTREEITEM item) const {
    if (!item) return -1;
    const int node = static_cast<int>(KTreeCtrl(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE)).GetItemData(item));
    return ItemOfNode(node) == item ? node : -1;
}

void ImportForm::OnSourceSelectionChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    // The list selection is brought up to date before UpdateButtons, which counts the entries in
    // m_listSelection.
    if (IsListDocument()) SelectForList(change->itemNew.hItem, change->itemOld.hItem);
    const int node = NodeOfItem(change->itemNew.hItem);
    const std::wstring text = node >= 0 ? m_source.Nodes()[static_cast<size_t>(node)].item.text : std::wstring();
    ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_SOURCE_TEXT, text.c_str());
    UpdateButtons(change->itemNew.hItem);
}

// Clears the flag on the nodes together with m_listSelection; the two must agree, as drawing uses
// the flag and the commands use the list.
void ImportForm::ClearListSelection() {
    HWND tree = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    for (int node : m_listSelection) {
        m_source.Node(node).item.listSelected = false;
        RECT r{};
        // The rectangle call fails for an item that is not visible, and such an item needs no
        // repaint.
        if (TreeView_GetItemRect(tree, ItemOfNode(node), &r, FALSE)) ::InvalidateRect(tree, &r, TRUE);
    }
    m_listSelection.clear();
}

// Builds a multiple selection on a tree view, which by itself selects one item. A plain selection
// replaces the set, Ctrl toggles one record, and Shift adds a run to what is already selected.
void ImportForm::SelectForList(HTREEITEM newItem, HTREEITEM oldItem) {
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    KTreeCtrl tree(treeWindow);
    // Changes flag and list in step. The early return for an unchanged state keeps a node from
    // entering m_listSelection twice.
    auto select = [&](int node, bool on) {
        if (node < 0) return;
        ImportItem& item = m_source.Node(node).item;
        if (item.listSelected == on) return;
        item.listSelected = on;
        if (on) {
            m_listSelection.push_back(node);
        } else {
            std::erase(m_listSelection, node);
        }
        RECT r{};
        if (TreeView_GetItemRect(treeWindow, ItemOfNode(node), &r, FALSE)) ::InvalidateRect(treeWindow, &r, TRUE);
    };
    const int node = NodeOfItem(newItem);
    if (node < 0) {
        ClearListSelection();
    } else if (::GetKeyState(VK_CONTROL) < 0) {
        select(node, !m_source.Nodes()[static_cast<size_t>(node)].item.listSelected);
    } else if (::GetKeyState(VK_SHIFT) < 0 && NodeOfItem(oldItem) >= 0) {
        // The run between the two, whichever comes first.
        bool inRun = false;
        // With items A B C D, the old item D and the new item B, the walk selects B and starts the
        // run, takes C, then selects D and ends it. Only top items are visited, which is where a
        // list document keeps its records.
        for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextSibling(at)) {
            const bool end = at == newItem || at == oldItem;
            if (end || inRun) select(NodeOfItem(at), true);
            // When both ends are the same item the run must not start, or it would never meet a
            // second end and would reach the last item.
            if (end && newItem != oldItem) inRun = !inRun;
        }
    } else {
        ClearListSelection();
        select(node, true);
    }
}

// Sets the buttons that depend on the selection. The commands check most of these conditions
// again, so a change here usually needs its twin in the command.
void ImportForm::UpdateButtons(HTREEITEM selected) {
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    auto enable = [this](int id, bool on) { ::EnableWindow(::GetDlgItem(Hwnd(), id), on); };
    const int node = NodeOfItem(selected);
    const bool header = node >= 0 && m_source.Nodes()[static_cast<size_t>(node)].item.isHeader;
    // Everything goes off first, so that an empty selection or a header, both of which return
    // early below, leaves the group disabled.
    for (int id : {IDC_IMPORT_EDIT, IDC_IMPORT_DELETE, IDC_IMPORT_DETACH, IDC_IMPORT_MOVE_UP, IDC_IMPORT_MOVE_DOWN,
                   IDC_IMPORT_LEVEL_UP, IDC_IMPORT_LEVEL_DOWN})
        enable(id, false);
    if (!m_session.FamilyTreeMode()) enable(IDC_IMPORT_GENERATION, false);
    if (node < 0 || header) return;
    auto isHeader = [this](HTREEITEM item) {
        const int n = NodeOfItem(item);
        return n >= 0 && m_source.Nodes()[static_cast<size_t>(n)].item.isHeader;
    };
    HTREEITEM next = tree.GetNextSibling(selected);
    HTREEITEM previous = TreeView_GetPrevSibling(tree.Hwnd(), selected);
    if (IsListDocument()) {
        enable(IDC_IMPORT_EXPAND_OR_SAVE, !m_textFile);
        // Editing and moving need exactly one selected record, while deleting takes any number
        // above zero.
        const size_t n = m_listSelection.size();
        enable(IDC_IMPORT_EDIT, n == 1);
        enable(IDC_IMPORT_DELETE, n > 0);
        enable(IDC_IMPORT_MOVE_DOWN, n == 1 && next);
        enable(IDC_IMPORT_MOVE_UP, n == 1 && previous);
        return;
    }
    const bool hasParent = tree.GetParent(selected) != nullptr;
    enable(IDC_IMPORT_EDIT, true);
    enable(IDC_IMPORT_DELETE, true);
    enable(IDC_IMPORT_EXPAND_OR_SAVE, tree.GetChild(selected) != nullptr);
    enable(IDC_IMPORT_DETACH, hasParent);
    enable(IDC_IMPORT_LEVEL_UP, hasParent);
    // Only a top record may get a new generation, since ChangeGeneration works out those of its
    // descendants from it.
    if (!m_session.FamilyTreeMode()) enable(IDC_IMPORT_GENERATION, !hasParent);
    // Headers divide the top level into lineages, so a neighbouring header blocks the move instead
    // of being jumped over.
    enable(IDC_IMPORT_MOVE_DOWN, next && !isHeader(next));
    enable(IDC_IMPORT_MOVE_UP, previous && !isHeader(previous));
    // Moving a level down makes the record a child of its previous sibling, so that sibling has to
    // exist and be a record.
    bool down = previous && !isHeader(previous);
    if (down && m_session.FamilyTreeMode()) {
        // 0 generations per lineage is no limit, as the member tree reads it.
        const int limit = m_session.layout.Get(layout::kGenerationsPerLineage);
        // With a limit of 5, a previous sibling at level 2 and a subtree depth of 1 give 2 + 1 + 2
        // = 5 and are allowed; a depth of 2 gives 6 and is not. MoveLevelDown uses the same sum,
        // and the two must stay alike.
        down = limit == 0 || tree.GetLevel(previous) + tree.GetSubtreeDepth(selected) + 2 <= limit;
    }
    enable(IDC_IMPORT_LEVEL_DOWN, down);
}

// Toggles the mark when the click falls on the check box part of a top record's image.
void ImportForm::OnSourceClick(NMHDR*, LRESULT* result) {
    *result = 0;
    HWND tree = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    const DWORD where = ::GetMessagePos();
    TVHITTESTINFO hit{};
    // NM_CLICK carries no coordinates, so the position comes from the message. The casts to short
    // keep the sign, because screen positions are negative on a monitor left of or above the
    // primary one.
    hit.pt = {static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    ::ScreenToClient(tree, &hit.pt);
    HTREEITEM item = TreeView_HitTest(tree, &hit);
    const int node = NodeOfItem(item);
    if (node < 0 || !(hit.flags & TVHT_ONITEMICON) || TreeView_GetParent(tree, item)) return;
    if (m_source.Nodes()[static_cast<size_t>(node)].item.isHeader) return;
    RECT text{};
    // The box is measured from the text rectangle: with the text starting at x 40 and y 100,
    // clicks from x 22 to 34 and y 101 to 113 count.
    if (!TreeView_GetItemRect(tree, item, &text, TRUE)) return;
    // Only the box of the check image counts.
    if (hit.pt.x < text.left - 18 || hit.pt.x > text.left - 6 || hit.pt.y < text.top + 1 || hit.pt.y > text.top + 13)
        return;
    SetMark(node, !m_source.Nodes()[static_cast<size_t>(node)].item.marked);
}

// The one place that changes a mark, which keeps flag and image together. Deleted nodes, headers
// and records below another are passed over, so callers may hand in any valid node index.
void ImportForm::SetMark(int node, bool marked) {
    ImportSourceNode& n = m_source.Node(node);
    if (!ItemOfNode(node) || n.item.isHeader || n.parent >= 0 || n.item.marked == marked) return;
    n.item.marked = marked;
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    const int image = marked ? 1 : 0;
    // Both the normal and the selected image are set; with only one, the mark would appear to
    // change when the item is selected.
    tree.SetItem(ItemOfNode(node), TVIF_IMAGE | TVIF_SELECTEDIMAGE, nullptr, image, image, 0, 0, 0);
}

void ImportForm::SetMarks(bool marked) {
    // With two or more records selected in a list, only those are marked. A single one is merely
    // where the cursor stands, so the command then covers every top record.
    if (IsListDocument() && m_listSelection.size() > 1) {
        for (int node : m_listSelection) SetMark(node, marked);
        return;
    }
    for (int node : m_source.Roots()) SetMark(node, marked);
}

void ImportForm::OnSourceCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    // Without this answer the control would not send the per-item stage on which the rest of the
    // method depends.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return;
    HTREEITEM item = reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec);
    const int node = NodeOfItem(item);
    if (node < 0) return;
    const ImportSourceNode& n = m_source.Nodes()[static_cast<size_t>(node)];
    HWND tree = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    // Headers are painted here completely, and CDRF_SKIPDEFAULT keeps the control from drawing its
    // own text over them. If no rectangle is available, the control draws the item itself.
    if (n.item.isHeader) {
        RECT r{};
        if (!TreeView_GetItemRect(tree, item, &r, TRUE) || ::IsRectEmpty(&r)) return;
        HDC dc = draw->nmcd.hdc;
        HBRUSH fill = ::CreateSolidBrush(RGB(192, 192, 192));
        HBRUSH frame = ::CreateSolidBrush(RGB(128, 128, 128));
        ::FillRect(dc, &r, fill);
        ::FrameRect(dc, &r, frame);
        ::DeleteObject(fill);
        ::DeleteObject(frame);
        const std::wstring text = HeaderText(n);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        *result = CDRF_SKIPDEFAULT;
        return;
    }
    const bool selected = (draw->nmcd.uItemState & CDIS_SELECTED) != 0;
    // A moved record is red until SaveMoves clears the flag. The highlight follows the
    // listSelected flag in a list document and the control's own selection in a tree.
    if (n.item.moved) {
        draw->clrText = RGB(255, 0, 0);
        if ((IsListDocument() && n.item.listSelected) || (!IsListDocument() && selected))
            draw->clrTextBk = ::GetSysColor(COLOR_HIGHLIGHT);
    } else if (n.parent >= 0 && !m_textFile) {
        // Records below another are drawn in light grey; a selected one gets a black background
        // when the tree lacks the focus, which keeps the grey text readable.
        draw->clrText = RGB(192, 192, 192);
        if (selected && ::GetFocus() != tree) draw->clrTextBk = RGB(0, 0, 0);
    } else if (IsListDocument()) {
        // Colours come from the listSelected flag, not from the control's state, because the
        // control knows one selected item and the list may have several.
        draw->clrText = ::GetSysColor(n.item.listSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        draw->clrTextBk = ::GetSysColor(n.item.listSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    } else {
        return;
    }
    *result = CDRF_NEWFONT;
}

void ImportForm::Find() {
    RunListFindDialog(Hwnd(), 0, 0, 0);
    ::SetFocus(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
}

// Searches onward in tree order and does not wrap round. The result is again a position: a hit at
// node 4 returns 5, and a search given 5 begins with the item after that node. 0 means nothing was
// found.
LRESULT ImportForm::OnFindNext(WPARAM position, LPARAM text) {
    // Positions are node numbers + 1; 0 is before the first item.
    const std::wstring wanted = text ? reinterpret_cast<const wchar_t*>(text) : L"";
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    HTREEITEM at = position == 0 ? tree.GetRoot() : tree.GetNextInOrder(ItemOfNode(static_cast<int>(position) - 1));
    for (; at; at = tree.GetNextInOrder(at)) {
        const int node = NodeOfItem(at);
        if (node < 0) continue;
        const ImportSourceNode& n = m_source.Nodes()[static_cast<size_t>(node)];
        if (n.item.isHeader) continue;
        std::wstring name(tree.GetItemText(at));
        // Text lines match when they contain the wanted text, with upper and lower case kept
        // apart. Records of a ZP document must match the whole name, ignoring case.
        if (m_textFile) {
            if (name.find(wanted) == std::wstring::npos) continue;
            TreeView_EnsureVisible(tree.Hwnd(), at);
            TreeView_SelectItem(tree.Hwnd(), at);
            return node + 1;
        }
        // In a tree the name is followed by details in brackets, so "甲【乙】" is compared as "甲".
        // Without a bracket, find returns npos and the whole text is used.
        if (!IsListDocument()) name = name.substr(0, name.find(L'【'));
        if (::CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), static_cast<int>(name.size()),
                             wanted.c_str(), static_cast<int>(wanted.size())) == CSTR_EQUAL) {
            TreeView_EnsureVisible(tree.Hwnd(), at);
            TreeView_SelectItem(tree.Hwnd(), at);
            return node + 1;
        }
    }
    return 0;
}

// Does the job SetExpandOrSave has given the button. For a text file there is nothing to do, as
// its lines are already in a text file.
void ImportForm::ExpandOrSaveList() {
    if (m_textFile) return;
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    if (!IsListDocument()) {
        HTREEITEM selected = TreeView_GetSelection(tree.Hwnd());
        if (!selected) return;
        ::SendMessageW(tree.Hwnd(), WM_SETREDRAW, FALSE, 0);
        // The state of the selected item decides for its whole subtree: expanded means collapse
        // everything below, otherwise expand everything below.
        if (tree.GetItemState(selected, TVIS_EXPANDED) & TVIS_EXPANDED) {
            tree.CollapseAll(selected);
        } else {
            tree.ExpandAll(selected);
        }
        ::SendMessageW(tree.Hwnd(), WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(tree.Hwnd(), nullptr, TRUE);
        return;
    }
    const std::wstring proposed =
        ZpProposedFileName(std::wstring(static_cast<const wchar_t*>(m_session.name)) + L"·" + m_volumeName);
    // The proposal is one file-name component; only its extension differs.
    const std::wstring name = proposed.substr(0, proposed.size() - 3) + L".txt";
    const KString path = ShowSaveFileDialog(Hwnd(), L"文本文件(*.txt)|*.txt||", name.c_str(), L"txt", L"列表另存为");
    if (path.IsEmpty()) return;
    std::vector<std::wstring> lines;
    // Writes the texts as shown and in their present order, so moves not yet saved to the document
    // do appear in the exported list.
    for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextSibling(at)) lines.emplace_back(tree.GetItemText(at));
    const bool ok = RewriteImportTextFile(path, lines);
    if (!ok) Warn(L"无法保存文件！");
}

// A deleted record keeps its node, so the slot in m_items has to be tested and not the node list
// alone.
bool ImportForm::HasRecordItems() const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] && !m_source.Nodes()[i].item.isHeader) return true;
    return false;
}

// Deletes the selected records with their descendants. The file is changed first; only when that
// has worked do the tree items and slots follow, so a failure leaves both sides as they were.
void ImportForm::DeleteSelected() {
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    const int selected = NodeOfItem(TreeView_GetSelection(treeWindow));
    if (selected < 0 || m_source.Nodes()[static_cast<size_t>(selected)].item.isHeader) return;
    // The items to go (the tops, whose tree items are deleted) and every record with them.
    std::vector<int> tops;
    if (IsListDocument() && !m_listSelection.empty()) {
        // This has to be a copy: deleting the selected item moves the selection, and the
        // notification for that rewrites m_listSelection while the loop over the tops is running.
        tops = m_listSelection;
    } else {
        tops = {selected};
    }
    // The tree as it stands now (moves change it), not as it was filled.
    std::vector<int> all;
    KTreeCtrl shown(treeWindow);
    for (int top : tops) {
        // Walks each subtree with its own stack and collects the top together with what hangs
        // below it.
        std::vector<HTREEITEM> stack = {ItemOfNode(top)};
        while (!stack.empty()) {
            HTREEITEM at = stack.back();
            stack.pop_back();
            if (NodeOfItem(at) >= 0) all.push_back(NodeOfItem(at));
            for (HTREEITEM child = shown.GetChild(at); child; child = shown.GetNextSibling(child))
                stack.push_back(child);
        }
    }
    // More records than tops means that at least one top has children, which calls for the
    // stronger warning.
    const bool withChildren = all.size() > tops.size();
    const wchar_t* question =
        withChildren ? L"您确定要删除选择的节点吗？\n注意：您选择的节点包含子节点，删除的话子节点也将被删除！！！"
                     : L"您确定要删除选择的节点吗？";
    if (AppMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES) return;

    std::vector<bool> going(m_items.size(), false);
    for (int node : all) going[static_cast<size_t>(node)] = true;
    // Tells whether a record will remain. Headers do not count, since a document with headers
    // alone is empty.
    bool left = false;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] && !going[i] && !m_source.Nodes()[i].item.isHeader) left = true;

    if (m_textFile) {
        // The file first: when it cannot be written the list stays as the file is.
        std::vector<std::wstring> lines;
        KTreeCtrl tree(treeWindow);
        for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextSibling(at)) {
            const int node = NodeOfItem(at);
            if (node >= 0 && !going[static_cast<size_t>(node)])
                lines.push_back(m_source.Nodes()[static_cast<size_t>(node)].item.text);
        }
        // A text file that would lose its last line is deleted instead of being written empty.
        const bool written = left ? RewriteImportTextFile(m_path, lines) : ::DeleteFileW(m_path) != FALSE;
        if (!written) {
            Warn(L"无法保存文件！");
            return;
        }
    } else {
        const std::wstring volume = KDatabase::QuoteIdentifier(m_volumeName.c_str());
        KTransaction unit(m_document);
        bool ok = unit.IsOpen();
        for (int node : all) {
            if (!ok) break;
            // A table name cannot be a bound parameter, so it is quoted into the statement, while
            // the ID is bound.
            KStatement remove(m_document.Prepare((L"DELETE FROM " + volume + L" WHERE ID=?1").c_str()));
            ok = remove && KDatabase::BindInt(remove.Get(), 1, m_source.Nodes()[static_cast<size_t>(node)].item.id) &&
                 sqlite3_step(remove.Get()) == SQLITE_DONE;
        }
        if (ok && !left) {
            // The emptied volume goes with its last rows.
            KStatement book(m_document.Prepare(L"DELETE FROM [ZPBOOK] WHERE bookname=?1"));
            // The table and its ZPBOOK entry go in the same transaction as the rows, so the book
            // never lists a volume without a table.
            ok = m_document.Exec((L"DROP TABLE " + volume).c_str()) && book &&
                 KDatabase::BindText(book.Get(), 1, m_volumeName.c_str()) && sqlite3_step(book.Get()) == SQLITE_DONE;
        }
        if (!ok || !unit.Commit()) {
            // Tree and nodes have not been touched yet, so returning here keeps them in line with
            // the document.
            Warn(L"删除失败，资料文件没有改动！");
            return;
        }
    }

    ::SendMessageW(treeWindow, WM_SETREDRAW, FALSE, 0);
    // Only the tops are deleted; the control removes their children with them.
    for (int top : tops) {
        HTREEITEM item = ItemOfNode(top);
        if (item) TreeView_DeleteItem(treeWindow, item);
    }
    // The slots are emptied after the loop above, which still needs them to find the items. Nodes
    // stay in m_source so that the remaining indexes keep their meaning.
    for (int node : all) {
        m_items[static_cast<size_t>(node)] = nullptr;
        m_source.Node(node).item.listSelected = false;
    }
    // The selection may have passed over records on their way out while items were being deleted,
    // so those entries are taken out here.
    std::erase_if(m_listSelection, [&](int node) { return going[static_cast<size_t>(node)]; });
    if (m_session.FamilyTreeMode()) RemoveEmptyHeaders();
    ::SendMessageW(treeWindow, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(treeWindow, nullptr, TRUE);
    if (!left) FinishEmptied();
    ::SetFocus(treeWindow);
}

void ImportForm::RemoveEmptyHeaders() {
    // A lineage header with no record left after it goes.
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    KTreeCtrl tree(treeWindow);
    for (HTREEITEM at = tree.GetRoot(); at;) {
        // Fetched before the deletion, because the handle at is no longer valid afterwards.
        HTREEITEM next = tree.GetNextSibling(at);
        const int node = NodeOfItem(at);
        const int after = NodeOfItem(next);
        const bool header = node >= 0 && m_source.Nodes()[static_cast<size_t>(node)].item.isHeader;
        // For header, header, record the first header goes and the second stays. A header at the
        // very end goes too, as NodeOfItem gives -1 when no item follows.
        if (header && (after < 0 || m_source.Nodes()[static_cast<size_t>(after)].item.isHeader)) {
            m_items[static_cast<size_t>(node)] = nullptr;
            TreeView_DeleteItem(treeWindow, at);
        }
        at = next;
    }
}

// Closes a document whose last record is gone, deletes its file if nothing else is in it, and
// clears the form.
void ImportForm::FinishEmptied() {
    // Built first, because Forget empties m_path. For the same reason the label is set only after
    // Forget, which also clears the label.
    const std::wstring label = L"《" + std::wstring(static_cast<const wchar_t*>(m_path)) + L"》导入完成！";
    if (!m_textFile && m_document.IsOpen()) {
        bool frontMatter = false;
        for (const wchar_t* table : kFrontMatterTables) frontMatter = frontMatter || m_document.TableExists(table);
        // The file is kept while another volume is listed or a front matter table exists. Both are
        // asked before Close, since the queries need the connection and the deletion needs it
        // gone.
        const bool noVolume = m_document.QueryInt(L"SELECT COUNT(*) FROM [ZPBOOK] LIMIT 1") == 0;
        m_document.Close();
        if (!frontMatter && noVolume) ::DeleteFileW(m_path);
    }
    Forget();
    ::SetDlgItemTextW(Hwnd(), IDC_IMPORT_FILE_LABEL, label.c_str());
}

namespace {
// The move question's remembered answer, for the rest of the run.
std::uint32_t g_moveAnswer = 0;
}  // namespace

// 0 is the starting state with no answer stored, so the next move asks again.
void ImportForm::ForgetMoveAnswer() { g_moveAnswer = 0; }

// Only OK lets the move go ahead. The answer cell is global and not a member, so a remembered
// answer outlives this form.
bool ImportForm::AskMove() const {
    KMessageBoxParams params;
    params.useAnswerCell = 1;
    params.answerCell = &g_moveAnswer;
    return AppMessageBoxEx(L"您确定要移动该节点吗？\n\n注意：移动后，需要手工修改该节点的父名及关系。",
                           MB_OKCANCEL | MB_ICONQUESTION | kMbDontAskAgain, &params) == IDOK;
}

// Called back from the tree's MoveItem with the item's new handle, to carry the move over into
// node and slot. It changes memory only; the document learns of it in SaveMoves.
void ImportForm::OnItemMoved(HTREEITEM, HTREEITEM newParent, HTREEITEM newItem, LPARAM self) {
    auto* form = reinterpret_cast<ImportForm*>(self);
    KTreeCtrl tree(::GetDlgItem(form->Hwnd(), IDC_IMPORT_SOURCE_TREE));
    // The index is read straight from the item data. NodeOfItem would give -1 here, because the
    // slot still holds the old handle until the assignment below.
    const int node = static_cast<int>(tree.GetItemData(newItem));
    if (node < 0 || static_cast<size_t>(node) >= form->m_items.size()) return;
    form->m_items[static_cast<size_t>(node)] = newItem;
    ImportSourceNode& n = form->m_source.Node(node);
    n.item.moved = true;
    // The parent's slot must already hold its new handle. When a subtree moves, a parent therefore
    // has to be reported before its children, or they would be taken for top records.
    const int parent = newParent && newParent != TVI_ROOT ? form->NodeOfItem(newParent) : -1;
    n.parent = parent;
    int image = parent < 0 ? (n.item.marked ? 1 : 0) : 2;
    if (!form->IsListDocument()) {
        if (parent < 0) {
            // -1 stands for no father. The generation is left alone, so a detached record keeps
            // the one it had.
            n.item.fatherId = -1;
        } else {
            const ImportItem& father = form->m_source.Nodes()[static_cast<size_t>(parent)].item;
            n.item.fatherId = father.id;
            // A father in generation 12 and a step of 1 put the record in generation 13. The step
            // belongs to the record and survives the move.
            n.item.generation = father.generation + n.item.generationStep;
            if (form->m_session.FamilyTreeMode()) n.item.lineageNo = father.lineageNo;
        }
    } else {
        image = n.item.marked ? 1 : 0;
    }
    // Made after the fields above are set, so the item is labelled from their new values.
    const std::wstring text = ImportSourceTree::ItemText(n.item, form->IsListDocument());
    tree.SetItem(newItem, TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text.c_str(), image, image, 0, 0, 0);
}

// The common end of all move commands. A null newParent means the top level, and after names the
// sibling to follow or one of the TVI constants.
void ImportForm::Move(HTREEITEM item, HTREEITEM newParent, HTREEITEM after) {
    if (!item || !AskMove()) return;
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    KTreeCtrl tree(treeWindow);
    tree.SetMoveCallback(&ImportForm::OnItemMoved, reinterpret_cast<LPARAM>(this));
    ::SendMessageW(treeWindow, WM_SETREDRAW, FALSE, 0);
    // The move gives the item a new handle, so item must not be used after this line; the
    // selection goes to the returned one.
    HTREEITEM moved = tree.MoveItem(item, newParent, after);
    ::SendMessageW(treeWindow, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(treeWindow, nullptr, TRUE);
    if (!moved) return;
    TreeView_SelectItem(treeWindow, moved);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_IMPORT_SAVE_MOVES), TRUE);
}

void ImportForm::MoveUp() {
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    HTREEITEM item = TreeView_GetSelection(tree.Hwnd());
    HTREEITEM previous = item ? TreeView_GetPrevSibling(tree.Hwnd(), item) : nullptr;
    if (!previous) return;
    // The record is placed after the sibling before the previous one: in A B C, moving C up puts
    // it after A. Moving B up finds nothing before A, so TVI_FIRST is used.
    HTREEITEM before = TreeView_GetPrevSibling(tree.Hwnd(), previous);
    Move(item, tree.GetParent(item), before ? before : TVI_FIRST);
}

void ImportForm::MoveDown() {
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    HTREEITEM item = TreeView_GetSelection(tree.Hwnd());
    HTREEITEM next = item ? tree.GetNextSibling(item) : nullptr;
    if (!next) return;
    // Placing the record after its next sibling swaps the two: A B C becomes B A C when A moves
    // down.
    Move(item, tree.GetParent(item), next);
}

void ImportForm::MoveLevelUp() {
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    HTREEITEM item = TreeView_GetSelection(tree.Hwnd());
    HTREEITEM parent = item ? tree.GetParent(item) : nullptr;
    if (!parent) return;
    HTREEITEM grandparent = tree.GetParent(parent);
    // A parent at the top level has no grandparent, and DetachToRoot then gives the same result as
    // the general case.
    if (!grandparent) {
        DetachToRoot();
        return;
    }
    // The record becomes the sibling right after its former parent.
    Move(item, grandparent, parent);
}

// Makes the record the last child of its previous sibling.
void ImportForm::MoveLevelDown() {
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    HTREEITEM item = TreeView_GetSelection(tree.Hwnd());
    HTREEITEM previous = item ? TreeView_GetPrevSibling(tree.Hwnd(), item) : nullptr;
    if (!previous) return;
    if (m_session.FamilyTreeMode()) {
        const int limit = m_session.layout.Get(layout::kGenerationsPerLineage);
        // The same test as in UpdateButtons, repeated here so that the limit holds without relying
        // on the button's state. A limit of 0 means none.
        if (limit != 0 && tree.GetLevel(previous) + tree.GetSubtreeDepth(item) + 2 > limit) return;
    }
    Move(item, previous, TVI_LAST);
}

void ImportForm::DetachToRoot() {
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    HTREEITEM item = TreeView_GetSelection(tree.Hwnd());
    if (!item || !tree.GetParent(item)) return;
    // Climbs to the outermost ancestor: for C below B below A, top ends as A and C is placed
    // directly after A.
    HTREEITEM top = item;
    while (tree.GetParent(top)) top = tree.GetParent(top);
    Move(item, nullptr, top);
}

// Writes the present order to the file. In a ZP document the records are renumbered from 1 in tree
// order, with fathers and generations following the new structure.
void ImportForm::SaveMoves() {
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    KTreeCtrl tree(treeWindow);
    std::vector<int> order;  // the records in tree order
    // This order visits a parent before its children, which the numbering below depends on.
    for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextInOrder(at)) {
        const int node = NodeOfItem(at);
        if (node >= 0 && !m_source.Nodes()[static_cast<size_t>(node)].item.isHeader) order.push_back(node);
    }
    if (m_textFile) {
        std::vector<std::wstring> lines;
        for (int node : order) lines.push_back(m_source.Nodes()[static_cast<size_t>(node)].item.text);
        if (!RewriteImportTextFile(m_path, lines)) {
            Warn(L"无法保存文件！");
            return;
        }
    } else if (!order.empty()) {
        const std::wstring volume = KDatabase::QuoteIdentifier(m_volumeName.c_str());
        // New numbers and fathers first; the document and the tree change only together.
        std::unordered_map<int, int> newId;
        std::vector<int> fathers(order.size(), -1), generations(order.size(), -1);
        for (size_t i = 0; i < order.size(); ++i) {
            const ImportSourceNode& n = m_source.Nodes()[static_cast<size_t>(order[i])];
            newId[order[i]] = static_cast<int>(i) + 1;
            generations[i] = n.item.generation;
            // The father already has its new number, since it came earlier in order. Top records
            // keep father -1 and their own generation.
            if (n.parent >= 0 && newId.count(n.parent)) {
                fathers[i] = newId[n.parent];
                generations[i] =
                    m_source.Nodes()[static_cast<size_t>(n.parent)].item.generation + n.item.generationStep;
            }
        }
        KTransaction unit(m_document);
        // The highest ID in use, from which the shift below is taken.
        const int top = m_document.QueryInt((L"SELECT MAX(ID) FROM " + volume).c_str());
        // Moves the old IDs out of the way before new ones are given. With IDs 1 to 3 the shift is
        // 4, giving 5 to 7, so neither this statement nor the numbers 1 to 3 written next can
        // collide with an existing ID.
        bool ok = unit.IsOpen() && top >= 0 && m_document.ExecF(L"UPDATE %s SET ID=ID+%d", volume.c_str(), top + 1);
        for (size_t i = 0; ok && i < order.size(); ++i) {
            const ImportItem& item = m_source.Nodes()[static_cast<size_t>(order[i])].item;
            // Finds the row by its shifted old ID, item.id + top + 1. A change count other than 1
            // means the row is not where the node says it is, and the whole save is given up.
            KStatement update(m_document.Prepare(
                (L"UPDATE " + volume + L" SET ID=?1, 父辈=?2, 世数=?3, 卷系=?4 WHERE ID=?5").c_str()));
            ok = update && KDatabase::BindInt(update.Get(), 1, static_cast<int>(i) + 1) &&
                 KDatabase::BindInt(update.Get(), 2, fathers[i]) &&
                 KDatabase::BindInt(update.Get(), 3, generations[i]) &&
                 KDatabase::BindInt(update.Get(), 4, item.lineageNo) &&
                 KDatabase::BindInt(update.Get(), 5, item.id + top + 1) && sqlite3_step(update.Get()) == SQLITE_DONE &&
                 sqlite3_changes(m_document.GetHandle()) == 1;
        }
        if (!ok || !unit.Commit()) {
            Warn(L"保存失败，资料文件没有改动！");
            return;
        }
        // Nodes take over the new IDs only after the commit. The next save or delete finds its
        // rows by them.
        for (size_t i = 0; i < order.size(); ++i) {
            ImportItem& item = m_source.Node(order[i]).item;
            item.id = static_cast<int>(i) + 1;
            item.fatherId = fathers[i];
            item.generation = generations[i];
        }
    }
    for (int node : order) m_source.Node(node).item.moved = false;
    ::InvalidateRect(treeWindow, nullptr, TRUE);
    ::EnableWindow(::GetDlgItem(Hwnd(), IDC_IMPORT_SAVE_MOVES), FALSE);
    ::SetFocus(treeWindow);
}

// Gives a top record a new generation and recomputes its descendants from it, in the document
// first and then on screen.
void ImportForm::ChangeGeneration() {
    if (m_session.FamilyTreeMode() || m_textFile) return;
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    KTreeCtrl tree(treeWindow);
    HTREEITEM root = TreeView_GetSelection(treeWindow);
    const int rootNode = NodeOfItem(root);
    if (rootNode < 0 || tree.GetParent(root) || m_source.Nodes()[static_cast<size_t>(rootNode)].item.isHeader) return;
    GenerationInputDialog input;
    input.generation = m_source.Nodes()[static_cast<size_t>(rootNode)].item.generation;
    // An unchanged number ends here, without touching the document.
    if (input.Run() != IDOK || input.generation == m_source.Nodes()[static_cast<size_t>(rootNode)].item.generation)
        return;
    // The new generations first, parents before children; the items change only
    // when the document took every one.
    std::vector<std::pair<HTREEITEM, int>> changes = {{root, input.generation}};
    // The vector grows while it is walked, so the loop uses indexes and reads the size each time.
    // If the root goes from 10 to 12 and the steps are 1, its children get 13 and their children
    // 14.
    for (size_t i = 0; i < changes.size(); ++i)
        for (HTREEITEM child = tree.GetChild(changes[i].first); child; child = tree.GetNextSibling(child)) {
            const int node = NodeOfItem(child);
            if (node >= 0)
                changes.push_back(
                    {child, changes[i].second + m_source.Nodes()[static_cast<size_t>(node)].item.generationStep});
        }
    const std::wstring volume = KDatabase::QuoteIdentifier(m_volumeName.c_str());
    KTransaction unit(m_document);
    bool ok = unit.IsOpen();
    for (size_t i = 0; ok && i < changes.size(); ++i) {
        KStatement update(m_document.Prepare((L"UPDATE " + volume + L" SET 世数=?1 WHERE ID=?2").c_str()));
        // Each update must hit exactly one row; a missing row stops the loop, and nothing is
        // committed.
        ok = update && KDatabase::BindInt(update.Get(), 1, changes[i].second) &&
             KDatabase::BindInt(update.Get(), 2,
                                m_source.Nodes()[static_cast<size_t>(NodeOfItem(changes[i].first))].item.id) &&
             sqlite3_step(update.Get()) == SQLITE_DONE && sqlite3_changes(m_document.GetHandle()) == 1;
    }
    if (!ok || !unit.Commit()) {
        Warn(L"保存失败，资料文件没有改动！");
        return;
    }
    // Reached only after the commit, so the generations and labels on screen match what the
    // document now holds.
    for (const auto& [item, generation] : changes) {
        ImportItem& record = m_source.Node(NodeOfItem(item)).item;
        record.generation = generation;
        const std::wstring text = ImportSourceTree::ItemText(record, IsListDocument());
        tree.SetItem(item, TVIF_TEXT, text.c_str(), 0, 0, 0, 0, 0);
    }
}

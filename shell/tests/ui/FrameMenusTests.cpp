// The frame's menus, accelerators and toolbars as the user meets them after
// the frame has set up its menus: every command item with its submenu path and
// exact text, the keys bound in the accelerator table, and every toolbar
// button in order.
#include "shell/tests/ui/MainFrameFixture.h"

#include "framework/KToolBar.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Equality covers path, id and text together, so an item that moved to another submenu, got
// another id or was reworded fails the same comparison.
struct MenuRow {
    std::wstring path;  // the submenus above the item, joined by ">"
    UINT id;
    std::wstring text;
    bool operator==(const MenuRow&) const = default;
};

// Used by the failure messages; PrintToString escapes the strings, so the tab before a shortcut
// stays visible.
std::ostream& operator<<(std::ostream& out, const MenuRow& row) {
    return out << testing::PrintToString(row.path) << " " << row.id << " " << testing::PrintToString(row.text);
}

// Looks the item up by position because a popup entry has no command id to ask for. The buffer
// starts zeroed, so a failed read gives an empty string, and text beyond 199 characters would be
// cut.
std::wstring PopupText(HMENU menu, int index) {
    wchar_t text[200] = {};
    GetMenuStringW(menu, static_cast<UINT>(index), text, 200, MF_BYPOSITION);
    return text;
}

// Every command item in menu order; separators are left out.
void WalkMenu(HMENU menu, const std::wstring& path, std::vector<MenuRow>& rows) {
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        // Submenus have to be caught before the id is read: GetMenuItemID returns -1 for an item
        // that opens a submenu, which is not 0 and would be recorded as a command.
        if (HMENU sub = GetSubMenu(menu, i)) {
            // On the bar the path is empty and becomes "文件(&F)"; one level down it grows to
            // "文件(&F)>导出". The leading ">" is avoided that way.
            WalkMenu(sub, path.empty() ? PopupText(menu, i) : path + L">" + PopupText(menu, i), rows);
            continue;
        }
        const UINT id = GetMenuItemID(menu, i);
        // A separator reports id 0.
        if (id == 0) continue;
        wchar_t text[200] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 200, MF_BYPOSITION);
        rows.push_back({path, id, text});
    }
}

// These paths must match what WalkMenu builds, so they keep the "&" of each popup's text and the
// ">" between levels.
const wchar_t* const kFile = L"文件(&F)";
const wchar_t* const kExport = L"文件(&F)>导出";
const wchar_t* const kAllRecords = L"文件(&F)>导出>文本文档>所有资料";
const wchar_t* const kTextDoc = L"文件(&F)>导出>文本文档";
const wchar_t* const kPrint = L"文件(&F)>打印";
const wchar_t* const kEdit = L"编辑(&E)";
const wchar_t* const kGenealogy = L"宗谱管理(&M)";
const wchar_t* const kOtherMaterial = L"宗谱管理(&M)>宗谱其他资料管理";
const wchar_t* const kTools = L"工具(&T)";
const wchar_t* const kHelp = L"帮助(&H)";
const wchar_t* const kVersion = L"版本号: 7.1 Build 20120215";

// Menu 101 after the set-up: the reserved items are gone and the version item
// carries the version.
std::vector<MenuRow> ProfessionalMenu() {
    // Order matters, since the test compares index by index. The rows of a submenu stand where
    // that submenu sits in its parent: the two 打印 levels' items come between 40002 and 40030. The
    // trailing tab of 40048 is part of the expected text although no key follows it.
    return {
        {kFile, 40001, L"导入(&I)..."},
        {kExport, 40107, L"翎帆宗谱专用文档..."},
        {kAllRecords, 40076, L"按打印顺序导出..."},
        {kAllRecords, 40092, L"按世数排序导出..."},
        {kAllRecords, 40096, L"按录入顺序导出..."},
        {kTextDoc, 40115, L"某人及其后裔的资料..."},
        {kFile, 40002, L"纸张设置(&U)..."},
        {kPrint, 40003, L"打印预览(&V)..."},
        {kPrint, 40004, L"打印房谱(&F)..."},
        {kPrint, 40100, L"打印殁者名单(&M)..."},
        {kFile, 40030, L"纠错设置(&C)..."},
        {kFile, 40031, L"谱文格式设置(&M)..."},
        {kFile, 40006, L"退出(&X)"},
        {kEdit, 40094, L"录入资料(&I)...\tCtrl+I"},
        {kEdit, 40008, L"修改资料(&M)...\tCtrl+M"},
        {kEdit, 40048, L"删除资料(&D)\t"},
        {kEdit, 40009, L"修正世系(&T)..."},
        {kEdit, 40093, L"另立世系(&L)..."},
        {kEdit, 40010, L"查找资料(&F)...\tF3"},
        {kEdit, 40123, L"全文搜索..."},
        {kEdit, 40137, L"列出有后代资料的表详记录..."},
        {kEdit, 40116, L"列出世数相同且同名的记录..."},
        {kEdit, 40118, L"列出含有非标准汉字的记录..."},
        {kEdit, 40117, L"自定义显示列..."},
        {kGenealogy, 40015, L"切换宗谱(&S)..."},
        {kGenealogy, 40046, L"添加宗谱(&A)..."},
        {kGenealogy, 40047, L"修改宗谱基本信息(&M)..."},
        {kGenealogy, 40073, L"设置/修改宗谱口令(&P)..."},
        {kGenealogy, 40074, L"更改宗谱体例(&C)..."},
        {kGenealogy, 40069, L"禁用老谱兼容模式(&D)"},
        {kOtherMaterial, 40024, L"序文..."},
        {kOtherMaterial, 40079, L"相片..."},
        {kOtherMaterial, 40025, L"墓图..."},
        {kOtherMaterial, 40091, L"源流图..."},
        {kGenealogy, 40063, L"世系管理(&S)...\tF11"},
        {kGenealogy, 40080, L"世系总图(&T)..."},
        {kGenealogy, 40081, L"行几信息管理(&H)..."},
        {kGenealogy, 40087, L"打印顺序管理(&O)..."},
        {kGenealogy, 40033, L"表详管理(&M)..."},
        {kGenealogy, 40019, L"自动校对(&V)..."},
        {kGenealogy, 40011, L"版面设置(&T)..."},
        {kGenealogy, 40022, L"分卷设置(&B)..."},
        {kTools, 40029, L"干支查询(&G)...\tF5"},
        {kTools, 40039, L"时辰参照表(&S)...\tF6"},
        {kTools, 40090, L"世系树查询..."},
        {kTools, 40040, L"人数统计..."},
        {kTools, 40034, L"日期对照表(&D)..."},
        {kTools, 40131, L"复制其它宗谱设置(&C)..."},
        {kTools, 40095, L"压缩和修复数据库(&C)..."},
        {kHelp, 40112, L"在线升级(&U)..."},
        {kHelp, 40121, L"更新宗谱五笔字库..."},
        {kHelp, 40111, L"翎帆官网(&W)"},
        {kHelp, 40113, L"在线帮助(&I)"},
        {kHelp, 40110, L"关于..."},
        {L"", 40052, kVersion},
    };
}

// Menu 102: the volume commands first, and none of the professional-only items.
std::vector<MenuRow> FamilyTreeMenu() {
    std::vector<MenuRow> rows = {
        {kFile, 40126, L"新建分卷(&N)..."},
        {kFile, 40127, L"打开分卷(&O)..."},
        {kFile, 40135, L"合并分卷(&B)..."},
    };
    // Filtering by id keeps the professional order for the rest. All eight ids occur once in the
    // 55 professional rows, so 47 remain and the three volume commands bring the list to 50.
    const std::vector<UINT> professionalOnly = {40004, 40009, 40093, 40137, 40117, 40069, 40033, 40022};
    for (const MenuRow& row : ProfessionalMenu())
        if (std::find(professionalOnly.begin(), professionalOnly.end(), row.id) == professionalOnly.end())
            rows.push_back(row);
    return rows;
}

// Works on its own copy and removes every occurrence of an id while keeping the order. Separators
// are untouched: taking 40044 and 40068 from "0, 40044, 40068, 40108, 0" leaves "0, 40108, 0".
std::vector<UINT> Without(std::vector<UINT> ids, std::initializer_list<UINT> gone) {
    for (UINT g : gone) ids.erase(std::remove(ids.begin(), ids.end(), g), ids.end());
    return ids;
}

// The toolbars as built (0 a separator), without the two buttons the set-up removes.
const std::vector<UINT> kToolbar101 =
    Without({40094, 40001, 0,     40010, 40008, 40048, 40009, 40093, 0,     40024, 40079, 40025,
             40091, 0,     40063, 40081, 40033, 40019, 0,     40011, 40022, 0,     40029, 40040,
             40034, 0,     40003, 40004, 40100, 0,     40044, 40068, 40108, 0,     40111, 40130},
            {40044, 40068});
// Differs from kToolbar101 by five absent buttons, 40009, 40093, 40033, 40022 and 40004; the eight
// separators are the same. All five are also in FamilyTreeMenu's professionalOnly list, so a
// change to one list may concern the other.
const std::vector<UINT> kToolbar102 =
    Without({40094, 40001, 0,     40010, 40008, 40048, 0,     40024, 40079, 40025, 40091, 0,     40063, 40081, 40019, 0,
             40011, 0,     40029, 40040, 40034, 0,     40003, 40100, 0,     40044, 40068, 40108, 0,     40111, 40130},
            {40044, 40068});

// The menu is a function, so its rows are built when a case runs, while the toolbar is only
// pointed to and has to outlive the cases, as the namespace-scope vectors do.
struct FrameMode {
    const char* name;
    int workMode;    // of the genealogy the frame starts on
    int reloadMode;  // -1, or the mode of a genealogy opened afterwards (the set-up runs again)
    std::vector<MenuRow> (*menu)();
    const std::vector<UINT>* toolbar;
};

// The frame is started in the test body and not by the parameter mechanism, so the genealogy with
// the wanted mode can be made first.
class FrameMenus : public MainFrameTest, public ::testing::WithParamInterface<FrameMode> {};

TEST_P(FrameMenus, HoldEveryItemWithItsExactTextAndEveryButtonInOrder) {
    const FrameMode& mode = GetParam();
    MakeGenealogy(L"李氏宗谱", mode.workMode);
    Start();
    // Mode 0 is a real value here, hence -1 for "no second set-up" and the test for >= 0.
    if (mode.reloadMode >= 0) {
        // The session's mode is changed before the set-up runs again, because the expected menu
        // and toolbar of these cases are those of reloadMode, not workMode.
        m_session.workMode = static_cast<WorkMode>(mode.reloadMode);
        m_frame->SetUpMenus(true);
        Pump(50);
    }
    // Read only after the last set-up, so the bar examined is the one the frame carries now.
    HMENU bar = GetMenu(m_frame->Hwnd());
    ASSERT_NE(bar, nullptr);

    std::vector<std::wstring> popups;
    // The version item sits directly on the bar without a submenu, so it is skipped here and
    // checked further down.
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i)
        if (GetSubMenu(bar, i)) popups.push_back(PopupText(bar, i));
    EXPECT_EQ(popups, (std::vector<std::wstring>{kFile, kEdit, kGenealogy, kTools, kHelp}));

    std::vector<MenuRow> rows;
    WalkMenu(bar, L"", rows);
    const std::vector<MenuRow> expected = mode.menu();
    // Runs to the longer of the two lists so that missing and extra rows are both named. One item
    // lost in the middle shifts the rows after it, so the first mismatch is the one to look at.
    for (size_t i = 0; i < std::max(rows.size(), expected.size()); ++i) {
        if (i >= rows.size()) {
            ADD_FAILURE() << "missing " << expected[i];
            continue;
        }
        if (i >= expected.size()) {
            ADD_FAILURE() << "extra " << rows[i];
            continue;
        }
        EXPECT_EQ(rows[i], expected[i]) << "item " << i;
    }

    // The version item stays last, right-justified and greyed, after every set-up.
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    // FALSE makes 40052 a command id and not a position; cbSize and fMask must be filled in before
    // the call.
    ASSERT_TRUE(GetMenuItemInfoW(bar, 40052, FALSE, &info));
    EXPECT_TRUE(info.fType & MFT_RIGHTJUSTIFY);
    EXPECT_TRUE(info.fState & MFS_GRAYED);
    // GetMenuItemID gives -1 for a submenu, so this also fails if a popup ends up behind the
    // version item.
    EXPECT_EQ(GetMenuItemID(bar, GetMenuItemCount(bar) - 1), 40052u);

    KToolBar* toolbar = m_frame->ToolBar();
    ASSERT_NE(toolbar, nullptr);
    std::vector<UINT> buttons;
    for (int i = 0; i < toolbar->ButtonCount(); ++i) {
        const bool separator = (toolbar->GetButtonStyle(i) & tbpacked::kSeparator) != 0;
        // Separators are recorded as 0, the same notation as in the expected lists, so their
        // places are compared too.
        buttons.push_back(separator ? 0 : toolbar->GetItemID(i));
    }
    EXPECT_EQ(buttons, *mode.toolbar);
    // Each picture of the strip stands for one button: as many as the bar shows.
    const auto pictures =
        static_cast<size_t>(std::count_if(buttons.begin(), buttons.end(), [](UINT id) { return id != 0; }));
    // Fatal, because the count below needs an image list. The strip may hold more pictures than
    // there are buttons, but not fewer.
    ASSERT_NE(toolbar->NormalImages(), nullptr);
    EXPECT_GE(static_cast<size_t>(ImageList_GetImageCount(toolbar->NormalImages())), pictures);
}

// The first two cases check a single set-up; the other three run it twice, across both changes of
// mode and once with the mode unchanged, where items removed or added twice would show.
INSTANTIATE_TEST_SUITE_P(Modes, FrameMenus,
                         ::testing::Values(FrameMode{"Professional", 0, -1, ProfessionalMenu, &kToolbar101},
                                           FrameMode{"FamilyTree", 1, -1, FamilyTreeMenu, &kToolbar102},
                                           FrameMode{"ProfessionalThenFamilyTree", 0, 1, FamilyTreeMenu, &kToolbar102},
                                           FrameMode{"FamilyTreeThenProfessional", 1, 0, ProfessionalMenu,
                                                     &kToolbar101},
                                           FrameMode{"ProfessionalSetUpAgain", 0, 0, ProfessionalMenu, &kToolbar101}),
                         [](const ::testing::TestParamInfo<FrameMode>& info) { return std::string(info.param.name); });

// The key after the tab of an item's text, as the accelerator table spells it.
std::wstring KeyName(const ACCEL& a) {
    // The modifiers are added in a fixed order, so a combination has just one spelling. VK_F3 -
    // VK_F1 + 1 is 3 and gives "F3"; a letter's virtual-key code is its capital letter, so Ctrl
    // with 'I' gives "Ctrl+I".
    std::wstring name;
    if (a.fVirt & FCONTROL) name += L"Ctrl+";
    if (a.fVirt & FSHIFT) name += L"Shift+";
    if (a.fVirt & FALT) name += L"Alt+";
    if (a.key >= VK_F1 && a.key <= VK_F24)
        name += L"F" + std::to_wstring(a.key - VK_F1 + 1);
    else
        name += static_cast<wchar_t>(a.key);
    return name;
}

TEST_F(MainFrameTest, TheProfessionalAcceleratorsBindTheShortcutsTheMenuShows) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    HACCEL table = m_frame->Accelerators();
    ASSERT_NE(table, nullptr);
    ACCEL entries[32] = {};
    // At most 32 entries are copied; a larger table would be cut off here without an error.
    const int count = CopyAcceleratorTableW(table, entries, 32);
    std::map<std::wstring, UINT> bound;
    for (int i = 0; i < count; ++i) {
        // Without FVIRTKEY the key is a character code and KeyName would misread it: 'p' is 0x70,
        // the same number as VK_F1.
        EXPECT_TRUE(entries[i].fVirt & FVIRTKEY) << KeyName(entries[i]);
        bound[KeyName(entries[i])] = entries[i].cmd;
    }
    // Comparing whole maps also catches a binding that nobody expects. Two entries with the same
    // key would fall together in the map, the later one winning.
    EXPECT_EQ(
        bound,
        (std::map<std::wstring, UINT>{
            {L"Ctrl+I", 40094}, {L"F11", 40063}, {L"F2", 40008}, {L"F3", 40010}, {L"F5", 40029}, {L"F6", 40039}}));

    // Every shortcut shown in the menu is bound to its item, except the
    // documented Ctrl+M of 40008, whose key is F2.
    std::vector<MenuRow> rows;
    WalkMenu(GetMenu(m_frame->Hwnd()), L"", rows);
    int shown = 0;
    for (const MenuRow& row : rows) {
        const size_t tab = row.text.find(L'\t');
        // Skips items without a tab and those whose text ends at the tab, such as 40048.
        if (tab == std::wstring::npos || tab + 1 == row.text.size()) continue;
        const std::wstring key = row.text.substr(tab + 1);
        ++shown;
        if (row.id == 40008) {
            EXPECT_EQ(key, L"Ctrl+M");
            EXPECT_EQ(bound.count(L"Ctrl+M"), 0u);
            continue;
        }
        auto it = bound.find(key);
        ASSERT_NE(it, bound.end()) << "no accelerator for " << testing::PrintToString(row.text);
        EXPECT_EQ(it->second, row.id) << testing::PrintToString(key);
    }
    // Keeps the loop from passing on an empty menu: the six are Ctrl+I, Ctrl+M, F3, F11, F5 and
    // F6. F2 is bound but not shown.
    EXPECT_EQ(shown, 6);
}

TEST_F(MainFrameTest, TheFamilyTreeFrameHasNoAccelerators) {
    MakeGenealogy(L"王氏家谱", 1);
    Start();
    EXPECT_EQ(m_frame->Accelerators(), nullptr);
    // A null result means the running module has no accelerator resource 102, so the frame's null
    // table is not just a table left unloaded.
    EXPECT_EQ(LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(102)), nullptr);
}

}  // namespace

/*
 * These tests run the program's main window against scratch genealogies and compare what Windows
 * reports (menus, toolbar buttons, screen pixels, dialogs) with the expected values. A test first
 * makes its genealogy files, then either calls Start and inspects m_frame and m_session, or builds
 * its own MainFrame when the opening step itself must show the chooser. Menu and button states are
 * refreshed on request, so a test sends the idle update or WM_INITMENUPOPUP before it reads them.
 * Modal dialogs block the calling test, so whatever answers them, a timer or a DialogScript, is
 * set up before the call that opens them. Message boxes are answered by a responder that also
 * records their texts.
 */
#include "shell/tests/ui/MainFrameFixture.h"
#include "shell/tests/ui/BusyWindowText.h"

#include "entry/EntryResources.h"
#include "framework/KDatabase.h"
#include "framework/KMessageLoop.h"
#include "framework/KBusyWnd.h"
#include "framework/KMessageSeam.h"
#include "framework/KToolBar.h"
#include "shell/ShellResources.h"
#include "shell/data/DatabaseKeyStore.h"
#include "shell/GenealogyOpening.h"
#include "shell/data/GenealogySchema.h"
#include "shell/data/GenealogySession.h"
#include "shell/data/GenealogyUpgrade.h"
#include "testsupport/ControlTexts.h"
#include "testsupport/DialogScript.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestFiles.h"
#include "framework/tests/ui/UiTestSupport.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

TEST_F(MainFrameTest, OneGenealogyOpensIntoTheMaximisedFrame) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    HWND hwnd = m_frame->Hwnd();
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_TRUE(IsZoomed(hwnd));
    wchar_t caption[100] = {};
    GetWindowTextW(hwnd, caption, 100);
    EXPECT_STREQ(caption, L"翎帆宗谱管理 -【李氏宗谱】");

    HMENU bar = GetMenu(hwnd);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ItemText(bar, ID_EDIT_ENTER_RECORDS), L"录入资料(&I)...\tCtrl+I");
    EXPECT_EQ(ItemText(bar, ID_EDIT_DELETE_RECORD), L"删除资料(&D)\t");
    EXPECT_EQ(ItemText(bar, ID_GENEALOGY_PASSWORD), L"设置/修改宗谱口令(&P)...");
    EXPECT_EQ(ItemText(bar, ID_EXPORT_DESCENDANTS), L"某人及其后裔的资料...");
    EXPECT_EQ(ItemText(bar, ID_HELP_WEB_SITE), L"翎帆官网(&W)");
    std::set<UINT> ids;
    CollectIds(bar, ids);
    // The ids were collected into a set, so count is 0 or 1 and tells presence, not how often an
    // id occurs in the menu.
    for (UINT gone : {ID_RESERVED_40044, ID_RESERVED_40068, ID_RESERVED_40132}) EXPECT_EQ(ids.count(gone), 0u) << gone;
    for (UINT kept : {ID_FILE_PRINT_BRANCH_BOOK, ID_EDIT_CORRECT_LINEAGE, ID_GENEALOGY_VOLUMES})
        EXPECT_EQ(ids.count(kept), 1u) << kept;
    EXPECT_EQ(ids.count(ID_FILE_NEW_VOLUME), 0u) << "menu 101 has no volume commands";

    // the version item: last of the bar, right-justified and greyed
    const int last = GetMenuItemCount(bar) - 1;
    EXPECT_EQ(GetMenuItemID(bar, last), ID_VERSION_ITEM);
    EXPECT_EQ(ItemText(bar, ID_VERSION_ITEM), L"版本号: 7.1 Build 20120215");
    MENUITEMINFOW info = {};
    // GetMenuItemInfoW fails when cbSize is not set; info would then stay zeroed and both flag
    // checks below would fail.
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    GetMenuItemInfoW(bar, ID_VERSION_ITEM, FALSE, &info);
    EXPECT_TRUE(info.fType & MFT_RIGHTJUSTIFY);
    EXPECT_TRUE(info.fState & MFS_GRAYED);

    // the toolbar as listed, without 40044 and 40068
    KToolBar* toolbar = m_frame->ToolBar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->CommandToIndex(ID_RESERVED_40044), -1);
    EXPECT_EQ(toolbar->CommandToIndex(ID_RESERVED_40068), -1);
    // The left-out commands shorten the bar instead of leaving empty places: 36 listed entries
    // less 2 give 34.
    EXPECT_EQ(toolbar->ButtonCount(), 36 - 2);
    EXPECT_EQ(toolbar->GetItemID(0), static_cast<UINT>(ID_EDIT_ENTER_RECORDS));
    EXPECT_NE(toolbar->NormalImages(), nullptr);

    // every start runs the updater's silent check
    std::wstring record = UpdaterRecord();
    // Searching backwards from position 0 can match at index 0 alone, so this is a prefix test;
    // what follows the application name is left open.
    EXPECT_EQ(record.rfind(L" -check -appname:\"", 0), 0u) << testing::PrintToString(record);
    testsupport::SaveWindowScreenshot(hwnd, L"main-frame");
    testsupport::SaveScreenScreenshot(L"main-frame-screen");
}

TEST_F(MainFrameTest, CommandUiFollowsTheRules) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    // Button states change when the idle update reaches the bar. Delivering it here makes them
    // current without waiting for the message loop to become idle.
    SendToDescendants(m_frame->Hwnd(), kMsgIdleUpdate, 1, 0, true, true);
    KToolBar* toolbar = m_frame->ToolBar();
    // Takes ids that are on the bar: for a missing command CommandToIndex gives -1, and that index
    // would go straight on to GetButtonStyle.
    auto disabled = [&](UINT id) {
        return (toolbar->GetButtonStyle(toolbar->CommandToIndex(id)) & tbpacked::kDisabled) != 0;
    };
    EXPECT_FALSE(disabled(ID_EDIT_ENTER_RECORDS));
    EXPECT_FALSE(disabled(ID_FILE_IMPORT));
    EXPECT_TRUE(disabled(ID_EDIT_MODIFY_RECORD)) << "no working window to act on";
    EXPECT_TRUE(disabled(ID_EDIT_DELETE_RECORD));
    EXPECT_TRUE(disabled(ID_TOOLBAR_40108)) << "no handler anywhere";
    EXPECT_FALSE(disabled(ID_HELP_FEEDBACK));

    HMENU tools = GetSubMenu(GetMenu(m_frame->Hwnd()), 3);
    // Windows sends this message when a popup is about to open, and the frame sets the greying
    // then. Nothing opens the menu here, so the test sends it by hand, with the popup's position
    // on the bar (3) in lParam, before it reads any state.
    SendMessageW(m_frame->Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(tools), 3);
    EXPECT_TRUE(GetMenuState(tools, ID_TOOLS_COPY_SETTINGS, MF_BYCOMMAND) & MF_GRAYED) << "only one genealogy";
    EXPECT_TRUE(GetMenuState(tools, ID_TOOLS_ERA_LOOKUP, MF_BYCOMMAND) & MF_GRAYED) << "not built yet: no handler";
    HMENU genealogy = GetSubMenu(GetMenu(m_frame->Hwnd()), 2);
    SendMessageW(m_frame->Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(genealogy), 2);
    EXPECT_TRUE(GetMenuState(genealogy, ID_GENEALOGY_DROP_OLD_BOOK, MF_BYCOMMAND) & MF_GRAYED)
        << "made without the old book's lineages";
    HMENU help = GetSubMenu(GetMenu(m_frame->Hwnd()), 4);
    SendMessageW(m_frame->Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(help), 4);
    EXPECT_TRUE(GetMenuState(help, ID_HELP_UPDATE_WUBI, MF_BYCOMMAND) & MF_GRAYED);
}

// A command nothing handles yet looks as it is: greyed in every menu and on
// the toolbar. 40080 has its handler: it says the chart is not there yet.
TEST_F(MainFrameTest, CommandsWithoutAHandlerAreGreyedAndTheLineageChartSaysSo) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    SendToDescendants(m_frame->Hwnd(), kMsgIdleUpdate, 1, 0, true, true);
    HMENU bar = GetMenu(m_frame->Hwnd());
    std::map<UINT, bool> greyed;
    // The lambda calls itself for nested popups, so it needs a named std::function; an auto
    // variable could not be used inside its own initialiser.
    std::function<void(HMENU)> read = [&](HMENU menu) {
        // Each popup gets its own message before its items are read, nested ones included, since
        // the recursion passes through here again.
        SendMessageW(m_frame->Hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
            if (HMENU sub = GetSubMenu(menu, i)) {
                read(sub);
                continue;
            }
            const UINT id = GetMenuItemID(menu, i);
            // Separators report id 0 and are skipped. The state is read by position, so it belongs
            // to this very item; if an id occurs in several popups, the last one visited decides
            // the entry.
            if (id != 0 && id != UINT(-1)) greyed[id] = (GetMenuState(menu, i, MF_BYPOSITION) & MF_GRAYED) != 0;
        }
    };
    // Bar items without a popup, such as the version item, are passed over here, so they never
    // enter the map.
    for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i)
        if (HMENU sub = GetSubMenu(bar, i)) read(sub);
    for (UINT unbuilt : {ID_FILE_PRINT_BRANCH_BOOK, ID_GENEALOGY_BASIC_INFO, ID_TOOLS_PEOPLE_COUNT, ID_HELP_ABOUT}) {
        // Presence has to be settled before the lookup, because greyed[id] inserts false for an
        // unknown id.
        ASSERT_TRUE(greyed.count(unbuilt)) << unbuilt << " is in the menu";
        EXPECT_TRUE(greyed[unbuilt]) << unbuilt << " has no handler and must look so";
    }
    for (UINT built : {ID_FILE_IMPORT, ID_FILE_EXIT, ID_EDIT_ENTER_RECORDS, ID_GENEALOGY_SWITCH, ID_GENEALOGY_ADD,
                       ID_GENEALOGY_PASSWORD, ID_GENEALOGY_PROOFING, ID_GENEALOGY_LINEAGE_CHART,
                       ID_GENEALOGY_SIBLING_ORDER, ID_GENEALOGY_LINEAGES, ID_HELP_WEB_SITE, ID_EDIT_FIND_RECORDS,
                       ID_EDIT_FULL_TEXT_SEARCH, ID_EDIT_LIST_SAME_NAME, ID_FILE_PRINT_PREVIEW, ID_FILE_PAGE_SETUP,
                       ID_GENEALOGY_PAGE_LAYOUT, ID_EXPORT_ZP_DOCUMENT}) {
        // Without this check a command missing from the menus would pass the next line: the lookup
        // would create an entry with false, which reads as enabled.
        ASSERT_TRUE(greyed.count(built)) << built;
        EXPECT_FALSE(greyed[built]) << built;
    }
    KToolBar* toolbar = m_frame->ToolBar();
    for (UINT unbuilt : {ID_TOOLS_ERA_LOOKUP}) {
        const int index = toolbar->CommandToIndex(unbuilt);
        // An index of -1 must not reach GetButtonStyle, so the test stops here if the command has
        // no button.
        ASSERT_GE(index, 0) << unbuilt;
        EXPECT_TRUE(toolbar->GetButtonStyle(index) & tbpacked::kDisabled) << unbuilt;
    }
    const int preview = toolbar->CommandToIndex(ID_FILE_PRINT_PREVIEW);
    ASSERT_GE(preview, 0);
    EXPECT_FALSE(toolbar->GetButtonStyle(preview) & tbpacked::kDisabled) << "打印预览 has its handler";

    std::vector<std::pair<std::wstring, UINT>> boxes;
    // Answers in place of the user, so the box cannot block the test. MB_ICONMASK drops the button
    // bits from the flags and leaves the icon to compare.
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        boxes.emplace_back(r.text ? r.text : L"", r.flags & MB_ICONMASK);
        return IDOK;
    });
    // Sent rather than posted: the handler has finished, and its box has been recorded, by the
    // time the next line counts the boxes.
    SendMessageW(m_frame->Hwnd(), WM_COMMAND, MAKEWPARAM(ID_GENEALOGY_LINEAGE_CHART, 0), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, L"本功能目前正在开发中，暂不能使用！");
    EXPECT_EQ(boxes[0].second, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(MainFrameTest, FamilyTreeModeUsesFrame102) {
    MakeGenealogy(L"王氏家谱", 1);
    Start();
    // The 1 given to MakeGenealogy comes back as the family tree mode of the session once the
    // genealogy is open; the tests that pass 0 expect the other menu and toolbar.
    EXPECT_EQ(m_session.workMode, WorkMode::FamilyTree);
    {
        // The window has menu 102 from the start, whichever frame came first in the run.
        std::set<UINT> first;
        CollectIds(GetMenu(m_frame->Hwnd()), first);
        EXPECT_EQ(first.count(ID_FILE_NEW_VOLUME), 1u);
        EXPECT_EQ(first.count(ID_FILE_PRINT_BRANCH_BOOK), 0u);
    }
    // A genealogy of the other mode reloads menu and toolbar.
    m_frame->SetUpMenus(true);
    Pump(100);
    std::set<UINT> ids;
    CollectIds(GetMenu(m_frame->Hwnd()), ids);
    EXPECT_EQ(ids.count(ID_FILE_NEW_VOLUME), 1u);
    EXPECT_EQ(ids.count(ID_FILE_PRINT_BRANCH_BOOK), 0u);
    EXPECT_EQ(ids.count(ID_GENEALOGY_VOLUMES), 0u);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(GetMenu(m_frame->Hwnd()), 0), 0), static_cast<UINT>(ID_FILE_NEW_VOLUME));
    // Here 31 entries are listed and 2 are left out, which gives 29 buttons against the 34 of the
    // other frame.
    EXPECT_EQ(m_frame->ToolBar()->ButtonCount(), 31 - 2);
    EXPECT_EQ(m_frame->ToolBar()->CommandToIndex(ID_EDIT_CORRECT_LINEAGE), -1);
    testsupport::SaveWindowScreenshot(m_frame->Hwnd(), L"main-frame-family-tree");
}

TEST_F(MainFrameTest, TheBackgroundPictureFillsTheClient) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    HWND client = m_frame->MDIClient();
    ASSERT_NE(client, nullptr);
    // RDW_UPDATENOW makes the client paint before the call returns, so the pixels read below come
    // from a finished background.
    RedrawWindow(client, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    HDC dc = GetDC(client);
    RECT r;
    GetClientRect(client, &r);
    const COLORREF face = GetSysColor(COLOR_APPWORKSPACE);
    int paper = 0;
    // The last point lies 3 pixels from the bottom right corner and shows that the picture reaches
    // the edges. In a client of 1000 by 600 the points are (250,150), (750,450) and (997,597).
    for (POINT p : {POINT{r.right / 4, r.bottom / 4}, POINT{r.right * 3 / 4, r.bottom * 3 / 4},
                    POINT{r.right - 3, r.bottom - 3}}) {
        COLORREF c = GetPixel(dc, p.x, p.y);
        // A point counts when it differs from the plain workspace colour and has more red than
        // blue. A failed GetPixel returns CLR_INVALID, whose red and blue are both 255, so it is
        // not counted.
        if (c != face && GetRValue(c) > GetBValue(c)) ++paper;  // warm paper tones
    }
    ReleaseDC(client, dc);
    EXPECT_EQ(paper, 3);
}

namespace {
// Answers the chooser from a timer, because the test itself is stuck in the dialog's modal loop.
// The starting values mean "never seen": listed stays -1 if no tick finds the dialog.
struct ChooserProbe {
    int listed = -1;
    bool addButton = false;
    bool okEnabled = false;
    // A timer callback has no parameter for user data, so the probe to fill is reached through
    // this pointer. The test owns the probe; null means there is nothing to fill.
    static ChooserProbe* current;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
        // The dialog is found by its title. Until it exists the tick returns with the timer still
        // running, so the search repeats every 100 ms.
        HWND dialog = FindWindowW(nullptr, L"选择宗谱");
        if (!dialog || !current) return;
        // Stopped before the dialog is read and closed, so a later tick cannot press OK a second
        // time.
        KillTimer(nullptr, timer);
        current->listed = static_cast<int>(SendDlgItemMessageW(dialog, IDC_GENEALOGY_LIST, CB_GETCOUNT, 0, 0));
        current->addButton = GetDlgItem(dialog, IDC_ADD_GENEALOGY) != nullptr;
        current->okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
        testsupport::SaveScreenScreenshot(L"genealogy-chooser");
        // Pressing OK comes last: it ends the modal dialog and lets OpenInitialGenealogy return to
        // the test.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    }
};
ChooserProbe* ChooserProbe::current = nullptr;
}  // namespace

TEST_F(MainFrameTest, TwoGenealogiesAreChosenInDialog172) {
    MakeGenealogy(L"李氏宗谱", 0);
    MakeGenealogy(L"王氏族谱", 0);
    ChooserProbe probe;
    ChooserProbe::current = &probe;
    // With a null window the id argument is ignored and Windows picks one; Tick receives that id
    // and uses it to stop the timer. The dialog's modal loop dispatches the ticks.
    SetTimer(nullptr, 0, 100, ChooserProbe::Tick);
    MainFrame frame(m_session);
    EXPECT_TRUE(frame.OpenInitialGenealogy());
    // The probe is a local of this test, so the pointer must not outlive it; a tick that still
    // arrives then returns at once.
    ChooserProbe::current = nullptr;
    EXPECT_EQ(probe.listed, 2);
    EXPECT_TRUE(probe.addButton);
    EXPECT_TRUE(probe.okEnabled);
    // The test does not fix which genealogy the list preselects, so either name will do.
    EXPECT_TRUE(m_session.name == L"李氏宗谱" || m_session.name == L"王氏族谱");
    EXPECT_EQ(m_session.genealogyCount, 2);
}

namespace {

// What the screen shows inside a toolbar button: whether any pixel is
// strongly coloured (the pictures are; the greyed pictures of disabled
// buttons and the bar's face are not), and how many colours there are.
struct ButtonPixels {
    bool coloured = false;
    size_t colours = 0;
};

// Reads the button from the screen itself, not from the toolbar's own drawing context, so the
// result is what a user would see, including any window lying over the bar.
ButtonPixels ScreenPixelsOfButton(KToolBar* toolbar, UINT id) {
    RECT r = {};
    ButtonPixels result;
    // A button whose rectangle cannot be had gives the default result, not coloured and 0 colours,
    // which fails the callers' minimum counts.
    if (!toolbar->GetItemRect(toolbar->CommandToIndex(id), &r)) return result;
    // Passing 2 points converts both corners of the rectangle from toolbar to screen coordinates.
    MapWindowPoints(toolbar->Hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    HDC screen = GetDC(nullptr);
    std::set<COLORREF> colours;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const COLORREF c = GetPixel(screen, x, y);
            colours.insert(c);
            const int hi = std::max({GetRValue(c), GetGValue(c), GetBValue(c)});
            const int lo = std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
            // The spread between the strongest and weakest channel measures colour: (200,60,60)
            // gives 140 and counts, the grey (128,128,128) gives 0. A spread of exactly 80 is not
            // enough.
            if (hi - lo > 80) result.coloured = true;
        }
    }
    ReleaseDC(nullptr, screen);
    result.colours = colours.size();
    return result;
}

}  // namespace

// The bar is painted a little after the frame is shown (its layout and the
// idle update come through the queue): wait for it, then read the screen.
TEST_F(MainFrameTest, TheToolbarShowsItsPicturesAndGreysTheDisabledOnes) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    SendToDescendants(m_frame->Hwnd(), kMsgIdleUpdate, 1, 0, true, true);
    KToolBar* toolbar = m_frame->ToolBar();
    ASSERT_NE(toolbar, nullptr);
    // The condition repaints the bar on each try before it looks, so a layout that arrives late is
    // still picked up.
    const bool painted = uitest::PumpUntil([&] {
        RedrawWindow(toolbar->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        return ScreenPixelsOfButton(toolbar, ID_EDIT_ENTER_RECORDS).coloured;
    });
    EXPECT_TRUE(painted) << "the picture of 录入资料 never reached the screen";
    for (UINT enabled : {ID_EDIT_ENTER_RECORDS, ID_FILE_IMPORT, ID_GENEALOGY_PROOFING, ID_HELP_WEB_SITE,
                         ID_EDIT_FIND_RECORDS, ID_GENEALOGY_PAGE_LAYOUT}) {
        const ButtonPixels p = ScreenPixelsOfButton(toolbar, enabled);
        EXPECT_TRUE(p.coloured) << enabled;
        // Colour alone could come from a single odd pixel; several different colours show that a
        // picture was drawn.
        EXPECT_GE(p.colours, 4u) << enabled;
    }
    for (UINT disabled : {ID_EDIT_MODIFY_RECORD, ID_EDIT_DELETE_RECORD, ID_TOOLS_ERA_LOOKUP}) {
        const ButtonPixels p = ScreenPixelsOfButton(toolbar, disabled);
        EXPECT_FALSE(p.coloured) << disabled << " is disabled and drawn grey";
        // One colour would be a flat, empty rectangle, so two is the least that shows a picture on
        // the face.
        EXPECT_GE(p.colours, 2u) << disabled << " still shows its greyed picture";
    }
    testsupport::SaveWindowScreenshot(m_frame->Hwnd(), L"main-frame-toolbar");
}

// An older genealogy is upgraded while the chooser lists it; the upgrade's
// busy window is up while its statements run and gone once the list shows.
TEST_F(MainFrameTest, TheChooserShowsTheBusyWindowWhileAnUpgradeRuns) {
    MakeGenealogy(L"李氏宗谱", 0);
    const std::wstring older = MakeGenealogy(L"陈氏宗谱", 0);
    ASSERT_TRUE(MakeOneStampOlder(older));
    // Held by pointer so that the recording can be ended by hand, before the checks and before the
    // end of the test.
    auto upgrade = std::make_unique<UpgradeBusyTexts>();
    std::vector<std::wstring> messages;
    // An upgrade that fails with a message would otherwise block here; recorded, it shows up as a
    // non-empty list below.
    KScopedMessageBoxResponder answer([&](const KMessageBoxRequest& r) {
        messages.push_back(r.text ? r.text : L"");
        return IDOK;
    });
    bool busyGoneWhenShown = false;
    int listed = -1;
    // This step runs once the chooser is up, after the upgrade. It cancels the dialog, which is
    // why OpenInitialGenealogy is expected to return false.
    DialogScript script({{L"选择宗谱", [&](HWND dialog) {
                              busyGoneWhenShown = ShownBusyText().empty();
                              listed =
                                  static_cast<int>(SendDlgItemMessageW(dialog, IDC_GENEALOGY_LIST, CB_GETCOUNT, 0, 0));
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    MainFrame frame(m_session);
    EXPECT_FALSE(frame.OpenInitialGenealogy());
    // Copied first, since the reset on the next line destroys the recorder along with its texts.
    const std::vector<std::wstring> busyTexts = upgrade->texts;
    upgrade.reset();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
    EXPECT_EQ(listed, 2);
    // The loop below would pass on an empty list, so at least one text is required first. Each
    // text must name 陈氏宗谱, the one that was made older.
    ASSERT_FALSE(busyTexts.empty()) << "the upgrade ran";
    for (const std::wstring& text : busyTexts) EXPECT_EQ(text, L"软件已经升级，正在更新【陈氏宗谱】...");
    EXPECT_TRUE(busyGoneWhenShown);
}

TEST_F(MainFrameTest, SiblingOrdersOpenOnTheCurrentPersonTableAndEditOnADoubleClick) {
    // The record editor's text box is a rich edit, as the program's start loads it.
    static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
    ASSERT_NE(richEdit, nullptr);
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    // One person in generation 1 and one in generation 2: a list of the lowest generation then has
    // 1 row, while a list of everybody would have 2.
    ASSERT_TRUE(
        m_session.database.Exec(L"INSERT INTO [tblShiBiao](sb_shi,sb_min,sb_shixu,sb_prnord,sb_fuid) "
                                L"VALUES(1,'李文',0,1,-1),(2,'李章',0,2,1)"));
    std::vector<std::wstring> generations;
    int rows = -1;
    bool editorOpened = false;
    // The list dialog appears in two steps because the editor opens on top of it: the first step
    // reads it and starts the edit, the second cancels the editor, the third closes the list.
    testsupport::DialogScript script(
        {{L"行几信息管理",
          [&](HWND dialog) {
              HWND list = GetDlgItem(dialog, IDC_SIBLING_LIST);
              generations = testsupport::ComboTexts(GetDlgItem(dialog, IDC_SIBLING_GENERATION));
              rows = ListView_GetItemCount(list);
              RECT cell{};
              // The click needs a point inside the first row: 4 pixels in from the label's left
              // edge and halfway down, so a row from 20 to 40 is hit at 30.
              ListView_GetItemRect(list, 0, &cell, LVIR_LABEL);
              // Posted: the record editor runs a modal loop of its own.
              PostMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(cell.left + 4, (cell.top + cell.bottom) / 2));
          }},
         {L"修改资料",
          [&](HWND editor) {
              editorOpened = true;
              testsupport::DialogScript::Press(editor, IDCANCEL);
          }},
         {L"行几信息管理", [&](HWND dialog) { testsupport::DialogScript::Press(dialog, IDCANCEL); }}});
    // Does not return until the list dialog has closed, so the locals that the steps fill by
    // reference are complete afterwards.
    SendMessageW(m_frame->Hwnd(), WM_COMMAND, MAKEWPARAM(ID_GENEALOGY_SIBLING_ORDER, 0), 0);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(generations, (std::vector<std::wstring>{L"<全部>", L"第 1 世（文字辈）", L"第 2 世（章字辈）"}));
    EXPECT_EQ(rows, 1) << "the lowest generation is listed";
    EXPECT_TRUE(editorOpened) << "the record editor on the double-clicked person";
}

// The frame's working windows: the three that exist at most once, the result
// windows, closing them all, and switching to another genealogy.
#include "shell/tests/ui/MainFrameFixture.h"

#include "framework/KSplitter.h"
#include "lineage/LineageResources.h"
#include "shell/ShellResources.h"
#include "testsupport/Screenshot.h"

#include <commctrl.h>

namespace {

// Titles are cut at 199 characters, and a window without a title gives an empty string.
std::wstring WindowText(HWND hwnd) {
    wchar_t text[200] = {};
    GetWindowTextW(hwnd, text, 200);
    return text;
}

// One row of the table: the command, the window kind it must open and the exact title expected.
// The name ends up in the test's name and in the screenshot's file name, so it is kept to plain
// ASCII letters.
struct SingletonCase {
    const char* name;
    UINT command;
    SingletonKind kind;
    const wchar_t* title;
};

// MainFrameTest already derives from testing::Test. WithParamInterface adds only the parameter,
// where TestWithParam would bring in a second Test base.
class SingletonCommand : public MainFrameTest, public ::testing::WithParamInterface<SingletonCase> {};

}  // namespace

TEST_P(SingletonCommand, MakesOneMaximisedWindowAndOnlyActivatesItAfterwards) {
    const SingletonCase& c = GetParam();
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    // No window exists before the command, so the one found afterwards was made by it.
    ASSERT_EQ(m_frame->Singleton(c.kind), nullptr);

    Command(c.command);
    KMDIChildWnd* first = m_frame->Singleton(c.kind);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->Hwnd(), nullptr);
    EXPECT_EQ(WindowText(first->Hwnd()), c.title);
    EXPECT_TRUE(IsZoomed(first->Hwnd()));
    EXPECT_EQ(ActiveChild(), first->Hwnd());
    // The frame's own idea of the active child must agree with the MDI client's answer, which
    // ActiveChild asks for by message.
    EXPECT_EQ(m_frame->MDIGetActive(), first);
    EXPECT_EQ(ChildCount(), 1);
    // The name is widened by copying char by char, which is right only for ASCII text.
    testsupport::SaveWindowScreenshot(
        m_frame->Hwnd(), (std::wstring(L"singleton-") + std::wstring(c.name, c.name + strlen(c.name))).c_str());

    // Restored by the user, the window is only activated by the command, not maximised again.
    SendMessageW(m_frame->MDIClient(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(first->Hwnd()), 0);
    ASSERT_FALSE(IsZoomed(first->Hwnd()));
    // The same command now takes its other path: the pointer stays the same, no second child
    // appears, and the size chosen by the user is kept.
    Command(c.command);
    EXPECT_EQ(m_frame->Singleton(c.kind), first);
    EXPECT_FALSE(IsZoomed(first->Hwnd()));
    EXPECT_EQ(ChildCount(), 1);

    // Closed, its pointer is gone; the command makes a new one, maximised.
    first->DestroyWindow();
    // The queue is emptied before the pointer is looked at, so that messages left by the closing
    // have been handled.
    Pump(30);
    EXPECT_EQ(m_frame->Singleton(c.kind), nullptr);
    EXPECT_EQ(ChildCount(), 0);
    Command(c.command);
    // The pointer is fetched again, because first belongs to the window that was destroyed.
    KMDIChildWnd* second = m_frame->Singleton(c.kind);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(IsZoomed(second->Hwnd()));
    EXPECT_EQ(ChildCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SingletonCommand,
    ::testing::Values(SingletonCase{"import", ID_FILE_IMPORT, SingletonKind::Import, L"导入资料"},
                      SingletonCase{"proofing", ID_GENEALOGY_PROOFING, SingletonKind::Proofing, L"自动校对"},
                      SingletonCase{"dataEntry", ID_EDIT_ENTER_RECORDS, SingletonKind::DataEntry, L"录入资料"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainFrameTest, ASingletonCommandActivatesTheWindowBehindAnother) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    Command(ID_EDIT_ENTER_RECORDS);
    Command(ID_GENEALOGY_PROOFING);
    // The proofing window was opened last and covers the entry window, so the next command has to
    // bring an existing window forward from behind.
    ASSERT_EQ(ActiveChild(), m_frame->proofingWindow->Hwnd());
    Command(ID_EDIT_ENTER_RECORDS);
    EXPECT_EQ(ActiveChild(), m_frame->entryWindow->Hwnd());
    EXPECT_EQ(ChildCount(), 2);
}

// The list runs from the least to the most recently activated window. After the three creations it
// is find, sameName, find2. Activating find makes it sameName, find2, find, and destroying find
// leaves sameName, find2.
TEST_F(MainFrameTest, ResultWindowsAreListedByLastActivation) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    ResultWindow* find = m_frame->CreateResultWindow(0);
    ASSERT_NE(find, nullptr);
    EXPECT_EQ(WindowText(find->Hwnd()), L"查找资料");
    EXPECT_TRUE(IsZoomed(find->Hwnd())) << "the first result window is maximised";
    ResultWindow* sameName = m_frame->CreateResultWindow(1);
    ResultWindow* find2 = m_frame->CreateResultWindow(0);
    ASSERT_NE(sameName, nullptr);
    ASSERT_NE(find2, nullptr);
    ResultWindowList& list = m_frame->ResultWindows();
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.First(), find);
    // Two windows share kind 0, and the later one wins because creating a window also activates
    // it.
    EXPECT_EQ(list.MostRecentOfKind(0), find2);
    EXPECT_EQ(list.MostRecentOfKind(1), sameName);
    // No window of kind 3 was made, and the answer for such a kind is null.
    EXPECT_EQ(list.MostRecentOfKind(3), nullptr);

    SendMessageW(m_frame->MDIClient(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(find->Hwnd()), 0);
    Pump(20);
    EXPECT_EQ(list.MostRecentOfKind(0), find) << "activation moves a window to the most recent end";
    // With find moved to the other end, the window created second is now the oldest.
    EXPECT_EQ(list.First(), sameName);

    find->DestroyWindow();
    Pump(20);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.MostRecentOfKind(0), find2);
    EXPECT_EQ(ChildCount(), 2);
}

TEST_F(MainFrameTest, AResultWindowShowsItsListAboveItsPreview) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    ResultWindow* window = m_frame->CreateResultWindow(0);
    ASSERT_NE(window, nullptr);
    Pump(50);
    HWND list = GetDlgItem(window->Hwnd(), kResultListId);
    HWND preview = GetDlgItem(window->Hwnd(), kResultPreviewId);
    ASSERT_EQ(list, window->ListView());
    ASSERT_EQ(preview, window->Preview());
    EXPECT_TRUE(GetWindowLongPtrW(list, GWL_STYLE) & LVS_REPORT);
    EXPECT_TRUE(GetWindowLongPtrW(preview, GWL_STYLE) & ES_READONLY);
    RECT client, l, p;
    GetClientRect(window->Hwnd(), &client);
    GetWindowRect(list, &l);
    GetWindowRect(preview, &p);
    // GetWindowRect gives screen coordinates. Mapping each RECT as two points brings both panes
    // into the client area of the result window, where they can be compared with the bar and the
    // client edges.
    MapWindowPoints(nullptr, window->Hwnd(), reinterpret_cast<POINT*>(&l), 2);
    MapWindowPoints(nullptr, window->Hwnd(), reinterpret_cast<POINT*>(&p), 2);
    ASSERT_NE(window->Splitter(), nullptr);
    const double bar = GetSplitterPosition(window->Splitter());
    // The tolerance of 2 allows for rounding to whole pixels. With a client height of 600 the bar
    // would be expected at 420, and the preview would begin between 420 and 423.
    EXPECT_NEAR(bar, client.bottom * 0.7, 2.0) << "the bar starts at 70 % of the height";
    EXPECT_EQ(l.top, 0);
    EXPECT_NEAR(l.bottom, bar, 1.0);
    EXPECT_GE(p.top, l.bottom);
    EXPECT_LE(p.top - l.bottom, 3) << "only the bar between the panes";
    EXPECT_EQ(p.bottom, client.bottom);
    EXPECT_EQ(l.right, client.right);

    // The preview is drawn on the pale yellow of person texts.
    SetWindowTextW(preview, L"李公");
    // RDW_UPDATENOW paints before the call returns. Otherwise the pixel could be read before the
    // pane had been drawn with its new text.
    RedrawWindow(preview, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    HDC dc = GetDC(preview);
    RECT pr;
    GetClientRect(preview, &pr);
    // The short text stands at the top left, so a point near the bottom right shows pure
    // background. The 4 pixels keep it off the edge.
    const COLORREF corner = GetPixel(dc, pr.right - 4, pr.bottom - 4);
    ReleaseDC(preview, dc);
    EXPECT_EQ(corner, kPreviewBackground);

    // A frame of another size lays the panes out again at the same proportion.
    SendMessageW(m_frame->MDIClient(), WM_MDIRESTORE, reinterpret_cast<WPARAM>(window->Hwnd()), 0);
    MoveWindow(window->Hwnd(), 0, 0, 400, 300, TRUE);
    GetClientRect(window->Hwnd(), &client);
    // These rectangles stay in screen coordinates, so only their heights are used below and never
    // their positions.
    GetWindowRect(list, &l);
    GetWindowRect(preview, &p);
    EXPECT_NEAR(GetSplitterPosition(window->Splitter()), client.bottom * 0.7, 2.0);
    EXPECT_NEAR(l.bottom - l.top, client.bottom * 0.7, 3.0) << "the list ends at the bar";
    // For a client height of 260 the bar is near 182, which leaves the preview at least about 75
    // pixels, more than the quarter of 65.
    EXPECT_GT(p.bottom - p.top, client.bottom / 4);
    testsupport::SaveWindowScreenshot(m_frame->Hwnd(), L"result-window");
}

TEST_F(MainFrameTest, CloseAllChildrenLeavesNoWorkingWindow) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    ASSERT_NE(m_frame->CreateResultWindow(0), nullptr);
    ASSERT_NE(m_frame->CreateResultWindow(2), nullptr);
    Command(ID_FILE_IMPORT);
    Command(ID_GENEALOGY_PROOFING);
    Command(ID_EDIT_ENTER_RECORDS);
    // Two result windows and the three single ones make five, so every kind of pointer the frame
    // keeps is in use before the closing.
    ASSERT_EQ(ChildCount(), 5);
    m_frame->CloseAllChildren();
    Pump(30);
    EXPECT_EQ(ChildCount(), 0);
    EXPECT_TRUE(m_frame->ResultWindows().IsEmpty());
    // The list and the three pointers are separate records of the same windows, so an empty MDI
    // client does not prove that they were cleared.
    EXPECT_EQ(m_frame->importWindow, nullptr);
    EXPECT_EQ(m_frame->proofingWindow, nullptr);
    EXPECT_EQ(m_frame->entryWindow, nullptr);
    EXPECT_EQ(m_frame->MDIGetActive(), nullptr);
}

TEST_F(MainFrameTest, DestroyingTheFrameTakesItsChildrenFirst) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    ASSERT_NE(m_frame->CreateResultWindow(0), nullptr);
    Command(ID_EDIT_ENTER_RECORDS);
    Command(ID_GENEALOGY_PROOFING);
    // The handle is kept beforehand, because the frame's pointer is expected to be null once the
    // window is gone.
    HWND entry = m_frame->entryWindow->Hwnd();
    // Only the window is destroyed here. The MainFrame object is still held by the fixture, so its
    // list and pointers can be read afterwards.
    DestroyWindow(m_frame->Hwnd());
    Pump(30);
    EXPECT_FALSE(IsWindow(entry));
    EXPECT_TRUE(m_frame->ResultWindows().IsEmpty());
    EXPECT_EQ(m_frame->entryWindow, nullptr);
    EXPECT_EQ(m_frame->proofingWindow, nullptr);
}

// ---- 切换宗谱 ----------------------------------------------------------------

namespace {

// Selects the genealogy of that name in dialog 172 and presses OK.
DialogScript::Step ChooseGenealogy(const wchar_t* name) {
    return {L"选择宗谱", [name](HWND dialog) {
                // The start index -1 searches the whole list, for the first entry that begins with
                // the name. The message sends no selection notice, so the dialog must read the
                // choice when OK is pressed.
                SendDlgItemMessageW(dialog, IDC_GENEALOGY_LIST, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(name));
                DialogScript::Press(dialog, IDOK);
            }};
}

}  // namespace

TEST_F(MainFrameTest, SwitchingOpensTheChosenGenealogyAndClosesEveryWorkingWindow) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    // The second genealogy is made after Start, so the frame could open only the first one and the
    // switch has somewhere to go.
    MakeGenealogy(L"王氏族谱", 0);
    ASSERT_NE(m_frame->CreateResultWindow(0), nullptr);
    Command(ID_EDIT_ENTER_RECORDS);
    Command(ID_FILE_IMPORT);
    ASSERT_EQ(ChildCount(), 3);

    // The script has to exist before the command is sent, because the chooser opens and closes
    // inside that call.
    DialogScript script({ChooseGenealogy(L"王氏族谱")});
    Command(ID_GENEALOGY_SWITCH);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Caption(), L"翎帆宗谱管理 -【王氏族谱】");
    EXPECT_TRUE(m_session.name == L"王氏族谱");
    KString stored;
    // The name is read through the session's own connection. This proves that the database itself
    // was changed, not just the name kept in the session.
    m_session.database.QueryString(stored, L"SELECT 宗谱名称 FROM [config]");
    EXPECT_TRUE(stored == L"王氏族谱") << "the application database is on the new file";
    EXPECT_EQ(m_session.genealogyCount, 2);
    EXPECT_EQ(ChildCount(), 0);
    EXPECT_TRUE(m_frame->ResultWindows().IsEmpty());
    EXPECT_EQ(m_frame->entryWindow, nullptr);
    EXPECT_EQ(m_frame->importWindow, nullptr);
}

TEST_F(MainFrameTest, CancellingTheSwitchKeepsTheGenealogyAndItsWindows) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    MakeGenealogy(L"王氏族谱", 0);
    Command(ID_EDIT_ENTER_RECORDS);
    ASSERT_NE(m_frame->CreateResultWindow(1), nullptr);

    bool listedCurrent = false;
    DialogScript script({{L"选择宗谱", [&](HWND dialog) {
                              wchar_t text[100] = {};
                              // For a combo box the item's text is the current selection, read
                              // here before the step changes anything.
                              GetDlgItemTextW(dialog, IDC_GENEALOGY_LIST, text, 100);
                              listedCurrent = std::wstring(text) == L"李氏宗谱";
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    Command(ID_GENEALOGY_SWITCH);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(listedCurrent) << "the chooser starts on the open genealogy";
    // The system adds the maximised child's title behind the frame's own.
    EXPECT_EQ(Caption().rfind(L"翎帆宗谱管理 -【李氏宗谱】", 0), 0u) << testing::PrintToString(Caption());
    KString stored;
    m_session.database.QueryString(stored, L"SELECT 宗谱名称 FROM [config]");
    EXPECT_TRUE(stored == L"李氏宗谱");
    EXPECT_EQ(ChildCount(), 2);
    EXPECT_NE(m_frame->entryWindow, nullptr);
    EXPECT_EQ(m_frame->ResultWindows().Count(), 1);
}

TEST_F(MainFrameTest, SwitchingToAFamilyTreeGenealogyAsksForAVolumeThatMustBeChosen) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    MakeGenealogy(L"王氏家谱", 1);
    Command(ID_EDIT_ENTER_RECORDS);

    // The starting values are the opposite of what is expected, so a step that never ran would
    // fail the checks.
    bool cancelEnabled = true;
    bool stayedOnCancel = false;
    int volumesListed = -1;
    DialogScript script({ChooseGenealogy(L"王氏家谱"),
                         {L"请选择要管理的分卷", [&](HWND dialog) {
                              cancelEnabled = IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE;
                              volumesListed =
                                  static_cast<int>(SendDlgItemMessageW(dialog, IDC_VOLUME_LIST, LB_GETCOUNT, 0, 0));
                              // The disabled button cannot be clicked, but Esc still sends
                              // IDCANCEL. The message is handled before the call returns, so the
                              // next line sees at once whether the dialog stayed.
                              SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);  // as Esc would
                              stayedOnCancel = IsWindow(dialog) && IsWindowVisible(dialog);
                              testsupport::SaveWindowScreenshot(dialog, L"open-volume-after-switch");
                              // OK is pressed without choosing anything, so the only volume in the
                              // list must already be selected.
                              DialogScript::Press(dialog, IDOK);
                          }}});
    Command(ID_GENEALOGY_SWITCH);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(cancelEnabled);
    EXPECT_TRUE(stayedOnCancel);
    EXPECT_EQ(volumesListed, 1);
    EXPECT_EQ(m_session.workMode, WorkMode::FamilyTree);
    EXPECT_EQ(m_session.currentVolumeId, 1);
    EXPECT_TRUE(m_session.personTable == L"tblShiBiao");
    EXPECT_EQ(Caption(), L"翎帆宗谱管理 -【王氏家谱（卷一）】");
    EXPECT_EQ(ChildCount(), 0);
    std::set<UINT> ids;
    // The modes have different menus. One command that must be there and one that must not tell
    // which menu the frame now has.
    CollectIds(GetMenu(m_frame->Hwnd()), ids);
    EXPECT_EQ(ids.count(ID_FILE_NEW_VOLUME), 1u) << "menu 102 of the family-tree mode";
    EXPECT_EQ(ids.count(ID_RESERVED_40044), 0u);
}

// ---- The start in the family-tree mode -------------------------------------

namespace {

// What a step saw while the chooser was open. The defaults are all false or empty, so an
// unanswered dialog cannot pass for a good start.
struct FamilyStartSeen {
    bool frameShown = false;
    bool menu102 = false;
    bool cancelEnabled = false;
    std::wstring caption;
};

// RunMainFrame makes a frame of its own and the fixture's m_frame stays empty, so the frame is
// reached through Instance(). The caption is not filled in here, as no volume is current yet while
// the chooser is open.
FamilyStartSeen SeeFrame(HWND dialog) {
    FamilyStartSeen seen;
    MainFrame* frame = MainFrame::Instance();
    if (!frame || !frame->Hwnd()) return seen;
    seen.frameShown = IsWindowVisible(frame->Hwnd()) != FALSE;
    std::set<UINT> ids;
    CollectIds(GetMenu(frame->Hwnd()), ids);
    seen.menu102 = ids.count(ID_FILE_NEW_VOLUME) == 1 && ids.count(ID_FILE_PRINT_BRANCH_BOOK) == 0;
    seen.cancelEnabled = IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE;
    return seen;
}

}  // namespace

TEST_F(MainFrameTest, TheFamilyTreeStartEndsWhenNoVolumeIsChosen) {
    MakeGenealogy(L"王氏家谱", 1);
    FamilyStartSeen seen;
    DialogScript script({{L"请选择要管理的分卷", [&](HWND dialog) {
                              seen = SeeFrame(dialog);
                              DialogScript::Press(dialog, IDCANCEL);
                          }}});
    // Start() is not called, because RunMainFrame goes through the whole start itself. Cancelling
    // the volume is an ordinary end and also returns true.
    EXPECT_TRUE(RunMainFrame(m_session));
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(seen.frameShown) << "the frame is shown before the volume is asked for";
    EXPECT_TRUE(seen.menu102);
    EXPECT_TRUE(seen.cancelEnabled);
    EXPECT_EQ(MainFrame::Instance(), nullptr) << "no loop ran: the frame is gone";
    EXPECT_EQ(m_session.currentVolumeId, -1);
}

TEST_F(MainFrameTest, TheFamilyTreeStartRunsTheLoopOnTheChosenVolume) {
    MakeGenealogy(L"王氏家谱", 1);
    FamilyStartSeen seen;
    // The timer's callback must be a plain function pointer, so its lambda can capture nothing. A
    // static pointer gives it the way to this test's local record.
    static FamilyStartSeen* s_seen = nullptr;
    s_seen = &seen;
    DialogScript script({{L"请选择要管理的分卷", [&](HWND dialog) {
                              seen = SeeFrame(dialog);
                              DialogScript::Press(dialog, IDOK);
                              // Only the loop runs this, once the chooser has closed and the
                              // frame has made the volume current: it reads the caption and
                              // ends the run as 退出 does.
                              ::SetTimer(nullptr, 0, 0, [](HWND, UINT, UINT_PTR id, DWORD) CALLBACK {
                                  ::KillTimer(nullptr, id);
                                  HWND frame = MainFrame::Instance()->Hwnd();
                                  s_seen->caption = WindowText(frame);
                                  // The exit is posted, so the callback returns to the loop first
                                  // and the loop then handles the command.
                                  PostMessageW(frame, WM_COMMAND, ID_FILE_EXIT, 0);
                              });
                          }}});
    EXPECT_TRUE(RunMainFrame(m_session));
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(seen.frameShown);
    EXPECT_EQ(seen.caption, L"翎帆宗谱管理 -【王氏家谱（卷一）】");
    EXPECT_EQ(m_session.currentVolumeId, 1);
    EXPECT_TRUE(m_session.volumeName == L"卷一");
    EXPECT_EQ(MainFrame::Instance(), nullptr);
}

TEST_F(MainFrameTest, OpeningAnotherVolumeClosesTheWindowsOfTheOldOne) {
    const std::wstring file = MakeGenealogy(L"王氏家谱", 1);
    {
        KDatabase db;
        ASSERT_TRUE(db.Open(file.c_str(), DatabaseKeyBytes(*InstallationKey()), kDatabaseKeyLength));
        // The tblname of this row is the value that must appear as the session's personTable once
        // the volume has been opened.
        ASSERT_TRUE(
            db.Exec(L"INSERT INTO [BOOKID](name, tblname, pgstart, type, bkord, func) "
                    L"VALUES('卷二', '2026121600000007', 0, 1, 2, 3)"));
        db.Close();
    }
    Start();
    // Start asks for no volume, so the test puts the first one into the session by hand as the old
    // volume to leave.
    m_session.currentVolumeId = 1;
    m_session.volumeName = L"卷一";
    Command(ID_EDIT_ENTER_RECORDS);
    ASSERT_EQ(ChildCount(), 1);
    bool cancelEnabled = false;
    DialogScript script({{L"请选择要管理的分卷", [&](HWND dialog) {
                              cancelEnabled = IsWindowEnabled(GetDlgItem(dialog, IDCANCEL)) != FALSE;
                              // List indexes start at 0, so 1 is the volume added above.
                              SendDlgItemMessageW(dialog, IDC_VOLUME_LIST, LB_SETCURSEL, 1, 0);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    Command(ID_FILE_OPEN_VOLUME);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(cancelEnabled) << "from the menu the choice may be cancelled";
    EXPECT_TRUE(m_session.volumeName == L"卷二");
    EXPECT_TRUE(m_session.personTable == L"2026121600000007");
    EXPECT_EQ(Caption(), L"翎帆宗谱管理 -【王氏家谱（卷二）】");
    EXPECT_EQ(ChildCount(), 0);
    EXPECT_EQ(m_frame->entryWindow, nullptr);
}

// The control panel for real: dialog 104 over a test book window, with a
// book of two volumes (a name index in the first) as the book source, driven
// by messages and by the mouse touching the screen's edge.
#include "viewer/ControlPanel.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

#include "testsupport/DialogScript.h"
#include "testsupport/EmfPages.h"
#include "testsupport/Screenshot.h"
#include "viewer/BookMusic.h"
#include "viewer/ViewerRun.h"
#include "viewer/tests/BookProgram.h"
#include "viewer/tests/ui/BookWindowFixture.h"
#include "viewer/tests/ui/MusicTestSupport.h"

namespace {

using namespace viewertest;
using testsupport::DialogScript;

// The Chinese names are spelled out as code page 936 bytes, the form the panel's ANSI text calls
// are given them in.
const char kZhangSan[] = "\xD5\xC5\xC8\xFD";  // 张三
const char kLiSi[] = "\xC0\xEE\xCB\xC4";      // 李四

// Builds the data that the expected numbers below rest on. The first volume has six pages and a
// name index. The second has five pages, an odd count, page numbers offset by 10 and no index.
// Changing a count, an offset or an index entry here changes the expected positions in several
// tests.
testsupport::EBookSpec TwoVolumeBook() {
    testsupport::EBookSpec spec;
    testsupport::EBookVolumeSpec first;
    first.name = "\xBE\xED\xD2\xBB";  // 卷一
    for (int i = 0; i < 6; ++i) first.pages.push_back(testsupport::RecordGenealogyPage(i));
    // Each entry pairs the indexed text with its printed page. "@axb@" comes before "@a.b@" so
    // that a search treating the dot as a wildcard would stop on page 2 instead of 4, and "(王*"
    // would be a malformed pattern if it were not taken literally.
    first.names = {{L"@张三@", 3}, {L"@axb@", 2}, {L"@a.b@", 4}, {L"@李四GZ@", 5}, {L"@(王*@", 6}};
    testsupport::EBookVolumeSpec second;
    second.name = "\xBE\xED\xB6\xFE";  // 卷二
    second.pageNumberOffset = 10;
    for (int i = 0; i < 5; ++i) second.pages.push_back(testsupport::RecordGenealogyPage(i));
    spec.volumes = {first, second};
    return spec;
}

// Returns at most 127 characters; the zeroed buffer makes an empty control read as an empty
// string.
std::wstring Text(HWND panel, int id) {
    wchar_t text[128] = {};
    ::GetDlgItemTextW(panel, id, text, 128);
    return text;
}
// A control id that the dialog lacks gives a null window and so reads as disabled.
bool Enabled(HWND panel, int id) { return ::IsWindowEnabled(::GetDlgItem(panel, id)) != FALSE; }
void Click(HWND panel, int id) { DialogScript::Press(panel, id); }
// The tests read the buttons and the status straight after this call without pumping messages, so
// the panel has to react to the new text within it.
void Type(HWND panel, int id, const char* text) { ::SetDlgItemTextA(panel, id, text); }
RECT WindowRect(HWND w) {
    RECT r;
    ::GetWindowRect(w, &r);
    return r;
}

// Each test gets a fresh book program, an open first volume, a book window and an empty play list.
// The panel is left to OpenPanel, so that a test can prepare the book or the music before the
// panel first reads them.
class ControlPanelTest : public ::testing::Test {
protected:
    // The steps depend on each other: the book data must be located before its header loads, the
    // header supplies the volume record, and the open volume supplies the page count for the
    // window. If an ASSERT fails here, the test body is skipped but TearDown still runs.
    void SetUp() override {
        program = std::make_unique<BookProgram>(folder, testsupport::BuildEBook(TwoVolumeBook()));
        ASSERT_TRUE(program->Ready());
        ASSERT_TRUE(LocateBookData());
        ASSERT_TRUE(LoadBookHeader(header));
        ASSERT_TRUE(OpenVolume(VolumeRecord(header, 0)));
        Options o = Shown();
        o.pages = CurrentVolume()->pageCount;
        book = OpenBook(o);
        ASSERT_TRUE(book);
        // Set before the panel exists, because the first test expects its sliders to start from
        // the book's values: speed 7, and 5000 milliseconds shown as 5 seconds.
        book->SetSpeed(7);
        book->SetDelay(5000);
        music = std::make_unique<BookPlayList>((folder.Path() + L"\\").c_str());
        // The cursor away from the screen's left edge, where the panel waits.
        ::SetCursorPos(640, 512);
    }
    void OpenPanel() {
        panel = std::make_unique<ControlPanelDialog>(*book, *music, header);
        ASSERT_TRUE(panel->Open());
        // Tells the book which window is its panel; the zoom test relies on that window being
        // hidden and shown again along with the zoom.
        book->SetPanel(panel->Hwnd());
        // Out at the edge before anything else.
        ASSERT_TRUE(PumpUntil([&] { return panel->Stopped(); }));
    }
    // The panel goes first because it was built on the book, the play list and the header.
    // TakeQuit then removes a quit message that would otherwise reach the next test on this
    // thread, and the book data is released before the program that provides it. Resetting an
    // empty pointer does nothing, so this also works after a SetUp that stopped early.
    void TearDown() override {
        panel.reset();
        book.reset();
        music.reset();
        TakeQuit();
        ReleaseBookData();
        program.reset();
    }
    HWND P() const { return panel->Hwnd(); }

    testsupport::ScratchFolder folder{L"panel"};
    std::unique_ptr<BookProgram> program;
    KBuffer header;
    std::unique_ptr<TestBook> book;
    std::unique_ptr<BookPlayList> music;
    std::unique_ptr<ControlPanelDialog> panel;
};

TEST_F(ControlPanelTest, StartsAtTheEdgeAndSlidesInWhenTheMouseTouchesIt) {
    OpenPanel();
    char caption[64] = {};
    ::GetWindowTextA(P(), caption, sizeof caption);
    EXPECT_STREQ(caption, "\xB2\xE2\xCA\xD4\xD7\xDA\xC6\xD7") << "the book title";
    const LONG ex = ::GetWindowLongA(P(), GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW) << "no taskbar button";
    EXPECT_FALSE(ex & WS_EX_APPWINDOW);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_EQ(::GetWindow(P(), GW_OWNER), book->Window());
    EXPECT_EQ(::SendDlgItemMessageA(P(), IDC_PANEL_SPEED, TBM_GETPOS, 0, 0), 7);
    EXPECT_EQ(::SendDlgItemMessageA(P(), IDC_PANEL_SPEED, TBM_GETRANGEMAX, 0, 0), 20);
    EXPECT_EQ(::SendDlgItemMessageA(P(), IDC_PANEL_DELAY, TBM_GETPOS, 0, 0), 5);
    EXPECT_EQ(::SendDlgItemMessageA(P(), IDC_PANEL_DELAY, TBM_GETRANGEMAX, 0, 0), 60);
    EXPECT_EQ(Text(P(), IDC_PANEL_AUTO_TURN), L"开始自动翻页");
    EXPECT_FALSE(Enabled(P(), IDC_PANEL_MUSIC)) << "a book without music";
    EXPECT_EQ(::IsDlgButtonChecked(P(), IDC_PANEL_TO_FRONT), BST_CHECKED);
    EXPECT_FALSE(Enabled(P(), IDC_PANEL_PAGE));
    EXPECT_FALSE(Enabled(P(), IDC_PANEL_FIND_FIRST));
    EXPECT_FALSE(Enabled(P(), IDC_PANEL_FIND_NEXT));
    EXPECT_TRUE(Enabled(P(), IDC_PANEL_VOLUME)) << "two volumes";

    // Out: a sliver as wide as the edge metric.
    const int edge = ::GetSystemMetrics(SM_CXEDGE);
    // Taken while the panel is out, with most of it left of the screen. Its top and width are
    // reused below, since the slide only moves it sideways.
    RECT r = WindowRect(P());
    EXPECT_EQ(r.right, edge);
    EXPECT_FALSE(panel->Shown());
    EXPECT_FALSE(book->Suspended());

    // The mouse touches the sliver: in, and the book pauses.
    ::SetCursorPos(0, r.top + 100);
    EXPECT_TRUE(PumpUntil([&] { return panel->Shown(); })) << "the sliver was touched";
    EXPECT_TRUE(book->Suspended());
    // Being shown and having arrived are separate states, so the test also waits for the left edge
    // to reach 0 and the movement to stop.
    EXPECT_TRUE(PumpUntil([&] { return WindowRect(P()).left == 0 && panel->Stopped(); }));
    Type(P(), IDC_PANEL_NAME, kZhangSan);
    Click(P(), IDC_PANEL_FIND_FIRST);
    Pump(100);
    EXPECT_FALSE(testsupport::SaveScreenScreenshot(L"folivue-panel-name-found").empty());
    // Still in while the mouse stays over it.
    Pump(300);
    EXPECT_EQ(WindowRect(P()).left, 0);

    // More than 10 pixels away: out again, and the book goes on.
    ::SetCursorPos(r.right - r.left + 40, r.top + 100);
    EXPECT_TRUE(PumpUntil([&] { return WindowRect(P()).right == edge && panel->Stopped(); }));
    EXPECT_FALSE(book->Suspended());
}

TEST_F(ControlPanelTest, StaysHiddenWhileAPageIsZoomed) {
    OpenPanel();
    book->SetPosition(2);
    // Read after SetPosition so that the double click lands inside the printed area of the pages
    // now open.
    const auto& l = book->CurrentLayout();
    ::SendMessageA(book->Window(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(l.printedX + 40, l.printedY + 40));
    const HWND zoom = book->ZoomWindowHandle();
    ASSERT_NE(zoom, nullptr);
    EXPECT_FALSE(::IsWindowVisible(P())) << "hidden while the zoom is open";
    ::SendMessageA(P(), WM_NCHITTEST, 0, MAKELPARAM(0, 100));
    // The hit test message stands in for the mouse at the screen's edge, without moving the
    // cursor. The same message succeeds once the zoom is closed, which shows that the zoom alone
    // held the panel back.
    EXPECT_FALSE(panel->Shown()) << "the edge does not bring it in";
    EXPECT_FALSE(book->Suspended());
    ::SendMessageA(zoom, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(::IsWindowVisible(P())) << "back with the zoom closed";
    ::SendMessageA(P(), WM_NCHITTEST, 0, MAKELPARAM(0, 100));
    EXPECT_TRUE(panel->Shown());
    EXPECT_TRUE(book->Suspended());
}

TEST_F(ControlPanelTest, SlidersSetSpeedAndDelayAndTheTurningSwitchLocksTheLocation) {
    OpenPanel();
    // Imitates the end of a drag. TBM_SETPOS moves the thumb without notifying the parent, so the
    // release notification is sent by hand.
    auto release = [&](int id, int pos) {
        const HWND slider = ::GetDlgItem(P(), id);
        ::SendMessageA(slider, TBM_SETPOS, TRUE, pos);
        NMHDR n{slider, static_cast<UINT_PTR>(id), static_cast<UINT>(NM_RELEASEDCAPTURE)};
        ::SendMessageA(P(), WM_NOTIFY, id, reinterpret_cast<LPARAM>(&n));
    };
    release(IDC_PANEL_SPEED, 15);
    EXPECT_EQ(book->Speed(), 15);
    release(IDC_PANEL_DELAY, 12);
    // The slider counts seconds and the book milliseconds: 12 becomes 12000, while 0 is raised to
    // one second.
    EXPECT_EQ(book->Delay(), 12000);
    release(IDC_PANEL_DELAY, 0);
    EXPECT_EQ(book->Delay(), 1000) << "the lowest value";

    Click(P(), IDC_PANEL_AUTO_TURN);
    EXPECT_TRUE(book->AutoTurnOn());
    EXPECT_EQ(Text(P(), IDC_PANEL_AUTO_TURN), L"停止自动翻页");
    // The controls that choose a location are locked while the book turns by itself, and the
    // second click must free the same ones.
    for (int id : {IDC_PANEL_TO_FRONT, IDC_PANEL_TO_PAGE, IDC_PANEL_JUMP, IDC_PANEL_NAME})
        EXPECT_FALSE(Enabled(P(), id)) << id;
    Click(P(), IDC_PANEL_AUTO_TURN);
    EXPECT_FALSE(book->AutoTurnOn());
    EXPECT_EQ(Text(P(), IDC_PANEL_AUTO_TURN), L"开始自动翻页");
    for (int id : {IDC_PANEL_TO_FRONT, IDC_PANEL_TO_PAGE, IDC_PANEL_JUMP, IDC_PANEL_NAME})
        EXPECT_TRUE(Enabled(P(), id)) << id;
}

TEST_F(ControlPanelTest, JumpsToTheCoversAndToPrintedPagesInsideTheBook) {
    OpenPanel();
    ASSERT_EQ(book->PageCount(), 6);
    ::CheckRadioButton(P(), IDC_PANEL_TO_FRONT, IDC_PANEL_TO_PAGE, IDC_PANEL_TO_BACK);
    // CheckRadioButton only changes the marks and sends the dialog no command, so the click has to
    // follow for the panel to notice the choice.
    Click(P(), IDC_PANEL_TO_BACK);
    Click(P(), IDC_PANEL_JUMP);
    // The covers lie two positions beyond the pages: 6 + 2 = 8 at the back, -2 at the front.
    EXPECT_EQ(book->Position(), 8) << "the back cover";
    ::CheckRadioButton(P(), IDC_PANEL_TO_FRONT, IDC_PANEL_TO_PAGE, IDC_PANEL_TO_FRONT);
    Click(P(), IDC_PANEL_TO_FRONT);
    Click(P(), IDC_PANEL_JUMP);
    EXPECT_EQ(book->Position(), -2) << "the front cover";

    ::CheckRadioButton(P(), IDC_PANEL_TO_FRONT, IDC_PANEL_TO_PAGE, IDC_PANEL_TO_PAGE);
    Click(P(), IDC_PANEL_TO_PAGE);
    EXPECT_TRUE(Enabled(P(), IDC_PANEL_PAGE));
    // The button depends on the typed number alone; the offset is added on the jump, and the sum
    // is rounded down to an even position. Typing 3 with offset 2 gives page 5, hence position 4,
    // and 4 with offset -3 gives page 1, hence position 0. Typing 4 with offset 2 gives 6, and 2
    // with offset -3 gives -1: both leave the button enabled but the book where it was. The
    // twenty-digit number does not fit a signed 64-bit integer and must be refused.
    struct Case {
        int offset;
        const char* typed;
        bool jumpEnabled;
        int position;  // after the jump (from position 2)
    } cases[] = {
        {0, "3", true, 2},
        {0, "4", true, 4},
        {0, "5", true, 4},
        {0, "0", false, 2},
        {0, "6", false, 2},
        {2, "3", true, 4},
        {2, "4", true, 2},
        {-3, "2", true, 2},
        {-3, "4", true, 0},
        {0, "", false, 2},
        {0, "12345678901234567890", false, 2},
    };
    for (const Case& c : cases) {
        // Every case starts from position 2, so a jump that is refused shows as 2.
        book->SetPosition(2);
        panel->SetPageOffset(c.offset);
        Type(P(), IDC_PANEL_PAGE, c.typed);
        EXPECT_EQ(Enabled(P(), IDC_PANEL_JUMP), c.jumpEnabled) << c.typed << " offset " << c.offset;
        Click(P(), IDC_PANEL_JUMP);
        EXPECT_EQ(book->Position(), c.position) << c.typed << " offset " << c.offset;
    }
}

TEST_F(ControlPanelTest, FindsNamesLiterallyFromTheStartOrAfterThePosition) {
    OpenPanel();
    // A search after the position needs a page greater than position + 1, the right-hand page of
    // the open pair. From 0, page 3 is greater than 1 and is found; from 2, it is not greater than
    // 3. A search from the start ignores the position, as the first case shows by going back from
    // 6 to 2. A failed search leaves the position alone.
    struct Case {
        std::string name;
        bool fromStart;
        int from;
        const wchar_t* status;
        int position;
    } cases[] = {
        {kZhangSan, true, 6, L"已找到！", 2},                               // printed page 3: position 2
        {kLiSi, true, -2, L"已找到！", 4},                                  // "@李四GZ@" on page 5
        {kZhangSan, false, 2, L"在当前位置之后，未找到要查找的名字！", 2},  // page 3 is not after 2 + 1
        {kZhangSan, false, 0, L"已找到！", 2},
        {kLiSi, false, -2, L"已找到！", 4},        // before the first page: from the start
        {"a.b", true, -2, L"已找到！", 4},         // the dot is a dot: not "@axb@" on page 2
        {"(\xCD\xF5*", true, -2, L"已找到！", 6},  // "(王*" matched as typed
        {"[", true, -2, L"在当前位置之后，未找到要查找的名字！", -2},
        {"\\", true, -2, L"在当前位置之后，未找到要查找的名字！", -2},
        {std::string(10000, 'x'), true, -2, L"在当前位置之后，未找到要查找的名字！", -2},
    };
    for (const Case& c : cases) {
        book->SetPosition(c.from);
        Type(P(), IDC_PANEL_NAME, c.name.c_str());
        EXPECT_TRUE(Enabled(P(), IDC_PANEL_FIND_FIRST));
        Click(P(), c.fromStart ? IDC_PANEL_FIND_FIRST : IDC_PANEL_FIND_NEXT);
        // The name is cut to eight bytes to keep a failure message short for the 10000-character
        // case.
        EXPECT_EQ(Text(P(), IDC_PANEL_STATUS), c.status) << c.name.substr(0, 8);
        EXPECT_EQ(book->Position(), c.position) << c.name.substr(0, 8);
    }
    // Typing clears the status; an empty name cannot be searched.
    Type(P(), IDC_PANEL_NAME, "");
    EXPECT_EQ(Text(P(), IDC_PANEL_STATUS), L"");
    EXPECT_FALSE(Enabled(P(), IDC_PANEL_FIND_FIRST));

    // The second volume has no name index: the search fails.
    ASSERT_TRUE(OpenVolume(VolumeRecord(header, 1)));
    // The panel is not told of the change of volume, so the search has to look at the volume that
    // is open when the button is clicked. A missing index has its own status text, different from
    // a name that is not found.
    Type(P(), IDC_PANEL_NAME, kZhangSan);
    Click(P(), IDC_PANEL_FIND_FIRST);
    EXPECT_EQ(Text(P(), IDC_PANEL_STATUS), L"查找失败！");
}

TEST_F(ControlPanelTest, SwitchesVolumesAndShowsTheNewFrontCover) {
    OpenPanel();
    // Moved off the front cover, so that the final -2 proves the switch went there.
    book->SetPosition(4);
    // The panel carries the book title too: renamed here, so that the script
    // finds the volume dialog by its caption.
    ::SetWindowTextA(P(), "panel");
    // The script must be in place before the click, which returns only after the volume dialog has
    // been answered. LB_SETCURSEL sends no selection notification, so the dialog has to read the
    // list when OK is pressed.
    DialogScript script({{L"测试宗谱", [](HWND dialog) {
                              ::SendDlgItemMessageA(dialog, IDC_BOOK_VOLUME_LIST, LB_SETCURSEL, 1, 0);
                              DialogScript::Press(dialog, IDOK);
                          }}});
    Click(P(), IDC_PANEL_VOLUME);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(CurrentVolume(), VolumeRecord(header, 1));
    // The offset comes from the second volume's record, so printed page numbers typed from now on
    // are counted for that volume.
    EXPECT_EQ(panel->PageOffset(), 10);
    EXPECT_EQ(book->PageCount(), 6) << "five pages, rounded up";
    EXPECT_EQ(book->Position(), -2);
}

TEST_F(ControlPanelTest, MusicButtonStopsAndStartsThePlayList) {
    const std::string wav = musictest::ToneWavBytes(2.0, 22050, 1, 16);
    ASSERT_TRUE(music->AddTrack("wav", 32, wav.data(), static_cast<std::uint32_t>(wav.size())));
    // Started before the panel opens, so that the button must take its first state from a list
    // already playing. Its caption names what the next click will do.
    ASSERT_TRUE(music->PlayNext(book->Window()));
    OpenPanel();
    EXPECT_TRUE(Enabled(P(), IDC_PANEL_MUSIC));
    EXPECT_EQ(Text(P(), IDC_PANEL_MUSIC), L"停止播放音乐");
    Click(P(), IDC_PANEL_MUSIC);
    EXPECT_FALSE(music->Playing());
    EXPECT_EQ(Text(P(), IDC_PANEL_MUSIC), L"播放背景音乐");
    Click(P(), IDC_PANEL_MUSIC);
    EXPECT_TRUE(music->Playing());
    EXPECT_EQ(Text(P(), IDC_PANEL_MUSIC), L"停止播放音乐");
    music->StopMusic();
}

TEST_F(ControlPanelTest, MinimisesTheBookAndEndsTheProgram) {
    OpenPanel();
    Click(P(), IDC_PANEL_MINIMISE);
    Pump(100);
    // Minimising pauses the book just as the shown panel does, and restoring the window must lift
    // the pause again.
    EXPECT_TRUE(::IsIconic(book->Window()));
    EXPECT_TRUE(book->Suspended()) << "paused while minimised";
    ::ShowWindow(book->Window(), SW_RESTORE);
    Pump(100);
    EXPECT_FALSE(book->Suspended());
    Click(P(), IDC_PANEL_EXIT);
    EXPECT_TRUE(TakeQuit()) << "the exit button ends the loop";
}

}  // namespace

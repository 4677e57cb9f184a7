/*
 * Checks modal property sheets by behaviour, by their look on the screen, and by what happens when
 * a page throws. Each sheet gets a script that runs from a timer inside the modal loop, and
 * results recorded by the overridden callbacks are checked after Run returns. The layout test
 * compares window rectangles and then pixels of a screenshot, once with and once without Apply.
 * The last test derives a sheet whose page procedure throws, and expects the code to be parked and
 * a quit to be posted.
 */
#include "framework/KPropSheet.h"

#include "framework/KSubclass.h"

#include "UiTestSupport.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class ScriptedSheet : public KPropSheet {
public:
    // Two is the page limit given to the base class; a third AddPage is refused.
    ScriptedSheet() : KPropSheet(2) {}
    std::function<void(ScriptedSheet&)> script;
    bool allowKillActive = true;
    bool allowApply = true;
    std::vector<int> applied;
    int destroyed = 0;

    // Presses a button of the sheet as a click does.
    void Click(int id) const {
        ::SendMessageW(SheetWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(SheetWindow(), id)));
    }
    HWND CurrentPage() const { return PropSheet_GetCurrentPageHwnd(SheetWindow()); }
    int CurrentIndex() const { return PropSheet_HwndToIndex(SheetWindow(), CurrentPage()); }

    // Called when the sheet's window exists, which is the first moment the timer can be tied to
    // it. The script then runs from the modal loop about 10 milliseconds later.
    void OnInitSheet() override { ::SetTimer(SheetWindow(), 78, 10, &ScriptedSheet::RunScript); }
    void OnDestroySheet() override { ++destroyed; }
    bool OnKillActive(int, HWND) override { return allowKillActive; }
    bool OnApply(int pageId, HWND) override {
        applied.push_back(pageId);
        ended = ended || allowApply;
        return allowApply;
    }
    bool OnQueryCancel(int, HWND) override {
        ended = true;
        return true;
    }
    // Set by an accepted apply or a cancel query, and read by RunScript after the script to decide
    // whether it must press Cancel itself.
    bool ended = false;

private:
    static ScriptedSheet*& Running() {
        static ScriptedSheet* sheet = nullptr;
        return sheet;
    }
    static void CALLBACK RunScript(HWND sheet, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(sheet, id);
        // Null when DoModal was not entered through Run; then neither the script nor the closing
        // Cancel happens.
        ScriptedSheet* self = Running();
        if (self && self->script) self->script(*self);
        if (self && !self->ended) PropSheet_PressButton(sheet, PSBTN_CANCEL);
    }

public:
    // The slot is filled before DoModal, since the timer fires during that call, and cleared after
    // it so that no pointer to a finished sheet stays behind.
    bool Run(int startPage) {
        Running() = this;
        bool result = DoModal(L"属性", 0, false, startPage);
        Running() = nullptr;
        return result;
    }
};

TEST(KPropSheet, OkClosesWithTrueAndAppliesThePages) {
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.AddPage(920, 0, L"常规"));
    ASSERT_TRUE(sheet.AddPage(921));
    sheet.script = [](ScriptedSheet& s) {
        EXPECT_EQ(s.CurrentIndex(), 0);
        EXPECT_NE(::GetPropW(s.CurrentPage(), L"QZVLIB_KPROPSHEET"), nullptr);
        testsupport::SaveWindowScreenshot(s.SheetWindow(), L"propsheet-first-page");
        s.Click(IDOK);
    };
    EXPECT_TRUE(sheet.Run(0));
    EXPECT_FALSE(sheet.applied.empty());
    // Only the first entry is checked: the page that was showing is applied first, however many
    // pages follow.
    EXPECT_EQ(sheet.applied.front(), 920);
    EXPECT_EQ(sheet.destroyed, 1);
}

TEST(KPropSheet, CancelAndCloseBoxGiveFalse) {
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.AddPage(920));
    sheet.script = [](ScriptedSheet& s) { PropSheet_PressButton(s.SheetWindow(), PSBTN_CANCEL); };
    EXPECT_FALSE(sheet.Run(0));
    ScriptedSheet closed;
    ASSERT_TRUE(closed.AddPage(920));
    // Sent as a system command, the way the title bar's close box does it, so this takes another
    // path than the Cancel button above.
    closed.script = [](ScriptedSheet& s) { ::SendMessageW(s.SheetWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); };
    EXPECT_FALSE(closed.Run(0));
}

TEST(KPropSheet, KillActiveFalseKeepsThePage) {
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.AddPage(920));
    ASSERT_TRUE(sheet.AddPage(921));
    sheet.allowKillActive = false;
    sheet.script = [](ScriptedSheet& s) {
        PropSheet_SetCurSel(s.SheetWindow(), nullptr, 1);
        EXPECT_EQ(s.CurrentIndex(), 0);
        s.allowKillActive = true;
        PropSheet_SetCurSel(s.SheetWindow(), nullptr, 1);
        EXPECT_EQ(s.CurrentIndex(), 1);
        PropSheet_PressButton(s.SheetWindow(), PSBTN_CANCEL);
    };
    sheet.Run(0);
}

// OK refused by the page being left keeps the sheet open; closing it then
// by its close box is no OK.
TEST(KPropSheet, RefusedLeaveOnOkThenCloseBoxGivesFalse) {
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.AddPage(920));
    sheet.allowKillActive = false;
    sheet.script = [](ScriptedSheet& s) {
        s.Click(IDOK);
        EXPECT_TRUE(::IsWindowVisible(s.SheetWindow()));
        ::SendMessageW(s.SheetWindow(), WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    EXPECT_FALSE(sheet.Run(0));
    // Leaving the page is asked before applying, so the refusal means OnApply was not reached at
    // all.
    EXPECT_TRUE(sheet.applied.empty());
}

TEST(KPropSheet, ApplyFalseKeepsTheSheetOpen) {
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.AddPage(920));
    sheet.allowApply = false;
    sheet.script = [](ScriptedSheet& s) {
        s.Click(IDOK);
        EXPECT_TRUE(::IsWindow(s.SheetWindow()));
        EXPECT_TRUE(::IsWindowVisible(s.SheetWindow()));
        EXPECT_EQ(s.CurrentIndex(), 0);
        PropSheet_PressButton(s.SheetWindow(), PSBTN_CANCEL);
    };
    EXPECT_FALSE(sheet.Run(0));
    EXPECT_EQ(sheet.applied.size(), 1u);
}

TEST(KPropSheet, StartPageBeyondTheLastOpensTheFirst) {
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.AddPage(920));
    ASSERT_TRUE(sheet.AddPage(921));
    sheet.script = [](ScriptedSheet& s) {
        EXPECT_EQ(s.CurrentIndex(), 0);
        PropSheet_PressButton(s.SheetWindow(), PSBTN_CANCEL);
    };
    sheet.Run(2);
}

TEST(KPropSheet, NoMorePagesThanTheMaximum) {
    ScriptedSheet sheet;
    // Called without Run, so no script would close a sheet that opened by mistake; the call has to
    // return false by itself.
    EXPECT_FALSE(sheet.DoModal(L"属性", 0, false, 0));  // no pages
    EXPECT_TRUE(sheet.AddPage(920));
    EXPECT_TRUE(sheet.AddPage(921));
    EXPECT_FALSE(sheet.AddPage(920));
    EXPECT_EQ(sheet.PageCount(), 2);
}

// The sheet as it appears on the screen: both tabs with their titles, the
// page inside the tab's display area, the buttons below it, Apply only when
// asked for, and the page's controls really drawn.
struct SheetLayoutCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    bool showApply;
};

class KPropSheetOnScreen : public ::testing::TestWithParam<SheetLayoutCase> {};

TEST_P(KPropSheetOnScreen, TabsPageAndButtonsAreWhereTheyBelong) {
    const bool showApply = GetParam().showApply;
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.AddPage(920, 0, L"常规"));
    ASSERT_TRUE(sheet.AddPage(921));
    // An ASSERT in here leaves only the lambda, not the test. RunScript then still cancels the
    // sheet, so a failed check does not block the run.
    sheet.script = [showApply](ScriptedSheet& s) {
        HWND sheetWindow = s.SheetWindow();
        HWND tab = PropSheet_GetTabControl(sheetWindow);
        ASSERT_NE(tab, nullptr);
        ASSERT_EQ(TabCtrl_GetItemCount(tab), 2);
        for (int i = 0; i < 2; ++i) {
            wchar_t text[32] = {};
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            item.pszText = text;
            item.cchTextMax = 32;
            TabCtrl_GetItem(tab, i, &item);
            EXPECT_STREQ(text, i == 0 ? L"常规" : L"第二页") << "a page without a title shows its caption";
        }
        RECT display{};
        ::GetWindowRect(tab, &display);
        // With FALSE the call turns the tab control's window rectangle into the area left for a
        // page. Both rectangles are in screen coordinates, and the checks below allow 2 pixels of
        // difference on each side.
        TabCtrl_AdjustRect(tab, FALSE, &display);
        RECT page{};
        ::GetWindowRect(s.CurrentPage(), &page);
        EXPECT_GE(page.left, display.left - 2);
        EXPECT_GE(page.top, display.top - 2);
        EXPECT_LE(page.right, display.right + 2);
        EXPECT_LE(page.bottom, display.bottom + 2);
        RECT tabRect{}, ok{};
        ::GetWindowRect(tab, &tabRect);
        ::GetWindowRect(::GetDlgItem(sheetWindow, IDOK), &ok);
        EXPECT_GE(ok.top, tabRect.bottom) << "the buttons sit below the tabs";
        HWND apply = ::GetDlgItem(sheetWindow, 0x3021);
        // Wine keeps an Apply button that no page has enabled hidden; without
        // Apply asked for, it is never shown.
        EXPECT_NE(apply, nullptr);
        if (!showApply) {
            EXPECT_FALSE(::IsWindowVisible(apply));
        }

        ::RedrawWindow(sheetWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Taken after the forced redraw, as the pixel checks need the controls already painted.
        // The picture is of the screen, so screen coordinates serve as pixel positions.
        const std::wstring shot =
            testsupport::SaveScreenScreenshot(showApply ? L"propsheet-with-apply" : L"propsheet-without-apply");
        std::string pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(testsupport::ReadPng(shot, pixels, width, height));
        // Four bytes per pixel, row after row, blue first. In a picture 800 wide, (10, 2) is pixel
        // 1610 and starts at byte 6440.
        auto at = [&](LONG x, LONG y) {
            const auto* p = reinterpret_cast<const unsigned char*>(pixels.data()) + (size_t(y) * width + x) * 4;
            return RGB(p[2], p[1], p[0]);
        };
        // The page's edit is drawn: its inside has the window colour, unlike the page.
        RECT edit{};
        ::GetWindowRect(::GetDlgItem(s.CurrentPage(), 100), &edit);
        EXPECT_EQ(at((edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2), ::GetSysColor(COLOR_WINDOW));
        // The OK button carries its text: pixels inside it stand out from the face.
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        // Darkness is judged by the sum of the three channels. With a face of 240 each (720),
        // black text differs by 720 and counts, while a shade of 200 each (600) differs by 120 and
        // does not. The 3-pixel inset leaves out the button's border.
        const int faceSum = GetRValue(face) + GetGValue(face) + GetBValue(face);
        int ink = 0;
        for (LONG y = ok.top + 3; y < ok.bottom - 3; ++y)
            for (LONG x = ok.left + 3; x < ok.right - 3; ++x) {
                const COLORREF c = at(x, y);
                ink += faceSum - (GetRValue(c) + GetGValue(c) + GetBValue(c)) > 150 ? 1 : 0;
            }
        EXPECT_GT(ink, 5) << "OK's text is drawn";
        PropSheet_PressButton(s.SheetWindow(), PSBTN_CANCEL);
    };
    EXPECT_FALSE(sheet.Run(0));
}

INSTANTIATE_TEST_SUITE_P(Table, KPropSheetOnScreen,
                         ::testing::Values(SheetLayoutCase{"withApply", true}, SheetLayoutCase{"withoutApply", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Taken from the WM_APP range so that it does not collide with messages the dialog manager sends
// to a page.
constexpr UINT kThrowMessage = WM_APP + 7;

// Throws the fatal code 3 from its page procedure on kThrowMessage.
class ThrowingSheet : public ScriptedSheet {
public:
    // Throws before the base class sees the message; all other messages go on to it, so the page
    // works normally until then.
    INT_PTR PageProc(int pageId, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == kThrowMessage) ThrowFatal(KFatalCode::NotEnoughRights);
        return ScriptedSheet::PageProc(pageId, page, msg, wParam, lParam);
    }
};

}  // namespace

TEST(KPropSheet, AFatalCodeThrownInAPageIsParkedAndEndsTheLoop) {
    // Takes away a code parked by an earlier test, which would otherwise pass for this one's.
    int stale = 0;
    TakeParkedFatal(&stale);
    ThrowingSheet sheet;
    ASSERT_TRUE(sheet.AddPage(920, 0, L"常规"));
    bool returned = false;
    sheet.script = [&](ScriptedSheet& s) {
        ::SendMessageW(s.CurrentPage(), kThrowMessage, 0, 0);
        returned = true;  // the throw did not unwind through the dialog manager
        // Set by hand so that RunScript adds no Cancel of its own after the one pressed here.
        s.ended = true;
        PropSheet_PressButton(s.SheetWindow(), PSBTN_CANCEL);
    };
    sheet.Run(0);
    EXPECT_TRUE(returned);
    int parked = -1;
    ASSERT_TRUE(TakeParkedFatal(&parked));
    EXPECT_EQ(parked, 3);
    int quit = -1;
    // The quit must still be found after Run has returned: the sheet's own loop may not swallow
    // it, or an outer loop would go on running.
    EXPECT_TRUE(uitest::TakeQuit(&quit)) << "the guard posts a quit";
    EXPECT_EQ(quit, 3);
}

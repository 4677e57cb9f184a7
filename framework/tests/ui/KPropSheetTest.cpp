/*
 * Runs real modal property sheets and operates them from inside their own message loop. Run blocks
 * in DoModal; once the sheet is initialised a timer fires, and its callback hands the sheet to the
 * test's script, which clicks, switches pages and checks. The flags allowKillActive and allowApply
 * are the answers given to the sheet's questions, while applied and destroyed record what was
 * called, for checks after Run returns.
 */
#include "framework/KPropSheet.h"

#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class ScriptedSheet : public KPropSheet {
public:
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

    // The script waits for a timer because DoModal does not return while the sheet is open; the
    // timer message is delivered by the sheet's own loop.
    void OnInitSheet() override { ::SetTimer(SheetWindow(), 78, 10, &ScriptedSheet::RunScript); }
    void OnDestroySheet() override { ++destroyed; }
    bool OnKillActive(int, HWND) override { return allowKillActive; }
    bool OnApply(int pageId, HWND) override {
        applied.push_back(pageId);
        // Once set it stays set, so a later refusal cannot make RunScript think the sheet is still
        // waiting for an end.
        ended = ended || allowApply;
        return allowApply;
    }
    bool OnQueryCancel(int, HWND) override {
        ended = true;
        return true;
    }
    bool ended = false;

private:
    // A timer procedure gets no user pointer, so the running sheet is found through this one slot.
    // Sheets must therefore run one at a time.
    static ScriptedSheet*& Running() {
        static ScriptedSheet* sheet = nullptr;
        return sheet;
    }
    static void CALLBACK RunScript(HWND sheet, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(sheet, id);
        ScriptedSheet* self = Running();
        if (self && self->script) self->script(*self);
        // Keeps a test from hanging: a script that returns without an accepted OK or Cancel gets
        // its sheet cancelled here.
        if (self && !self->ended) PropSheet_PressButton(sheet, PSBTN_CANCEL);
    }

public:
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
    closed.script = [](ScriptedSheet& s) { ::SendMessageW(s.SheetWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); };
    EXPECT_FALSE(closed.Run(0));
}

TEST(KPropSheet, KillActiveFalseKeepsThePage) {
    ScriptedSheet sheet;
    ASSERT_TRUE(sheet.AddPage(920));
    ASSERT_TRUE(sheet.AddPage(921));
    sheet.allowKillActive = false;
    sheet.script = [](ScriptedSheet& s) {
        // PropSheet_SetCurSel is sent, not posted, so the index can be checked on the next line.
        // The flag is changed between two equal requests, which shows that the refusal alone held
        // the page.
        PropSheet_SetCurSel(s.SheetWindow(), nullptr, 1);
        EXPECT_EQ(s.CurrentIndex(), 0);
        s.allowKillActive = true;
        PropSheet_SetCurSel(s.SheetWindow(), nullptr, 1);
        EXPECT_EQ(s.CurrentIndex(), 1);
        PropSheet_PressButton(s.SheetWindow(), PSBTN_CANCEL);
    };
    sheet.Run(0);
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
    // The single OK click asked the page once; Cancel adds no further apply.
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
    // Two pages have the indexes 0 and 1, so 2 is the first value out of range.
    sheet.Run(2);
}

TEST(KPropSheet, NoMorePagesThanTheMaximum) {
    ScriptedSheet sheet;
    EXPECT_FALSE(sheet.DoModal(L"属性", 0, false, 0));   // no pages
    EXPECT_TRUE(sheet.AddPage(920));
    EXPECT_TRUE(sheet.AddPage(921));
    EXPECT_FALSE(sheet.AddPage(920));
    EXPECT_EQ(sheet.PageCount(), 2);
}

}  // namespace

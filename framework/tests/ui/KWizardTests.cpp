#include "framework/KWizard.h"

#include "framework/KSubclass.h"

#include "UiTestSupport.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A wizard whose test runs inside its modal loop: the script starts from a
// timer once the frame dialog is up, drives the buttons and ends the wizard.
class ScriptedWizard : public KWizard {
public:
    std::function<void(ScriptedWizard&)> script;
    std::vector<std::string> events;
    bool allowCancel = true;
    int cancelAsked = 0;
    bool ended = false;  // Finish or Cancel was accepted

    void Click(int id) {
        HWND button = ::GetDlgItem(Dialog(), id);
        ::SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
    std::wstring NextText() const {
        wchar_t text[64] = {};
        ::GetDlgItemTextW(Dialog(), kNextId, text, 64);
        return text;
    }
    bool BackVisible() const { return ::IsWindowVisible(::GetDlgItem(Dialog(), kBackId)) != 0; }
    bool BackEnabled() const { return ::IsWindowEnabled(::GetDlgItem(Dialog(), kBackId)) != 0; }
    // The one page window that is shown.
    int VisiblePage() const {
        int shown = -1;
        for (int i = 0; i < PageCount(); ++i)
            if (PageWindow(i) && ::IsWindowVisible(PageWindow(i))) shown = shown == -1 ? i : -2;
        return shown;
    }

protected:
    void OnInit(HWND dialog) override {
        events.push_back("init");
        ::SetTimer(dialog, 77, 10, &ScriptedWizard::RunScript);
    }
    void OnPageShow(int page, HWND) override { events.push_back("show" + std::to_string(page)); }
    void OnPageHide(int page, HWND) override { events.push_back("hide" + std::to_string(page)); }
    bool OnCancel() override {
        ++cancelAsked;
        ended = ended || allowCancel;
        return allowCancel;
    }
    bool OnFinish() override {
        ended = true;
        return true;
    }

private:
    static void CALLBACK RunScript(HWND dialog, UINT, UINT_PTR id, DWORD) {
        ::KillTimer(dialog, id);
        auto* wizard =
            static_cast<ScriptedWizard*>(static_cast<KWizard*>(::GetPropW(dialog, L"QZVLIB_KWIZARD_DIALOG")));
        if (!wizard) return;
        if (wizard->script) wizard->script(*wizard);
        // A script that did not end the wizard must not hang the test.
        if (!wizard->ended) ::EndDialog(dialog, IDCANCEL);
    }
};

TEST(KWizard, SinglePageShowsFinishAtOnceAndNoBack) {
    ScriptedWizard wizard;
    ASSERT_TRUE(wizard.AddPage(901));
    wizard.script = [](ScriptedWizard& w) {
        EXPECT_EQ(w.NextText(), L"完成(&F)");
        EXPECT_FALSE(w.BackVisible());
        EXPECT_EQ(w.VisiblePage(), 0);
        ::RedrawWindow(w.Dialog(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        testsupport::SaveScreenScreenshot(L"wizard-single-page");
        w.Click(KWizard::kNextId);
    };
    EXPECT_TRUE(wizard.DoModal(L"向导", nullptr, 0, false, true, false));
    EXPECT_EQ(wizard.Dialog(), nullptr);
}

TEST(KWizard, MissingPageResourceIsRefused) {
    ScriptedWizard wizard;
    EXPECT_FALSE(wizard.AddPage(999));
    EXPECT_EQ(wizard.PageCount(), 0);
    EXPECT_FALSE(wizard.DoModal(L"向导", nullptr, 0, false, false, false));
}

TEST(KWizard, BackReturnsAlongTheVisitedPath) {
    ScriptedWizard wizard;
    for (UINT id : {901u, 902u, 903u}) ASSERT_TRUE(wizard.AddPage(id));
    wizard.script = [](ScriptedWizard& w) {
        EXPECT_TRUE(w.BackVisible());
        EXPECT_FALSE(w.BackEnabled());
        EXPECT_EQ(w.NextText(), L"下一步(&N)");
        w.Click(KWizard::kNextId);
        w.Click(KWizard::kNextId);
        EXPECT_EQ(w.CurrentPage(), 2);
        EXPECT_EQ(w.VisiblePage(), 2);
        EXPECT_EQ(w.NextText(), L"完成(&F)");
        EXPECT_EQ(w.History(), (std::vector<int>{0, 1, 2}));
        w.Click(KWizard::kBackId);
        EXPECT_EQ(w.NextText(), L"下一步(&N)");
        w.Click(KWizard::kBackId);
        EXPECT_EQ(w.CurrentPage(), 0);
        EXPECT_EQ(w.VisiblePage(), 0);
        EXPECT_FALSE(w.BackEnabled());
        EXPECT_EQ(w.History(), (std::vector<int>{0}));
        w.Click(KWizard::kNextId);
        EXPECT_TRUE(w.BackEnabled());
        EXPECT_EQ(w.History(), (std::vector<int>{0, 1}));
        w.Click(KWizard::kCancelId);
    };
    EXPECT_FALSE(wizard.DoModal(L"向导", nullptr, 0, false, true, false));
    EXPECT_EQ(wizard.events.front(), "init");
    EXPECT_EQ(wizard.events[1], "show0");
    EXPECT_EQ(wizard.events[2], "hide0");
    EXPECT_EQ(wizard.events[3], "show1");
}

TEST(KWizard, JumpingToAVisitedPageCutsTheHistory) {
    ScriptedWizard wizard;
    for (UINT id : {901u, 902u, 903u}) ASSERT_TRUE(wizard.AddPage(id));
    wizard.script = [](ScriptedWizard& w) {
        w.Click(KWizard::kNextId);
        w.Click(KWizard::kNextId);
        EXPECT_TRUE(w.ShowPage(1));
        EXPECT_EQ(w.History(), (std::vector<int>{0, 1}));
        EXPECT_TRUE(w.ShowPage(1));  // the current page: nothing changes
        EXPECT_EQ(w.History(), (std::vector<int>{0, 1}));
        EXPECT_FALSE(w.ShowPage(3));
        EXPECT_EQ(w.CurrentPage(), 1);
        w.Click(KWizard::kCancelId);
    };
    wizard.DoModal(L"向导", nullptr, 0, false, false, false);
}

TEST(KWizard, StartPageBeyondTheLastStartsAtTheFirst) {
    ScriptedWizard wizard;
    for (UINT id : {901u, 902u}) ASSERT_TRUE(wizard.AddPage(id));
    wizard.script = [](ScriptedWizard& w) {
        EXPECT_EQ(w.CurrentPage(), 0);
        EXPECT_EQ(w.VisiblePage(), 0);
        EXPECT_EQ(w.PageWindow(1), nullptr);  // made only when first shown
        w.Click(KWizard::kCancelId);
    };
    wizard.DoModal(L"向导", nullptr, 5, false, false, false);
}

TEST(KWizard, CreateAllPagesMakesEveryPageAtOnce) {
    ScriptedWizard wizard;
    for (UINT id : {901u, 902u, 903u}) ASSERT_TRUE(wizard.AddPage(id));
    wizard.script = [](ScriptedWizard& w) {
        for (int i = 0; i < 3; ++i) EXPECT_NE(w.PageWindow(i), nullptr) << i;
        EXPECT_EQ(w.VisiblePage(), 1);
        w.Click(KWizard::kCancelId);
    };
    wizard.DoModal(L"向导", nullptr, 1, true, false, true);
}

TEST(KWizard, CancelAsksFirst) {
    ScriptedWizard wizard;
    for (UINT id : {901u, 902u}) ASSERT_TRUE(wizard.AddPage(id));
    wizard.allowCancel = false;
    wizard.script = [](ScriptedWizard& w) {
        w.Click(KWizard::kCancelId);
        EXPECT_EQ(w.cancelAsked, 1);
        EXPECT_TRUE(::IsWindow(w.Dialog()));
        w.allowCancel = true;
        w.Click(KWizard::kCancelId);
    };
    EXPECT_FALSE(wizard.DoModal(L"向导", nullptr, 0, false, false, false));
    EXPECT_EQ(wizard.cancelAsked, 2);
}

TEST(KWizard, PagesAreRewrittenIntoChildPagesAtThePagePosition) {
    ScriptedWizard wizard;
    for (UINT id : {901u, 902u}) ASSERT_TRUE(wizard.AddPage(id));
    wizard.script = [](ScriptedWizard& w) {
        w.Click(KWizard::kNextId);
        for (int i = 0; i < 2; ++i) {
            HWND page = w.PageWindow(i);
            ASSERT_NE(page, nullptr);
            const LONG_PTR style = ::GetWindowLongPtrW(page, GWL_STYLE);
            const LONG_PTR exStyle = ::GetWindowLongPtrW(page, GWL_EXSTYLE);
            EXPECT_TRUE(style & WS_CHILD) << i;
            EXPECT_FALSE(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU)) << i;
            EXPECT_FALSE(exStyle & WS_EX_DLGMODALFRAME) << i;
            EXPECT_EQ(::GetParent(page), w.Dialog());
            EXPECT_EQ(::GetPropW(page, L"QZVLIB_KWIZARD_PAGEID"), reinterpret_cast<HANDLE>(INT_PTR(i)));
            RECT expected{w.PageX(), 7, 0, 0};
            ::MapDialogRect(w.Dialog(), &expected);
            RECT rect{};
            ::GetWindowRect(page, &rect);
            ::MapWindowPoints(nullptr, w.Dialog(), reinterpret_cast<POINT*>(&rect), 2);
            EXPECT_EQ(rect.left, expected.left) << i;
            EXPECT_EQ(rect.top, expected.top) << i;
        }
        EXPECT_EQ(w.PageX(), 7);
        w.Click(KWizard::kCancelId);
    };
    wizard.DoModal(L"向导", nullptr, 0, false, true, false);
}

TEST(KWizard, TallPictureSetsThePageHeightAndWidensThePageArea) {
    // A picture far taller than any page.
    HDC screen = ::GetDC(nullptr);
    HBITMAP picture = ::CreateCompatibleBitmap(screen, 60, 600);
    ::ReleaseDC(nullptr, screen);
    ScriptedWizard wizard;
    for (UINT id : {901u, 903u}) ASSERT_TRUE(wizard.AddPage(id));
    wizard.script = [](ScriptedWizard& w) {
        HWND line = ::GetDlgItem(w.Dialog(), KWizard::kLineId);
        HWND pictureControl = ::GetDlgItem(w.Dialog(), KWizard::kPictureId);
        ASSERT_NE(pictureControl, nullptr);
        EXPECT_NE(::SendMessageW(pictureControl, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
        RECT lineRect{}, pageRect{};
        ::GetWindowRect(line, &lineRect);
        ::GetWindowRect(w.PageWindow(0), &pageRect);
        EXPECT_GT(lineRect.top - pageRect.bottom, 200);  // the picture, not the pages, sets the height
        EXPECT_GT(w.PageX(), 14);
        ::RedrawWindow(w.Dialog(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        testsupport::SaveScreenScreenshot(L"wizard-tall-picture");
        w.Click(KWizard::kCancelId);
    };
    wizard.DoModal(L"向导", picture, 0, false, true, false);
    ::DeleteObject(picture);
}

}  // namespace

namespace {

constexpr UINT kThrowMessage = WM_APP + 7;

// Throws from its page procedure (the fatal code 3) and from the frame (an
// exception that is no fatal code) on kThrowMessage.
class ThrowingWizard : public ScriptedWizard {
protected:
    INT_PTR PageProc(int pageIndex, HWND page, UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == kThrowMessage) ThrowFatal(KFatalCode::NotEnoughRights);
        return ScriptedWizard::PageProc(pageIndex, page, msg, wParam, lParam);
    }
};

}  // namespace

TEST(KWizard, AFatalCodeThrownInAPageIsParkedAndEndsTheLoop) {
    int stale = 0;
    TakeParkedFatal(&stale);
    ThrowingWizard wizard;
    ASSERT_TRUE(wizard.AddPage(901));
    bool returned = false;
    wizard.script = [&](ScriptedWizard& w) {
        ::SendMessageW(w.PageWindow(0), kThrowMessage, 0, 0);
        returned = true;
    };
    wizard.DoModal(L"向导", nullptr, 0, false, false, false);
    EXPECT_TRUE(returned);
    int parked = -1;
    ASSERT_TRUE(TakeParkedFatal(&parked)) << "the code was parked for the program's entry";
    EXPECT_EQ(parked, 3);
    int quit = -1;
    EXPECT_TRUE(uitest::TakeQuit(&quit));
    EXPECT_EQ(quit, 3);
}

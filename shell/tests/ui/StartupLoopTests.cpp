/*
 * Runs a message loop inside RunGuarded with a window that throws an int from its window
 * procedure. The table's number is posted as wParam, thrown when the loop dispatches the message,
 * and expected back as the loop's result. RunGuarded must then return the message id for that
 * number, and a nonzero id must have been shown in a single box.
 */
#include "framework/KDatabase.h"
#include "framework/KMessageLoop.h"
#include "framework/KMessageSeam.h"
#include "framework/KSubclass.h"
#include "framework/KSystem.h"
#include "framework/KWindow.h"
#include "shell/ShellResources.h"
#include "shell/Startup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kFail = WM_APP + 7;

class FailingWindow : public KWindow {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == kFail) throw static_cast<int>(wParam);
        return KWindow::WindowProc(msg, wParam, lParam);
    }
};

struct LoopCase {
    const char* name;
    int thrown;
    UINT message;  // 0: nothing shown
};

class FatalInTheLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(FatalInTheLoop, IsShownOnceTheLoopHasEnded) {
    SetAppTitle(kAppTitle);
    std::vector<std::wstring> shown;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& request) {
        shown.push_back(request.text);
        return IDOK;
    });
    // No case throws -1, so a loop that never ran cannot pass for one that ended with 2, 3 or 9.
    int loopResult = -1;
    KDatabase db;
    const UINT message = RunGuarded(db, [&] {
        FailingWindow window;
        ASSERT_TRUE(window.Create(0, L"", L"failing", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
        ::PostMessageW(window.Hwnd(), kFail, static_cast<WPARAM>(GetParam().thrown), 0);
        loopResult = RunMessageLoop();
    });
    EXPECT_EQ(loopResult, GetParam().thrown);
    EXPECT_EQ(message, GetParam().message);
    EXPECT_EQ(shown.size(), GetParam().message ? 1u : 0u);
    // The fatal must have been taken by the time RunGuarded returns, with nothing left parked for
    // a later caller.
    EXPECT_FALSE(TakeParkedFatal(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Table, FatalInTheLoop,
                         ::testing::Values(LoopCase{"two", 2, IDS_FATAL_EXCEPTION},
                                           LoopCase{"three", 3, IDS_NOT_ENOUGH_RIGHTS},
                                           LoopCase{"unknownIsTold", 9, IDS_FATAL_EXCEPTION}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

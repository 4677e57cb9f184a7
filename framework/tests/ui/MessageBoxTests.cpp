/*
 * Shows real message boxes and answers them from inside: AppMessageBoxEx returns only when the box
 * has ended, so reading and clicking happen in an observer that is given the box's window.
 * Remembered answers go to the registry or to a cell of the caller, and tests that may touch the
 * registry clear the entry before and after. The countdown tests shorten the box's second so that
 * they end quickly. One test puts a responder in the place of the window.
 */
#include "framework/KDialog.h"
#include "framework/KMessageBox.h"
#include "framework/KMessageSeam.h"
#include "framework/KSystem.h"

#include "testsupport/Screenshot.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

struct Button {
    std::wstring text;
    int id;
    bool enabled;
};

// The push buttons of a box, left to right.
std::vector<Button> ButtonsOf(HWND box) {
    // Keeps the left edge beside each button, because the order of the child windows need not be
    // the order on screen.
    std::vector<std::pair<LONG, Button>> found;
    for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[16] = {};
        ::GetClassNameW(c, cls, 16);
        // The check box has the button class as well, so it is left out by its id. The class name
        // is compared without regard to case.
        if (_wcsicmp(cls, L"button") != 0 || ::GetDlgCtrlID(c) == kMbCheckBoxControl) continue;
        wchar_t text[64] = {};
        ::GetWindowTextW(c, text, 64);
        RECT r{};
        ::GetWindowRect(c, &r);
        found.push_back({r.left, Button{text, ::GetDlgCtrlID(c), ::IsWindowEnabled(c) != FALSE}});
    }
    // Compares the left edges only; Button has no ordering of its own, so whole pairs could not be
    // compared.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Button> out;
    for (auto& f : found) out.push_back(f.second);
    return out;
}

// Turns OK and Cancel into 确定(&O):1|取消(&C):2, the form in which the table below writes its
// expected buttons.
std::wstring Describe(const std::vector<Button>& buttons) {
    std::wstring s;
    for (const Button& b : buttons) {
        if (!s.empty()) s += L"|";
        s += b.text + L":" + std::to_wstring(b.id);
    }
    return s;
}

// Keeps an observer installed for its lifetime. The destructor clears the observer and does not
// bring back an earlier one, so a second scope replaces the first for good. The observers capture
// locals by reference; declare the scope after those locals, so that it is destroyed before them.
class ObserverScope {
public:
    explicit ObserverScope(std::function<void(HWND)> observer) { SetMessageBoxDialogObserver(std::move(observer)); }
    ~ObserverScope() { SetMessageBoxDialogObserver(nullptr); }
    ObserverScope(const ObserverScope&) = delete;
    ObserverScope& operator=(const ObserverScope&) = delete;
};

// SendMessage returns once the button has handled the click, so two calls in a row take effect in
// that order.
void Click(HWND box, int id) { ::SendMessageW(::GetDlgItem(box, id), BM_CLICK, 0, 0); }

TEST(ChecksumBytes, FollowsTheEexecEncipherment) {
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(ChecksumBytes(abc, 1), 0xB8u);
    EXPECT_EQ(ChecksumBytes(abc, 2), 0xB8u + 0x58u);
    // The sum runs over enciphered bytes, and each cipher byte depends on those before it: a gives
    // 184, b after it 88 and c after both 141, together 413.
    EXPECT_EQ(ChecksumBytes(abc, 3), 413u);
    // Six bytes are the three UTF-16 units without the terminating zero. Their sum, 873, padded to
    // eight digits, is the value name checked below.
    EXPECT_EQ(ChecksumBytes(L"abc", 6), 873u);
    EXPECT_EQ(ChecksumBytes(nullptr, 0), 0u);
    wchar_t name[16];
    RememberedAnswerName(L"abc", name);
    EXPECT_STREQ(name, L"00000873");
    wchar_t other[16];
    RememberedAnswerName(L"abd", other);
    EXPECT_STRNE(name, other);
}

// One button set: the flags and custom texts that ask for it, the buttons expected from left to
// right, and what Esc answers.
struct SetCase {
    const char* name;
    UINT flags;
    const wchar_t* custom;
    const wchar_t* buttons;
    int escapeAnswer;  // 0: Esc and Close do nothing
};

class ButtonSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(ButtonSets, ShowTheirChineseTextsAndAnswerEscAsTheirTableSays) {
    const SetCase& c = GetParam();
    std::wstring seen;
    bool closeGreyed = false;
    int firstId = 0;
    ObserverScope observer([&](HWND box) {
        const auto buttons = ButtonsOf(box);
        seen = Describe(buttons);
        firstId = buttons.empty() ? 0 : buttons[0].id;
        // The Close entry of the system menu has to be greyed exactly where Esc has no answer. It
        // is read before the command is sent, while the box is still open.
        closeGreyed = (::GetMenuState(::GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
        ::SendMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
        uitest::DrainQueue();              // the dialog manager posts Close's command
        if (firstId) Click(box, firstId);  // ends a box whose Close does nothing
    });
    KMessageBoxParams params;
    params.customTexts = c.custom;
    const int answer = AppMessageBoxEx(L"按钮测试", c.flags | kMbNoBeep, &params);
    EXPECT_EQ(seen, c.buttons);
    EXPECT_EQ(closeGreyed, c.escapeAnswer == 0);
    // For yesNo Close does nothing, so the click on the leftmost button gives IDYES. For okCancel
    // Close has answered first, and the result is IDCANCEL, not the IDOK of the later click.
    EXPECT_EQ(answer, c.escapeAnswer ? c.escapeAnswer : firstId);
}

// Custom texts replace the buttons of the flags, get ids from 23 on and stop at four, so the fifth
// line makes no button. Esc has no answer then, although MB_OKCANCEL without custom texts gives
// IDCANCEL.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonSets,
    ::testing::Values(
        SetCase{"ok", MB_OK, nullptr, L"确定(&O):1", IDOK},
        SetCase{"okCancel", MB_OKCANCEL, nullptr, L"确定(&O):1|取消(&C):2", IDCANCEL},
        SetCase{"abortRetryIgnore", MB_ABORTRETRYIGNORE, nullptr, L"中止(&A):3|重试(&R):4|忽略(&I):5", 0},
        SetCase{"yesNoCancelWithAll", MB_YESNOCANCEL | kMbYesToAll | kMbNoToAll, nullptr,
                L"是(&Y):6|全部选是:19|否(&N):7|全部选否:20|取消(&C):2", IDCANCEL},
        SetCase{"yesNo", MB_YESNO, nullptr, L"是(&Y):6|否(&N):7", 0},
        SetCase{"retryCancel", MB_RETRYCANCEL, nullptr, L"重试(&R):4|取消(&C):2", IDCANCEL},
        SetCase{"cancelTryContinue", 6, nullptr, L"取消(&C):2|再试一次:10|继续(&C):11", IDCANCEL},
        SetCase{"continueAbort", 7, nullptr, L"继续(&C):11|中止(&A):3", 0},
        SetCase{"skip", 8, nullptr, L"跳过(&S):14|全部跳过:15|取消(&C):2", IDCANCEL},
        SetCase{"ignore", 9, nullptr, L"忽略(&I):5|全部忽略):16|取消(&C):2", IDCANCEL},
        SetCase{"okAloneNoEscape", 12, nullptr, L"确定(&O):1", 0},
        SetCase{"withHelp", MB_OKCANCEL | kMbHelp, nullptr, L"确定(&O):1|取消(&C):2|帮助(&H):300", IDCANCEL},
        SetCase{"customFiveLinesGiveFour", MB_OKCANCEL, L"一\n二\n三\n四\n五", L"一:23|二:24|三:25|四:26", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppMessageBoxEx, TheDefaultButtonFallsBackToTheFirstBeyondTheSet) {
    int focused = 0;
    ObserverScope observer([&](HWND box) {
        // The focus is already set when the observer runs, so it shows which button the box took
        // as its default.
        focused = ::GetDlgCtrlID(::GetFocus());
        Click(box, IDNO);
    });
    EXPECT_EQ(AppMessageBoxEx(L"默认按钮", MB_YESNO | MB_DEFBUTTON2 | kMbNoBeep), IDNO);
    EXPECT_EQ(focused, IDNO);
    // Replaces the first observer, although that scope is still alive.
    ObserverScope beyond([&](HWND box) {
        focused = ::GetDlgCtrlID(::GetFocus());
        Click(box, IDYES);
    });
    // MB_DEFBUTTON3 names a third button, but Yes and No are only two, so the first one becomes
    // the default.
    EXPECT_EQ(AppMessageBoxEx(L"默认按钮", MB_YESNO | MB_DEFBUTTON3 | kMbNoBeep), IDYES);
    EXPECT_EQ(focused, IDYES);
}

// The registry value under which the answer to one text is remembered. It is removed at both ends
// of the test: an answer left by an earlier run would keep the box from appearing, and one left by
// this test would do the same to a later run.
class RegistryValue {
public:
    explicit RegistryValue(const wchar_t* text) {
        // The value name is computed from the text, so the test has to pass the same text here and
        // to the box.
        RememberedAnswerName(text, m_name);
        m_key = std::wstring(L"Software\\") + static_cast<const wchar_t*>(GetAppTitle());
        Remove();
    }
    ~RegistryValue() { Remove(); }
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;
    bool Read(DWORD& value) const {
        DWORD size = sizeof(value), type = 0;
        // RRF_RT_ANY lets a value of another type through, so the comparison with REG_DWORD is
        // what rejects it. Use the value only when the answer is true.
        return ::RegGetValueW(HKEY_CURRENT_USER, m_key.c_str(), m_name, RRF_RT_ANY, &type, &value, &size) ==
                   ERROR_SUCCESS &&
               type == REG_DWORD;
    }

private:
    void Remove() {
        HKEY key = nullptr;
        // Opening, unlike creating, fails when the key does not exist; then there is nothing to
        // delete and that is no error.
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, m_key.c_str(), 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            ::RegDeleteValueW(key, m_name);
            ::RegCloseKey(key);
        }
    }
    wchar_t m_name[16];
    std::wstring m_key;
};

TEST(AppMessageBoxEx, ATickedCheckBoxIsRememberedAndTheBoxIsNotShownAgain) {
    const wchar_t* text = L"要删除这一世的全部人物吗？";
    RegistryValue value(text);
    std::wstring checkText;
    {
        // The inner block ends this scope before the second call, which brings its own observer.
        ObserverScope observer([&](HWND box) {
            wchar_t t[32] = {};
            ::GetDlgItemTextW(box, kMbCheckBoxControl, t, 32);
            checkText = t;
            // The tick has to come first, because the click on OK ends the box.
            Click(box, kMbCheckBoxControl);
            Click(box, IDOK);
        });
        EXPECT_EQ(AppMessageBoxEx(text, MB_OK | kMbDontRemindAgain | kMbNoBeep), IDOK);
    }
    EXPECT_EQ(checkText, L"不再提示(&T)");
    DWORD stored = 0;
    ASSERT_TRUE(value.Read(stored));
    // The low part is the answer, IDOK = 1. The high byte tells the kind of check box: 0x02 here,
    // 0x01 for kMbDontAskAgain and 0x04 for kMbDontShowAgain in the tests below.
    EXPECT_EQ(stored, 0x02000001u);
    bool shown = false;
    ObserverScope never([&](HWND box) {
        shown = true;
        // The box should not appear at all; if it does, this click ends it, so the test fails
        // instead of waiting for ever.
        Click(box, IDOK);
    });
    EXPECT_EQ(AppMessageBoxEx(text, MB_OK | kMbDontRemindAgain | kMbNoBeep), IDOK);
    EXPECT_FALSE(shown);
}

TEST(AppMessageBoxEx, AnUntickedBoxRemembersNothing) {
    const wchar_t* text = L"未勾选";
    RegistryValue value(text);
    // Cancel is clicked without a tick: the flag offers the check box but stores nothing by
    // itself.
    ObserverScope observer([&](HWND box) { Click(box, IDCANCEL); });
    EXPECT_EQ(AppMessageBoxEx(text, MB_OKCANCEL | kMbDontAskAgain | kMbNoBeep), IDCANCEL);
    DWORD stored = 0;
    EXPECT_FALSE(value.Read(stored));
}

TEST(AppMessageBoxEx, TheCallersAnswerCellTakesThePlaceOfTheRegistry) {
    const wchar_t* text = L"答案单元";
    RegistryValue value(text);
    // Zero stands for a cell that holds no answer yet.
    uint32_t cell = 0;
    KMessageBoxParams params;
    params.useAnswerCell = 1;
    params.answerCell = &cell;
    {
        ObserverScope observer([&](HWND box) {
            Click(box, kMbCheckBoxControl);
            Click(box, IDNO);
        });
        EXPECT_EQ(AppMessageBoxEx(text, MB_YESNO | kMbDontShowAgain | kMbNoBeep, &params), IDNO);
    }
    // IDNO is 7, so the cell now holds 0x04000007, laid out like the value in the registry.
    EXPECT_EQ(cell, 0x04000000u | IDNO);
    DWORD stored = 0;
    EXPECT_FALSE(value.Read(stored));
    bool shown = false;
    ObserverScope never([&](HWND box) {
        shown = true;
        Click(box, IDYES);
    });
    // The same params bring the filled cell back, and that alone answers, since the registry was
    // just seen to be empty.
    EXPECT_EQ(AppMessageBoxEx(text, MB_YESNO | kMbDontShowAgain | kMbNoBeep, &params), IDNO);
    EXPECT_FALSE(shown);
}

// An answer remembered in the registry by an earlier call stands even when a
// later call brings an answer cell that holds no answer yet.
TEST(AppMessageBoxEx, AnEmptyAnswerCellStillFindsTheAnswerRememberedInTheRegistry) {
    const wchar_t* text = L"先前记住的答案";
    RegistryValue value(text);
    {
        ObserverScope observer([&](HWND box) {
            Click(box, kMbCheckBoxControl);
            Click(box, IDNO);
        });
        EXPECT_EQ(AppMessageBoxEx(text, MB_YESNO | kMbDontAskAgain | kMbNoBeep), IDNO);
    }
    DWORD stored = 0;
    ASSERT_TRUE(value.Read(stored));
    // The rest of the test means nothing unless the first box really stored its answer, so the
    // test stops here if it did not.
    ASSERT_EQ(stored, 0x01000000u | IDNO);
    uint32_t cell = 0;
    KMessageBoxParams params;
    params.useAnswerCell = 1;
    params.answerCell = &cell;
    bool shown = false;
    ObserverScope never([&](HWND box) {
        shown = true;
        Click(box, IDYES);
    });
    EXPECT_EQ(AppMessageBoxEx(text, MB_YESNO | kMbDontAskAgain | kMbNoBeep, &params), IDNO);
    EXPECT_FALSE(shown) << "the remembered answer is not asked again";
    EXPECT_EQ(cell, 0u) << "nothing new was answered";
}

// Makes the box's second 40 ms long, so a count of 5 takes about 200 ms. The setting belongs to no
// single box, so TearDown puts 1000 back for the tests that follow.
class ShortSeconds : public ::testing::Test {
protected:
    void SetUp() override { SetMessageBoxSecond(40); }
    void TearDown() override { SetMessageBoxSecond(1000); }
};

TEST_F(ShortSeconds, TheDefaultCountdownPressesTheDefaultButton) {
    std::wstring firstText;
    // Reads the button text and clicks nothing, so only the countdown can end the box.
    ObserverScope observer([&](HWND box) {
        wchar_t t[64] = {};
        ::GetDlgItemTextW(box, IDCANCEL, t, 64);
        firstText = t;
    });
    KMessageBoxParams params;
    params.defaultCountdown = 5;
    const DWORD start = ::GetTickCount();
    const int answer = AppMessageBoxEx(L"倒计时", MB_OKCANCEL | MB_DEFBUTTON2 | kMbNoBeep, &params);
    // The countdown adds its own bit to the button's id, so a caller has to mask it off before
    // comparing the answer with IDCANCEL.
    EXPECT_EQ(answer, IDCANCEL | kMbPressedByCountdown);
    EXPECT_EQ(firstText, L"取消(&C) = 5");
    // Five counts of 40 ms make 200 ms. GetTickCount advances in coarse steps, so 20 are taken off
    // and 180 is the least accepted.
    EXPECT_GE(::GetTickCount() - start, 5u * 40u - 20u);
}

TEST_F(ShortSeconds, AClickInTheBoxStopsTheCountdown) {
    // The mouse click is posted, so the box handles it in its own message loop. Three counts of 40
    // ms would be over after 120 ms; the button is pressed only at 400, so an answer without the
    // countdown bit shows that the count had stopped.
    ObserverScope observer([&](HWND box) {
        ::PostMessageW(box, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
        ::SetTimer(box, 99, 400, [](HWND b, UINT, UINT_PTR id, DWORD) CALLBACK {
            ::KillTimer(b, id);
            Click(b, IDOK);
        });
    });
    KMessageBoxParams params;
    params.defaultCountdown = 3;
    const int answer = AppMessageBoxEx(L"点击停止", MB_OK | kMbNoBeep, &params);
    EXPECT_EQ(answer, IDOK);  // pressed by the click, not by the countdown
}

TEST_F(ShortSeconds, AnOverlongCountdownCountsTen) {
    std::wstring firstText;
    ObserverScope observer([&](HWND box) {
        wchar_t t[64] = {};
        ::GetDlgItemTextW(box, IDOK, t, 64);
        firstText = t;
        Click(box, IDOK);
    });
    KMessageBoxParams params;
    params.defaultCountdown = 5000;
    EXPECT_EQ(AppMessageBoxEx(L"超长", MB_OK | kMbNoBeep, &params), IDOK);
    // 5000 is not counted down from, nor cut to some larger limit: the box starts at 10.
    EXPECT_EQ(firstText, L"确定(&O) = 10");
}

TEST_F(ShortSeconds, TheEnableCountdownKeepsTheButtonsDisabled) {
    bool disabledAtFirst = false;
    std::wstring caption;
    ObserverScope observer([&](HWND box) {
        disabledAtFirst = !::IsWindowEnabled(::GetDlgItem(box, IDOK));
        wchar_t t[128] = {};
        ::GetWindowTextW(box, t, 128);
        caption = t;
        Click(box, IDOK);  // ignored while disabled
        ::SetTimer(box, 98, 300, [](HWND b, UINT, UINT_PTR id, DWORD) CALLBACK {
            ::KillTimer(b, id);
            // Two counts of 40 ms are over well before these 300 ms, so the button is enabled
            // again and this click gives the answer.
            Click(b, IDOK);
        });
    });
    KMessageBoxParams params;
    params.enableCountdown = 2;
    EXPECT_EQ(AppMessageBoxEx(L"稍候", MB_OK | kMbNoBeep, &params), IDOK);
    EXPECT_TRUE(disabledAtFirst);
    // While the buttons wait, the caption shows the title followed by the count that is left.
    EXPECT_EQ(caption, std::wstring(GetAppTitle()) + L" 2");
}

TEST(AppMessageBoxEx, ATestResponderAnswersWithoutAWindow) {
    const wchar_t* text = L"应答者";
    RegistryValue value(text);
    std::vector<UINT> asked;
    KScopedMessageBoxResponder responder([&](const KMessageBoxRequest& request) {
        asked.push_back(request.flags);
        EXPECT_STREQ(request.caption, GetAppTitle());
        // The added flag stands for a ticked check box. The caller gets plain IDYES, and the
        // answer is remembered as if a box had been shown.
        return IDYES | static_cast<int>(kMbDontAskAgain);
    });
    bool shown = false;
    ObserverScope observer([&](HWND) { shown = true; });
    EXPECT_EQ(AppMessageBoxEx(text, MB_YESNO | kMbDontAskAgain | kMbNoBeep), IDYES);
    EXPECT_EQ(AppMessageBoxEx(text, MB_YESNO | kMbDontAskAgain | kMbNoBeep), IDYES);  // remembered
    // The remembered answer is looked up before the responder is asked, so the second call does
    // not reach it.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(shown);
}

TEST(AppMessageBoxEx, QuitWhileShownEndsTheBoxAndIsPostedAgain) {
    ObserverScope observer([&](HWND) { ::PostQuitMessage(4); });
    // 0 is no button's id, so a caller can tell that the box ended without an answer.
    EXPECT_EQ(AppMessageBoxEx(L"退出", MB_OK | kMbNoBeep), 0);
    MSG msg{};
    // The box's loop has taken WM_QUIT out of the queue and has to post it again with its exit
    // code, or an outer loop would never see it. PM_REMOVE matters as well: a message left behind
    // would end the message loops of later tests.
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 4u);
}

TEST(AppMessageBoxEx, ScreenshotOfAWindowWithADialogAndABox) {
    KWindow frame;
    ASSERT_TRUE(
        frame.Create(0, L"", L"翎帆宗谱管理系统", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900, 640, nullptr, nullptr));
    uitest::MainWindowScope scope(&frame);
    KDialog dialog;
    ASSERT_TRUE(dialog.Create(100, frame.Hwnd()));
    ::SetWindowPos(dialog.Hwnd(), nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    uitest::DrainQueue();
    std::wstring shot;
    // Filled in by the observer, because the box's window is gone once the call returns.
    RECT boxRect{};
    ObserverScope observer([&](HWND box) {
        ::GetWindowRect(box, &boxRect);
        ::UpdateWindow(box);
        // Lets the frame, the dialog and the box finish painting before the screen is captured.
        uitest::DrainQueue();
        shot = testsupport::SaveScreenScreenshot(L"window-dialog-messagebox");
        Click(box, IDYES);
    });
    EXPECT_EQ(AppMessageBoxEx(L"宗谱“张氏宗谱”已经修改。\n是否在关闭前将全部人物的谱文重新排版？",
                              MB_YESNOCANCEL | MB_ICONQUESTION | kMbDontAskAgain | kMbNoBeep),
              IDYES);
    EXPECT_FALSE(shot.empty());
    // Plausible bounds for the two-line text: wider than 200 pixels, yet narrower than the 900 of
    // the frame.
    EXPECT_GT(boxRect.right - boxRect.left, 200);
    EXPECT_LT(boxRect.right - boxRect.left, 900);
    ::DestroyWindow(dialog.Hwnd());
}

}  // namespace

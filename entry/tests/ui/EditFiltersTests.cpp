/*
 * Checks the edit filters and the era year balloon on live controls in a dialog. EntryHost creates
 * the dialog, and its helpers send typed or pasted input and read the text back. The balloon tests
 * derive from or use the same fixture: they set text and a selection, send a left button release,
 * and then question KBalloonTip. That balloon is shared state reached through static calls and not
 * owned by the dialog, so these tests close it before each click to avoid reading an older one.
 */
#include "entry/EditFilters.h"

#include "framework/KBalloonTip.h"
#include "framework/KSystem.h"
#include "framework/KWindowUtil.h"
#include "testsupport/Screenshot.h"

#include <richedit.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace inputfilter;

int& OkPressed() {
    static int count = 0;
    return count;
}

INT_PTR CALLBACK HostProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    // Only counts the press and leaves the dialog open, so a test can go on reading the controls
    // after OK.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) ++OkPressed();
    return msg == WM_INITDIALOG;
}

class EntryHost : public ::testing::Test {
protected:
    void SetUp() override {
        static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
        // The counter is a function static and survives from test to test, so it must be cleared
        // before each one.
        OkPressed() = 0;
        m_dialog = ::CreateDialogParamW(GetInstanceHandle(), MAKEINTRESOURCEW(930), nullptr, &HostProc, 0);
        ASSERT_NE(m_dialog, nullptr);
        ::ShowWindow(m_dialog, SW_SHOW);
    }
    void TearDown() override { ::DestroyWindow(m_dialog); }

    HWND Edit() const { return ::GetDlgItem(m_dialog, 100); }
    HWND Rich() const { return ::GetDlgItem(m_dialog, 101); }
    static void Type(HWND control, const std::wstring& text) {
        for (wchar_t c : text) {
            if (c == L'\r') ::SendMessageW(control, WM_KEYDOWN, VK_RETURN, 1);
            ::SendMessageW(control, WM_CHAR, c, 1);
        }
    }
    static std::wstring Text(HWND control) {
        wchar_t text[512] = {};
        ::GetWindowTextW(control, text, 512);
        return text;
    }
    void Paste(HWND control, const wchar_t* text) const {
        // A fatal assertion in a helper returns from the helper only; the calling test still runs
        // on to its text comparison.
        ASSERT_TRUE(SetClipboardText(text));
        ::SendMessageW(control, WM_PASTE, 0, 0);
    }

    HWND m_dialog = nullptr;
};

TEST_F(EntryHost, RichEditTypingIsFilteredAsTheEntryFormsNeed) {
    ASSERT_NE(InstallRichEditFilter(Rich(), 0x95 | kChineseNumerals), nullptr);
    Type(Rich(), L"生1.;#O\r");
    EXPECT_EQ(Text(Rich()), L"生一。；○※");
    EXPECT_EQ(OkPressed(), 0);
    ::SendMessageW(Rich(), WM_CHAR, L'\n', 1);  // Ctrl+Enter
    EXPECT_EQ(OkPressed(), 1);
    EXPECT_EQ(Text(Rich()), L"生一。；○※");
}

TEST_F(EntryHost, FlagsChangeWhileTheControlLives) {
    KSubclassNode* node = InstallRichEditFilter(Rich(), 0x95);
    ASSERT_EQ(FindRichEditFilter(Rich()), node);
    Type(Rich(), L"12 ");
    SetFilterFlags(node, 0x95 | kNoBlanks | kChineseNumerals);
    EXPECT_EQ(GetFilterFlags(FindRichEditFilter(Rich())), 0x95u | kNoBlanks | kChineseNumerals);
    Type(Rich(), L" 3");
    EXPECT_EQ(Text(Rich()), L"12\x3000三");
}

TEST_F(EntryHost, RichEditPasteIsFiltered) {
    InstallRichEditFilter(Rich(), 0x95 | kChineseNumerals);
    // Pasted 12 becomes 十二, read as a whole number and not figure by figure. The line break turns
    // into a half-width semicolon and a blank, and # is dropped.
    Paste(Rich(), L"3月12日\r\n生#");
    EXPECT_EQ(Text(Rich()), L"三月十二日; 生");
    Paste(Rich(), nullptr);  // an empty clipboard inserts nothing
    EXPECT_EQ(Text(Rich()), L"三月十二日; 生");
}

TEST_F(EntryHost, PlainEditTypingAndPasting) {
    KSubclassNode* node = InstallEditFilter(Edit(), kPlainNoPunctuation);
    ASSERT_EQ(FindEditFilter(Edit()), node);
    Type(Edit(), L"陈(氏)");
    EXPECT_EQ(Text(Edit()), L"陈氏");
    Paste(Edit(), L"1\r\n2");
    EXPECT_EQ(Text(Edit()), L"陈氏12");
    // The flags are changed on the installed node, without installing again: the same bracket that
    // was dropped above now comes out full width.
    SetFilterFlags(node, kPlainPunctuation);
    Type(Edit(), L"(");
    EXPECT_EQ(Text(Edit()), L"陈氏12（");
}

TEST_F(EntryHost, DialogCodeWantsEnterOnlyWhenTheFlagsUseIt) {
    InstallEditFilter(Edit(), kPlainNoPunctuation);
    InstallRichEditFilter(Rich(), kCtrlEnterPressesOk);
    // WM_GETDLGCODE may carry the message being dispatched in lParam, and the answer depends on
    // it. The rich edit claims all keys for Enter but not for the letter below; the plain edit
    // leaves Enter to the dialog.
    MSG enter{Edit(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_EQ(::SendMessageW(Edit(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)),
              DLGC_WANTARROWS | DLGC_WANTCHARS);
    enter.hwnd = Rich();
    EXPECT_EQ(::SendMessageW(Rich(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)), DLGC_WANTALLKEYS);
    MSG letter{Rich(), WM_CHAR, L'a', 0, 0, {0, 0}};
    EXPECT_EQ(::SendMessageW(Rich(), WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(&letter)),
              DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(EntryHost, PreparedRichEditHasTheDefaultFormat) {
    ::SetWindowLongPtrW(Rich(), GWL_STYLE, ::GetWindowLongPtrW(Rich(), GWL_STYLE) | WS_THICKFRAME);
    PrepareRichEditBox(Rich(), 0x95);
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    ::SendMessageW(Rich(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    EXPECT_STREQ(format.szFaceName, L"宋体");
    EXPECT_EQ(format.yHeight, 320);
    EXPECT_TRUE(format.dwEffects & CFE_BOLD);
    EXPECT_EQ(::SendMessageW(Rich(), EM_GETEVENTMASK, 0, 0) & ENM_CHANGE, ENM_CHANGE);
    EXPECT_FALSE(::GetWindowLongPtrW(Rich(), GWL_STYLE) & WS_THICKFRAME);
}

// Releasing the left button over a selected year phrase shows its Western year
// in a balloon at the selection's end; other selections show nothing.
struct TipControlCase {
    const char* name;
    bool rich;  // the rich edit with its filter, else a plain edit with the tip alone
    const wchar_t* text;
    int from, to;        // the selection
    const wchar_t* tip;  // null: no balloon
};

// EntryHost already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class EraYearTipInControl : public EntryHost, public ::testing::WithParamInterface<TipControlCase> {};

TEST_P(EraYearTipInControl, ShowsTheYearOfTheSelection) {
    const TipControlCase& c = GetParam();
    HWND control = c.rich ? Rich() : Edit();
    ::SetWindowPos(m_dialog, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The rich edit gets no separate tip call: its filter alone must bring the balloon. The plain
    // edit has the tip and no filter.
    if (c.rich)
        InstallRichEditFilter(control, 0x95);
    else
        ASSERT_NE(InstallEraYearTip(control), nullptr);
    ::SetWindowTextW(control, c.text);
    ::SendMessageW(control, EM_SETSEL, WPARAM(c.from), LPARAM(c.to));
    // Without this, a balloon left from earlier could satisfy the checks below or break the case
    // that expects none.
    KBalloonTip::Close();
    ::SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    if (!c.tip) {
        EXPECT_EQ(KBalloonTip::Window(), nullptr);
        return;
    }
    ASSERT_NE(KBalloonTip::Window(), nullptr);
    EXPECT_EQ(KBalloonTip::Target(), control);
    EXPECT_STREQ(KBalloonTip::Text(), c.tip);
    // The tail's tip (at the balloon's bottom) points into the control's text
    // line, below the top of the text.
    RECT balloon{}, box{};
    ::GetWindowRect(KBalloonTip::Window(), &balloon);
    ::GetWindowRect(control, &box);
    EXPECT_GT(balloon.bottom, box.top);
    EXPECT_LT(balloon.bottom, box.top + 40);
    // EM_GETSEL packs the start in the low word and the end in the high word, which is enough for
    // these short texts.
    EXPECT_EQ(::SendMessageW(control, EM_GETSEL, 0, 0), MAKELRESULT(c.from, c.to)) << "the selection is kept";
    ::RedrawWindow(m_dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::RedrawWindow(KBalloonTip::Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Both windows were redrawn synchronously above because no message loop runs here to paint
    // them. The name depends only on the kind of control, so cases of one kind share it.
    testsupport::SaveScreenScreenshot((std::wstring(L"era-year-tip-") + (c.rich ? L"rich" : L"plain")).c_str());
    KBalloonTip::Close();
}

// Selection ends are exclusive: in the first row 2 to 7 covers 光绪庚子年. The second row ends at 6,
// the text length, where no character follows whose position could be asked for. A 甲子 year fell in
// 1864 and 1924, both outside 光绪 (1875 to 1908), so that row expects the message that nothing
// matches.
INSTANTIATE_TEST_SUITE_P(
    Table, EraYearTipInControl,
    ::testing::Values(
        TipControlCase{"plainEdit", false, L"生于光绪庚子年正月", 2, 7, L"公元 1900 年【光绪廿六年庚子】"},
        TipControlCase{"plainEditSelectionToTheEnd", false, L"民国三十七年", 0, 6, L"公元 1948 年【民国三十七年戊子】"},
        TipControlCase{"richEdit", true, L"生于清高宗乾隆四十五年", 2, 11, L"公元 1780 年【清高宗乾隆四十五年庚子】"},
        TipControlCase{"unplacedSexagenaryYear", true, L"光绪甲子年", 0, 5, L"无此年号或干支"},
        TipControlCase{"noSelection", true, L"光绪庚子年", 3, 3, nullptr},
        TipControlCase{"noYear", false, L"陈一公", 0, 3, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryHost, EraYearTipFollowsTheEndOfTheSelection) {
    // Far enough from the screen's left edge that the balloon is not pushed back.
    ::SetWindowPos(m_dialog, nullptr, 500, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    InstallEraYearTip(Edit());
    ::SetWindowTextW(Edit(), L"光绪庚子年生光绪庚子年卒");
    // Returns the balloon's right edge in screen coordinates, or 0 if none came up, which the
    // check on the first result catches. Both selections hold the same phrase, so the balloon text
    // is equal and only its place should differ.
    auto tipRight = [&](int from, int to) {
        ::SendMessageW(Edit(), EM_SETSEL, WPARAM(from), LPARAM(to));
        KBalloonTip::Close();
        ::SendMessageW(Edit(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
        RECT r{};
        if (KBalloonTip::Window()) ::GetWindowRect(KBalloonTip::Window(), &r);
        KBalloonTip::Close();
        return r.right;
    };
    const LONG first = tipRight(0, 5);
    const LONG second = tipRight(6, 11);
    ASSERT_GT(first, 0);
    // Positions 5 and 11 are the characters just after each phrase, 生 and 卒. The final 卒 is
    // needed, since EM_POSFROMCHAR gives -1 past the last character. Client coordinates will do,
    // as only the difference is compared.
    const LRESULT at5 = ::SendMessageW(Edit(), EM_POSFROMCHAR, 5, 0);
    const LRESULT at11 = ::SendMessageW(Edit(), EM_POSFROMCHAR, 11, 0);
    EXPECT_EQ(second - first, short(LOWORD(at11)) - short(LOWORD(at5))) << "the tail moves with the selection's end";
}

}  // namespace

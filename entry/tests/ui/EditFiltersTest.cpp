/*
 * Drives the input filters of a plain and a rich edit control inside a real dialog, using the
 * messages that typing, pasting and the dialog manager produce. EntryHost builds a new dialog for
 * each test, and HostProc counts OK presses in OkPressed, which outlives the dialog. Tests
 * typically install a filter, feed it through Type or Paste, and compare what Text reads back.
 * Input is sent, not posted, so its effect can be checked at once without a message loop.
 */
#include "entry/EditFilters.h"

#include "framework/KSystem.h"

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
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) ++OkPressed();
    return msg == WM_INITDIALOG;
}

class EntryHost : public ::testing::Test {
protected:
    void SetUp() override {
        // Loading the library registers the rich edit window class, which must exist before the
        // dialog is created. The static handle loads it once per process and keeps it loaded for
        // later tests.
        static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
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
            // Sent messages bypass TranslateMessage, so no WM_CHAR would follow the key press by
            // itself; Enter therefore needs both messages.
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
        ASSERT_TRUE(::OpenClipboard(m_dialog));
        ::EmptyClipboard();
        if (text) {
            size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
            // SetClipboardData needs movable memory and, once it succeeds, hands the block to the
            // system, so it is not freed here.
            HGLOBAL data = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
            memcpy(::GlobalLock(data), text, bytes);
            ::GlobalUnlock(data);
            ::SetClipboardData(CF_UNICODETEXT, data);
        }
        ::CloseClipboard();
        ::SendMessageW(control, WM_PASTE, 0, 0);
    }

    HWND m_dialog = nullptr;
};

TEST_F(EntryHost, RichEditTypingIsFilteredAsTheEntryFormsNeed) {
    ASSERT_NE(InstallRichEditFilter(Rich(), 0x95 | kChineseNumerals), nullptr);
    // Here 1 becomes 一, the full stop and semicolon become full width, # is dropped, O becomes ○
    // and Enter becomes ※: seven characters in, six out.
    Type(Rich(), L"生1.;#O\r");
    EXPECT_EQ(Text(Rich()), L"生一。；○※");
    EXPECT_EQ(OkPressed(), 0);
    ::SendMessageW(Rich(), WM_CHAR, L'\n', 1);   // Ctrl+Enter
    EXPECT_EQ(OkPressed(), 1);
    EXPECT_EQ(Text(Rich()), L"生一。；○※");
}

TEST_F(EntryHost, FlagsChangeWhileTheControlLives) {
    KSubclassNode* node = InstallRichEditFilter(Rich(), 0x95);
    ASSERT_EQ(FindRichEditFilter(Rich()), node);
    Type(Rich(), L"12 ");
    SetFilterFlags(node, 0x95 | kNoBlanks | kChineseNumerals);
    EXPECT_EQ(GetFilterFlags(FindRichEditFilter(Rich())), 0x95u | kNoBlanks | kChineseNumerals);
    // The blank typed earlier stays as U+3000, while this one is dropped and 3 becomes 三: new
    // flags affect later input only.
    Type(Rich(), L" 3");
    EXPECT_EQ(Text(Rich()), L"12\x3000三");
}

TEST_F(EntryHost, RichEditPasteIsFiltered) {
    InstallRichEditFilter(Rich(), 0x95 | kChineseNumerals);
    Paste(Rich(), L"3月12日\r\n生#");
    EXPECT_EQ(Text(Rich()), L"三月十二日; 生");
    Paste(Rich(), nullptr);   // an empty clipboard inserts nothing
    EXPECT_EQ(Text(Rich()), L"三月十二日; 生");
}

TEST_F(EntryHost, PlainEditTypingAndPasting) {
    KSubclassNode* node = InstallEditFilter(Edit(), kPlainNoPunctuation);
    ASSERT_EQ(FindEditFilter(Edit()), node);
    Type(Edit(), L"陈(氏)");
    EXPECT_EQ(Text(Edit()), L"陈氏");
    Paste(Edit(), L"1\r\n2");
    EXPECT_EQ(Text(Edit()), L"陈氏12");
    SetFilterFlags(node, kPlainPunctuation);
    Type(Edit(), L"(");
    EXPECT_EQ(Text(Edit()), L"陈氏12（");
}

TEST_F(EntryHost, DialogCodeWantsEnterOnlyWhenTheFlagsUseIt) {
    InstallEditFilter(Edit(), kPlainNoPunctuation);
    InstallRichEditFilter(Rich(), kCtrlEnterPressesOk);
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
    // yHeight counts twips, twentieths of a point, so 320 is 16 points.
    EXPECT_EQ(format.yHeight, 320);
    EXPECT_TRUE(format.dwEffects & CFE_BOLD);
    EXPECT_EQ(::SendMessageW(Rich(), EM_GETEVENTMASK, 0, 0) & ENM_CHANGE, ENM_CHANGE);
    EXPECT_FALSE(::GetWindowLongPtrW(Rich(), GWL_STYLE) & WS_THICKFRAME);
}

}  // namespace

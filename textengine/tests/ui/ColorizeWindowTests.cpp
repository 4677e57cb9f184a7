/*
 * Runs ColorizeGenealogyText on a real rich edit and checks which characters it marks, that it
 * keeps the selection, and how few format messages it sends. A subclass procedure counts
 * EM_SETCHARFORMAT in a global that the fixture's Colorize resets before the call. Looks then
 * reads the result back from the control as one letter per character, to be compared with a string
 * as long as the text.
 */
#include "textengine/Colorize.h"

#include "framework/KSystem.h"
#include "testsupport/Screenshot.h"

#include <commctrl.h>
#include <richedit.h>

#include <gtest/gtest.h>

#include <string>

namespace {

int g_formatCalls = 0;

// Counts and passes the message on, so the control behaves as it would without the counter.
LRESULT CALLBACK CountFormats(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (msg == EM_SETCHARFORMAT) ++g_formatCalls;
    return ::DefSubclassProc(hwnd, msg, wParam, lParam);
}

// A top-level window holding one rich edit as the entry form makes it: bold
// 宋体 16 points.
class MarkingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Loading the library registers the RichEdit50W window class, so it has to come before the
        // edit is created. The static keeps the handle, and later tests do not load it again.
        static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
        m_frame = ::CreateWindowExW(0, L"STATIC", L"谱文", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 760, 200, nullptr,
                                    nullptr, GetInstanceHandle(), nullptr);
        ASSERT_NE(m_frame, nullptr);
        m_edit =
            ::CreateWindowExW(WS_EX_CLIENTEDGE, L"RichEdit50W", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL,
                              8, 8, 720, 140, m_frame, reinterpret_cast<HMENU>(101), GetInstanceHandle(), nullptr);
        ASSERT_NE(m_edit, nullptr);
        CHARFORMATW f{};
        f.cbSize = sizeof(f);
        f.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_COLOR;
        f.dwEffects = CFE_BOLD;
        // The height is in twips, twenty to a point, so 16 points are 320.
        f.yHeight = 16 * 20;
        f.crTextColor = RGB(0, 0, 0);
        wcscpy_s(f.szFaceName, L"宋体");
        ::SendMessageW(m_edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&f));
        ::SendMessageW(m_edit, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&f));
        ::SendMessageW(m_edit, EM_SETEVENTMASK, 0, ENM_CHANGE);
        ASSERT_TRUE(::SetWindowSubclass(m_edit, &CountFormats, 1, 0));
    }
    void TearDown() override {
        ::RemoveWindowSubclass(m_edit, &CountFormats, 1);
        ::DestroyWindow(m_frame);
    }

    std::wstring Text() const {
        // Room for 1023 characters and the terminator; longer text would be cut, and Looks would
        // stop there too.
        wchar_t text[1024] = {};
        ::GetWindowTextW(m_edit, text, 1024);
        return text;
    }
    void Colorize(bool analyse = true) {
        g_formatCalls = 0;
        ColorizeGenealogyText(m_edit, analyse, Text(), false);
    }
    CHARRANGE Selection() const {
        CHARRANGE r{};
        ::SendMessageW(m_edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
        return r;
    }
    void Select(int start, int end) const {
        CHARRANGE r{start, end};
        ::SendMessageW(m_edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    }
    // "b" black, "r" red, "s" red struck through, one letter per character.
    std::wstring Looks() {
        // A character's format can be read here only by selecting it, so the selection is put back
        // afterwards and the checks on it still hold.
        const CHARRANGE kept = Selection();
        std::wstring looks;
        const int length = static_cast<int>(Text().size());
        for (int i = 0; i < length; ++i) {
            Select(i, i + 1);
            CHARFORMATW f{};
            f.cbSize = sizeof(f);
            ::SendMessageW(m_edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&f));
            // With the automatic colour flag set the stored colour is not the one shown, so red
            // counts only when the flag is off.
            const bool red = (f.dwEffects & CFE_AUTOCOLOR) == 0 && f.crTextColor == RGB(255, 0, 0);
            const bool struck = (f.dwEffects & CFE_STRIKEOUT) != 0;
            // Struck through without red gives "?", which stands in no expected string and so
            // fails the comparison.
            looks += !red ? (struck ? L'?' : L'b') : (struck ? L's' : L'r');
        }
        Select(kept.cpMin, kept.cpMax);
        return looks;
    }
    void Type(const std::wstring& text) const {
        // Sent as WM_CHAR so that the text arrives at the caret as typing does and the formats of
        // the other characters stay.
        for (wchar_t c : text) ::SendMessageW(m_edit, WM_CHAR, c, 1);
    }
    void Pump() const {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::UpdateWindow(m_frame);
    }

    HWND m_frame = nullptr;
    HWND m_edit = nullptr;
};

TEST_F(MarkingWindow, FaultsTurnRedAndTheNextKeystrokeRecoloursOnlyWhatChanged) {
    // Two faults are planted. The second 字 entry with its comma, characters 11 to 14, comes out
    // struck through. 生子二 announces two sons but one name follows, so 生子, characters 16 and 17,
    // comes out red.
    const std::wstring text = L"王五，李四长子，字子云，字伯翔，生子二/王六/";
    ::SetWindowTextW(m_edit, text.c_str());
    // Any selection other than the default will do; it shows that colouring puts the caller's
    // selection back.
    Select(3, 5);
    Colorize();
    EXPECT_EQ(Selection().cpMin, 3);
    EXPECT_EQ(Selection().cpMax, 5);
    //            王五，李四长子，字子云，字伯翔，生子二/王六/
    EXPECT_EQ(Looks(), L"bbbbbbbbbbbssssbrrbbbbb");
    EXPECT_GT(g_formatCalls, 0);
    Pump();
    const std::wstring shot = testsupport::SaveWindowScreenshot(m_frame, L"ColorizeGenealogyText");
    EXPECT_FALSE(shot.empty());

    // Nothing changed: nothing is formatted again.
    Colorize();
    EXPECT_EQ(g_formatCalls, 0);

    // The list is completed at the end: only the word 生子 turns black again.
    Select(static_cast<int>(text.size()), static_cast<int>(text.size()));
    Type(L"王七/");
    Colorize();
    // Both characters of 生子 change in one message; the struck duplicate is already right and is
    // not sent again.
    EXPECT_EQ(g_formatCalls, 1);
    EXPECT_EQ(Looks(), L"bbbbbbbbbbbssssbbbbbbbbbbb");
    // The text had 23 characters and three were typed, so the caret stands at 26.
    EXPECT_EQ(Selection().cpMin, static_cast<int>(text.size()) + 3);

    // The duplicate removed: every character black.
    Select(11, 15);
    ::SendMessageW(m_edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    Colorize();
    EXPECT_EQ(Text(), L"王五，李四长子，字子云，生子二/王六/王七/");
    EXPECT_EQ(Looks(), std::wstring(Text().size(), L'b'));
}

TEST_F(MarkingWindow, ClearingOnlyLeavesEverythingBlack) {
    ::SetWindowTextW(m_edit, L"王五李四长子");
    Colorize();
    EXPECT_EQ(Looks(), L"rrrrrr");
    // Without analysis the old marks are taken off and no new ones are set.
    Colorize(false);
    EXPECT_EQ(Looks(), L"bbbbbb");
    g_formatCalls = 0;
    // The arguments are start and end. An empty range (3 to 3) and a reversed one (4 to 2) must
    // send nothing, as formatting an empty selection would change the format of the next typed
    // text.
    SetRangeFormat(m_edit, 3, 3, false, false, RGB(255, 0, 0));
    SetRangeFormat(m_edit, 4, 2, false, false, RGB(255, 0, 0));
    EXPECT_EQ(g_formatCalls, 0);
}

}  // namespace

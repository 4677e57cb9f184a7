// The context menu of filtered controls, opened with the right button as a
// user opens it: which items are greyed for the control's selection, text and
// the clipboard, and what the chosen item does (a paste goes through the
// control's filter). The popup is read while it is up, from a thread timer
// that its menu loop runs, and closed with the keys a user would press.
#include "entry/EditFilters.h"

#include "framework/KSystem.h"
#include "framework/KWindowUtil.h"

#include <richedit.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace inputfilter;

INT_PTR CALLBACK HostProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

struct MenuItem {
    UINT id;
    bool enabled;
    bool operator==(const MenuItem& o) const { return id == o.id && enabled == o.enabled; }
};

void PrintTo(const MenuItem& item, std::ostream* os) { *os << item.id << (item.enabled ? " on" : " grey"); }

struct PopupState {
    UINT command = 0;
    bool seen = false;
    bool chosen = false;
    int ticks = 0;
    std::vector<MenuItem> items;
    std::vector<std::wstring> texts;
};

PopupState& Popup() {
    static PopupState state;
    return state;
}

void Key(HWND menu, UINT key) {
    ::PostMessageW(menu, WM_KEYDOWN, key, 1);
    ::PostMessageW(menu, WM_KEYUP, key, 0xC0000001);
}

// Keys pressed in the popup: the access key of the item to choose (Up until
// the last item, which has none, is highlighted, then Enter), Esc for none; a menu still up
// after that (a greyed item was chosen) is closed with Esc, then ended.
void CALLBACK ReadPopup(HWND, UINT, UINT_PTR, DWORD) {
    PopupState& state = Popup();
    HWND menuWindow = ::FindWindowW(L"#32768", nullptr);
    const bool up = menuWindow && ::IsWindowVisible(menuWindow);
    if (state.seen && up && state.command == kEditMenuDeleteAll && !state.chosen) {
        // The last item has no access key: move up to it and press Enter only
        // once it is the highlighted one (a mouse left over the popup, or a key
        // read late, may have highlighted another).
        if (++state.ticks >= 50) {
            ::EndMenu();
            return;
        }
        HMENU shown = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
        const int last = shown ? ::GetMenuItemCount(shown) - 1 : -1;
        if (last >= 0 && (::GetMenuState(shown, UINT(last), MF_BYPOSITION) & MF_HILITE)) {
            Key(menuWindow, VK_RETURN);
            state.chosen = true;
        } else {
            Key(menuWindow, VK_UP);
        }
        return;
    }
    if (state.seen || !up) {
        ++state.ticks;
        if (up && state.ticks == 10) Key(menuWindow, VK_ESCAPE);
        if (up && state.ticks >= 50) ::EndMenu();
        return;
    }
    HMENU menu = reinterpret_cast<HMENU>(::SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    if (!menu) return;
    state.seen = true;
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
        const UINT flags = ::GetMenuState(menu, UINT(i), MF_BYPOSITION);
        if (flags & MF_SEPARATOR) continue;
        state.items.push_back({::GetMenuItemID(menu, i), !(flags & (MF_GRAYED | MF_DISABLED))});
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, UINT(i), text, 64, MF_BYPOSITION);
        state.texts.push_back(text);
    }
    switch (state.command) {
    case 0:
        Key(menuWindow, VK_ESCAPE);
        break;
    case kEditMenuDeleteAll:
        Key(menuWindow, VK_UP);
        break;
    default: {
        static const wchar_t kAccess[] = {L'X', L'C', L'V', L'D', L'A'};
        ::PostMessageW(menuWindow, WM_CHAR, kAccess[state.command - kEditMenuCut], 1);
        break;
    }
    }
}

enum class Control { Plain, Rich };

struct MenuCase {
    const char* name;
    Control control;
    const wchar_t* text;
    int selStart, selEnd;
    const wchar_t* clipboard;   // null: empty
    UINT choose;                // 0: Esc
    std::vector<bool> enabled;  // cut, copy, paste, delete, select all, delete all
    const wchar_t* after;
    int afterStart, afterEnd;  // the selection afterwards
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

// The rich edit's filter as the entry forms set it: punctuation made full
// width, Arabic figures in Chinese numerals.
constexpr InputFilterFlags kRichFlags = 0x95 | kChineseNumerals;

const MenuCase kCases[] = {
    {"EmptyControlEmptyClipboard",
     Control::Plain,
     L"",
     0,
     0,
     nullptr,
     kEditMenuPaste,
     {false, false, false, false, false, false},
     L"",
     0,
     0},
    {"EmptyClipboardPastesNothing",
     Control::Rich,
     L"生子",
     2,
     2,
     nullptr,
     kEditMenuPaste,
     {false, false, false, false, true, true},
     L"生子",
     2,
     2},
    {"TextWithoutSelection",
     Control::Plain,
     L"陈氏",
     1,
     1,
     L"宗谱",
     0,
     {false, false, true, false, true, true},
     L"陈氏",
     1,
     1},
    {"PlainPasteAsItIs",
     Control::Plain,
     L"陈氏",
     2,
     2,
     L"宗谱",
     kEditMenuPaste,
     {false, false, true, false, true, true},
     L"陈氏宗谱",
     4,
     4},
    {"RichPasteThroughTheFilter",
     Control::Rich,
     L"",
     0,
     0,
     L"3月12日\r\n生#",
     kEditMenuPaste,
     {false, false, true, false, false, false},
     L"三月十二日; 生",
     8,
     8},
    {"RichSelectionEnablesCutCopyDelete",
     Control::Rich,
     L"生子二",
     0,
     2,
     L"x",
     kEditMenuDelete,
     {true, true, true, true, true, true},
     L"二",
     0,
     0},
    {"PlainSelectionDeleted",
     Control::Plain,
     L"陈氏宗谱",
     2,
     4,
     nullptr,
     kEditMenuDelete,
     {true, true, false, true, true, true},
     L"陈氏",
     2,
     2},
    {"SelectAll",
     Control::Plain,
     L"字子明",
     1,
     1,
     nullptr,
     kEditMenuSelectAll,
     {false, false, false, false, true, true},
     L"字子明",
     0,
     3},
    {"DeleteAll",
     Control::Plain,
     L"陈氏宗谱",
     0,
     0,
     L"x",
     kEditMenuDeleteAll,
     {false, false, true, false, true, true},
     L"",
     0,
     0},
};

class EditMenu : public ::testing::TestWithParam<MenuCase> {
protected:
    void SetUp() override {
        static HMODULE richEdit = ::LoadLibraryW(L"Msftedit.dll");
        ASSERT_NE(richEdit, nullptr);
        m_dialog = ::CreateDialogParamW(GetInstanceHandle(), MAKEINTRESOURCEW(930), nullptr, &HostProc, 0);
        ASSERT_NE(m_dialog, nullptr);
        ::ShowWindow(m_dialog, SW_SHOW);
        ::SetForegroundWindow(m_dialog);
    }
    void TearDown() override { ::DestroyWindow(m_dialog); }

    void SetClipboard(const wchar_t* text) const { ASSERT_TRUE(SetClipboardText(text)); }

    HWND m_dialog = nullptr;
};

std::wstring Text(HWND control) {
    wchar_t text[512] = {};
    ::GetWindowTextW(control, text, 512);
    return text;
}

std::pair<int, int> Selection(HWND control, Control kind) {
    if (kind == Control::Plain) {
        DWORD start = 0, end = 0;
        ::SendMessageW(control, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {int(start), int(end)};
    }
    CHARRANGE range{};
    ::SendMessageW(control, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return {int(range.cpMin), int(range.cpMax)};
}

TEST_P(EditMenu, GreysWhatCannotBeDoneAndDoesTheChosenItem) {
    const MenuCase& c = GetParam();
    HWND control = ::GetDlgItem(m_dialog, c.control == Control::Plain ? 100 : 101);
    if (c.control == Control::Plain)
        ASSERT_NE(InstallEditMenu(control), nullptr);
    else
        PrepareRichEditBox(control, kRichFlags);
    ::SetWindowTextW(control, c.text);
    if (c.control == Control::Plain) {
        ::SendMessageW(control, EM_SETSEL, WPARAM(c.selStart), LPARAM(c.selEnd));
    } else {
        CHARRANGE range{c.selStart, c.selEnd};
        ::SendMessageW(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    }
    SetClipboard(c.clipboard);

    Popup() = PopupState();
    Popup().command = c.choose;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &ReadPopup);
    ASSERT_NE(timer, 0u);
    ::SendMessageW(control, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    ::KillTimer(nullptr, timer);

    ASSERT_TRUE(Popup().seen) << "no popup menu came up";
    const std::vector<std::wstring> texts = {L"剪切(&X)\tCtrl+X", L"复制(&C)\tCtrl+C", L"粘贴(&V)\tCtrl+V",
                                             L"删除(&D)\tDel",    L"全选(&A)\tCtrl+A", L"全部删除"};
    EXPECT_EQ(Popup().texts, texts);
    std::vector<MenuItem> expected;
    for (UINT i = 0; i < 6; ++i) expected.push_back({kEditMenuCut + i, c.enabled[i]});
    EXPECT_EQ(Popup().items, expected);
    EXPECT_EQ(Text(control), c.after);
    EXPECT_EQ(Selection(control, c.control), std::make_pair(c.afterStart, c.afterEnd));
}

INSTANTIATE_TEST_SUITE_P(Controls, EditMenu, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

}  // namespace

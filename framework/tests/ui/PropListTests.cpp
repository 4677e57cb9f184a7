/*
 * Drives a real KPropList window inside a host dialog and checks what a user and the owning dialog
 * would see. The fixture's variables are bound to list items by address, and that address is also
 * the key for selecting an item and the wParam of a change notice. Input goes in as messages to
 * the list or to its open editor; results are read from the bound variable, the list's accessors
 * and the notices the host's dialog collects. Tests that need the full layout call Build first,
 * then LineOf for a row and At for a point in it. The lifetime test works without the fixture, so
 * that it can choose whether the window or the list object goes first.
 */
#include "framework/KBalloonTip.h"
#include "framework/KColorDialog.h"
#include "framework/KCheckListBox.h"
#include "framework/KColorPicker.h"
#include "framework/KPropList.h"
#include "framework/KTreeList.h"
#include "framework/KWindowUtil.h"

#include "ListControlHost.h"
#include "testsupport/GdiCount.h"
#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

using listtest::Host;

constexpr int kHostId = 1101;
constexpr int kLine = KPropList::kLineHeight;

// A dialog with a property list over its placeholder and a set of variables.
class PropList : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can take an attached
    // list for granted.
    void SetUp() override {
        ASSERT_EQ(list.Attach(host.Item(kHostId)), 1);
        EXPECT_EQ(list.Attach(host.Item(kHostId)), 0);  // once only
        EXPECT_EQ(list.Owner(), host.Hwnd());
    }
    // Groups 基本 (section: number, byte, text, check), 颜色 (colour, button),
    // 选项 (a section: choice, three-row string).
    void Build(int helpHeight = 60) {
        // Redraw stays off until the last item is in, and the queue is then drained, so tests
        // start from a settled window. The lines come out as: 基本 0, its items 1 to 4, 颜色 5, its
        // items 6 to 8, 选项 9, the choice 10 and the notes 11 to 13, which makes 14 in all.
        list.SetRedraw(0);
        list.SetHelpHeight(helpHeight);
        list.AddGroup(L"基本", L"基本设置", 1, 0);
        list.AddIntItem(L"世数", L"起始世数", &number, 1);
        list.AddByteItem(L"字号", L"8 位数", &byteValue, 1);
        // The 10 is the size of the buffer in characters, terminator included, so at most nine
        // characters can be stored.
        list.AddTextItem(L"堂号", L"十个字以内", text, 10, 1);
        list.AddCheckItem(L"显示页码", L"是否显示页码", &flag, 1);
        list.AddGroup(L"颜色", L"", 1, 0);
        list.AddColorItem(L"文字颜色", L"", &colour, 1);
        list.AddButtonItem(L"字体", L"正文字体", &fontKey, 1);
        list.AddColorItem(L"背景颜色", L"", &colour2, 1);
        list.AddGroup(L"选项", L"", 1, 1);
        // The choice list is handed over to the item below and not released here. Its values, not
        // its positions, are what the bound variable holds: 2 means the second entry, 99 the
        // closing one.
        PropChoiceList* choices = KPropList::CreateChoiceList();
        KPropList::AddChoice(choices, L"横排", 1);
        KPropList::AddChoice(choices, L"竖排", 2);
        KPropList::AddChoice(choices, L"添加新分卷...", 99);
        list.AddIntChoiceItem(L"排版", L"", choices, &choice, 1);
        list.AddStringItem(L"备注", L"多行文字", &notes, 3, 1);
        list.SetRedraw(1);
        uitest::DrainQueue();
    }
    HWND Hwnd() const { return list.Hwnd(); }
    // Selects the item as a side effect, and several tests go on to use that selection. An item
    // that can't be selected, such as one in a collapsed section, gives -1.
    int LineOf(void* variable) {
        if (!list.SelectItem(variable)) return -1;
        return list.SelectedLine();
    }
    // A point of a line in the host's client area.
    POINT At(int line, int x, int yInRow = kLine / 2) const {
        // Lines are counted from the top of the whole content, so the scroll position is taken off
        // to get a client coordinate. A three-row string takes up three of these lines.
        return POINT{x, line * kLine - list.ScrollPos() + yInRow};
    }
    // Messages are sent, not posted, so the list has handled the press by the time this returns.
    // Passing 0 for `up` leaves the button held down.
    void Press(UINT down, UINT up, POINT p) {
        ::SendMessageW(Hwnd(), down, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        if (up) ::SendMessageW(Hwnd(), up, 0, MAKELPARAM(p.x, p.y));
    }
    void ClickAt(POINT p) { Press(WM_LBUTTONDOWN, WM_LBUTTONUP, p); }
    // Windows reports a double click as down, up, double click, up. The list therefore sees an
    // ordinary click first, which is why something that reacts to both presses changes twice.
    void DoubleClickAt(POINT p) {
        ClickAt(p);
        Press(WM_LBUTTONDBLCLK, WM_LBUTTONUP, p);
    }
    // The cast is there so that these const helpers can use the host's Dialog(). LastChange needs
    // at least one notice, as back() on an empty container is undefined.
    size_t Changes() const { return const_cast<Host&>(host).Dialog().propChanges.size(); }
    WPARAM LastChange() const { return const_cast<Host&>(host).Dialog().propChanges.back().wParam; }
    // Uses real keyboard input instead of WM_KEYDOWN, so that the Ctrl state is set while the
    // letter is handled. The input goes to the window with the focus, so a test must focus the
    // list first.
    void ControlKey(WORD key) {
        INPUT in[4] = {};
        for (INPUT& i : in) i.type = INPUT_KEYBOARD;
        in[0].ki.wVk = VK_CONTROL;
        in[1].ki.wVk = key;
        in[2].ki.wVk = key;
        in[2].ki.dwFlags = KEYEVENTF_KEYUP;
        in[3].ki.wVk = VK_CONTROL;
        in[3].ki.dwFlags = KEYEVENTF_KEYUP;
        ::SendInput(4, in, sizeof(INPUT));
        // The condition is never true, so this simply pumps messages for the given time and lets
        // the injected keys arrive.
        uitest::PumpUntil([] { return false; }, 80);
    }

    // The host is declared before the list, so the list object is destroyed first at the end of a
    // test.
    Host host{931};
    KPropList list;
    // The items point straight at these members. Tests change them behind the list's back and
    // expect the list to show the new value.
    int number = 5;
    unsigned char byteValue = 7;
    wchar_t text[10] = L"忠孝堂";
    unsigned char flag = 0;
    COLORREF colour = RGB(0, 0, 255);
    COLORREF colour2 = RGB(255, 255, 255);
    int fontKey = 0;
    int choice = 2;
    KString notes = L"第一行";
};

// Follows the line counts while groups and items are added. The group and the three-row string
// give 1 + 3 = 4 lines, and a string of zero rows adds none.
TEST_F(PropList, BuildingCountsLinesAndSelectsTheFirstGroup) {
    unsigned char early = 0;
    list.AddCheckItem(L"无组", L"", &early, 1);  // before any group: ignored
    EXPECT_EQ(list.TotalLines(), 0);
    list.AddGroup(L"第一组", L"", 1, 0);  // the first group is a section all the same
    EXPECT_EQ(list.Selected().group->section, 1);
    EXPECT_EQ(list.SelectedLine(), 0);
    KString three;
    list.AddStringItem(L"三行", L"", &three, 3, 1);
    list.AddStringItem(L"零行", L"", &three, 0, 1);
    EXPECT_EQ(list.TotalLines(), 4);
    EXPECT_EQ(list.ShownLines(), 4);
    list.AddGroup(L"收起的段", L"", 0, 1);
    list.AddGroup(L"段内组", L"", 1, 0);
    int hidden = 0;
    list.AddIntItem(L"隐藏", L"", &hidden, 1);
    // Total lines include what is collapsed: 4 + section + plain group + item = 7. Shown lines
    // stop at the section's own row, the fifth.
    EXPECT_EQ(list.TotalLines(), 7);
    EXPECT_EQ(list.ShownLines(), 5);  // only the collapsed section's own row
    // Hidden items and items that were never added give the same answer, 0.
    EXPECT_EQ(list.SelectItem(&hidden), 0);
    EXPECT_EQ(list.SelectItem(&early), 0);
    // Expanding the section shows the plain group with its item.
    list.Expand(4, list.RowAtLine(4).group);
    EXPECT_EQ(list.ShownLines(), 7);
    EXPECT_EQ(list.SelectItem(&hidden), 1);
    EXPECT_EQ(list.SelectedLine(), 6);
    list.RemoveAll();
    // After RemoveAll the selected line is 0 although nothing is selected, so a caller has to ask
    // IsNone. The next group added becomes the selection again.
    EXPECT_EQ(list.SelectedLine(), 0);
    EXPECT_TRUE(list.Selected().IsNone());
    EXPECT_EQ(list.TotalLines(), 0);
    list.AddGroup(L"新组", L"", 1, 0);
    EXPECT_NE(list.Selected().group, nullptr);
}

// A choice matches when its value, cut to the width of the variable, equals the variable. The
// first match in list order wins.
TEST_F(PropList, ChoiceTextsFollowTheVariablesWidth) {
    list.AddGroup(L"组", L"", 1, 0);
    PropChoiceList* bytes = KPropList::CreateChoiceList();
    // 257 cut to a byte is 1, so this entry matches b == 1 and comes before the entry whose value
    // really is 1.
    KPropList::AddChoice(bytes, L"二百五十七", 257);
    KPropList::AddChoice(bytes, L"一", 1);
    unsigned char b = 1;
    list.AddByteChoiceItem(L"字节", L"", bytes, &b, 1);
    PropChoiceList* ints = KPropList::CreateChoiceList();
    KPropList::AddChoice(ints, L"先", 3);
    KPropList::AddChoice(ints, L"后", 3);
    // The second argument is the value of the entry to insert before. With no entry of value 42
    // nothing is inserted and 0 comes back; with two entries of value 3 the new one goes before
    // the first.
    EXPECT_EQ(KPropList::InsertChoiceBefore(ints, 42, L"无", 4), 0);
    EXPECT_EQ(KPropList::InsertChoiceBefore(ints, 3, L"最前", 0), 1);
    int i = 3;
    list.AddIntChoiceItem(L"整数", L"", ints, &i, 1);
    short s = 9;
    PropChoiceList* shorts = KPropList::CreateChoiceList();
    // 9 + 65536 is 65545, whose low 16 bits are 9, so it matches the short.
    KPropList::AddChoice(shorts, L"九", 9 + 65536);
    list.AddShortChoiceItem(L"短", L"", shorts, &s, 1);
    ASSERT_EQ(list.SelectItem(&b), 1);
    EXPECT_EQ(std::wstring(list.ValueText(list.Selected().item).GetString()), L"二百五十七");
    ASSERT_EQ(list.SelectItem(&i), 1);
    EXPECT_EQ(std::wstring(list.ValueText(list.Selected().item).GetString()), L"先");
    // The text is looked up from the variable at each call, so a plain assignment is enough. A
    // value with no entry, such as 5, gives an empty text.
    i = 0;
    EXPECT_EQ(std::wstring(list.ValueText(list.Selected().item).GetString()), L"最前");
    i = 5;
    EXPECT_TRUE(list.ValueText(list.Selected().item).IsEmpty());
    ASSERT_EQ(list.SelectItem(&s), 1);
    EXPECT_EQ(std::wstring(list.ValueText(list.Selected().item).GetString()), L"九");
}

// One typed text and its outcome. `before` is the value when editing starts, `stored` the value
// afterwards, and `notified` tells whether the owner hears of it, which happens only if the stored
// value differs.
struct TypedCase {
    const char* name;
    const wchar_t* typed;
    bool byteItem;
    int before;
    int stored;
    bool notified;
};
// PropList is already a gtest Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class TypedNumbers : public PropList, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNumbers, CommitTheLeadingNumberInTheVariablesWidth) {
    Build();
    const TypedCase& c = GetParam();
    void* variable = c.byteItem ? static_cast<void*>(&byteValue) : static_cast<void*>(&number);
    if (c.byteItem) {
        // The variable is set after Build and before BeginEdit, so the editor opens on the case's
        // own starting value.
        byteValue = static_cast<unsigned char>(c.before);
    } else {
        number = c.before;
    }
    ASSERT_EQ(list.SelectItem(variable), 1);
    list.BeginEdit();
    HWND editor = list.Editor();
    ASSERT_NE(editor, nullptr);
    ::SetWindowTextW(editor, c.typed);
    ::SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);  // Return ends editing
    EXPECT_EQ(list.Editor(), nullptr);
    // The window itself must be gone, not just forgotten by the list.
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_EQ(c.byteItem ? int(byteValue) : number, c.stored);
    EXPECT_EQ(Changes(), c.notified ? 1u : 0u);
    if (c.notified) {
        // The notice carries the variable's address, which is how an owner tells its items apart.
        EXPECT_EQ(LastChange(), reinterpret_cast<WPARAM>(variable));
    }
    EXPECT_EQ(std::wstring(list.ValueText(list.Selected().item).GetString()), std::to_wstring(c.stored));
}

// Bytes keep the low eight bits: 300 - 256 = 44 counts as a change from 7, while 263 - 256 = 7
// does not. Empty text reads as 0, so it is a change from 3 but not from 0.
INSTANTIATE_TEST_SUITE_P(Table, TypedNumbers,
                         ::testing::Values(TypedCase{"digitsThenLetters", L"12abc", false, 5, 12, true},
                                           TypedCase{"signAndBlanks", L"  -8", false, 5, -8, true},
                                           TypedCase{"emptyWhenZero", L"", false, 0, 0, false},
                                           TypedCase{"emptyGivesZero", L"", false, 3, 0, true},
                                           TypedCase{"sameValue", L"5", false, 5, 5, false},
                                           TypedCase{"byteWraps", L"300", true, 7, 44, true},
                                           TypedCase{"byteSameLowBits", L"263", true, 7, 7, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A single click on the value opens an editor but leaves the focus on the list, so the arrow keys
// still move the selection. A double click on the name puts the focus into the editor.
TEST_F(PropList, ClickOpensTheEditorButTheHostKeepsTheKeys) {
    Build();
    const int line = LineOf(&number);
    ClickAt(At(line, list.SplitterPos() + 30));
    HWND editor = list.Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(::GetFocus(), Hwnd());
    ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_DOWN, 0);  // Down moves on and closes the editor
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_EQ(list.SelectedLine(), line + 1);
    ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(list.SelectedLine(), line);
    // A double click on the name opens it with everything selected and the focus in it.
    DoubleClickAt(At(line, 40));
    editor = list.Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(::GetFocus(), editor);
    // Both start at values the expected answer excludes, so the checks fail if EM_GETSEL writes
    // nothing.
    DWORD from = 1, to = 0;
    ::SendMessageW(editor, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 1u);  // "5"
    // The focus leaving for another control commits.
    ::SetWindowTextW(editor, L"77");
    ::SetFocus(host.Item(1104));
    EXPECT_EQ(list.Editor(), nullptr);
    EXPECT_EQ(number, 77);
    // Just the 77 is reported. Leaving the first editor with Down changed nothing and so sent no
    // notice.
    EXPECT_EQ(Changes(), 1u);
}

TEST_F(PropList, ReturnEndsAThreeRowEditorAndTextsAreCutToTheirBuffer) {
    Build();
    ASSERT_EQ(list.SelectItem(&notes), 1);
    list.BeginEdit();
    HWND editor = list.Editor();
    ASSERT_NE(editor, nullptr);
    // Three rows make the edit control multi-line, where Return would normally insert a line
    // break. The list has to take the key before the control does.
    EXPECT_TRUE(::GetWindowLongPtrW(editor, GWL_STYLE) & ES_MULTILINE);
    ::SetWindowTextW(editor, L"两行\r\n文字");
    ::SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(list.Editor(), nullptr);
    EXPECT_EQ(std::wstring(notes.GetString()), L"两行\r\n文字");
    ASSERT_EQ(list.SelectItem(text), 1);
    list.BeginEdit();
    ::SetWindowTextW(list.Editor(), L"一二三四五六七八九十十一");
    ::SendMessageW(list.Editor(), WM_KEYDOWN, VK_RETURN, 0);
    // Twelve characters were typed; nine fit beside the terminator in the buffer of ten.
    EXPECT_STREQ(text, L"一二三四五六七八九");
    EXPECT_EQ(Changes(), 2u);
}

TEST_F(PropList, ChoosingADropDownEntryTellsTheOwnerAtOnce) {
    Build();
    // The owner turns the closing entry into a new choice while it is told.
    host.Dialog().onPropChanged = [&](WPARAM variable) {
        if (variable != reinterpret_cast<WPARAM>(&choice) || choice != 99) return;
        auto* choices = reinterpret_cast<PropChoiceList*>(host.Dialog().propChanges.back().lParam);
        KPropList::InsertChoiceBefore(choices, 99, L"第三卷", 3);
        choice = 3;
    };
    ASSERT_EQ(list.SelectItem(&choice), 1);
    list.BeginEdit();
    HWND combo = list.Editor();
    ASSERT_NE(combo, nullptr);
    // The combo box counts from 0, so choice == 2 is at index 1 and the closing entry at index 2.
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);  // 竖排
    ::SendMessageW(combo, CB_SETCURSEL, 2, 0);
    ::SendMessageW(Hwnd(), WM_COMMAND, MAKEWPARAM(KPropList::kEditorId, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
    // CB_SETCURSEL sends no notification of its own, hence the CBN_SELENDOK sent by hand. One
    // notice follows, and the handler's 3 must survive: the list may not write the 99 back after
    // the call.
    EXPECT_EQ(Changes(), 1u);
    EXPECT_EQ(choice, 3);
    EXPECT_EQ(list.Editor(), combo);  // still open
    EXPECT_EQ(std::wstring(list.ValueText(list.Selected().item).GetString()), L"第三卷");
    ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_UP, 0);  // leaving commits nothing more
    EXPECT_EQ(list.Editor(), nullptr);
    EXPECT_EQ(Changes(), 1u);
    // Closing the editor must not store the combo box's earlier pick over the value set by the
    // owner.
    EXPECT_EQ(choice, 3);
}

TEST_F(PropList, GroupsCollapseAndExpandByBoxAndDoubleClick) {
    Build();
    const int shown = list.ShownLines();
    ASSERT_EQ(list.SelectItem(&colour), 1);  // inside the second group, at line 6
    const int groupLine = list.SelectedLine() - 1;
    ClickAt(At(groupLine, 9, 10));  // the +/- box
    // Three items vanish, 14 - 3 = 11 lines. The selected colour was one of them, so the selection
    // moves to the group.
    EXPECT_EQ(list.ShownLines(), shown - 3);
    EXPECT_EQ(list.Selected().group, list.RowAtLine(groupLine).group);
    ClickAt(At(groupLine, 9, 10));
    EXPECT_EQ(list.ShownLines(), shown);
    // A double click on the name toggles once; on the box twice.
    DoubleClickAt(At(groupLine, 40));
    EXPECT_EQ(list.ShownLines(), shown - 3);
    DoubleClickAt(At(groupLine, 9, 10));
    EXPECT_EQ(list.ShownLines(), shown - 3);
    // Collapsing the section hides its plain group; expanding shows it as it was.
    ClickAt(At(0, 9, 10));
    EXPECT_EQ(list.ShownLines(), 1 + 1 + 1 + 3);  // 基本, then 选项 with its choice and three-row notes
    ClickAt(At(0, 9, 10));
    EXPECT_EQ(list.ShownLines(), shown - 3);
    // The plain group was collapsed before its section was, and must keep that state when the
    // section opens again.
    EXPECT_EQ(list.RowAtLine(groupLine).group->expanded, 0);
}

TEST_F(PropList, CheckItemsToggleByTheirBox) {
    Build();
    const int line = LineOf(&flag);
    ClickAt(At(line, 40, 10));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Changes(), 1u);
    ClickAt(At(line, 80, 10));  // on the name: selection only
    EXPECT_EQ(flag, 1);
    // The flag goes from 1 to 0 and back to 1. The end value looks untouched, so the notice count,
    // 1 + 2 = 3, is what proves both toggles.
    DoubleClickAt(At(line, 40, 10));  // down and double click: twice
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Changes(), 3u);
    // A disabled item ignores its box: neither the flag nor the notice count moves. The return
    // value tells whether an item with that address exists.
    list.SetItemDisabled(&flag, 1);
    ClickAt(At(line, 40, 10));
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Changes(), 3u);
    EXPECT_EQ(list.SetItemDisabled(&colour, 0), 1);
    int nowhere = 0;
    EXPECT_EQ(list.SetItemDisabled(&nowhere, 1), 0);
}

TEST_F(PropList, ColourItemsOpenThePickerAndTheDialog) {
    Build();
    const int line = LineOf(&colour);
    ClickAt(At(line, list.SplitterPos() + 30));
    HWND button = list.Editor();
    ASSERT_NE(button, nullptr);
    ::SendMessageW(button, BM_CLICK, 0, 0);
    // The popup is a top-level window, so it is found by class name and not among the list's
    // children. BM_CLICK returns while it is still open, which lets the test send it keys.
    HWND popup = ::FindWindowW(KColorPicker::kClassName, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(list.PushedButton(), button);          // drawn pushed while the popup is open
    ::SendMessageW(popup, WM_KEYDOWN, VK_RIGHT, 0);  // from nothing: more colours
    ::SendMessageW(popup, WM_KEYDOWN, VK_RIGHT, 0);  // automatic: black for texts
    ::SendMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(::IsWindow(popup));
    EXPECT_EQ(colour, RGB(0, 0, 0));
    EXPECT_EQ(Changes(), 1u);
    EXPECT_EQ(list.PushedButton(), nullptr);
    // A double click on the name asks the colour dialog.
    KScopedColorDialogResponder responder([&](const KColorDialogRequest& request, COLORREF* chosen) {
        EXPECT_EQ(request.initial, RGB(0, 0, 0));
        *chosen = RGB(10, 20, 30);
        return true;
    });
    DoubleClickAt(At(line, 40));
    EXPECT_EQ(colour, RGB(10, 20, 30));
    EXPECT_EQ(Changes(), 2u);
    // The host destroyed while the popup is open.
    ClickAt(At(line, list.SplitterPos() + 30));
    ASSERT_NE(list.Editor(), nullptr);
    ::SendMessageW(list.Editor(), BM_CLICK, 0, 0);
    ASSERT_NE(::FindWindowW(KColorPicker::kClassName, nullptr), nullptr);
    ::DestroyWindow(host.Hwnd());
    uitest::DrainQueue();
    // The popup may not outlive the dialog it was opened from, and the list must drop its own
    // handle when its window dies.
    EXPECT_EQ(::FindWindowW(KColorPicker::kClassName, nullptr), nullptr);
    EXPECT_EQ(list.Hwnd(), nullptr);
}

TEST_F(PropList, ButtonItemsShowAndChangeTheOwnersText) {
    Build();
    const int line = LineOf(&fontKey);
    // This text is in neither fontKey nor the item's own strings: the owner supplies it. The int
    // only lends the item an address to be known by.
    EXPECT_EQ(std::wstring(list.ValueText(list.Selected().item).GetString()), L"宋体 12");
    DoubleClickAt(At(line, 40));
    ASSERT_EQ(host.Dialog().propButtons.size(), 1u);
    EXPECT_EQ(host.Dialog().propButtons[0].wParam, reinterpret_cast<WPARAM>(&fontKey));
    // Pressing the button always asks the owner, but a change is reported only after the owner
    // answers that there was one, as with the 1 set below.
    EXPECT_EQ(Changes(), 0u);  // the owner changed nothing
    host.Dialog().buttonAnswer = 1;
    ClickAt(At(line, list.SplitterPos() + 30));
    ASSERT_NE(list.Editor(), nullptr);
    ::SendMessageW(list.Editor(), BM_CLICK, 0, 0);
    EXPECT_EQ(host.Dialog().propButtons.size(), 2u);
    EXPECT_EQ(Changes(), 1u);
}

// Covers both sources of a paste: a value copied from an item of the same kind, and plain text on
// the clipboard.
TEST_F(PropList, CopyAndPasteOfValues) {
    Build();
    ::SetFocus(Hwnd());
    ASSERT_EQ(list.SelectItem(&colour), 1);
    ControlKey('C');
    ASSERT_EQ(list.SelectItem(&colour2), 1);
    ControlKey('V');
    EXPECT_EQ(colour2, RGB(0, 0, 255));
    EXPECT_EQ(Changes(), 1u);
    // Unlike typing the same number again, pasting an equal value does send a notice.
    ControlKey('V');  // the same value still tells the owner
    EXPECT_EQ(Changes(), 2u);
    ASSERT_EQ(list.SelectItem(text), 1);
    // A colour can't go into a text item, so the paste is dropped without a notice.
    ControlKey('V');  // the copied item is of another kind
    EXPECT_STREQ(text, L"忠孝堂");
    EXPECT_EQ(Changes(), 2u);
    // A copy of a number goes to the clipboard as text.
    ASSERT_EQ(list.SelectItem(&number), 1);
    ControlKey('C');
    KString clip;
    ASSERT_TRUE(GetClipboardText(clip));
    EXPECT_EQ(std::wstring(clip.GetString()), L"5");
    SetClipboardText(L"一二三四五六七八九十十一");
    ASSERT_EQ(list.SelectItem(text), 1);
    ControlKey('V');
    EXPECT_STREQ(text, L"一二三四五六七八九");
    EXPECT_EQ(Changes(), 3u);
    SetClipboardText(L"300x");
    ASSERT_EQ(list.SelectItem(&byteValue), 1);
    ControlKey('V');
    // Pasted text follows the same rules as typed text: the leading number 300 is read, the x
    // ignored, and the low byte 44 stored.
    EXPECT_EQ(byteValue, 44);
}

TEST_F(PropList, WheelAndKeysScrollAndTheScrollBarAppearsOnlyWhenNeeded) {
    list.AddGroup(L"短组", L"", 1, 0);
    int few[3] = {};
    // The loop variable must be a reference. The list keeps the address, and a copy would give
    // every item the same short-lived variable.
    for (int& v : few) list.AddIntItem(L"项", L"", &v, 1);
    EXPECT_EQ(list.MaxScroll(), 0);  // four lines fit above the help area
    EXPECT_EQ(list.ScrollPos(), 0);
    // Either state is fine here: no scroll bar made yet, or one that is hidden.
    EXPECT_FALSE(list.ScrollBar() && ::IsWindowVisible(list.ScrollBar()));
    list.RemoveAll();
    list.SetRedraw(0);
    list.AddGroup(L"长组", L"", 1, 0);
    int values[40] = {};
    for (int& v : values) list.AddIntItem(L"项", L"", &v, 1);
    list.SetRedraw(1);
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    // The help area at the bottom doesn't scroll, so a page is the client height without it. One
    // group and 40 items make 41 lines.
    const int page = client.bottom - list.HelpHeight();
    EXPECT_EQ(list.MaxScroll(), 41 * kLine - page);
    ASSERT_NE(list.ScrollBar(), nullptr);
    EXPECT_TRUE(::IsWindowVisible(list.ScrollBar()));
    ::SetFocus(Hwnd());
    ::SendMessageW(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    // The scroll position may change only after the message returns, so the test pumps until it
    // does or a second has passed. The WORD cast keeps the negative delta intact in the upper half
    // of wParam.
    uitest::PumpUntil([&] { return list.ScrollPos() != 0; }, 1000);
    EXPECT_EQ(list.ScrollPos(), page);  // one notch is one page
    ::SendMessageW(Hwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
    uitest::PumpUntil([&] { return list.ScrollPos() == 0; }, 1000);
    EXPECT_EQ(list.ScrollPos(), 0);
    // Down to the end keeps the selection in view.
    for (int i = 0; i < 45; ++i) ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_DOWN, 0);
    // 45 presses are more than the 40 steps available, so this also shows that the selection stops
    // at the last line instead of wrapping. The same holds for the way up.
    EXPECT_EQ(list.SelectedLine(), 40);
    EXPECT_EQ(list.ScrollPos(), list.MaxScroll());
    for (int i = 0; i < 45; ++i) ::SendMessageW(Hwnd(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(list.SelectedLine(), 0);
    EXPECT_EQ(list.ScrollPos(), 0);
    ::SendMessageW(Hwnd(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(list.ScrollPos(), list.MaxScroll());
    ::SendMessageW(Hwnd(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5000), 0);
    // A thumb position beyond the end is held at the maximum.
    EXPECT_EQ(list.ScrollPos(), list.MaxScroll());
}

TEST_F(PropList, SplitterStaysFiftyPixelsFromEitherEdge) {
    Build();
    const int line = LineOf(&number);
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    const POINT start = At(line, list.SplitterPos());
    const bool scrollBar = list.ScrollBar() && ::IsWindowVisible(list.ScrollBar());
    // A visible scroll bar takes room from the client area, so the right limit moves in by its
    // width.
    const int rightmost = client.right - 50 - (scrollBar ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
    ::SendMessageW(Hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    EXPECT_TRUE(list.IsDraggingSplitter());
    ::SendMessageW(Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, start.y));
    // x = 30 is beyond the limit but still followed, and held at 50. x = 10 further down is too
    // far out and ignored, so the splitter stays where it last was.
    EXPECT_EQ(list.SplitterPos(), 50);
    ::SendMessageW(Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.right - 8, start.y));
    EXPECT_EQ(list.SplitterPos(), rightmost);
    ::SendMessageW(Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, start.y));  // outside the drag band: stays
    EXPECT_EQ(list.SplitterPos(), rightmost);
    ::SendMessageW(Hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, start.y));
    ::SendMessageW(Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(40, start.y));
    EXPECT_FALSE(list.IsDraggingSplitter());
    EXPECT_EQ(list.SplitterPos(), 50);
    // The press landed in an item's row, but grabbing the splitter must not open that item's
    // editor.
    EXPECT_EQ(list.Editor(), nullptr);
}

TEST_F(PropList, ShowItemTipOpensTheWayToTheItem) {
    Build();
    int deep = 3;
    list.AddGroup(L"收起", L"", 0, 1);
    list.AddIntItem(L"深处", L"", &deep, 1);
    // The section is collapsed, so plain selection fails. ShowItemTip has to expand it first,
    // select the item and then place the tip on the list.
    EXPECT_EQ(list.SelectItem(&deep), 0);
    list.ShowItemTip(&deep, L"数值太大！");
    EXPECT_EQ(list.Selected().item ? list.Selected().item->value : nullptr, &deep);
    EXPECT_EQ(KBalloonTip::Target(), Hwnd());
    EXPECT_STREQ(KBalloonTip::Text(), L"数值太大！");
    // Closed here so that the last check proves the unknown variable opened no tip of its own.
    KBalloonTip::Close();
    int nowhere = 0;
    list.ShowItemTip(&nowhere, L"无");
    EXPECT_EQ(KBalloonTip::Window(), nullptr);
}

TEST_F(PropList, OwnerMayRebuildTheListWhileTold) {
    Build();
    // The notice arrives in the middle of a commit, and this handler removes the very item being
    // committed. The list may not use that item or its editor after the call.
    host.Dialog().onPropChanged = [&](WPARAM) { list.RemoveAll(); };
    ASSERT_EQ(list.SelectItem(&number), 1);
    list.BeginEdit();
    HWND editor = list.Editor();
    ::SetWindowTextW(editor, L"9");
    ::SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(number, 9);
    EXPECT_EQ(list.TotalLines(), 0);
    EXPECT_FALSE(::IsWindow(editor));
    // The handler refers to the fixture's list, so it is taken out before the fixture is torn
    // down.
    host.Dialog().onPropChanged = nullptr;
}

TEST_F(PropList, ResizingReopensTheEditorAtItsNewPlace) {
    Build();
    ASSERT_EQ(list.SelectItem(text), 1);
    list.BeginEdit();
    ::SetWindowTextW(list.Editor(), L"新堂号");
    RECT r{};
    ::GetWindowRect(Hwnd(), &r);
    ::SetWindowPos(Hwnd(), nullptr, 0, 0, r.right - r.left + 40, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_STREQ(text, L"新堂号");      // committed
    ASSERT_NE(list.Editor(), nullptr);  // and open again
    RECT editor{};
    ::GetWindowRect(list.Editor(), &editor);
    // r is the rectangle before the resize. The window now ends 40 pixels further right, and the
    // editor has to stretch with the value column.
    EXPECT_GT(editor.right, r.right - 30);
}

TEST_F(PropList, ScreenshotOfTheDialogAsAUserSeesIt) {
    // Set before Build so that the picture shows a ticked box.
    flag = 1;
    Build();
    list.SelectItem(&colour);
    KCheckListBox checks;
    ASSERT_TRUE(checks.Attach(host.Item(1103)));
    checks.SetCheckStyle(BS_AUTO3STATE);
    // This `text` hides the fixture's buffer of that name inside the loop only; the LineOf(text)
    // further down means the buffer again.
    for (const wchar_t* text : {L"谱名", L"父名", L"生年", L"配偶"})
        ::SendMessageW(host.Item(1103), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    checks.SetCheck(0, 1);
    // The value 2 is the third state, which the three-state style above makes possible.
    checks.SetCheck(2, 2);
    KTreeList tree;
    ASSERT_TRUE(tree.Create(host.Item(1102), L"没有记录"));
    tree.SetRowHeight(18);
    tree.AddColumn(70, L"姓名", LVCFMT_LEFT);
    tree.AddColumn(40, L"世数", LVCFMT_RIGHT);
    tree.AddColumn(120, L"说明", LVCFMT_LEFT);
    const int fathers = tree.AddGroup(L"父辈", 1);
    tree.AddItem(fathers, L"张德明", 0, nullptr, CLR_INVALID, CLR_INVALID);
    tree.SetItemText(fathers, 0, 1, L"12");
    tree.SetItemText(fathers, 0, 2, L"生于清光绪二十年甲午岁，殁于民国三十年");
    tree.AddItem(fathers, L"张德亮", 0, nullptr, RGB(255, 240, 200), RGB(160, 0, 0));
    tree.SetItemText(fathers, 1, 1, L"12");
    tree.AddGroup(L"祖辈", 0);
    const int peers = tree.AddGroup(L"同辈", 1);
    tree.AddItem(peers, L"张文华", 0, nullptr, CLR_INVALID, CLR_INVALID);
    tree.SetItemText(peers, 0, 1, L"13");
    ::SendMessageW(host.Item(1103), LB_SETCURSEL, 1, 0);
    ::InvalidateRect(host.Hwnd(), nullptr, TRUE);
    ::UpdateWindow(host.Hwnd());
    // Pumps for a while so that pending painting is done before the picture is taken.
    uitest::PumpUntil([] { return false; }, 200);
    const std::wstring path = testsupport::SaveWindowScreenshot(host.Hwnd(), L"property-list-dialog");
    EXPECT_FALSE(path.empty());
    // The help area names the selected item in the list's own pixels.
    const auto picture = listtest::PrintClient(Hwnd());
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    // Searches a small strip at the top left of the help area for one dark pixel, which is enough
    // to show that text was drawn there.
    bool dark = false;
    for (int y = client.bottom - list.HelpHeight() + 5; y < client.bottom - list.HelpHeight() + 20 && !dark; ++y)
        for (int x = 5; x < 60 && !dark; ++x) dark = GetRValue(picture->At(x, y)) < 80;
    EXPECT_TRUE(dark);
    // Values are drawn in the text colour, like the names.
    const int line = LineOf(text);
    // LineOf has moved the selection by now, but the picture was taken before that. The row is
    // computed without the scroll position, so the list must be at the top. The margins keep the
    // row's edges and the splitter out of the sample.
    int darkest = 255;
    for (int y = line * kLine + 2; y < line * kLine + kLine - 2; ++y)
        for (int x = list.SplitterPos() + 3; x < list.SplitterPos() + 60; ++x)
            darkest = std::min<int>(darkest, GetRValue(picture->At(x, y)));
    EXPECT_LT(darkest, 80);
}

TEST_F(PropList, ADisabledHostIsShownTintedGrey) {
    Build();
    const int line = LineOf(&number);
    // 80 pixels past the splitter is clear of the short number, so the sample is plain background,
    // as the check against the window colour confirms.
    const POINT cell = At(line, list.SplitterPos() + 80);
    const COLORREF before = listtest::PrintClient(Hwnd())->At(cell.x, cell.y);
    EXPECT_EQ(before, ::GetSysColor(COLOR_WINDOW));
    RECT client{};
    ::GetClientRect(Hwnd(), &client);
    ::EnableWindow(Hwnd(), FALSE);
    const auto tinted = listtest::PrintClient(Hwnd());
    EXPECT_NE(tinted->At(cell.x, cell.y), before);
    EXPECT_NE(tinted->At(3, client.bottom - 3), ::GetSysColor(COLOR_BTNFACE));  // the help area too
    ::EnableWindow(Hwnd(), TRUE);
    // Enabling again must bring back the exact colour, so the tint is only drawn and never stored.
    EXPECT_EQ(listtest::PrintClient(Hwnd())->At(cell.x, cell.y), before);
}

TEST(PropListLifetime, HostDestroyedWithAnOpenEditorAndNoGdiLeft) {
    { Host warm{931}; }
    // Counted after one host has come and gone, so objects made once on first use don't look like
    // leaks.
    const unsigned before = testsupport::LiveGdiObjects();
    // Round 0 destroys the window under a living list object; round 1 destroys the list while its
    // window and open editor still exist. Both must return every GDI object.
    for (int round = 0; round < 2; ++round) {
        Host host{931};
        int number = 1;
        COLORREF colour = 0;
        {
            KPropList list;
            ASSERT_EQ(list.Attach(host.Item(kHostId)), 1);
            list.AddGroup(L"组", L"说明", 1, 0);
            list.AddIntItem(L"数", L"", &number, 1);
            list.AddColorItem(L"色", L"", &colour, 1);
            ::UpdateWindow(list.Hwnd());
            list.SelectItem(&number);
            list.BeginEdit();
            ASSERT_NE(list.Editor(), nullptr);
            if (round == 0) {
                ::DestroyWindow(host.Hwnd());  // the window first, the list object after
                EXPECT_EQ(list.Hwnd(), nullptr);
            }
        }
        uitest::DrainQueue();
    }
    EXPECT_EQ(testsupport::LiveGdiObjects(), before);
}

}  // namespace

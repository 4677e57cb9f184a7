/*
 * Tests the link control on the statics of a Host dialog: its colours, its click, the addresses it
 * will open, its size and its hover state. Clicks go through the dialog as WM_COMMAND, and colours
 * are asked for through WM_CTLCOLORSTATIC, so the link is seen to answer messages addressed to its
 * parent. Scoped responders take the place of shell and process launches, so a test can count
 * requests without starting anything.
 */
#include "framework/KHyperLink.h"
#include "framework/KLaunchSeam.h"

#include "framework/tests/ui/ControlHost.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace controltest;

TEST(KHyperLink, CommandLabelNotifiesItsDialogAndTurnsVisited) {
    Host host;
    KHyperLink link;
    // Set before the static is subclassed. With a notify message the click is reported to the
    // dialog, where HostProc records it.
    link.SetNotifyMessage(KM_LINKCLICKED);
    ASSERT_TRUE(link.SubclassWindow(host.Item(201), KWindowBase::kPlainObject));
    LRESULT brush = 0;
    EXPECT_EQ(host.TextColourOf(201, &brush), RGB(0, 0, 255));
    // The hollow brush leaves the dialog's background showing behind the text.
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH)));
    // The second click goes to a link that is already visited, which must still notify.
    for (int i = 0; i < 2; ++i) host.Click(201);
    ASSERT_EQ(Notices().size(), 2u);
    // The notice carries the control id in wParam and the control's window in lParam.
    EXPECT_EQ(Notices()[1].wParam, 201u);
    EXPECT_EQ(Notices()[1].lParam, reinterpret_cast<LPARAM>(host.Item(201)));
    EXPECT_TRUE(link.IsVisited());
    EXPECT_EQ(host.TextColourOf(201, &brush), RGB(5, 34, 143));
}

TEST(KHyperLink, WebAddressOpensThroughTheShellOnly) {
    Host host;
    std::vector<std::wstring> opened, verbs;
    int processes = 0;
    // Returning true reports a successful open, which is what turns the link visited. The
    // responder works as long as this object is in scope.
    KScopedShellOpenResponder shell([&](const KShellOpenRequest& r) {
        opened.push_back(r.file);
        // The verb may be null, and a wstring must not be built from a null pointer.
        verbs.push_back(r.verb ? r.verb : L"");
        EXPECT_EQ(r.parameters, nullptr);
        return true;
    });
    KScopedProcessResponder process([&](const KProcessRequest&) {
        ++processes;
        return true;
    });
    KHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.Item(200), KWindowBase::kPlainObject));
    EXPECT_EQ(std::wstring(link.URL().GetString()), L"http://www.kinloom.example/");  // taken from the text
    host.Click(200);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], L"http://www.kinloom.example/");
    EXPECT_EQ(verbs[0], L"open");
    EXPECT_TRUE(link.IsVisited());
    // A web address must not start a process by itself, not even in addition to the shell request.
    EXPECT_EQ(processes, 0);
}

// One row of the address table. The name becomes part of the test name, so it must be unique and
// hold just letters, digits or underscores. opens tells whether a click may reach the shell.
struct AddressCase {
    const char* name;
    const wchar_t* url;
    bool opens;
};
class HyperLinkTargets : public ::testing::TestWithParam<AddressCase> {};
TEST_P(HyperLinkTargets, OnlyWebAddressesOpen) {
    Host host;
    int requests = 0, processes = 0;
    // The shell fails: a failed web address must not fall back to anything.
    KScopedShellOpenResponder shell([&](const KShellOpenRequest&) {
        ++requests;
        return false;
    });
    KScopedProcessResponder process([&](const KProcessRequest&) {
        ++processes;
        return true;
    });
    KHyperLink link;
    link.SetURL(GetParam().url);
    ASSERT_TRUE(link.SubclassWindow(host.Item(205), KWindowBase::kPlainObject));
    EXPECT_EQ(TextOf(host.Item(205)), GetParam().url);  // an empty static shows its target
    host.Click(205);
    // An accepted address is asked for once and not retried after the failure; a refused one does
    // not reach the shell.
    EXPECT_EQ(requests, GetParam().opens ? 1 : 0);
    EXPECT_EQ(processes, 0);
    // Holds for each row: the address was either refused or failed to open, and neither counts as
    // a visit.
    EXPECT_FALSE(link.IsVisited());
    EXPECT_EQ(IsWebAddress(GetParam().url), GetParam().opens);
}
// The https row has capitals in its scheme, so the comparison must ignore case. The blank, quote
// and no-host rows start with a good scheme and still have to be refused, so a check of the prefix
// alone is not enough.
INSTANTIATE_TEST_SUITE_P(
    Table, HyperLinkTargets,
    ::testing::Values(AddressCase{"https", L"HTTPS://Example.org/path?q=1", true},
                      AddressCase{"http", L"http://www.kinloom.example/bbs/", true},
                      AddressCase{"quotedProgram", L"\"C:\\windows\\notepad.exe\" C:\\secret.txt", false},
                      AddressCase{"plainProgram", L"C:\\windows\\system32\\cmd.exe", false},
                      AddressCase{"fileScheme", L"file:///C:/windows/win.ini", false},
                      AddressCase{"script", L"javascript:alert(1)", false},
                      AddressCase{"mail", L"mailto:someone@example.org", false},
                      AddressCase{"blankInside", L"http://example.org/a b", false},
                      AddressCase{"quoteInside", L"http://example.org/\"x", false},
                      AddressCase{"noHost", L"http://", false}, AddressCase{"relative", L"/download.asp", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KHyperLink, CentredLabelKeepsItsCentreWhenSizedToItsText) {
    Host host;
    RECT before{};
    ::GetWindowRect(host.Item(201), &before);
    KHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.Item(201), KWindowBase::kPlainObject));
    RECT after{};
    ::GetWindowRect(host.Item(201), &after);
    EXPECT_LT(after.right - after.left, before.right - before.left);
    // The sums are twice the centre, so 2 here is one pixel. Going from 100..200 to 120..181
    // changes the sum from 300 to 301 and passes.
    EXPECT_LE(std::abs((after.left + after.right) - (before.left + before.right)), 2);
    EXPECT_EQ(after.top, before.top);
    // The width is that of the underlined text.
    HDC dc = ::GetDC(host.Item(201));
    // The control's font is copied with the underline set, because the expected width is measured
    // in that font and not in the plain one.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(host.Item(201), WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    ::GetObjectW(font, sizeof(lf), &lf);
    lf.lfUnderline = TRUE;
    HFONT underline = ::CreateFontIndirectW(&lf);
    HGDIOBJ old = ::SelectObject(dc, underline);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, L"打开网页", 4, &extent);
    ::SelectObject(dc, old);
    ::DeleteObject(underline);
    ::ReleaseDC(host.Item(201), dc);
    // Window width and text width must agree exactly, with no margin.
    EXPECT_EQ(after.right - after.left, extent.cx);
}

TEST(KHyperLink, HoverUnderlinesAndTheTimerRestores) {
    Host host;
    KHyperLink link;
    ASSERT_TRUE(link.SubclassWindow(host.Item(200), KWindowBase::kPlainObject));
    // The handle is kept for the comparison at the end.
    HFONT normal = reinterpret_cast<HFONT>(::SendMessageW(host.Item(200), WM_GETFONT, 0, 0));
    ::SendMessageW(host.Item(200), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    // The move message is sent directly, so the link counts as hovered although the real cursor
    // may be elsewhere.
    EXPECT_TRUE(link.IsHovered());
    HFONT hovered = reinterpret_cast<HFONT>(::SendMessageW(host.Item(200), WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    ::GetObjectW(hovered, sizeof(lf), &lf);
    EXPECT_TRUE(lf.lfUnderline);
    LRESULT brush = 0;
    EXPECT_EQ(host.TextColourOf(200, &brush), RGB(255, 0, 0));
    ::SetCursorPos(1200, 1000);  // far from the link
    // No leave message is sent. The link has to find out while the queue is pumped that the cursor
    // is gone.
    Pump(400);
    EXPECT_FALSE(link.IsHovered());
    // Compares handles, so the link must return to the very same font and not to an equal copy.
    EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(host.Item(200), WM_GETFONT, 0, 0)), normal);
}

}  // namespace

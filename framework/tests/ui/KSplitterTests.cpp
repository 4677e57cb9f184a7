/*
 * Puts a splitter bar between two plain child windows and checks where all three end up. Tests
 * create the bar, then resize its area or drag it with sent mouse messages, and compare the
 * rectangles in the parent with a position worked out by hand. Both directions go through the same
 * helpers, which swap the axes. The final test makes the bar's window procedure fail through a
 * message probe and checks that the failure is parked, a quit is posted and the bar still works.
 */
#include "framework/KSplitter.h"

#include "ChildRect.h"
#include "framework/KSubclass.h"
#include "framework/detail/SplitterProbe.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using uitest::RectInParent;

class Splitter : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 50, 50, 500, 300, nullptr, nullptr,
                                     ::GetModuleHandleW(nullptr), nullptr);
        m_pane1 = MakePane(L"左");
        m_pane2 = MakePane(L"右");
        ASSERT_NE(m_pane2, nullptr);
    }
    void TearDown() override { ::DestroyWindow(m_parent); }

    // Starts at 10 by 10 in the corner, so a pane that the splitter forgets to move fails the
    // layout check.
    HWND MakePane(const wchar_t* text) {
        return ::CreateWindowExW(0, L"STATIC", text, WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 10, 10, m_parent, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }
    // pane1 from the area's start to P, the bar 2 pixels at P, pane2 from P + 2
    // to the area's end; all three across the whole area the other way.
    void ExpectLayout(HWND bar, bool sideBySide, const RECT& area, int p) {
        // (start, end) along the split, then (start, end) across it.
        using Span = std::pair<int, int>;
        // Turns a rectangle into a pair of ends, so one set of checks serves both directions. With
        // an area from 0 to 402 and p at 200, the spans are 0 to 200, 200 to 202 and 202 to 402.
        const auto along = [&](const RECT& r) { return sideBySide ? Span(r.left, r.right) : Span(r.top, r.bottom); };
        const auto across = [&](const RECT& r) { return sideBySide ? Span(r.top, r.bottom) : Span(r.left, r.right); };
        const RECT one = RectInParent(m_pane1);
        const RECT line = RectInParent(bar);
        const RECT two = RectInParent(m_pane2);
        EXPECT_EQ(along(one), Span(along(area).first, p));
        EXPECT_EQ(along(line), Span(p, p + 2));
        EXPECT_EQ(along(two), Span(p + 2, along(area).second));
        for (const RECT* r : {&one, &line, &two}) EXPECT_EQ(across(*r), across(area));
    }
    void Drag(HWND bar, bool sideBySide, int offset) {
        ::SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
        // Mouse positions are signed 16-bit values in the bar's own coordinates. The cast keeps
        // the low word, so -50 travels as 0xFFCE and is read back as -50.
        const LPARAM to =
            sideBySide ? MAKELPARAM(static_cast<WORD>(offset), 1) : MAKELPARAM(1, static_cast<WORD>(offset));
        ::SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, to);
        ::SendMessageW(bar, WM_LBUTTONUP, 0, to);
    }

    HWND m_parent = nullptr;
    HWND m_pane1 = nullptr;
    HWND m_pane2 = nullptr;
};

}  // namespace

TEST_F(Splitter, SideBySideAtHalfSharesTheAreaEqually) {
    const RECT area{0, 0, 402, 200};
    // The bar's 2 pixels come off first: half of 402 - 2 is 200, which leaves both panes equally
    // wide.
    HWND bar = CreateSplitterWindow(m_parent, m_pane1, m_pane2, true, &area, 50);
    ASSERT_NE(bar, nullptr);
    wchar_t cls[32] = {};
    ::GetClassNameW(bar, cls, 32);
    EXPECT_STREQ(cls, L"QZV_HSplitter");
    EXPECT_EQ(GetSplitterPosition(bar), 200.0);
    ExpectLayout(bar, true, area, 200);
    EXPECT_EQ(RectInParent(m_pane1).right - RectInParent(m_pane1).left, 200);
    EXPECT_EQ(RectInParent(m_pane2).right - RectInParent(m_pane2).left, 200);
}

TEST_F(Splitter, WithoutAnAreaTheParentsClientAreaIsShared) {
    HWND bar = CreateSplitterWindow(m_parent, m_pane1, m_pane2, false, nullptr, 25);
    ASSERT_NE(bar, nullptr);
    wchar_t cls[32] = {};
    ::GetClassNameW(bar, cls, 32);
    EXPECT_STREQ(cls, L"QZV_VSplitter");
    RECT client;
    ::GetClientRect(m_parent, &client);
    // The percentage is taken of the height without the bar and cut to a whole pixel: a client
    // height of 300 gives 298 * 0.25 = 74.5, so 74.
    const int p = static_cast<int>((client.bottom - 2) * 25 * 0.01);
    ExpectLayout(bar, false, client, p);
}

TEST_F(Splitter, ANewAreaKeepsTheBarsProportion) {
    const RECT area{0, 0, 402, 200};
    HWND bar = CreateSplitterWindow(m_parent, m_pane1, m_pane2, true, &area, 50);
    const RECT wider{0, 0, 802, 240};
    ASSERT_TRUE(LayoutSplitterPanes(bar, &wider));
    EXPECT_EQ(GetSplitterPosition(bar), 400.0);
    ExpectLayout(bar, true, wider, 400);
    // This area does not start at 0. Its 202 pixels less the bar leave 200, half is 100, and added
    // to the left edge of 100 that puts the bar at 200 in the parent.
    const RECT moved{100, 10, 302, 110};
    ASSERT_TRUE(LayoutSplitterPanes(bar, &moved));
    ExpectLayout(bar, true, moved, 200);
}

TEST_F(Splitter, OnlySplittersAreLaidOutAndTheRecordGoesWithTheWindow) {
    EXPECT_FALSE(LayoutSplitterPanes(m_pane1, nullptr));
    EXPECT_EQ(GetSplitterPosition(m_pane1), -1.0);
    HWND bar = CreateSplitterWindow(m_parent, m_pane1, m_pane2, true, nullptr, 50);
    ASSERT_NE(bar, nullptr);
    ::DestroyWindow(bar);
    // The handle is dead by now, so a false result shows that no record was left under it.
    EXPECT_FALSE(LayoutSplitterPanes(bar, nullptr));
    EXPECT_EQ(CreateSplitterWindow(nullptr, m_pane1, m_pane2, true, nullptr, 50), nullptr);
}

struct DragCase {
    const char* name;
    bool sideBySide;
    int offset;
    int position;
};
// Joins the fixture's windows and helpers with a table row for each test.
class SplitterDrag : public Splitter, public ::testing::WithParamInterface<DragCase> {};

TEST_P(SplitterDrag, TheBarGoesWhereItWasReleasedWithinItsLimits) {
    const DragCase& c = GetParam();
    // The length along the split is 402 or 202, so the bar starts at 200 side by side and at 100
    // when stacked.
    const RECT area = c.sideBySide ? RECT{0, 0, 402, 200} : RECT{0, 0, 300, 202};
    HWND bar = CreateSplitterWindow(m_parent, m_pane1, m_pane2, c.sideBySide, &area, 50);
    ASSERT_NE(bar, nullptr);
    Drag(bar, c.sideBySide, c.offset);
    EXPECT_NE(::GetCapture(), bar) << "the release gives the mouse back";
    EXPECT_EQ(GetSplitterPosition(bar), static_cast<double>(c.position));
    ExpectLayout(bar, c.sideBySide, area, c.position);
}

// The release coordinate itself is added to the start: 200 + 30 is 230, although the press was at
// 1. The result is then held between 4 and the area's length less 6, so 1000 ends at 396 of 402,
// or at 196 of 202.
INSTANTIATE_TEST_SUITE_P(Table, SplitterDrag,
                         ::testing::Values(DragCase{"sideBySideRight", true, 30, 230},
                                           DragCase{"sideBySideLeft", true, -50, 150},
                                           DragCase{"pastTheLeftEndStopsFourIn", true, -500, 4},
                                           DragCase{"pastTheRightEndStopsSixShort", true, 1000, 396},
                                           DragCase{"stackedDown", false, 20, 120},
                                           DragCase{"pastTheTopStopsFourIn", false, -500, 4},
                                           DragCase{"pastTheBottomStopsSixShort", false, 1000, 196}),
                         [](const auto& info) { return std::string(info.param.name); });

// The button flag in the move message is not enough to begin a drag; without WM_LBUTTONDOWN the
// bar stays at 200.
TEST_F(Splitter, AReleaseWithoutAPressMovesNothing) {
    const RECT area{0, 0, 402, 200};
    HWND bar = CreateSplitterWindow(m_parent, m_pane1, m_pane2, true, &area, 50);
    ::SendMessageW(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, 1));
    ::SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(80, 1));
    ExpectLayout(bar, true, area, 200);
}

TEST_F(Splitter, ASecondDragStartsFromWhereTheFirstLeftTheBar) {
    const RECT area{0, 0, 402, 200};
    HWND bar = CreateSplitterWindow(m_parent, m_pane1, m_pane2, true, &area, 50);
    // The first drag goes from 200 to 300 and the second from there to 280; counting from the
    // original place would give 180.
    Drag(bar, true, 100);
    Drag(bar, true, -20);
    ExpectLayout(bar, true, area, 280);
}

namespace {

constexpr UINT kFailHere = WM_APP + 41;

void FailOnProbeMessage(HWND, UINT msg) {
    if (msg == kFailHere) ThrowFatal(KFatalCode::NotEnoughRights);
}

}  // namespace

TEST_F(Splitter, AFailureInsideItsProcedureIsParkedAndEndsTheLoop) {
    const RECT area{0, 0, 402, 200};
    HWND bar = CreateSplitterWindow(m_parent, m_pane1, m_pane2, true, &area, 50);
    ASSERT_NE(bar, nullptr);
    int parked = -1;
    TakeParkedFatal(&parked);  // nothing left over from elsewhere
    // An older quit in the queue would be mistaken for the one this failure has to post.
    uitest::DrainQueue();
    const SplitterMessageProbe previous = SetSplitterMessageProbe(&FailOnProbeMessage);
    bool escaped = false;
    try {
        EXPECT_EQ(::SendMessageW(bar, kFailHere, 0, 0), 0);
    } catch (...) {
        escaped = true;
    }
    // Put back before the checks, since an ASSERT that fails would leave the throwing probe in
    // place for later tests.
    SetSplitterMessageProbe(previous);
    EXPECT_FALSE(escaped) << "nothing unwinds out of the splitter's procedure";
    ASSERT_TRUE(TakeParkedFatal(&parked));
    EXPECT_EQ(parked, static_cast<int>(KFatalCode::NotEnoughRights));
    int quit = -1;
    EXPECT_TRUE(uitest::TakeQuit(&quit));
    EXPECT_EQ(quit, static_cast<int>(KFatalCode::NotEnoughRights));
    // The bar lives on and still drags.
    Drag(bar, true, 30);
    ExpectLayout(bar, true, area, 230);
}

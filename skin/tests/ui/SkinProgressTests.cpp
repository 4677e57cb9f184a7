// Progress bars and status bars of a skinned dialog: the chunk layout, the
// pixels read through WM_PRINTCLIENT against the theme's PROGRESS parts drawn
// alone, the marquee's steps and timer, the static edge; the status bar's
// metrics refresh.
#include "skin/SkinManager.h"
#include "skin/SkinMetrics.h"
#include "skin/SkinProgress.h"
#include "skin/SkinResources.h"
#include "skin/SkinStatusBar.h"
#include "skin/SkinThemeClass.h"
#include "skin/UxThemeApi.h"
#include "skin/tests/ui/SkinDialogFixture.h"
#include "skin/tests/ui/SkinInput.h"
#include "testsupport/PixelCanvas.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>

using skintest::PrintClient;
using skintest::Pump;
using testsupport::PixelCanvas;

namespace {

// Builds a bar with a margin of 3 on each side: an inner width of 100 gives a client 106 wide and
// an inner area from 3 to 103. The range is 0 to 100, so at that width pos is also the filled
// length in pixels.
SkinProgressLayout Horizontal(int innerWidth, int chunk, int space, int pos) {
    SkinProgressLayout l;
    l.client = RECT{0, 0, innerWidth + 6, 20};
    l.inner = RECT{3, 3, innerWidth + 3, 17};
    l.chunk = chunk;
    l.chunkGiven = true;
    l.space = space;
    l.low = 0;
    l.high = 100;
    l.pos = pos;
    return l;
}

class SkinProgressTest : public skintest::SkinDialogTest {
protected:
    void SetUp() override {
        // Registers the progress and status bar classes before a test asks for them.
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
        ::InitCommonControlsEx(&icc);
        Start(L"PROGRESS", 140, 140);
    }
    HWND Add(const wchar_t* cls, DWORD style, DWORD exStyle, int x, int y, int cx, int cy) {
        return ::CreateWindowExW(exStyle, cls, L"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, dialog, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }
    // The cast is unchecked and holds only for progress bars; the status bar test makes its own.
    // The pointer is good while the window stays attached.
    static SkinProgress* SkinOf(HWND hwnd) {
        SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(hwnd);
        return object ? static_cast<SkinProgress*>(object->AsSkinWindow()) : nullptr;
    }
    // The bar drawn alone: face colour, bar part, the chunk part at each rectangle.
    std::unique_ptr<PixelCanvas> Expected(const RECT& client, bool vertical, const std::vector<RECT>& chunks) const {
        auto canvas = std::make_unique<PixelCanvas>(client.right, client.bottom, metrics->GetColor(COLOR_BTNFACE));
        // Parts 1 and 2 are the horizontal and vertical bar, 3 and 4 the matching chunks. The
        // chunks come last because they lie on the bar.
        theme->DrawBackground(canvas->Dc(), vertical ? 2 : 1, 0, client);
        for (const RECT& r : chunks) theme->DrawBackground(canvas->Dc(), vertical ? 4 : 3, 0, r);
        return canvas;
    }
    static int Differences(const PixelCanvas& a, const PixelCanvas& b) {
        // Counts the differing pixels over the size of a, so b must be at least as large; 0 means
        // that the pictures agree.
        int n = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) n += a.At(x, y) != b.At(x, y);
        return n;
    }
};

}  // namespace

// The filled length is 50, and (50 + 2 + 9) / 12 gives 5. The chunks start at 3, 15, 27, 39 and
// 51; the last one ends at 61, past the filled length, as a chunk once begun is drawn whole.
TEST(SkinProgressLayoutTest, HalfARangeWithChunkTenAndSpaceTwoOverAHundredIsFiveChunks) {
    const std::vector<RECT> chunks = Horizontal(100, 10, 2, 50).Chunks();
    ASSERT_EQ(chunks.size(), 5u);
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].left, 3 + static_cast<int>(i) * 12);
        EXPECT_EQ(chunks[i].right, chunks[i].left + 10);
        EXPECT_EQ(chunks[i].top, 3);
        EXPECT_EQ(chunks[i].bottom, 17);
    }
}

TEST(SkinProgressLayoutTest, ASmoothBarIsOneBlockAndAFullBarStopsBeforeTheFarEdge) {
    // Chunk 1 with space 0 stands for a smooth bar: 37 of 100 over 100 pixels is one block from 3
    // to 40.
    const std::vector<RECT> smooth = Horizontal(100, 1, 0, 37).Chunks();
    ASSERT_EQ(smooth.size(), 1u);
    EXPECT_EQ(smooth[0].left, 3);
    EXPECT_EQ(smooth[0].right, 40);
    EXPECT_TRUE(Horizontal(100, 10, 2, 0).Chunks().empty());
    // A full bar of 9-pixel chunks: the last one would reach the client's far
    // edge (106) and is cut one pixel before it.
    SkinProgressLayout full = Horizontal(100, 9, 2, 100);
    // Widening the inner area to the client's edge at 106 gives a length of 103 and (103 + 2 + 8)
    // / 11 = 10 chunks. The tenth starts at 102 and would end at 111, but is cut to 105.
    full.inner.right = full.client.right;
    const std::vector<RECT> chunks = full.Chunks();
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.back().right, 105);
    for (const RECT& r : chunks) EXPECT_LT(r.left, 106);
}

TEST(SkinProgressLayoutTest, AVerticalBarFillsUpwardsFromTheInnerBottom) {
    SkinProgressLayout l;
    l.client = RECT{0, 0, 20, 106};
    l.inner = RECT{3, 3, 17, 103};
    l.vertical = true;
    l.chunk = 10;
    l.chunkGiven = true;
    l.space = 2;
    // A quarter of the inner height of 100 is 25 pixels. Counted from the bottom at 103, the
    // chunks cover 93 to 103, 81 to 91 and 69 to 79.
    l.pos = 25;
    const std::vector<RECT> chunks = l.Chunks();
    ASSERT_EQ(chunks.size(), 3u);  // (25 + 2 + 9) / 12
    EXPECT_EQ(chunks[0].bottom, 103);
    EXPECT_EQ(chunks[0].top, 93);
    EXPECT_EQ(chunks[1].bottom, 91);
    EXPECT_EQ(chunks[2].left, 3);
    EXPECT_EQ(chunks[2].right, 17);
}

TEST(SkinProgressLayoutTest, MarqueeChunksWrapToTheInnerLeftAndASmoothBlockIsCutAndContinued) {
    SkinProgressLayout l = Horizontal(100, 10, 2, 0);
    // From here on the offset decides where the chunks lie: pos is 0, which gives no chunks in an
    // ordinary bar, yet five are expected.
    l.marquee = true;
    l.offset = 80;  // starts at 83: chunks at 83, 95, then 107 wraps to 3, 15, 27
    std::vector<RECT> chunks = l.Chunks();
    ASSERT_EQ(chunks.size(), 5u);
    EXPECT_EQ(chunks[0].left, 83);
    EXPECT_EQ(chunks[1].left, 95);
    EXPECT_EQ(chunks[1].right, 103);  // cut at the inner right edge
    EXPECT_EQ(chunks[2].left, 3);
    EXPECT_EQ(chunks[4].left, 27);
    // The block is 40 pixels long; 10 of them fit before the inner edge at 103 and the other 30
    // continue from 3.
    l.chunk = 1;
    l.space = 0;
    l.offset = 90;  // a 40-pixel block from 93: 93..103, then 3..33
    chunks = l.Chunks();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].left, 93);
    EXPECT_EQ(chunks[0].right, 103);
    EXPECT_EQ(chunks[1].left, 3);
    EXPECT_EQ(chunks[1].right, 33);
}

TEST_F(SkinProgressTest, ABarAtHalfItsRangeShowsTheThemesChunks) {
    HWND bar = Add(PROGRESS_CLASSW, 0, 0, 20, 20, 126, 20);
    SkinProgress* skin = SkinOf(bar);
    ASSERT_NE(skin, nullptr);
    ::SendMessageW(bar, PBM_SETPOS, 50, 0);
    RECT client{};
    ::GetClientRect(bar, &client);
    const SkinProgressLayout layout = skin->Layout(client);
    // The theme: sizing margins 3, chunk 8, space 2.
    EXPECT_EQ(layout.inner.left, client.left + 3);
    EXPECT_EQ(layout.inner.right, client.right - 3);
    EXPECT_EQ(layout.chunk, 8);
    EXPECT_EQ(layout.space, 2);
    const int inner = layout.inner.right - layout.inner.left;
    const int length = ::MulDiv(inner, 50, 100);
    const std::vector<RECT> chunks = layout.Chunks();
    // The division rounds up to whole chunks. An inner width of 120 gives a length of 60, and 69 /
    // 10 makes 6 chunks.
    EXPECT_EQ(static_cast<int>(chunks.size()), (length + 2 + 8 - 1) / 10);
    // The rectangles come from the skin's own layout, so this comparison checks the drawing, while
    // the layout tests above check the rectangles.
    EXPECT_EQ(Differences(*PrintClient(bar), *Expected(client, false, chunks)), 0);
    // Without any chunk the picture differs: the chunks are really drawn.
    EXPECT_GT(Differences(*PrintClient(bar), *Expected(client, false, {})), 0);
    ::SendMessageW(bar, PBM_SETPOS, 100, 0);
    EXPECT_GT(skin->Layout(client).Chunks().size(), chunks.size());
    // The layout is taken again because the position has changed since the first one was made.
    EXPECT_EQ(Differences(*PrintClient(bar), *Expected(client, false, skin->Layout(client).Chunks())), 0);
}

TEST_F(SkinProgressTest, AVerticalBarDrawsTheVerticalParts) {
    HWND bar = Add(PROGRESS_CLASSW, PBS_VERTICAL, 0, 20, 20, 20, 100);
    SkinProgress* skin = SkinOf(bar);
    ASSERT_NE(skin, nullptr);
    ::SendMessageW(bar, PBM_SETPOS, 40, 0);
    RECT client{};
    ::GetClientRect(bar, &client);
    const std::vector<RECT> chunks = skin->Layout(client).Chunks();
    ASSERT_FALSE(chunks.empty());
    // The first chunk sits on the lower sizing margin of 3, so the bar fills from the bottom.
    EXPECT_EQ(chunks[0].bottom, client.bottom - 3);
    EXPECT_EQ(Differences(*PrintClient(bar), *Expected(client, true, chunks)), 0);
}

TEST_F(SkinProgressTest, AMarqueeOfThirtyMillisecondsMovesTwoStepsATickAndOfAHundredOne) {
    HWND bar = Add(PROGRESS_CLASSW, PBS_MARQUEE, 0, 20, 60, 126, 20);
    SkinProgress* skin = SkinOf(bar);
    ASSERT_NE(skin, nullptr);
    // The marquee moves by one chunk and one space, 10 pixels, which keeps the chunk pattern in
    // line from step to step.
    const int step = 8 + 2;  // the theme's chunk and space
    ::SendMessageW(bar, PBM_SETMARQUEE, TRUE, 30);
    EXPECT_EQ(skin->MarqueeInterval(), 30);
    EXPECT_EQ(skin->MarqueeOffset(), 0);
    ::SendMessageW(bar, WM_TIMER, SkinProgress::kMarqueeTimer, 0);
    // The timer message is sent by hand and nothing is pumped, so exactly one tick has been
    // handled: 20 pixels at 30 milliseconds, and 10 at 100 further down.
    EXPECT_EQ(skin->MarqueeOffset(), 2 * step);
    ::SendMessageW(bar, PBM_SETMARQUEE, TRUE, 100);
    // Setting the marquee again starts the movement from 0, so the next tick can be checked by
    // itself.
    EXPECT_EQ(skin->MarqueeOffset(), 0);
    ::SendMessageW(bar, WM_TIMER, SkinProgress::kMarqueeTimer, 0);
    EXPECT_EQ(skin->MarqueeOffset(), step);
    // In marquee mode PBM_STEPIT moves the chunks one step and returns 1.
    EXPECT_EQ(::SendMessageW(bar, PBM_STEPIT, 0, 0), 1);
    EXPECT_EQ(skin->MarqueeOffset(), 2 * step);
    // The offset passing the inner right edge comes back by the inner width.
    RECT client{};
    ::GetClientRect(bar, &client);
    const SkinProgressLayout layout = skin->Layout(client);
    for (int i = 0; i < 12; ++i) ::SendMessageW(bar, PBM_STEPIT, 0, 0);
    // Two steps before the loop and twelve in it make 140 pixels. With an inner width of 120 the
    // offset has wrapped once and stands at 20.
    EXPECT_EQ(skin->MarqueeOffset(), 14 * step - (layout.inner.right - layout.inner.left));
    // The picture is the layout's.
    EXPECT_EQ(Differences(*PrintClient(bar), *Expected(client, false, skin->Layout(client).Chunks())), 0);
    // The timer really runs, and stops with the marquee.
    ::SendMessageW(bar, PBM_SETMARQUEE, TRUE, 20);
    Pump(300);
    EXPECT_GT(skin->MarqueeOffset(), 0);
    ::SendMessageW(bar, PBM_SETMARQUEE, FALSE, 0);
    EXPECT_EQ(skin->MarqueeInterval(), 0);
    Pump(200);
    // Still 0 after messages have been dispatched for a while, so no late tick has moved the
    // stopped marquee.
    EXPECT_EQ(skin->MarqueeOffset(), 0);
}

TEST_F(SkinProgressTest, TheStaticEdgeGoesUnderTheThemeAndComesBackWithoutIt) {
    HWND bar = Add(PROGRESS_CLASSW, 0, WS_EX_STATICEDGE, 20, 20, 126, 20);
    ASSERT_NE(SkinOf(bar), nullptr);
    // The style asked for at creation is already gone, taken off when the skin was attached under
    // an active theme.
    EXPECT_EQ(::GetWindowLongPtrW(bar, GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
    RECT window{}, client{};
    ::GetWindowRect(bar, &window);
    ::GetClientRect(bar, &client);
    // A static edge would make the client area narrower than the window, so equal widths show that
    // the frame was recalculated after the style changed.
    EXPECT_EQ(client.right, window.right - window.left);  // the frame was recalculated
    // Without the skin's theme and without the system's visual styles (Wine
    // runs none here) the edge is wanted again.
    SkinProgress* skin = SkinOf(bar);
    skin->OnThemeChanged(true, false);
    const bool systemThemed = [] {
        UxThemeHandle system;
        return system.IsThemeActive();
    }();
    // The edge is expected back only when neither the manager's theme nor the system's is active,
    // since either one draws the bar without it.
    if (!GetSkinManager()->IsThemeActive() && !systemThemed) {
        EXPECT_NE(::GetWindowLongPtrW(bar, GWL_EXSTYLE) & WS_EX_STATICEDGE, 0);
    }
}

TEST_F(SkinProgressTest, AStatusBarIsSkinnedAndAskedToTakeItsMetricsAgainOnRefresh) {
    // The size may be zero because a status bar places itself along the bottom of its parent.
    HWND status = Add(STATUSCLASSNAMEW, 0, 0, 0, 0, 0, 0);
    SkinRef<SkinObject> object = GetSkinManager()->FindSkinObject(status);
    ASSERT_TRUE(object);
    SkinStatusBar* skin = static_cast<SkinStatusBar*>(object->AsSkinWindow());
    ASSERT_NE(skin, nullptr);
    // Lets the request from the control's creation arrive first, so that before already includes
    // it.
    Pump(50);
    const int before = skin->MetricsRequests();
    EXPECT_GE(before, 1);  // sent once after the control was created
    skin->Refresh();
    MSG m{};
    // Finding the message in the queue shows that Refresh posts it rather than sends it. It is
    // taken out and dispatched by hand, so the count must grow by exactly one.
    ASSERT_TRUE(
        ::PeekMessageW(&m, status, SkinStatusBar::RefreshMessage(), SkinStatusBar::RefreshMessage(), PM_REMOVE));
    ::DispatchMessageW(&m);
    EXPECT_EQ(skin->MetricsRequests(), before + 1);
    // The control still answers as a status bar afterwards.
    int parts[] = {60, -1};
    EXPECT_TRUE(::SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts)));
    EXPECT_EQ(::SendMessageW(status, SB_GETPARTS, 0, 0), 2);
}

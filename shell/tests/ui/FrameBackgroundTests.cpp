// The background picture behind the MDI children stays stretched over the
// whole client area whatever size the restored frame is given. The built-in
// picture is a warm paper tone, brightest in its centre and darker towards its
// corners, so a picture drawn at its own size, or left from an earlier size,
// shows centre tones in a corner.
#include "shell/tests/ui/MainFrameFixture.h"

#include "testsupport/Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Brightness(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c); }
bool Paper(COLORREF c) { return GetRValue(c) > GetBValue(c) + 20 && c != GetSysColor(COLOR_APPWORKSPACE); }

struct FrameSize {
    int width;
    int height;
};

TEST_F(MainFrameTest, TheBackgroundPictureFillsTheClientOfARestoredFrameAtEverySize) {
    MakeGenealogy(L"李氏宗谱", 0);
    Start();
    HWND frame = m_frame->Hwnd();
    ShowWindow(frame, SW_RESTORE);
    Pump(100);
    // Shrinking first, then growing again: a grown area must not keep old pixels.
    for (FrameSize size : {FrameSize{420, 330}, FrameSize{260, 460}, FrameSize{760, 300}, FrameSize{560, 520}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        SetWindowPos(frame, HWND_TOP, 10, 10, size.width, size.height, SWP_SHOWWINDOW);
        Pump(150);
        HWND client = m_frame->MDIClient();
        ASSERT_FALSE(IsZoomed(frame));
        RedrawWindow(client, nullptr, nullptr, RDW_UPDATENOW);
        RECT r;
        GetClientRect(client, &r);
        ASSERT_GT(r.right, 60);
        ASSERT_GT(r.bottom, 60);
        HDC dc = GetDC(client);
        const COLORREF centre = GetPixel(dc, r.right / 2, r.bottom / 2);
        const POINT corners[] = {{2, 2}, {r.right - 3, 2}, {2, r.bottom - 3}, {r.right - 3, r.bottom - 3}};
        COLORREF seen[4];
        for (int i = 0; i < 4; ++i) seen[i] = GetPixel(dc, corners[i].x, corners[i].y);
        ReleaseDC(client, dc);
        EXPECT_TRUE(Paper(centre)) << std::hex << centre;
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(Paper(seen[i])) << "corner " << i << " " << std::hex << seen[i];
            EXPECT_LT(Brightness(seen[i]) + 60, Brightness(centre))
                << "corner " << i << " shows the picture's middle: not stretched over the client";
        }
    }
    testsupport::SaveWindowScreenshot(frame, L"main-frame-restored");
}

}  // namespace

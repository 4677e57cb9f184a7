#pragma once
// A book window for tests: five solid pictures, a page source that paints
// each page in a colour of its own and counts what it was asked, the layout
// values of a 1280 x 1024 design with 40-pixel margins.
#include <windows.h>

#include <memory>
#include <vector>

#include "viewer/BookWindow.h"
#include "viewer/ViewerResources.h"
#include "viewer/tests/ui/ViewerUiSupport.h"

namespace viewertest {

constexpr COLORREF kBackground = RGB(30, 90, 60);
constexpr COLORREF kFront = RGB(160, 40, 30);
constexpr COLORREF kInsideFront = RGB(240, 230, 200);
constexpr COLORREF kInsideBack = RGB(230, 240, 210);
constexpr COLORREF kBack = RGB(40, 50, 150);
inline constexpr char kTitle[] = "\xb2\xe2\xca\xd4\xbc\xd2\xc6\xd7";  // 测试家谱 in code page 936

inline COLORREF PageColour(int index) { return RGB(100 + (index * 37) % 150, 200, 150); }

inline HBITMAP Solid(int w, int h, COLORREF colour) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* p = static_cast<DWORD*>(bits);
    const DWORD bgra = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    for (long long i = 0; i < static_cast<long long>(w) * h; ++i) p[i] = bgra;
    return bitmap;
}

// A book window whose page source paints each page in a colour of its own
// and counts what it was asked.
class TestBook : public BookWindow {
public:
    HBITMAP RenderPage(int index, int width, int height) override {
        rendered.push_back(index);
        lastWidth = width, lastHeight = height;
        return Solid(width, height, PageColour(index));
    }
    std::vector<int> rendered;
    int lastWidth = 0, lastHeight = 0;
};

inline bookgeometry::LayoutInput Values() {
    bookgeometry::LayoutInput v;
    v.mode = 0;
    v.designWidth = 1280, v.designHeight = 1024;
    v.left = v.top = v.right = v.bottom = 40;
    v.insetX = v.insetY = 20;
    return v;
}

struct Options {
    bool rightToLeft = false;
    long long pages = 8;
    bool show = false;
    int frameWidth = 400, frameHeight = 560, printedWidth = 360, printedHeight = 500;
};

inline Options Shown() {
    Options o;
    o.show = true;
    return o;
}

inline std::unique_ptr<TestBook> OpenBook(const Options& o) {
    auto book = std::make_unique<TestBook>();
    if (!book->Create(kTitle, IDI_BOOK, IDI_BOOK, o.rightToLeft)) return nullptr;
    book->SetLayoutValues(Values());
    if (!book->SetImages(Solid(64, 64, kBackground), Solid(o.frameWidth, o.frameHeight, kFront),
                         Solid(o.frameWidth, o.frameHeight, kInsideFront),
                         Solid(o.frameWidth, o.frameHeight, kInsideBack), Solid(o.frameWidth, o.frameHeight, kBack), 0,
                         o.printedWidth, o.printedHeight))
        return nullptr;
    book->SetPageCount(o.pages);
    book->SetSpeed(1);
    if (o.show) {
        ::SetWindowPos(book->Window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
        ::SetForegroundWindow(book->Window());
        Pump(150);
    }
    return book;
}

// The WM_QUIT the book window posts when it is destroyed, taken off the
// queue so that later tests keep their loops.
inline bool TakeQuit() {
    MSG msg;
    bool quit = false;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = true;
    }
    return quit;
}

}  // namespace viewertest

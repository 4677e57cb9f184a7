#pragma once
// The zoom window: one book page enlarged to the width of the screen in a
// child of the book window, with a vertical scroll bar. It has no object of its
// own: its state lives in its owner (the book window), whose pointer it keeps
// in its first extra window word.
//
// Invariants:
//  1. At most one zoom window per owner; while it is open the owner's
//     ZoomState names it, and its destruction clears that state, frees every
//     GDI object it made and releases the cursor it confined.
//  2. The rendered page is bounded (kMaxZoomPixels, kMaxZoomSide): a printed
//     area that would ask for more is not rendered and the zoom shows black.
//  3. The scale divides by the displayed printed width: a width of 0 or less
//     renders nothing, never divides by zero.
#include <windows.h>

#include "viewer/BookGeometry.h"

namespace zoomwindow {

constexpr const char* kClassName = "LFJB_ZOOMWND";
constexpr const char* kTitle = "LFJB_ZOOM_WND";
constexpr int kMargin = 40;    // client width less this is the page's width
constexpr int kTop = 20;       // the page's distance from the top
constexpr int kLineStep = 20;  // pixels of a line up or down
constexpr int kMaxZoomSide = 32767;
constexpr long long kMaxZoomPixels = 64LL * 1024 * 1024;

// The zoom's state inside its owner.
struct ZoomState {
    HWND window = nullptr;  // none while closed
    int page = bookgeometry::kNothing;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ replaced = nullptr;
    int width = 0, height = 0;  // the rendered size
};

// What the zoom window needs of the book window.
class ZoomOwner {
public:
    virtual ~ZoomOwner() = default;
    virtual HWND OwnerWindow() const = 0;
    // The page's bitmap at the size (owned by the caller), or none.
    virtual HBITMAP RenderPage(int index, int width, int height) = 0;
    // The displayed printed-area size of the current layout.
    virtual int PrintedWidth() const = 0;
    virtual int PrintedHeight() const = 0;
    virtual bool AutoTurnOn() const = 0;
    virtual void SetSuspended(bool suspended) = 0;
    virtual void ShowPanel(bool shown) = 0;
    virtual HCURSOR ZoomCursor() const = 0;

    ZoomState zoom;
};

// The spread as the double click sees it.
struct Spread {
    bookgeometry::Layout layout;
    int position = -2;
    int pageCount = 0;  // even
    bool rightToLeft = false;
    bool turning = false;
};

// The page a double click at (x, y) zooms, or kNothing: the point must lie in
// the spread's printed areas, no turn running, and the half's slot a book page.
int ZoomPageAt(const Spread& spread, int x, int y);

// The rendered size of a printed area for a client width; false when it
// cannot be laid out or would be larger than the bound.
bool ZoomSize(int clientWidth, int printedWidth, int printedHeight, int* width, int* height);

// Pixels one wheel movement scrolls: MulDiv(-delta, lines, 120) lines of 20;
// a lines value of WHEEL_PAGESCROLL scrolls pages of pageSize instead.
int WheelPixels(int delta, UINT lines, int pageSize);

// Registers a class of the viewer's windows once: double clicks, the object
// pointer in the first extra word, the arrow cursor.
bool RegisterViewerClass(HINSTANCE instance, const char* name, WNDPROC procedure, HICON icon, HICON smallIcon);
bool RegisterZoomClass(HINSTANCE instance);

// The book window's double-click handler: opens the zoom of the page at
// (x, y) when there is one and no zoom is open. Answers whether it opened.
bool OpenZoom(ZoomOwner* owner, const Spread& spread, int x, int y);

}  // namespace zoomwindow

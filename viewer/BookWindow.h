#pragma once
// The book window: the open book full-screen, two facing pages on the
// background picture, turned by keys, by a press on a lower outer corner and
// automatically on a timer, each turn animated; a double click enlarges a page
// in the zoom window. Everything is drawn into a back buffer and copied to the
// screen. The window knows nothing of metafiles: it asks RenderPage for a
// bitmap of a page at the displayed printed-area size.
//
// Invariants:
//  1. The position is even, -2 (the front cover) to n + 2 (the back cover);
//     the six slots show the pages of the table in viewer/BookGeometry.h.
//  2. The cache owns every rendered page bitmap; the slots point into it and
//     into the five pictures, which the window owns. A page is rendered once
//     while it stays in the previous spread's cache; a new layout renders
//     again.
//  3. A corner press holds the mouse capture and confines the cursor; losing
//     either (another window, a message box, deactivation, destruction) frees
//     the cursor and forgets the press.
//  4. Nothing turns while the layout is refused (a damaged book's sizes): the
//     background shows and the keys and clicks do nothing.
#include <windows.h>

#include "viewer/BookGeometry.h"
#include "viewer/PageTurn.h"
#include "viewer/ZoomWindow.h"

class BookWindow : public zoomwindow::ZoomOwner {
public:
    static constexpr const char* kClassName = "LFJB_FLIPBOOK";
    static constexpr UINT_PTR kCoverTurnTimer = 0x9900;
    static constexpr UINT_PTR kPageTurnTimer = 0x9901;
    static constexpr UINT_PTR kAutoTurnTimer = 0x9902;
    static constexpr UINT kTrackEnded = 0x8001;  // posted by a player whose track ended
    static constexpr int kCornerSquare = 50;
    static constexpr int kDefaultSpeed = 10;    // ms a frame
    static constexpr int kDefaultDelay = 5000;  // ms between automatic turns

    enum class Pointer { Arrow, LeftCorner, RightCorner, Magnifier };

    BookWindow();
    ~BookWindow() override;
    BookWindow(const BookWindow&) = delete;
    BookWindow& operator=(const BookWindow&) = delete;

    // Registers the classes of the book and the zoom window and creates the
    // book window hidden, the size of the desktop, its input method off.
    bool Create(const char* title, int largeIcon, int smallIcon, bool rightToLeft);
    HWND Window() const { return m_window; }

    // The header's layout values (mode, design size, margins, insets).
    void SetLayoutValues(const bookgeometry::LayoutInput& values);
    // Takes the five pictures (the background may be none); false, taking
    // nothing, when one of the four covers is missing.
    bool SetImages(HBITMAP background, HBITMAP front, HBITMAP insideFront, HBITMAP insideBack, HBITMAP back,
                   int pageCount, int printedWidth, int printedHeight);
    // Empties the cache and shows the front cover of a book of the count.
    void SetPageCount(long long count);
    void SetPosition(int position);
    // toward 1: the right sheet turns over to the left.
    void Turn(bool toward);
    void Reset(bool toFront);
    bool TurnCover(bool toward);
    bool TurnPage(bool toward);
    void SetAutoTurn(bool on);
    void Layout(int width, int height);
    void Compose();

    // Speed and delay in ms; 0 or less is the lowest value (1 ms, 1 s).
    void SetSpeed(int milliseconds);
    void SetDelay(int milliseconds);
    int Speed() const { return m_speed; }
    int Delay() const { return m_delay; }
    int Position() const { return m_position; }
    int PageCount() const { return m_pageCount; }
    bool RightToLeft() const { return m_rightToLeft; }
    bool Suspended() const { return m_suspended; }
    bool Turning() const { return m_turning; }
    int CornerPressed() const { return m_corner; }
    HWND ZoomWindowHandle() const { return zoom.window; }
    const bookgeometry::Layout& CurrentLayout() const { return m_layout; }
    // The page index a slot shows (bookgeometry::kNothing for none).
    int SlotIndex(TurnSlot slot) const { return m_slotIndex[slot]; }
    // What the cursor shows at a client point.
    Pointer PointerAt(int x, int y) const;

    // The control panel, hidden while the zoom is open.
    void SetPanel(HWND panel) { m_panel = panel; }
    // Called on the window's thread when a player reports the end of a track.
    void SetTrackEnded(void (*handler)(HWND)) { m_trackEnded = handler; }

    // The zoom window's view of the book.
    HWND OwnerWindow() const override { return m_window; }
    HBITMAP RenderPage(int index, int width, int height) override;
    int PrintedWidth() const override { return m_layout.printedWidth; }
    int PrintedHeight() const override { return m_layout.printedHeight; }
    bool AutoTurnOn() const override { return m_autoTurn; }
    void SetSuspended(bool suspended) override { m_suspended = suspended; }
    void ShowPanel(bool shown) override;
    HCURSOR ZoomCursor() const override { return m_zoomCursor; }

private:
    struct CachedPage {
        int index = bookgeometry::kNothing;
        HBITMAP bitmap = nullptr;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp);
    LRESULT Handle(UINT message, WPARAM wp, LPARAM lp);
    HBITMAP GetPage(int index);
    HBITMAP Cover(int index) const;
    void ClearCache();
    void DeletePictures();
    TurnGeometry Geometry() const;
    bookgeometry::PageKind KindOf(int index) const;
    void DrawSlot(HDC work, int index, HBITMAP bitmap, bool rightSide);
    void ComposeWith(TurnSlot replaced, TurnSlot shown);
    void Present();
    void StartTimer(UINT_PTR id, int period);
    void OnKey(WPARAM key);
    void OnButtonDown(int x, int y);
    void OnButtonUp();
    void ReleaseCorner();
    void OnTimer(UINT_PTR id);
    void CoverTurnTick();
    void PageTurnTick();
    void AutoTurnTick();
    void EndTurn(UINT_PTR timer);
    bool OnSetCursor(LPARAM lp);

    HWND m_window = nullptr;
    HWND m_panel = nullptr;
    void (*m_trackEnded)(HWND) = nullptr;
    HCURSOR m_leftCursor = nullptr, m_rightCursor = nullptr, m_zoomCursor = nullptr, m_magnifier = nullptr;
    bool m_rightToLeft = false;
    int m_speed = kDefaultSpeed, m_delay = kDefaultDelay;
    int m_position = -2;
    int m_pageCount = 0;
    bookgeometry::LayoutInput m_values;
    bookgeometry::Layout m_layout;
    HBITMAP m_background = nullptr, m_front = nullptr, m_insideFront = nullptr, m_insideBack = nullptr,
            m_back = nullptr;
    HBITMAP m_slot[6] = {};
    int m_slotIndex[6] = {bookgeometry::kNothing, bookgeometry::kNothing, bookgeometry::kNothing,
                          bookgeometry::kNothing, bookgeometry::kNothing, bookgeometry::kNothing};
    CachedPage m_cache[6];
    bool m_suspended = false, m_autoTurn = false, m_turning = false, m_curl = false;
    int m_corner = 0;  // 1 the lower left, 2 the lower right
    int m_direction = 0;
    int m_progress = 0;
    HDC m_memory = nullptr;
    HBITMAP m_buffer = nullptr;
    HGDIOBJ m_replaced = nullptr;
    void* m_bits = nullptr;
    RECT m_client{};
};

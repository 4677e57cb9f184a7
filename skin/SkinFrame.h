#pragma once
// The non-client frame of a skinned top-level window or dialog drawn from the
// theme's WINDOW and SCROLLBAR classes: frame geometry, the caption with its
// icon, title and buttons, plain borders, the client edge, the window region
// cut from the frame pictures' transparent corners, the frame scroll bars and
// the window-rectangle answer of the import hooks.
//
// The window skin decides when to draw; what the drawing reads from it is the
// SkinFrameWindow interface below.
#include "framework/KString.h"
#include "framework/KWin32.h"

#include <memory>
#include <vector>

class SkinObject;
class SkinSchema;
class SkinThemeClass;

// One caption button: told its rectangle, then asked to draw itself.
class SkinCaptionButton {
public:
    virtual ~SkinCaptionButton() = default;
    virtual void SetRect(const RECT& rect) = 0;
    virtual void Draw(HDC dc, bool active) = 0;
};

// A frame scroll bar as the window skin tracks it. Positions along the bar
// (ends of the arrows, the thumb) are in the same coordinates as rect.
struct ScrollBarState {
    enum Hit { kNone = 0, kFirstArrow = 60, kSecondArrow = 61, kTrackBefore = 62, kTrackAfter = 63, kThumb = 64 };
    enum Kind { kHorizontal = SB_HORZ, kVertical = SB_VERT, kControl = SB_CTL };
    int minimum = 0, maximum = 0, page = 0, position = 0;
    int along = 0, across = 0;
    int firstArrowEnd = 0, secondArrowStart = 0, thumbStart = 0, thumbEnd = 0;
    // The bar's ends along its long axis and across it, the thumb's length,
    // where the track begins and how far the thumb can travel on it.
    int start = 0, end = 0, acrossStart = 0, acrossEnd = 0;
    int thumbLength = 0, trackStart = 0, trackRoom = 0;
    int dragThumbStart = 0;  // the thumb's start when a drag began
    RECT rect{};
    int hotPart = kNone;
    bool vertical = true;
    bool control = false;
    bool shown = true;
    int kind = kVertical;
};

// What the frame drawing reads from the window skin.
class SkinFrameWindow {
public:
    virtual ~SkinFrameWindow() = default;
    virtual HWND Window() const = 0;
    // Left, top (caption plus border), right and bottom borders.
    virtual RECT Borders() const = 0;
    virtual bool IsActive() const = 0;
    virtual int CaptionButtonCount() const { return 0; }
    virtual SkinCaptionButton* CaptionButton(int) { return nullptr; }
    // The bar being tracked with the mouse, or null.
    virtual const ScrollBarState* TrackedScrollBar() const { return nullptr; }
    virtual HBRUSH BackgroundBrush() = 0;
    virtual SkinObject* Object() const { return nullptr; }
};

// What the caption drawing did (for the window skin's hit tests and for tests).
struct SkinCaptionLayout {
    bool drawn = false;
    int part = 0;
    int state = 0;
    HICON icon = nullptr;
    RECT iconRect{};
    RECT titleRect{};
    HFONT font = nullptr;
    int buttonsLeft = 0;
};

// One part drawn by the frame scroll bar.
struct SkinPartDrawn {
    int part;
    int state;
    RECT rect;
};

// Borders in frame units: the edge, border and sizing bits of the styles.
int FrameUnits(DWORD style, DWORD exStyle, bool withBorder, bool withClientEdge);
// A caption button's size from the CLOSEBUTTON picture's aspect (h x h without it).
SIZE GetCaptionButtonSize(SkinThemeClass* windowClass, int buttonHeight);
// The icon the caption (or the task switch) shows, or null.
HICON GetWindowIcon(HWND hwnd, bool forCaption);

// The import hooks' answers for AdjustWindowRectEx / AdjustWindowRect.
BOOL SkinAdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL SkinAdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
// The system's AdjustWindowRectEx, called by its address (never the skin's answer).
BOOL SystemAdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);

// The frame drawing of one schema.
class SkinFrame {
public:
    explicit SkinFrame(SkinSchema* schema) : m_schema(schema) {}
    ~SkinFrame();
    SkinFrame(const SkinFrame&) = delete;
    SkinFrame& operator=(const SkinFrame&) = delete;

    RECT GetFrameBorders(DWORD style, DWORD exStyle) const;
    RECT GetWindowFrameBorders(const SkinFrameWindow& window) const;
    SkinCaptionLayout DrawFrame(HDC dc, SkinFrameWindow& window);
    // A region owned by the caller.
    HRGN GetWindowRegion(SkinFrameWindow& window, int cx, int cy);
    std::vector<SkinPartDrawn> DrawScrollBar(HDC dc, SkinFrameWindow& window, const ScrollBarState& bar);
    COLORREF GetDefaultBackColor() const;
    // Empties the region cache (with the schema's Reset).
    void Reset();

    int LayoutCaptionButtons(HDC dc, SkinFrameWindow& window);
    void DrawClientEdge(HDC dc, const RECT& rect, SkinFrameWindow& window);
    void DrawPlainBorder(HDC dc, const RECT& rect, SkinFrameWindow& window);

    // Pixel scans of frame pictures so far, and region sets kept.
    int RegionScans() const { return m_scans; }
    std::size_t CachedRegionSets() const { return m_sets.size(); }

    struct EdgeRecord {
        HRGN first = nullptr;
        HRGN second = nullptr;
        RECT margins{};  // left, top, right, bottom widths
        int lines = 0;
    };
    struct RegionSet {
        int captionHeight = 0;
        int leftBorder = 0;
        bool tool = false;
        bool temporary = false;
        EdgeRecord edges[4];  // caption, left, right, bottom
        ~RegionSet();
    };
    // The cached set for the window, or a temporary one (owned through temp).
    const RegionSet* GetFrameRegionSet(SkinFrameWindow& window, int cx, std::unique_ptr<RegionSet>& temp);

private:
    std::unique_ptr<RegionSet> BuildRegionSet(SkinThemeClass* windowClass, int captionHeight, int leftBorder, bool tool,
                                              int cx);
    struct Lock {
        CRITICAL_SECTION cs;
        Lock() { ::InitializeCriticalSection(&cs); }
        ~Lock() { ::DeleteCriticalSection(&cs); }
    };
    SkinSchema* m_schema;
    Lock m_lock;  // held while a caption is drawn
    std::vector<std::unique_ptr<RegionSet>> m_sets;
    int m_scans = 0;
};

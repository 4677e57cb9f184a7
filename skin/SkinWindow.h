#pragma once
// The window frame skin: the skin object that takes over a window's
// non-client area. It computes the frame from the theme, paints caption,
// borders and caption buttons through the schema's frame drawing, clips the
// window to the theme's frame shape, runs its own caption buttons, lays out
// and draws the frame scroll bars, and answers the background-colour requests
// of the window's children in the theme's colours. Every control skin
// derives from it; for a child control without a caption the frame reduces
// to its scroll bars and background services.
//
// A frame is drawn only for windows with a whole caption (WS_BORDER and
// WS_DLGFRAME) while the theme is active and the frames feature is set; with
// that feature clear every non-client message goes to the window's own
// procedure.
#include "framework/KWin32.h"
#include "skin/SkinFrame.h"
#include "skin/SkinObject.h"

#include <memory>
#include <vector>

class SkinWindow;

// One caption button of a skinned frame.
class SkinWindowButton : public SkinCaptionButton {
public:
    SkinWindowButton(SkinWindow* owner, int hitCode, int part, int command, bool enabled)
        : m_owner(owner), m_hitCode(hitCode), m_part(part), m_command(command), m_enabled(enabled) {}
    void SetRect(const RECT& rect) override { m_rect = rect; }
    void Draw(HDC dc, bool windowActive) override;
    // The state drawn: 1 normal, 2 hot, 3 pressed, 4 disabled; 4 more inactive.
    int State(bool windowActive) const;

    int HitCode() const { return m_hitCode; }
    int Part() const { return m_part; }
    int Command() const { return m_command; }
    bool Enabled() const { return m_enabled; }
    const RECT& Rect() const { return m_rect; }

private:
    SkinWindow* m_owner;
    int m_hitCode;
    RECT m_rect{};
    int m_part;
    int m_command;
    bool m_enabled;
};

// One mouse tracking of a scroll bar, from the press to the end of its loop.
struct ScrollTrackState {
    bool inside = false;
    bool vertical = false;
    RECT partRect{};  // the tracked part, or for a thumb drag the keep rectangle
    int code = -1;    // SB_LINEUP .. SB_PAGEDOWN, 4 for the thumb
    int part = 0;     // the bar's part tracked (ScrollBarState::Hit)
    UINT_PTR timer = 0;
    int offset = 0;     // from the cursor to the thumb start
    int lastPixel = 0;  // the thumb's last pixel position
    int trackPos = 0;   // the position last sent with SB_THUMBTRACK
    int computedPos = 0;
    bool thumbDrag = false;
    HWND control = nullptr;   // lParam of the scroll messages
    HWND receiver = nullptr;  // the window they are sent to
    int kind = 0;
    bool frameCoordinates = false;
    ScrollBarState* bar = nullptr;
};

class SkinWindow : public SkinObject, public SkinFrameWindow {
public:
    static constexpr UINT_PTR kHoverTimer = 2763;
    static constexpr UINT_PTR kRefreshTimer = 2765;
    static constexpr UINT_PTR kRepeatTimer = 64069;

    SkinWindow();

    // SkinObject
    void OnThemeChanged(bool wasActive, bool isActive) override;
    int Refresh() override;
    int OnAttached(const CREATESTRUCTW* createStruct, int flag) override;
    void OnDetached(bool restore) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnSubclassMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) override;
    bool OnDefProcMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) override;
    bool IsPassThrough(UINT msg) override;
    TIMERPROC FrameRefreshTimerProc() const override;
    SkinWindow* AsSkinWindow() override { return this; }

    // Added by the frame skin.
    virtual HBRUSH GetBackgroundBrush(HDC dc);
    virtual void OnMenuChanged() {}
    virtual UINT CtlColorMsg() const { return WM_CTLCOLORDLG; }
    virtual const wchar_t* ThemeClassName() const { return L"WINDOW"; }
    virtual void DrawFrame(HDC dc);
    virtual bool OnSysCommand(UINT command, LPARAM lParam);
    virtual bool OnNcMouseMove(int x, int y);
    // The hit code of the skin's own parts at a screen point, or 0.
    virtual int NcHitTest(int x, int y);

    // SkinFrameWindow
    HWND Window() const override { return m_hwnd; }
    RECT Borders() const override;
    bool IsActive() const override { return m_active; }
    int CaptionButtonCount() const override { return static_cast<int>(m_buttons.size()); }
    SkinCaptionButton* CaptionButton(int i) override;
    const ScrollBarState* TrackedScrollBar() const override { return m_tracking ? m_tracking->bar : nullptr; }
    HBRUSH BackgroundBrush() override { return GetBackgroundBrush(m_paintDc); }
    SkinObject* Object() const override { return const_cast<SkinWindow*>(this); }

    bool HasCaption() const;
    void RepaintFrame();
    // Fills the rectangle with what the parent answers for the message.
    HBRUSH FillBackground(HDC dc, const RECT& rect, UINT ctlColorMsg);
    static HWND TopLevelOwner(HWND window);
    HWND TopLevelParent() const;
    bool CanShowSizeGrip() const;
    void RefreshCaptionButtons();
    void RecalcWithoutScrollStyles();

    // The colour answers to a child's WM_CTLCOLOR... message.
    static bool SetCtlColors(HDC dc, HWND child, int type, HBRUSH brush, COLORREF textColour);
    HBRUSH GetCtlColorBrush(HDC dc, HWND child, int type);

    // The scroll-bar engine's frame side.
    RECT GetScrollBarRect(int kind) const;
    void UpdateScrollBarLayout(ScrollBarState& state);
    // Lays out a bar from the scroll information it holds, with arrows of
    // that length (the theme's scroll-bar arrow size).
    static void LayoutScrollBar(ScrollBarState& state, int arrowLength);
    int ScrollBarHitTest(const ScrollBarState& state, int x, int y) const;
    void RedrawScrollBar(int bar);
    void PaintScrollBar(ScrollBarState& state);
    void DrawScrollBar(HDC dc, const ScrollBarState& state);

    // Tests and the hover timer.
    const std::vector<std::unique_ptr<SkinWindowButton>>& Buttons() const { return m_buttons; }
    const SkinWindowButton* HotButton() const { return m_hot; }
    const SkinWindowButton* PressedButton() const { return m_pressed; }
    const ScrollBarState& FrameBar(int kind) const { return kind == SB_HORZ ? m_bars[0] : m_bars[1]; }
    ScrollBarState& FrameBar(int kind) { return kind == SB_HORZ ? m_bars[0] : m_bars[1]; }
    bool HasHorizontalBar() const { return m_hasHorizontal; }
    bool HasVerticalBar() const { return m_hasVertical; }
    bool HasRegion() const { return m_hasRegion; }
    const ScrollTrackState* Tracking() const { return m_tracking.get(); }
    // The process-wide flag of an Alt press not yet released.
    static bool AltPending();
    // Brings the caption buttons up to the current styles.
    void UpdateCaptionButtons();

protected:
    bool FramesOn() const;
    bool FeatureOn(int feature) const;
    void UpdateRegion(int width, int height);
    void KeepClientSize();
    SkinWindowButton* ButtonAt(int windowX, int windowY) const;
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTestMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcActivate(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcLButtonDown(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnSysCommandMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrint(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBackground(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysKey(UINT msg, WPARAM wParam, LPARAM lParam);
    void RunPressLoop();
    bool AnswerCtlColor(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void AfterPositionChange(UINT msg, LPARAM lParam);
    void RefreshBarFlags();
    // Window coordinates of a screen point (mirrored for right-to-left windows).
    POINT ToWindow(int x, int y) const;

    // Scroll tracking (the thumb, arrows and page areas).
public:
    void TrackScrollBar(int x, int y, ScrollBarState& state, bool shiftDown);

protected:
    void SendScroll(int code, int position);
    void TrackMouse(UINT msg, POINT pt);
    void TrackRepeat();
    void EndTracking();
    void UpdateInside(POINT pt, bool atPress);
    POINT ToBarCoordinates(POINT screen) const;

    std::vector<std::unique_ptr<SkinWindowButton>> m_buttons;
    RECT m_borders{};
    SkinWindowButton* m_hot = nullptr;
    SkinWindowButton* m_pressed = nullptr;
    ScrollBarState m_bars[2];
    std::unique_ptr<ScrollTrackState> m_tracking;
    bool m_hasHorizontal = false;
    bool m_hasVertical = false;
    bool m_hasRegion = false;
    SIZE m_regionSize{0, 0};
    bool m_active = false;
    int m_recalc = 0;
    LONG_PTR m_savedStyle = -1;
    LONG_PTR m_savedExStyle = -1;
    bool m_inRegionUpdate = false;
    SkinObject* m_mdiClient = nullptr;
    HDC m_paintDc = nullptr;
    bool m_creating = false;
};

// The engine's timer procedure of frame hover and frame refresh.
void CALLBACK SkinWindowTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);
// The default skin of ordinary windows and dialogs.
SkinObject* MakeSkinWindow();

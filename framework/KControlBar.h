#pragma once
// Bars that dock at an edge of a frame: they take their share of the frame's
// client area when the frame lays out (message 0x361), draw their borders and
// gripper in their non-client area, pass their controls' notifications and
// commands to their owner, and update their items through command-UI on every
// idle update.
#include "framework/KWindow.h"

#include <cstdint>

// The lParam of message 0x361, made by the frame's RecalcLayout: each visible
// aligned bar takes its share from an edge of freeRect.
struct KLayoutRecord {
    HDWP deferral = nullptr;  // null: windows are moved at once
    RECT freeRect{};
    SIZE total{};
    bool stretch = true;
};

inline constexpr UINT kMsgSizeParent = 0x361;

namespace barstyle {
inline constexpr uint32_t kFloating = 0x0001;
inline constexpr uint32_t kDynamicSize = 0x0004;
inline constexpr uint32_t kToolTips = 0x0010;
inline constexpr uint32_t kFlyBy = 0x0020;
inline constexpr uint32_t kBorder3D = 0x0080;
inline constexpr uint32_t kBorderLeft = 0x0100;
inline constexpr uint32_t kBorderTop = 0x0200;
inline constexpr uint32_t kBorderRight = 0x0400;
inline constexpr uint32_t kBorderBottom = 0x0800;
inline constexpr uint32_t kBorderAny = 0x0F00;
inline constexpr uint32_t kAlignLeft = 0x1000;
inline constexpr uint32_t kAlignTop = 0x2000;
inline constexpr uint32_t kAlignRight = 0x4000;
inline constexpr uint32_t kAlignBottom = 0x8000;
inline constexpr uint32_t kAlignAny = 0xF000;
inline constexpr uint32_t kGripper = 0x400000;
}  // namespace barstyle

// Layout modes of CalcDynamicLayout.
namespace layoutmode {
inline constexpr uint32_t kStretch = 0x01;
inline constexpr uint32_t kHorizontal = 0x02;
inline constexpr uint32_t kMruWidth = 0x04;
inline constexpr uint32_t kHorizontalDock = 0x08;
inline constexpr uint32_t kVerticalDock = 0x10;
inline constexpr uint32_t kLengthIsHeight = 0x20;
inline constexpr uint32_t kCommit = 0x40;
}  // namespace layoutmode

// System colours and border widths the bars draw with; read again on every
// WM_SYSCOLORCHANGE a bar receives.
struct KSysData {
    bool win4 = true;
    bool process4 = true;
    int cxBorder2 = 2;
    int cyBorder2 = 2;
    HBRUSH btnFaceBrush = nullptr;
    COLORREF btnText = 0, btnShadow = 0, btnHighlight = 0, windowFrame = 0;

    void UpdateColours();
    static KSysData& Get();
};

class KControlBar : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    KControlBar() = default;
    ~KControlBar() override = default;

    uint32_t BarStyle() const { return m_barStyle; }
    void SetBarStyle(uint32_t style);

    virtual SIZE CalcFixedLayout(bool stretch, bool horizontal);
    virtual SIZE CalcDynamicLayout(int length, uint32_t mode);
    virtual void OnUpdateCmdUI(KWindow* target, bool disableIfNoHandler) = 0;
    virtual void OnBarStyleChange(uint32_t oldStyle, uint32_t newStyle);

    void SetBorders(int left, int top, int right, int bottom);
    void CalcInsideRect(RECT& rect, bool horizontal) const;
    void DrawBorders(HDC dc, RECT& rect) const;
    void DrawGripper(HDC dc, const RECT& rect) const;
    void EraseNonClient();

    // The bar's owner: the owner override, else the parent.
    HWND Owner() const;

    bool PreCreateWindow(CREATESTRUCTW& cs) override;
    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

protected:
    LRESULT OnCreate(LPARAM lParam);
    LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitialUpdate(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseActivate(WPARAM wParam, LPARAM lParam);
    LRESULT OnWindowPosChanging(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnDefaultMessage(WPARAM wParam, LPARAM lParam);
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT type);
    KWindow* UpdateTarget() const;

    uint32_t m_barStyle = 0;
    int m_cxLeftBorder = 6;
    int m_cxRightBorder = 6;
    int m_cyTopBorder = 1;
    int m_cyBottomBorder = 1;
};

// Moves a window to a rectangle of its parent's client area, deferred when the
// layout has a deferral handle, and only when the rectangle differs.
void RepositionWindow(KLayoutRecord* layout, HWND hwnd, const RECT& rect);

#pragma once
// The skin of up-down controls ("msctls_updown32"): the theme class SPIN's
// arrows with hot tracking and pressing, joined to a buddy's border.
#include "skin/SkinWindow.h"

class SkinSpin : public SkinWindow {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    const wchar_t* ThemeClassName() const override { return L"SPIN"; }

    // 0 none, 1 the lower (or left) arrow, 2 the upper (or right) arrow.
    int HitTest(POINT client) const;
    // Whether the arrows are drawn enabled: a range, the control and its buddy enabled.
    bool IsDrawnEnabled() const;
    // The theme state the arrow of hit part 1 or 2 is drawn in.
    int ArrowState(int hitPart) const;
    // The arrow's rectangle and theme part inside the given client rectangle.
    RECT ArrowRect(const RECT& client, int hitPart, int* part) const;
    int HotPart() const { return m_hot; }
    int PressedPart() const { return m_pressed; }

    void DrawClient(HDC dc, const RECT& client) override;

private:
    void SetHot(int part);
    // The arrows. area inside the client rectangle.
    RECT ArrowArea(const RECT& client) const;
    HWND BuddyWithEdge() const;

    int m_hot = 0;
    int m_pressed = 0;
};

SkinObject* MakeSkinSpin();

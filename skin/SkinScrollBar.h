#pragma once
// The skin of the scroll-bar control ("ScrollBar", "ATL:ScrollBar"): one bar
// over the whole client area, drawn and tracked by the window skin's
// scroll-bar engine; size boxes and size grips get the parent's background
// and the grip picture.
#include "skin/SkinWindow.h"

class SkinScrollBar : public SkinWindow {
public:
    SkinScrollBar();
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    UINT CtlColorMsg() const override { return WM_CTLCOLORSCROLLBAR; }
    const wchar_t* ThemeClassName() const override { return L"SCROLLBAR"; }

    // The control's own bar record (tests).
    const ScrollBarState& Bar() const { return m_bar; }
    // Paints the control into the device context.
    void Draw(HDC dc);

private:
    bool IsSizeBox() const;
    void PaintNow();
    ScrollBarState m_bar;
};

SkinObject* MakeSkinScrollBar();

#pragma once
// A static text painted by itself, double-buffered, in its own font and
// colour over a solid or left-to-right gradient background, optionally with a
// one-pixel shadow.
#include "framework/KGdi.h"
#include "framework/KWindowBase.h"

class KColorLabel : public KWindowBase {
public:
    KColorLabel();
    ~KColorLabel() override;

    void SetFont(const wchar_t* faceName, int tenthsOfPoint, bool bold, bool italic, bool underline);
    void SetTextColor(COLORREF colour);
    // Solid when second is CLR_INVALID (-1) or equals first.
    void SetBackColors(COLORREF first, COLORREF second);
    // mode 0 none, 1 offset (+1, +1), any other (-1, -1).
    void SetShadow(int mode, COLORREF colour);
    void Redraw();

    HFONT Font() const { return m_font.Font(); }
    COLORREF TextColor() const { return m_textColour; }
    COLORREF BackColor() const { return m_backColour; }
    COLORREF BackColor2() const { return m_backColour2; }
    int RedrawCount() const { return m_redraws; }

    void OnSubclassed() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC given);
    void CopyFont(HFONT from);

    COLORREF m_textColour;
    COLORREF m_backColour;
    COLORREF m_backColour2 = CLR_INVALID;
    COLORREF m_shadowColour = RGB(255, 255, 255);
    int m_shadowMode = 0;
    KGdiObject m_font;
    int m_redraws = 0;
};

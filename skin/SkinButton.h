#pragma once
// The skin of "Button" windows: push, default and split buttons, check boxes
// (two- and three-state), radio buttons and group boxes, drawn from the
// theme class BUTTON with hot tracking and the theme's pressed, checked and
// mixed states. Owner-drawn buttons keep their owner's drawing.
#include "skin/SkinWindow.h"

class SkinButton : public SkinWindow {
public:
    void OnThemeChanged(bool wasActive, bool isActive) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnSubclassMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) override;
    bool OnDefProcMessage(UINT msg, WPARAM& wParam, LPARAM& lParam, LRESULT& result) override;
    bool UsesDefProcPath(UINT msg) const override;
    UINT CtlColorMsg() const override { return WM_CTLCOLORBTN; }
    const wchar_t* ThemeClassName() const override { return L"BUTTON"; }

    void Paint(HDC dc);
    void Draw(HDC dc, const RECT& rect);
    // Layout rectangles: 1 check glyph, 2 radio glyph, 3 check text, 4 radio
    // text, 5 group caption, 6 group frame, 7 push-button content.
    RECT LayoutRect(HDC dc, int kind) const;
    int Type() const;
    bool IsPushLike() const;
    bool IsHot() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }
    // The part and state Draw uses now (tests).
    void PartAndState(int* part, int* state) const;

private:
    int LayoutKind() const;
    bool Leaves() const;
    void DrawContent(HDC dc, int part, int state);
    SIZE GlyphSize(int part) const;
    int TextHeight(HDC dc, const wchar_t* sample) const;

    int m_typeOverride = 255;
    bool m_hot = false;
    bool m_pressed = false;
};

SkinObject* MakeSkinButton();

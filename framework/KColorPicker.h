#pragma once
// The colour popup dropped below a colour button: "自动" on top, a grid of 40
// colours in 5 rows of 8, and "其他颜色..." (the system colour dialog, through
// KColorDialog.h) at the bottom. It holds the mouse capture while open, so a
// click anywhere else cancels it.
//
// Protocol:
//  1. The result goes to the owner once, with SendMessageW(notifyMessage,
//     notifyWParam, colour): the chosen colour, or -1 when cancelled.
//     "自动" sends autoColour, never kAutomatic.
//  2. After the result the popup destroys itself, except while the colour
//     dialog is open: a loss of activation then sends the cancel result, and
//     the dialog's own result is still sent when it closes.
//  3. The object belongs to its window and is freed at WM_NCDESTROY.
#include "framework/KGdi.h"
#include "framework/KWin32.h"

class KColorPicker {
public:
    // The value of `current` that stands for "automatic".
    static constexpr COLORREF kAutomatic = 0xFF000000;
    // Items besides the cells 0 .. 39.
    static constexpr int kNoItem = -1;
    static constexpr int kMoreItem = -2;
    static constexpr int kAutoItem = -3;
    static constexpr int kCellCount = 40;
    static constexpr int kColumns = 8;
    static constexpr int kRows = 5;
    static constexpr const wchar_t* kClassName = L"COLORPOPUP";

    static COLORREF CellColour(int cell);

    HWND Window() const { return m_popup; }
    int HotItem() const { return m_hot; }
    int SelectedItem() const { return m_selected; }
    COLORREF Chosen() const { return m_chosen; }
    // The item's rectangle in the popup's client area (empty for kNoItem).
    RECT ItemRect(int item) const;
    int ItemAt(POINT client) const;

    KColorPicker(const KColorPicker&) = delete;
    KColorPicker& operator=(const KColorPicker&) = delete;

private:
    friend KColorPicker* ShowColorPicker(HWND, int, int, COLORREF, COLORREF, UINT, WPARAM);
    KColorPicker(HWND owner, COLORREF autoColour, COLORREF current, UINT notifyMessage, WPARAM notifyWParam);
    ~KColorPicker() = default;

    static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void Layout(int x, int y);
    void Paint(HDC dc);
    void DrawCell(HDC dc, int cell) const;
    void DrawButton(HDC dc, int item) const;
    void SetHot(int item);
    void InvalidateItem(int item) const;
    void OnKey(WPARAM key);
    void Finish(bool ok);

    HWND m_popup = nullptr;
    HWND m_owner;
    UINT m_notifyMessage;
    WPARAM m_notifyWParam;
    int m_pressed = 0;
    int m_cellSize = 18;
    int m_margin = 2;
    int m_buttonHeight = 0;
    int m_hot = kNoItem;
    int m_selected = kNoItem;
    RECT m_moreButton{};
    RECT m_autoButton{};
    RECT m_window{};
    KGdiObject m_font;
    KGdiObject m_palette;
    COLORREF m_autoColour;
    COLORREF m_chosen;
    int m_colourDialogOpen = 0;
    bool m_finished = false;
};

// Opens the popup with its top-left corner at the screen point (x, y).
// current is the colour in use (kAutomatic for "automatic"). Null when the
// window cannot be made.
KColorPicker* ShowColorPicker(HWND owner, int x, int y, COLORREF autoColour, COLORREF current, UINT notifyMessage,
                              WPARAM notifyWParam);

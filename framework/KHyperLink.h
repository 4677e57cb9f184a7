#pragma once
// A static text of a dialog made into a web link (blue, red and underlined
// under the mouse, dark blue once followed, a hand cursor) or into a command
// label that sends its dialog a message when clicked.
//
// Only web addresses are ever opened: a target that is not an http or https
// address opens nothing, and an address is handed to the shell's "open" as
// the file, never split into a program and arguments nor run as a command.
#include "framework/KGdi.h"
#include "framework/KString.h"
#include "framework/KWindowBase.h"

// The message a command label sends its dialog on a click (wParam the control
// id, lParam its handle); the application's labels all use this one.
constexpr UINT KM_LINKCLICKED = 0x8001;

// True for "http://host..." or "https://host..." (scheme in any case) with no
// blank, control character or double quote anywhere.
bool IsWebAddress(const wchar_t* url);

class KHyperLink : public KControl {
public:
    static constexpr UINT_PTR kHoverTimer = 1000;

    KHyperLink();
    ~KHyperLink() override;

    void SetURL(const wchar_t* url);
    const KString& URL() const { return m_url; }
    // 0 opens the target; otherwise the message sent to the parent on a click
    // (wParam the control id, lParam its handle).
    void SetNotifyMessage(UINT message) { m_notifyMessage = message; }
    void SetAutoSize(bool on) { m_autoSize = on; }

    bool IsHovered() const { return m_hovered; }
    bool IsVisited() const { return m_visited; }
    COLORREF CurrentTextColour() const;

    // The click action; true when the dialog was told or the address opened.
    bool Open();

    void OnSubclassed() override;
    void OnUnsubclassed(HWND oldHwnd) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnReflectedMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void AutoSize();

    UINT m_notifyMessage = 0;
    bool m_hovered = false;
    bool m_visited = false;
    bool m_autoSize = true;
    HCURSOR m_linkCursor = nullptr;
    bool m_ownsCursor = false;
    KGdiObject m_underlineFont;
    HFONT m_normalFont = nullptr;
    COLORREF m_normalColour = RGB(0, 0, 255);
    COLORREF m_hoverColour = RGB(255, 0, 0);
    COLORREF m_visitedColour = RGB(5, 34, 143);
    KString m_url;
};

/*
 * Pairs a frame window that keeps the handle of an MDI client with the child frames that live in
 * that client. The frame answers questions about the whole (which child is active, which menu is
 * the default), while a child carries its own shared menu and accelerators, set from outside
 * through plain setters. Both classes override the same hooks of KFrameWnd, PreTranslateMessage
 * and DefWindowProc, so each kind of window has its own path for keys and default handling.
 */
#pragma once
// The MDI frame, whose client is the system's MDI client window, and the MDI
// child. The frame routes commands and keystrokes to the active child first
// and handles the window-arrangement commands; a child keeps the client's
// sunken edge right while it is maximised.
#include "framework/KFrameWnd.h"

// Needed because the frame's methods take and return child pointers before the child class, which
// in turn names the frame, is defined.
class KMDIChildWnd;

// Window-arrangement commands; a popup holding one of 0xE130..0xE13F is a window menu.
inline constexpr UINT kIdWindowNew = 0xE130;
// The five command ids run without a gap from 0xE130 to 0xE134; a further one must stay at or
// below 0xE13F to mark its popup as a window menu.
inline constexpr UINT kIdWindowArrange = 0xE131;
inline constexpr UINT kIdWindowCascade = 0xE132;
inline constexpr UINT kIdWindowTileHorz = 0xE133;
inline constexpr UINT kIdWindowTileVert = 0xE134;
// Lies above the arrangement commands, and the 256 ids from 0xFF00 to 0xFFFF still fit the 16 bits
// of a command id.
inline constexpr UINT kFirstMDIChildId = 0xFF00;
inline constexpr const wchar_t* kMDIChildWindowClass = L"QZVLIB_MDICHILDWND";

class KMDIFrameWnd : public KFrameWnd {
    K_DECLARE_MESSAGE_MAP()

public:
    KMDIFrameWnd() = default;
    ~KMDIFrameWnd() override;

    bool LoadFrame(UINT resourceId, DWORD style, HWND parent) override;
    KFrameWnd* GetActiveFrame() override;
    bool OnCreateClient(CREATESTRUCTW* cs, UINT clientId) override;

    KMDIChildWnd* MDIGetActive(bool* maximized = nullptr) const;
    bool CreateChild(KMDIChildWnd* child, UINT resourceId, HMENU sharedMenu, HACCEL accelerators);
    static HMENU FindWindowMenu(HMENU menu);

    // Hands out the stored handle unchecked, so it is null before a client has been stored.
    HWND MDIClient() const { return m_mdiClient; }
    HMENU DefaultMenu() const { return m_defaultMenu; }

    bool PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnCmdMsg(UINT id, uint32_t code, void* extra, KHandlerInfo* info) override;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    void OnMDISize(WPARAM type, UINT cx, UINT cy);
    void OnMDIDestroy();
    void OnWindowArrange();
    void OnWindowCascade();
    void OnWindowTileHorz();
    void OnWindowTileVert();
    void OnUpdateWindowCommand(KCmdUI* ui);

    HWND m_mdiClient = nullptr;
    HMENU m_defaultMenu = nullptr;
};

class KMDIChildWnd : public KFrameWnd {
    K_DECLARE_MESSAGE_MAP()

public:
    KMDIChildWnd() = default;
    ~KMDIChildWnd() override;

    virtual bool Create(UINT resourceId, DWORD style, KMDIFrameWnd* parentFrame);
    bool CreateMDI(const wchar_t* className, const wchar_t* title, DWORD style, KMDIFrameWnd* parentFrame);
    KMDIFrameWnd* GetMDIFrame() const;
    bool UpdateClientEdge(RECT* clientRect);

    // Stores the bare handle without duplicating the menu or freeing an earlier one, so the menu
    // must outlive its use by the child.
    void SetSharedMenu(HMENU menu) { m_sharedMenu = menu; }
    void SetAccelerators(HACCEL accelerators) { m_accelerators = accelerators; }
    bool PseudoInactive() const { return m_pseudoInactive; }

    bool DestroyWindow() override;
    bool PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void ActivateFrame(int showCommand) override;
    // A child is its own active frame, so code holding a plain KFrameWnd pointer needs no special
    // case for it.
    KFrameWnd* GetActiveFrame() override { return this; }

    void OnMDIActivate(bool activate, KWindow* activated, KWindow* deactivated);

protected:
    LRESULT OnNcCreateChild(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseActivateChild(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcActivateChild(WPARAM wParam, LPARAM lParam);
    LRESULT OnWindowPosChangingChild(WPARAM wParam, LPARAM lParam);
    LRESULT OnMDIActivateMessage(WPARAM wParam, LPARAM lParam);
    void OnChildDestroy();
    bool OnChildToolTipText(UINT id, NMHDR* header, LRESULT* result);

    HMENU m_sharedMenu = nullptr;
    bool m_pseudoInactive = false;
};

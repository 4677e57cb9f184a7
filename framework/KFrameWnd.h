#pragma once
// The top-level window of a program. One resource id names its icon, menu,
// toolbar (RT_TOOLBAR 241), accelerators and title string (first line); it
// lays out its control bars and its client window (child id 0xE900), routes
// commands to its active view, updates menu items through command-UI before a
// popup opens, and ends the program when the main frame is closed.
#include "framework/KControlBar.h"

#include <memory>

class KToolBar;
class KMenuImages;

inline constexpr UINT kClientWindowId = 0xE900;
inline constexpr const wchar_t* kFrameWindowClass = L"QZVLIB_FRAMEWND";

// What a frame needs of a view besides IsView(): to be told of activation.
class KViewActivation {
public:
    virtual ~KViewActivation() = default;
    virtual void OnActivateView(bool activate, KWindow* activated, KWindow* deactivated) = 0;
};

class KFrameWnd : public KWindow {
    K_DECLARE_MESSAGE_MAP()

public:
    KFrameWnd();
    ~KFrameWnd() override;

    virtual bool LoadFrame(UINT resourceId, DWORD style, HWND parent);
    // The frame itself; MDI frames return their active child.
    virtual KFrameWnd* GetActiveFrame();
    virtual bool OnCreateClient(CREATESTRUCTW* cs, UINT clientId);
    virtual void RecalcLayout();
    virtual void ActivateFrame(int showCommand);

    void InitialUpdateFrame(bool makeVisible);
    void SetActiveView(KWindow* view, bool notify);
    KWindow* GetActiveView() const { return m_activeView; }

    bool LoadToolBar(UINT resourceId);
    bool SetToolBarImages(UINT normalBitmapId, UINT hotBitmapId, UINT disabledBitmapId);
    bool DeleteToolBarButton(UINT commandId);

    KToolBar* ToolBar() const { return m_toolBar.get(); }
    KMenuImages* MenuImages() const { return m_menuImages.get(); }
    HACCEL Accelerators() const { return m_accelerators; }
    int ShowCommand() const { return m_showCommand; }

    // Closes the open list of a combo box that has the keyboard focus, unless
    // the focus is exceptWindow or exceptWindow is that list itself.
    static void CancelComboDropDown(HWND exceptWindow);

    bool PreTranslateMessage(MSG* msg) override;
    bool IsFrameWnd() const override { return true; }
    bool OnCmdMsg(UINT id, uint32_t code, void* extra, KHandlerInfo* info) override;

protected:
    LRESULT OnCreate(LPARAM lParam);
    void OnSize(WPARAM type, UINT cx, UINT cy);
    LRESULT OnSetFocusMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnEraseBackground(WPARAM wParam);
    LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
    LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
    LRESULT ForwardScroll(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnActivateTopLevelFrame(WPARAM wParam, LPARAM lParam);
    void OnClose();
    void OnDestroy();
    LRESULT OnInitMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    LRESULT OnExitMenuLoop(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam);
    LRESULT OnMeasureItem(WPARAM wParam, LPARAM lParam);
    bool OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    // Runs command-UI over the items of a popup that is about to open.
    void UpdatePopupItems(HMENU popup);
    static void NotifyView(KWindow* view, bool activate, KWindow* activated, KWindow* deactivated);

    HACCEL m_accelerators = nullptr;
    std::unique_ptr<KMenuImages> m_menuImages;
    bool m_inRecalcLayout = false;
    int m_showCommand = -1;
    KWindow* m_activeView = nullptr;
    std::unique_ptr<KToolBar> m_toolBar;
};

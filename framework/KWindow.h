#pragma once
// The window object with message maps and command routing.
//
// A window message is looked up from the most derived class's map through its
// bases (first match wins, a process-wide cache remembers each lookup).
// Commands go OnCommand -> OnCmdMsg; a menu or accelerator command is first
// probed through its update handler and dropped when that disables it. Frames
// override OnCmdMsg to route a command to their active child first.
#include "framework/KCmdUI.h"
#include "framework/KMessageMap.h"
#include "framework/KWindowBase.h"

#include <commctrl.h>

class KWindow : public KWindowBase {
public:
    static const KMsgMap kMessageMap;
    static const KMsgMapEntry* MessageEntries();

    KWindow() = default;
    ~KWindow() override;

    static KWindow* FromHandle(HWND hwnd);

    bool Attach(HANDLE hwnd) override;
    bool PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    virtual bool IsFrameWnd() const;
    virtual bool IsView() const;
    virtual bool OnNotify(NMHDR* header, LRESULT* result);
    virtual bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual int OnToolHitTest(int x, int y, TOOLINFOW* info);
    virtual bool OnCmdMsg(UINT id, uint32_t code, void* extra, KHandlerInfo* info);
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    virtual const KMsgMap* GetMessageMap() const;

    bool OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool SendChildNotifyLastMsg(LRESULT* result);
    KWindow* GetParentFrame() const;
    void UpdateDialogControls(KWindow* target, bool disableIfNoHandler);

    // Tool tips for the children (see KWindowToolTips.cpp).
    bool EnableToolTips(bool enable);
    void CancelToolTips(bool keys);
    void FilterToolTipMessage(MSG* msg);
    bool ToolTipsEnabled() const { return m_toolTipsEnabled; }

private:
    // Handlers of KWindow's own map.
    LRESULT OnCtlColorMessage(WPARAM wParam, LPARAM lParam);
    HBRUSH OnMergedCtlColor(HDC dc, HWND control, UINT type);
    LRESULT OnChildNotifyDefault(WPARAM wParam, LPARAM lParam);
    LRESULT OnDrawItemDefault(WPARAM wParam, LPARAM lParam);
    LRESULT OnMeasureItemDefault(WPARAM wParam, LPARAM lParam);
    LRESULT OnParentNotifyDefault(WPARAM wParam, LPARAM lParam);
    LRESULT OnBroadcastToDescendants(WPARAM wParam, LPARAM lParam);
    LRESULT OnDevModeChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysColorChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnterIdle(WPARAM wParam, LPARAM lParam);
    LRESULT OnActivateTopLevel(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcDestroyDefault(WPARAM wParam, LPARAM lParam);
    LRESULT DeliverChildNotify(HWND child);

    bool m_toolTipsEnabled = false;
};

#pragma once
// The skin of MDI client areas ("MDIClient"): it tells the frame's skin which
// client it has, keeps a maximised skinned child's frame outside the client
// area, redraws the frame scroll bars the client's scrolling changes, and
// brings the children's skinned frames back after tiling and cascading.
#include "skin/SkinWindow.h"

class SkinMdiClient : public SkinWindow {
public:
    SkinMdiClient() { SetAlwaysSubclass(true); }

    int OnAttached(const CREATESTRUCTW* createStruct, int flag) override;
    void OnDetached(bool restore) override;
    bool UsesDefProcPath(UINT msg) const override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    SkinWindow* Frame() const { return m_frame; }
    bool IsArranging() const { return m_arranging; }

    static constexpr UINT_PTR kRefreshTimer = 2765;
    static constexpr UINT kRefreshDelay = 1000;
    // The MDI client's internal message that recalculates its scroll bars.
    static constexpr UINT kRecalcScrollMessage = 63;

private:
    LRESULT Arrange(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnSize(WPARAM wParam, LPARAM lParam);

    SkinWindow* m_frame = nullptr;  // held with a reference
    bool m_arranging = false;
};

SkinObject* MakeSkinMdiClient();

#pragma once
// The skin of status bars ("msctls_statusbar32"): the control draws itself and
// is told to take its font and height again from the skin's metrics.
#include "skin/SkinWindow.h"

class SkinStatusBar : public SkinWindow {
public:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int Refresh() override;
    const wchar_t* ThemeClassName() const override { return L"STATUSBAR"; }

    // How many WM_WININICHANGE messages the control was given (tests).
    int MetricsRequests() const { return m_metricsRequests; }
    // The message the refresh posts: the system refuses to post
    // WM_WININICHANGE (its lParam is a pointer), so the skin posts this and
    // sends WM_WININICHANGE when it arrives.
    static UINT RefreshMessage();

private:
    int m_metricsRequests = 0;
};

SkinObject* MakeSkinStatusBar();

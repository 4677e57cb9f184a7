#pragma once
// The skin of progress bars ("msctls_progress32"): the theme class PROGRESS's
// bar and chunks, for normal, vertical and marquee bars, double-buffered.
#include "skin/SkinWindow.h"

#include <vector>

// The rectangles of the chunks a bar shows (the layout alone, for tests too).
struct SkinProgressLayout {
    RECT client{};
    RECT inner{};
    bool vertical = false;
    bool marquee = false;
    int chunk = 0;  // the theme's chunk size; 0 when the theme has none
    bool chunkGiven = false;
    int space = 2;
    int offset = 0;  // marquee offset in pixels
    int low = 0, high = 100, pos = 0;

    std::vector<RECT> Chunks() const;
};

class SkinProgress : public SkinWindow {
public:
    void OnThemeChanged(bool wasActive, bool isActive) override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    const wchar_t* ThemeClassName() const override { return L"PROGRESS"; }

    void DrawClient(HDC dc, const RECT& client) override;
    SkinProgressLayout Layout(const RECT& client) const;
    // Moves the marquee on by steps chunks-and-spaces and repaints.
    void StepMarquee(int steps);
    int MarqueeOffset() const { return m_marqueeOffset; }
    int MarqueeInterval() const { return m_marqueeInterval; }

    static constexpr UINT_PTR kMarqueeTimer = 102;

private:
    void SetStaticEdge(bool wanted);

    int m_marqueeOffset = 0;
    int m_marqueeInterval = 0;
};

SkinObject* MakeSkinProgress();

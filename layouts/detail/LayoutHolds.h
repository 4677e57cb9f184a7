#pragma once
// Holders the page functions of the layouts share: a font selected into the
// output DC for one drawing call, and the renderer's line spacing while one
// entry is laid out. Both give back what they replaced on every way out of
// the walk, also when it unwinds.
#include "printing/KTextRenderer.h"

#include <algorithm>
#include <cstdint>

namespace layouts {

// The font in the DC while it lives (nothing without a DC or a font).
class PageFontHold {
public:
    PageFontHold(KTextRenderer& renderer, HDC dc, KFont* font) : m_renderer(renderer), m_dc(dc) {
        if (m_dc && font) m_old = m_renderer.SelectFont(m_dc, font);
    }
    ~PageFontHold() {
        if (m_dc && m_old) m_renderer.RestoreObject(m_dc, m_old);
    }
    PageFontHold(const PageFontHold&) = delete;
    PageFontHold& operator=(const PageFontHold&) = delete;

private:
    KTextRenderer& m_renderer;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// The renderer's line spacing as it was when the holder was made, given back
// when it goes; Use sets an entry's spacing (1 to 255 percent).
class LineSpacingHold {
public:
    explicit LineSpacingHold(KTextRenderer& renderer) : m_renderer(renderer), m_saved(renderer.lineSpacingPercent) {}
    ~LineSpacingHold() { m_renderer.lineSpacingPercent = m_saved; }
    void Use(int spacing) { m_renderer.lineSpacingPercent = static_cast<std::uint8_t>(std::clamp(spacing, 1, 255)); }
    LineSpacingHold(const LineSpacingHold&) = delete;
    LineSpacingHold& operator=(const LineSpacingHold&) = delete;

private:
    KTextRenderer& m_renderer;
    const std::uint8_t m_saved;
};

}  // namespace layouts

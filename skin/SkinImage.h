#pragma once
// One picture of the theme (a file named by an "ImageFile" value, such as
// "Blue\FrameCaption.png"): a bitmap of one or more frames stacked vertically
// or side by side, drawn into a destination by the nine-grid rule: corners at
// their own size, edges and centre stretched or tiled, sizing margins shrunk
// in proportion when the destination is smaller than they are.
//
// Frames and frame pieces of one colour are found once (before the first
// draw) and then filled instead of copied; fully transparent ones are skipped.
#include "framework/KWin32.h"

#include <cstdint>
#include <vector>

class SkinImage {
public:
    // A rectangle of the bitmap that is one colour (alpha in the top byte
    // when the image has alpha).
    struct SolidRegion {
        RECT rect;
        COLORREF colour;
    };
    enum SizingType { kTrueSize = 0, kStretch = 1, kTile = 2 };
    static constexpr COLORREF kNoTransparency = CLR_INVALID;

    SkinImage() = default;
    virtual ~SkinImage();
    SkinImage(const SkinImage&) = delete;
    SkinImage& operator=(const SkinImage&) = delete;

    // PNG or bitmap file / resource ("PNG" first, then a bitmap); an image
    // with alpha is premultiplied while the current theme asks for it.
    bool LoadFromFile(const wchar_t* path);
    bool LoadFromResource(HMODULE module, const wchar_t* name);
    // Takes the bitmap (and its alpha verdict) as a loader would give it.
    bool LoadFromBitmap(HBITMAP bitmap, bool alpha);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    SIZE Size() const { return SIZE{m_width, m_height}; }
    bool HasAlpha() const { return m_alpha; }
    HBITMAP Bitmap() const { return m_bitmap; }
    void SetMirror(bool on) { m_mirror = on; }
    bool Mirror() const { return m_mirror; }
    bool IsMirrored() const { return m_mirrored; }
    bool IsAnalysed() const { return m_analysed; }
    const std::vector<SolidRegion>& Regions() const { return m_regions; }
    COLORREF LastTransparentColour() const { return m_lastTransparent; }

    // Finds the solid frames and pieces; margins hold the left, top, right
    // and bottom margin widths. Runs once, before the first draw only.
    void Prepare(int frameCount, bool horizontalLayout, const RECT& margins);
    // Draws one frame (src) into dest; transparent is kNoTransparency or the
    // colour left out of an opaque image; borderOnly leaves the centre out.
    void Draw(HDC dc, const RECT& dest, const RECT& src, const RECT& margins, COLORREF transparent, int sizingType,
              bool borderOnly);

private:
    bool TakeBitmap(HBITMAP bitmap, bool alpha);
    const SolidRegion* RegionOf(const RECT& src) const;
    bool TestSolid(const std::vector<std::uint32_t>& pixels, const RECT& r);
    void NineGrid(HDC dc, HDC source, const RECT& dest, const RECT& src, const RECT& margins, int sizingType,
                  bool borderOnly);
    void Piece(HDC dc, HDC source, const RECT& src, const RECT& dest, bool tileAcross, bool tileDown);
    void Copy(HDC dc, HDC source, const RECT& src, const RECT& dest);

    bool m_mirror = true;
    HBITMAP m_bitmap = nullptr;
    bool m_alpha = false;
    bool m_drawn = false;
    bool m_mirrored = false;
    bool m_analysed = false;
    int m_width = 0;
    int m_height = 0;
    COLORREF m_lastTransparent = kNoTransparency;
    std::vector<SolidRegion> m_regions;
};

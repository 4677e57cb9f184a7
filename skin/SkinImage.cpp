/*
 * Holds one skin picture as a GDI bitmap and paints frames of it at any size, with corners, edges
 * and centre handled separately. The load methods all end in TakeBitmap, which owns the bitmap and
 * clears what was learned about the previous one. Prepare may then scan the pixels once for
 * single-coloured areas; it has to run before the first draw that reads the bitmap, or it does
 * nothing. Draw fills such areas directly and sends the rest through NineGrid, Piece and Copy,
 * each handling a smaller part of the work. Drawing can replace the stored bitmap with a flipped
 * one, so it changes the object.
 */
#include "skin/SkinImage.h"

#include "skin/SkinDraw.h"
#include "skin/SkinImageFiles.h"
#include "skin/SkinManager.h"

#include <algorithm>
#include <cstdint>

namespace {

// Whether the current theme wants its alpha pictures premultiplied (the
// default; an AlphaLevel of 255 turns it off).
bool PremultiplyWanted() {
    // Without a manager or a loaded schema the answer is yes, so pictures loaded before any theme
    // are premultiplied too.
    SkinManager* manager = GetSkinManager();
    return !manager || !manager->Schema() || manager->Schema()->AlphaEnabled();
}

// Inverted rectangles count as empty as well. NineGrid relies on this when squeezed borders
// overlap and the middle band gets a negative size.
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
int W(const RECT& r) { return r.right - r.left; }
int H(const RECT& r) { return r.bottom - r.top; }

// The bitmap selected into a memory context for one draw.
class SourceDc {
public:
    SourceDc(HDC compatible, HBITMAP bitmap) : m_dc(::CreateCompatibleDC(compatible)) {
        // GDI lets a bitmap be selected into only one memory context at a time, so this fails
        // while the picture is selected elsewhere. Dc() then returns null and the caller skips the
        // draw.
        if (m_dc) m_old = ::SelectObject(m_dc, bitmap);
    }
    ~SourceDc() {
        // m_old is the context's initial bitmap, so putting it back also works after NineGrid has
        // swapped the picture for its flipped copy, and it frees that copy for the next draw.
        if (m_old) ::SelectObject(m_dc, m_old);
        if (m_dc) ::DeleteDC(m_dc);
    }
    SourceDc(const SourceDc&) = delete;
    SourceDc& operator=(const SourceDc&) = delete;
    HDC Dc() const { return m_old ? m_dc : nullptr; }

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

}  // namespace

SkinImage::~SkinImage() {
    if (m_bitmap) ::DeleteObject(m_bitmap);
}

// Takes ownership of the handle at once: on failure the new bitmap is deleted and the picture
// already held stays in use. A null handle just returns false, which is how failed loads arrive
// here.
bool SkinImage::TakeBitmap(HBITMAP bitmap, bool alpha) {
    if (!bitmap) return false;
    if (alpha && PremultiplyWanted()) {
        int verdict = 0;
        HBITMAP premultiplied = PremultiplyBitmap32(bitmap, &verdict);
        if (!premultiplied) {
            ::DeleteObject(bitmap);
            return false;
        }
        ::DeleteObject(bitmap);
        bitmap = premultiplied;
        // A verdict of zero turns the picture into an opaque one, so later draws use plain copies
        // and colour fills instead of blending.
        alpha = verdict != 0;
    }
    BITMAP info{};
    if (!::GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 || info.bmHeight <= 0) {
        ::DeleteObject(bitmap);
        return false;
    }
    // The old picture goes only now, after the new one has proved to have a usable size.
    if (m_bitmap) ::DeleteObject(m_bitmap);
    m_bitmap = bitmap;
    m_alpha = alpha;
    m_width = info.bmWidth;
    m_height = info.bmHeight;
    // Regions and flags describe the old pixels; clearing them lets Prepare run again for the new
    // picture.
    m_drawn = m_mirrored = m_analysed = false;
    m_regions.clear();
    return true;
}

// The caller gives the bitmap away even when this returns false and must not use or delete the
// handle afterwards.
bool SkinImage::LoadFromBitmap(HBITMAP bitmap, bool alpha) { return TakeBitmap(bitmap, alpha); }

bool SkinImage::LoadFromFile(const wchar_t* path) {
    bool alpha = false;
    HBITMAP bitmap = LoadSkinImageFile(path, &alpha);
    return TakeBitmap(bitmap, alpha);
}

bool SkinImage::LoadFromResource(HMODULE module, const wchar_t* name) {
    if (!module || !name) return false;
    bool alpha = false;
    HBITMAP bitmap = LoadSkinImageResource(module, name, &alpha);
    return TakeBitmap(bitmap, alpha);
}

// Records r as a region if all its pixels match. Empty rectangles and those reaching outside the
// picture are refused, so Prepare can pass edges of zero width or oversized margins unchecked.
bool SkinImage::TestSolid(const std::vector<std::uint32_t>& pixels, const RECT& r) {
    if (!(0 <= r.left && r.left < r.right && r.right <= m_width && 0 <= r.top && r.top < r.bottom &&
          r.bottom <= m_height))
        return false;
    // The fourth byte of an opaque picture carries no meaning and must not make equal colours
    // differ.
    const std::uint32_t mask = m_alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    const std::uint32_t first = pixels[std::size_t(r.top) * m_width + r.left] & mask;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if ((pixels[std::size_t(y) * m_width + x] & mask) != first) return false;
    // BGRA in memory to 0x00BBGGRR, the alpha byte on top for alpha images.
    const COLORREF colour = RGB((first >> 16) & 0xFF, (first >> 8) & 0xFF, first & 0xFF) | (first & 0xFF000000u);
    m_regions.push_back(SolidRegion{r, colour});
    return true;
}

void SkinImage::Prepare(int frameCount, bool horizontalLayout, const RECT& margins) {
    if (m_analysed || m_drawn || !m_bitmap || frameCount < 1) return;
    // Set before the work, so a scan that fails is not repeated on every call. The region list
    // then stays empty and drawing falls back to copying pixels.
    m_analysed = true;
    // A single frame is the same in either layout, so it is still scanned; several frames side by
    // side are not.
    if (frameCount == 1) horizontalLayout = false;
    if (horizontalLayout) return;
    // The pixels top-down as 32-bit BGRA; an opaque picture is drawn into a
    // 32-bit surface first so that any bit depth reads alike.
    std::vector<std::uint8_t> bytes;
    if (m_alpha) {
        if (!GetBitmapBits32(m_bitmap, nullptr, bytes)) return;
    } else {
        void* bits = nullptr;
        HBITMAP surface = CreateDib32(nullptr, m_width, m_height, &bits, true);
        if (!surface) return;
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = dc ? ::SelectObject(dc, surface) : nullptr;
        const bool drawn = old && ::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(m_bitmap), 0, 0, 0,
                                               m_width, m_height, DST_BITMAP);
        ::GdiFlush();
        // The bits are read directly from memory, which is valid only once the flush above has
        // completed the batched drawing, and they must be copied out before the surface is
        // deleted.
        if (drawn)
            bytes.assign(static_cast<std::uint8_t*>(bits),
                         static_cast<std::uint8_t*>(bits) + std::size_t(m_width) * m_height * 4);
        if (old) ::SelectObject(dc, old);
        if (dc) ::DeleteDC(dc);
        ::DeleteObject(surface);
        if (!drawn) return;
    }
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint32_t(bytes[i * 4]) | std::uint32_t(bytes[i * 4 + 1]) << 8 |
                    std::uint32_t(bytes[i * 4 + 2]) << 16 | std::uint32_t(bytes[i * 4 + 3]) << 24;
    // Rounds down: 50 rows in 3 frames give 16 each, and the last 2 rows are not scanned. More
    // frames than rows give 0, which ends the scan.
    const int frameHeight = m_height / frameCount;
    if (frameHeight <= 0) return;
    const bool anyMargin = margins.left || margins.top || margins.right || margins.bottom;
    for (int f = 0; f < frameCount; ++f) {
        const int top = f * frameHeight, bottom = top + frameHeight;
        // A wholly solid frame needs just one region, since RegionOf also accepts any part inside
        // it. Without margins there are no smaller parts to test.
        if (TestSolid(pixels, RECT{0, top, m_width, bottom}) || !anyMargin) continue;
        const int innerTop = top + margins.top, innerBottom = bottom - margins.bottom;
        TestSolid(pixels, RECT{0, innerTop, margins.left, innerBottom});                        // left edge
        TestSolid(pixels, RECT{margins.left, top, m_width - margins.right, innerTop});          // top edge
        TestSolid(pixels, RECT{m_width - margins.right, innerTop, m_width, innerBottom});       // right edge
        TestSolid(pixels, RECT{margins.left, innerBottom, m_width - margins.right, bottom});    // bottom edge
        TestSolid(pixels, RECT{margins.left, innerTop, m_width - margins.right, innerBottom});  // centre
    }
}

// Finds a region that contains src completely; a partial overlap is not enough. The pointer refers
// into m_regions and lasts only until that list changes.
const SkinImage::SolidRegion* SkinImage::RegionOf(const RECT& src) const {
    for (const SolidRegion& region : m_regions) {
        RECT common{};
        if (::IntersectRect(&common, &region.rect, &src) && ::EqualRect(&common, &src)) return &region;
    }
    return nullptr;
}

void SkinImage::Draw(HDC dc, const RECT& dest, const RECT& src, const RECT& margins, COLORREF transparent,
                     int sizingType, bool borderOnly) {
    if (!dc || !m_bitmap || IsEmpty(src) || IsEmpty(dest)) return;
    if (H(src) < margins.top + margins.bottom) return;
    // Margins wider than the frame or a frame outside the picture: nothing
    // sensible can be drawn, so nothing is.
    if (margins.left < 0 || margins.top < 0 || margins.right < 0 || margins.bottom < 0 ||
        W(src) < margins.left + margins.right || src.left < 0 || src.top < 0 || src.right > m_width ||
        src.bottom > m_height)
        return;
    if (const SolidRegion* region = RegionOf(src)) {
        const COLORREF rgb = region->colour & 0xFFFFFF;
        const unsigned alpha = region->colour >> 24;
        if (!m_alpha) {
            // A solid area in the transparent colour leaves the target untouched.
            if (transparent == kNoTransparency || rgb != (transparent & 0xFFFFFF)) SkinFillSolidRect(dc, dest, rgb);
            return;
        }
        if (alpha == 0) return;
        // At full alpha, premultiplied and plain colours are equal, so a fill gives the right
        // result. Values from 1 to 254 go on to the blending path below.
        if (alpha == 255) {
            SkinFillSolidRect(dc, dest, rgb);
            return;
        }
    }
    m_lastTransparent = transparent;
    if (transparent == kNoTransparency || m_alpha) {
        SourceDc source(dc, m_bitmap);
        if (source.Dc()) NineGrid(dc, source.Dc(), dest, src, margins, sizingType, borderOnly);
        return;
    }
    // An opaque picture with a transparent colour: drawn whole into a
    // scratch surface of that colour, which is then copied without it.
    const int w = W(dest), h = H(dest);
    // Made compatible with the target, not with the memory context, whose initial bitmap is
    // monochrome and would yield a monochrome surface.
    HBITMAP scratch = ::CreateCompatibleBitmap(dc, w, h);
    if (!scratch) return;
    HDC scratchDc = ::CreateCompatibleDC(dc);
    HGDIOBJ old = scratchDc ? ::SelectObject(scratchDc, scratch) : nullptr;
    if (old) {
        const RECT whole{0, 0, w, h};
        // Whatever NineGrid leaves out, such as the centre with borderOnly, keeps this colour and
        // so lets the target show through.
        SkinFillSolidRect(scratchDc, whole, transparent);
        {
            SourceDc source(dc, m_bitmap);
            if (source.Dc()) NineGrid(scratchDc, source.Dc(), whole, src, margins, sizingType, borderOnly);
        }
        SkinTransparentBlt(dc, dest, scratchDc, whole, transparent);
        ::SelectObject(scratchDc, old);
    }
    // The context goes before the bitmap because GDI does not delete a bitmap that is still
    // selected.
    if (scratchDc) ::DeleteDC(scratchDc);
    ::DeleteObject(scratch);
}

void SkinImage::NineGrid(HDC dc, HDC source, const RECT& dest, const RECT& src, const RECT& m, int sizingType,
                         bool borderOnly) {
    if (IsEmpty(dest) || H(src) < m.top + m.bottom) return;
    // From here on Prepare refuses to scan, as the stored pixels may be flipped below.
    m_drawn = true;
    ::SetStretchBltMode(dc, COLORONCOLOR);
    const bool want = GetDcLayout(dc) != 0 && m_mirror;
    if (m_alpha) {
        // An alpha picture is flipped itself and kept that way, so the work is repeated only when
        // the target's layout changes. An opaque one merely has its source context switched for
        // this draw.
        if (want != m_mirrored) {
            if (HBITMAP mirrored = MirrorBitmap32(m_bitmap)) {
                // The source context holds the old bitmap; swap it for the new one.
                ::SelectObject(source, mirrored);
                ::DeleteObject(m_bitmap);
                m_bitmap = mirrored;
                m_mirrored = !m_mirrored;
            }
        }
    } else if (want) {
        SetDcLayout(source, LAYOUT_RTL);
    }
    bool tileAcross = sizingType == kTile, tileDown = sizingType == kTile;
    const int dw = W(dest), dh = H(dest);
    int top = m.top, bottom = m.bottom, left = m.left, right = m.right;
    // When the target has no room for a middle band, or the picture has none, the two borders
    // share the full height in proportion. With margins 6 and 2 and a height of 4, top becomes 3
    // and bottom 1.
    if (m.top + m.bottom > 0 && (dh <= m.top + m.bottom || H(src) == m.top + m.bottom)) {
        top = ::MulDiv(dh, m.top, m.top + m.bottom);
        bottom = dh - top;
        // Keeps the bottom border odd or even as in the picture. In that example bottom grows from
        // 1 to 2, overlaps the top border by one row, and the middle band, running from 3 to 2, is
        // skipped as empty.
        if (bottom > 0 && (bottom & 1) != (m.bottom & 1)) ++bottom;
        tileDown = false;
    }
    if (m.left + m.right > 0 && (dw <= m.left + m.right || W(src) == m.left + m.right)) {
        left = ::MulDiv(dw, m.left, m.left + m.right);
        right = dw - left;
        tileAcross = false;
    }
    if (!m.left && !m.top && !m.right && !m.bottom) {
        Piece(dc, source, src, dest, tileAcross, tileDown);
        return;
    }
    // The four cuts per axis bound three bands. A source 20 wide with margins 4 and 6 is cut at 0,
    // 4, 14, 20; on a target 100 wide the cuts are 0, 4, 94, 100, so 10 source columns cover 90.
    const int sx[4] = {src.left, src.left + m.left, src.right - m.right, src.right};
    const int sy[4] = {src.top, src.top + m.top, src.bottom - m.bottom, src.bottom};
    const int dx[4] = {dest.left, dest.left + left, dest.right - right, dest.right};
    const int dy[4] = {dest.top, dest.top + top, dest.bottom - bottom, dest.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const RECT s{sx[col], sy[row], sx[col + 1], sy[row + 1]};
            const RECT d{dx[col], dy[row], dx[col + 1], dy[row + 1]};
            if (IsEmpty(s) || IsEmpty(d)) continue;
            // Corners are copied in one call and are not tiled, and Prepare records no regions for
            // them alone.
            const bool corner = row != 1 && col != 1;
            if (corner)
                Copy(dc, source, s, d);
            else if (!(borderOnly && row == 1 && col == 1))
                Piece(dc, source, s, d, tileAcross, tileDown);
        }
    }
}

void SkinImage::Piece(HDC dc, HDC source, const RECT& src, const RECT& dest, bool tileAcross, bool tileDown) {
    if (IsEmpty(src) || IsEmpty(dest)) return;
    if (const SolidRegion* region = RegionOf(src)) {
        const unsigned alpha = region->colour >> 24;
        if (!m_alpha || alpha == 255) {
            SkinFillSolidRect(dc, dest, region->colour & 0xFFFFFF);
            return;
        }
        if (alpha == 0) return;
    }
    const int sw = W(src), sh = H(src), dw = W(dest), dh = H(dest);
    // Tiling a single-pixel strip looks the same as stretching it, so one call replaces many small
    // ones.
    const bool thinColumn = sw == 1 && (sh == 1 || sh == dh);
    const bool thinRow = sh == 1 && (sw == 1 || sw == dw);
    if (thinColumn || thinRow || (!tileAcross && !tileDown)) {
        Copy(dc, source, src, dest);
        return;
    }
    // A direction that is not tiled takes one step over the whole target and is stretched there.
    const int stepW = tileAcross ? sw : dw;
    const int stepH = tileDown ? sh : dh;
    // Only the steps the clip box shows are copied, so a huge destination
    // costs what is visible.
    RECT clip{};
    // If the clip box is empty or cannot be read, the whole target is walked.
    if (::GetClipBox(dc, &clip) == ERROR || clip.right <= clip.left) clip = dest;
    // Starts on a whole step counted from the target's edge, so the pattern does not shift with
    // the clip. With top 10, step 8 and clip top 30, the first row is 26.
    const int firstY = dest.top + std::max<int>(0, (clip.top - dest.top) / stepH) * stepH;
    const int firstX = dest.left + std::max<int>(0, (clip.left - dest.left) / stepW) * stepW;
    const int endY = std::min<int>(dest.bottom, clip.bottom), endX = std::min<int>(dest.right, clip.right);
    for (int y = firstY; y < endY; y += stepH) {
        const int h = std::min<int>(stepH, dest.bottom - y);
        const int srcH = tileDown ? h : sh;
        for (int x = firstX; x < endX; x += stepW) {
            // The last tile is cut, not squeezed: a width of 25 with 10-pixel tiles gives 10, 10
            // and 5, the last reading just 5 source columns. The limit is the target's edge, not
            // the clip's.
            const int w = std::min<int>(stepW, dest.right - x);
            const int srcW = tileAcross ? w : sw;
            Copy(dc, source, RECT{src.left, src.top, src.left + srcW, src.top + srcH}, RECT{x, y, x + w, y + h});
        }
    }
}

// Stretched opaque copies depend on the stretch mode NineGrid set on the target, which drops or
// repeats pixels without mixing colours, so the transparent colour can still be matched exactly.
void SkinImage::Copy(HDC dc, HDC source, const RECT& s, const RECT& d) {
    if (m_alpha) {
        SkinAlphaBlend(dc, d, source, s);
    } else if (W(s) == W(d) && H(s) == H(d)) {
        ::BitBlt(dc, d.left, d.top, W(d), H(d), source, s.left, s.top, SRCCOPY);
    } else {
        ::StretchBlt(dc, d.left, d.top, W(d), H(d), source, s.left, s.top, W(s), H(s), SRCCOPY);
    }
}

#pragma once
// Picture files made by the tests themselves: BMP in its variants, PNG with
// alpha (libpng), TIFF with an orientation (libtiff), GIF (a small encoder of
// our own), EMF (recorded through GDI) and JPEG (KDib's own writer).
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// Pixel colour of the test pattern at visual (x, y) from the top-left: red
// in the left half of the top half, green right of it, blue and white below.
inline COLORREF PatternAt(int x, int y, int w, int h) {
    const bool left = x < w / 2, top = y < h / 2;
    if (top) return left ? RGB(255, 0, 0) : RGB(0, 255, 0);
    return left ? RGB(0, 0, 255) : RGB(255, 255, 255);
}

// BMP of the pattern: bits 24 or 32 (with the fourth byte alphaByte), or 8
// with a four-colour palette; topDown writes a negative height.
std::string MakeBmp(int w, int h, int bits, bool topDown, uint8_t alphaByte = 0);
// PNG (RGBA) of the pattern whose alpha falls from 255 at the left to 0 at the right.
std::string MakePngWithAlpha(int w, int h);
// TIFF (RGB, uncompressed) of the pattern, stored upright (orientation 1).
std::string MakeTiff(int w, int h);
// TIFF (RGB, uncompressed) of exactly these stored pixels, row by row as
// stored, with the given orientation tag; empty when the count does not match.
std::string MakeTiffPixels(int storedWidth, int storedHeight, int orientation, const std::vector<COLORREF>& pixels);
// GIF of the pattern (four colours).
std::string MakeGif(int w, int h);
// EMF with a red rectangle over its whole frame of w x h device pixels.
std::string MakeEmf(int w, int h);

}  // namespace fixtures

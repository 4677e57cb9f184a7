/*
 * Plain arithmetic on positions, sizes and pixels, with no state kept between calls. A position p
 * stands for the gap between pages p - 1 and p; the slots, the turn targets and the cover turns
 * follow from it and the reading order. LayOut scales margins and page sizes to the screen and
 * returns a default Layout, with ok false, when a size it needs is 0 or less.
 */
#include "viewer/BookGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace bookgeometry {

PageKind KindOf(int index, int pageCount) {
    if (index == -2 || index == -1 || index == pageCount || index == pageCount + 1) return PageKind::Cover;
    if (index >= 0 && index < pageCount) return PageKind::Page;
    return PageKind::Nothing;
}

int EvenPageCount(std::int64_t count) {
    // Room for the positions up to n + 2 and the slots up to n + 4.
    constexpr std::int64_t kMost = INT_MAX - 8;
    if (count <= 0) return 0;
    count = std::min<std::int64_t>(count, kMost);
    // An odd count gains one: 5 becomes 6, and 6 stays 6. kMost is itself odd, so the largest
    // result is INT_MAX - 7 and n + 4 still fits an int.
    return int(count + (count & 1));
}

Slots SlotsFor(int position, bool rightToLeft) {
    const int p = position;
    // Position 4 gives left 3 and right 4, with 2 and 1 beyond the left and 5 and 6 beyond the
    // right. At -2 the left is -3, nothing, and the right is the front cover.
    if (!rightToLeft) return Slots{p - 1, p, {p - 2, p - 3}, {p + 1, p + 2}};
    return Slots{p, p - 1, {p + 1, p + 2}, {p - 2, p - 3}};
}

int TurnTarget(int position, int pageCount, bool toward, bool rightToLeft, bool nothingShown) {
    if (nothingShown) return toward ? -2 : pageCount + 2;
    // Turning the right sheet to the left moves on in a left-to-right book and back in a
    // right-to-left one.
    const bool forward = toward != rightToLeft;
    return forward ? std::min(position + 2, pageCount + 2) : std::max(position - 2, -2);
}

CoverTurn TurnCoverAt(int position, int pageCount, bool toward, bool rightToLeft) {
    const int n = pageCount;
    CoverTurn r;
    // By page order and toward: where nothing turns, where a cover turn
    // starts, and its direction.
    int stop, startA, startB;
    if (!rightToLeft && toward) {
        // Moving on, a cover turns from -2, the closed front, and from n, where the right slot
        // holds the inside of the back cover. At n + 2 the book has ended and the request is only
        // consumed.
        stop = n + 2, startA = -2, startB = n, r.direction = 0;
    } else if (!rightToLeft) {
        stop = -2, startA = 0, startB = n + 2, r.direction = 1;
    } else if (toward) {
        stop = -2, startA = 0, startB = n + 2, r.direction = 0;
    } else {
        stop = n + 2, startA = -2, startB = n, r.direction = 1;
    }
    if (position == stop) {
        r.handled = true;
    } else if (position == startA || position == startB) {
        r.handled = r.starts = true;
    } else {
        r.direction = 0;
    }
    return r;
}

namespace {

int Round(double v) {
    // Written as a negation so that NaN also gives 0; the range keeps the conversion to int
    // defined.
    if (!(v > -2e9 && v < 2e9)) return 0;
    return int(std::floor(v + 0.5));
}

}  // namespace

Layout LayOut(int width, int height, const LayoutInput& in) {
    Layout out;
    // A damaged book may give any of these as 0 or less; nothing is laid out.
    if (width <= 0 || height <= 0 || in.designWidth <= 0 || in.designHeight <= 0 || in.frameWidth <= 0 ||
        in.frameHeight <= 0 || in.nominalWidth <= 0 || in.nominalHeight <= 0)
        return out;
    const double sx = double(width) / in.designWidth, sy = double(height) / in.designHeight;
    const int L = Round(in.left * sx), T = Round(in.top * sy), R = Round(in.right * sx), B = Round(in.bottom * sy);
    const int G = Round(in.insetX * sx), V = Round(in.insetY * sy);
    if (in.mode == 0) {
        const int a = (width - R - L) / 2;
        const double k = std::min(double(a) / in.frameWidth, double(height - B - T) / in.frameHeight);
        out.pageWidth = Round(in.frameWidth * k);
        out.pageHeight = Round(in.frameHeight * k);
        // The printed area touches the spine, so the inset counts once across, at the outer edge,
        // but twice down, above and below.
        const double c =
            std::min(double(out.pageWidth - G) / in.nominalWidth, double(out.pageHeight - 2 * V) / in.nominalHeight);
        out.printedWidth = Round(in.nominalWidth * c);
        out.printedHeight = Round(in.nominalHeight * c);
    } else {
        const int a = width - R - L, b = height - B - T;
        if (2.0 * in.frameWidth <= a && in.frameHeight <= b) {
            out.pageWidth = in.frameWidth, out.pageHeight = in.frameHeight;
            out.printedWidth = in.nominalWidth, out.printedHeight = in.nominalHeight;
        } else {
            // With 1200 by 900 available and a frame of 800 by 600 the ratios are 0.75 and 1.5;
            // the smaller one makes the page 600 by 450.
            const double k = std::min(double(a) / (2.0 * in.frameWidth), double(b) / in.frameHeight);
            out.pageWidth = Round(in.frameWidth * k), out.pageHeight = Round(in.frameHeight * k);
            out.printedWidth = Round(in.nominalWidth * k), out.printedHeight = Round(in.nominalHeight * k);
        }
    }
    // Margins wider than the screen leave no page: nothing to lay out.
    if (out.pageWidth <= 0 || out.pageHeight <= 0 || out.printedWidth <= 0 || out.printedHeight <= 0) {
        out = Layout();
        return out;
    }
    // Centres the spread between the margins: width 1000, left 20, right 40 and pages of 400 give
    // (20 - 800 - 40 + 1000) / 2 = 90, which leaves 70 free on each side.
    out.bookX = int((std::int64_t(L) - 2 * std::int64_t(out.pageWidth) - R + width) / 2);
    out.bookY = int((std::int64_t(T) - out.pageHeight - B + height) / 2);
    out.printedX = out.bookX + out.pageWidth - out.printedWidth;
    out.printedY = out.bookY + (out.pageHeight - out.printedHeight) / 2;
    out.ok = true;
    return out;
}

void DarkenSpine(std::uint8_t* pixels, int width, int height, int stride, int spine, int top, int bottom,
                 bool leftIsPage, bool rightIsPage) {
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4) return;
    const int y0 = std::max(top, 0), y1 = std::min(bottom, height);
    for (int k = 0; k < 30; ++k) {
        const int amount = 60 - 2 * k;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0 && !rightIsPage) || (side == 1 && !leftIsPage)) continue;
            const std::int64_t x = side == 0 ? std::int64_t(spine) + k : std::int64_t(spine) - k;
            if (x < 0 || x >= width) continue;
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* p = pixels + std::int64_t(y) * stride + x * 4;
                // The colour bytes stop at 0 instead of wrapping round, and the fourth byte keeps
                // its value.
                for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::max(0, p[c] - amount));
            }
        }
    }
}

}  // namespace bookgeometry

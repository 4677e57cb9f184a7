// Framed generation labels, inverse title boxes, the vertical title columns
// of the margin band and the padding of Chinese page numbers.
#include "book/BookDocument.h"
#include "framework/KGdi.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"

#include <cwchar>

namespace {

// Zero and negative values count as one digit, and the result is capped at 9. For 250 the limits
// 10 and 100 are passed and 1000 stops the loop, giving 3.
int DigitCount(int value) {
    int d = 1;
    for (long long limit = 10; d < 9 && value >= limit; limit *= 10) ++d;
    return d;
}

// The figure drawn with a black pen of that width, filled black or not at all.
void Figure(HDC dc, const RECT& r, bool rounded, int pen, bool filled) {
    // The pen is declared before the selections, so it is destroyed only after them.
    KGdiObject figurePen(::CreatePen(PS_SOLID, pen, RGB(0, 0, 0)));
    KSelectObject selectedPen(dc, figurePen.Object());
    KSelectObject brush(dc, filled ? ::GetStockObject(BLACK_BRUSH) : ::GetStockObject(NULL_BRUSH));
    if (rounded)
        ::RoundRect(dc, r.left, r.top, r.right, r.bottom, 800, 800);
    else
        ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

// A label's text: centred across and down its box, on one line.
constexpr unsigned kLabelTextFlags = kTextCentre | kTextMiddle | kTextSingleLine;

RECT Shrunk(const RECT& r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

}  // namespace

// Pads on the left to the digit count of maxNumber: with 120, 五 becomes ○○五 and 3 is returned. The
// text is changed in place, so its buffer needs room for those digits and a terminating null.
int PadChineseNumber(const LayoutSettings& layout, wchar_t* text, int maxNumber, int length) {
    if (!layout.Get(layout::kFixedPageNumberLength)) return length;
    const int d = DigitCount(maxNumber);
    if (length >= d) return d;
    const int shift = d - length;
    std::wmemmove(text + shift, text, static_cast<size_t>(length));
    for (int i = 0; i < shift; ++i) text[i] = L'○';
    text[d] = L'\0';
    return d;
}

// The values match the pens of DrawFramedLabel: an unfilled single frame takes its pen width, an
// unfilled double one both pens and the 160 between, such as 50 + 160 + 100 = 310 for kind 3. The
// filled kinds 5 and 6 have a value of their own.
int BookDocument::GetFramePadding() const {
    switch (layout.Get(layout::kGenerationBoxBorder)) {
    case 1:
    case 7:
        return 50;
    case 2:
    case 8:
        return 100;
    case 3:
    case 4:
    case 9:
    case 10:
        return 310;
    case 5:
    case 6:
        return 400;
    default:
        return 0;
    }
}

// Without keepX and keepY the box is moved outwards so that the text itself still begins at x, y:
// a text 3000 wide at x 5000 gets a box from 4300 to 8700. With them the box begins there instead.
// Without text or font only the margins remain.
void BookDocument::GetLabelBox(KFont* font, int x, int y, const wchar_t* text, int length, bool keepX, bool keepY,
                               RECT* box, bool columnBox) {
    int size[2] = {0, 0};
    if (text && font) MeasureText(font, text, length, size);
    const int a = columnBox ? 200 : 500;
    const int b = columnBox ? 500 : 200;
    box->left = keepX ? x : x - a - 200;
    box->top = keepY ? y : y - b - 200;
    box->right = box->left + size[0] + 2 * a + 400;
    box->bottom = box->top + size[1] + 2 * b + 400;
}

// Kind 0 draws bare text. With alignRight, x is the right edge of a column one cell wide and the
// box begins at y; a given box replaces the measured one altogether.
void BookDocument::DrawFramedLabel(HDC dc, KFont* font, int x, int y, const wchar_t* text, int length, bool alignRight,
                                   const RECT* given) {
    const int kind = layout.Get(layout::kGenerationBoxBorder);
    if (kind == 0) {
        HGDIOBJ old = SelectFont(dc, font);
        TextOut(dc, x, y, text, length, nullptr);
        RestoreObject(dc, old);
        return;
    }
    if (alignRight && font) x -= font->cellWidth;
    RECT box;
    if (given)
        box = *given;
    else
        GetLabelBox(font, x, y, text, length, false, !alignRight, &box, alignRight);
    // The double kinds: the outer figure, then the single kind 160 inside it.
    struct Outer {
        int kind;
        bool rounded;
        int pen;
        int inner;
    };
    // Kind 3, for example, draws a square figure with pen 50, shrinks the box by 160 on each side
    // and goes on as kind 2.
    static constexpr Outer kOuters[] = {
        {3, false, 50, 2}, {4, false, 100, 1}, {6, true, 100, 5}, {9, true, 50, 8}, {10, true, 100, 7}};
    int inner = kind;
    for (const Outer& o : kOuters)
        if (o.kind == kind) {
            Figure(dc, box, o.rounded, o.pen, false);
            box = Shrunk(box, 160);
            inner = o.inner;
        }
    COLORREF oldColour = ::GetTextColor(dc);
    switch (inner) {
    case 1:
        Figure(dc, box, false, 50, false);
        break;
    case 2:
        Figure(dc, box, false, 100, false);
        break;
    case 5:
        Figure(dc, box, true, 50, true);
        ::SetTextColor(dc, RGB(255, 255, 255));
        break;
    case 7:
        Figure(dc, box, true, 50, false);
        break;
    case 8:
        Figure(dc, box, true, 100, false);
        break;
    default:
        break;  // a kind without a figure still centres its text
    }
    HGDIOBJ old = SelectFont(dc, font);
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    // Both spacings are members that other drawing shares, so they are set to 100 for this label
    // only and put back after it.
    const std::uint8_t line = lineSpacingPercent, chars = charSpacingPercent;
    lineSpacingPercent = charSpacingPercent = 100;
    DrawTextInRect(dc, text, length, &box, kLabelTextFlags, nullptr);
    lineSpacingPercent = line;
    charSpacingPercent = chars;
    RestoreObject(dc, old);
    ::SetBkMode(dc, mode);
    ::SetTextColor(dc, oldColour);
}

void BookDocument::DrawInverseLabel(HDC dc, KFont* font, int x, int y, const wchar_t* text, int length, bool keepX,
                                    bool keepY, RECT* boxOut, bool columnBox) {
    RECT box;
    GetLabelBox(font, x, y, text, length, keepX, keepY, &box, columnBox);
    // The box is reported before dc is tested, so a null dc turns the call into a measurement.
    if (boxOut) *boxOut = box;
    if (!dc) return;
    // The filled figure lies 200 inside the outline, which leaves an open ring between the two.
    Figure(dc, Shrunk(box, 200), true, 100, true);
    Figure(dc, box, true, 100, false);
    const COLORREF oldColour = ::SetTextColor(dc, RGB(255, 255, 255));
    const int mode = ::SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectFont(dc, font);
    const std::uint8_t line = lineSpacingPercent, chars = charSpacingPercent;
    lineSpacingPercent = charSpacingPercent = 100;
    DrawTextInRect(dc, text, length, &box, kLabelTextFlags, nullptr);
    lineSpacingPercent = line;
    charSpacingPercent = chars;
    RestoreObject(dc, old);
    ::SetBkMode(dc, mode);
    ::SetTextColor(dc, oldColour);
}

// Returns the y below the column, whether drawn or only measured; with nothing to draw it returns
// 0, not y.
int BookDocument::DrawTitleColumn(HDC dc, KFont* font, int x1, int x2, int y, const wchar_t* text, int length,
                                  bool boxed, bool measureOnly) {
    if (!text || !*text || length == 0 || !font) return 0;
    if (length < 0) length = static_cast<int>(std::wcslen(text));
    if (measureOnly || !dc) {
        if (!boxed) return y + length * font->cellHeight;
        RECT box;
        GetLabelBox(font, x2, y, text, length, false, true, &box, true);
        return box.bottom;
    }
    const bool outline = outlineText;
    SetOutlineText(true);
    HGDIOBJ old = SelectFont(dc, font);
    int bottom;
    if (boxed) {
        RECT box;
        // The box is placed by the left edge of a centred cell, the plain column by its right
        // edge: between 1000 and 3000 a cell of 600 gives 1700 and 2300.
        DrawInverseLabel(dc, font, (x1 + x2 - font->cellWidth) / 2, y, text, length, false, true, &box, true);
        bottom = box.bottom;
    } else {
        bottom = DrawVerticalText(dc, (x1 + x2 + font->cellWidth) / 2, y, text, length);
    }
    RestoreObject(dc, old);
    SetOutlineText(outline);
    return bottom;
}

// Places a column by its lower end and returns its top; with nothing to draw the result is bottom
// itself, and a null dc only measures.
int BookDocument::DrawTitleColumnUp(HDC dc, KFont* font, int x1, int x2, int bottom, const wchar_t* text, int length,
                                    bool boxed) {
    if (!text || !*text || length == 0 || !font) return bottom;
    if (length < 0) length = static_cast<int>(std::wcslen(text));
    int top = bottom - length * font->cellHeight;
    // GetLabelBox adds the same amount to the height of a column box: 2 × 500 + 400 = 1400.
    if (boxed) top -= 1400;
    if (!dc) return top;
    HGDIOBJ old = SelectFont(dc, font);
    if (boxed)
        DrawInverseLabel(dc, font, (x1 + x2 - font->cellWidth) / 2, top, text, length, false, true, nullptr, true);
    else
        DrawVerticalText(dc, (x1 + x2 + font->cellWidth) / 2, top, text, length);
    RestoreObject(dc, old);
    return top;
}

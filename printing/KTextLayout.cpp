// Plain text in rectangles: Chinese line breaking, lines and columns.
#include "printing/LineBreaker.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace {

// The character classes of the line breaker, one bit each per code unit:
// the breaker asks for every character of every line, and a search of the
// lists each time was a tenth of a book's pagination.
enum CharClass : unsigned char { kNoLineStart = 1, kNoLineEnd = 2, kWord = 4, kSqueezable = 8 };

// One byte of class bits for each 16-bit code unit, 64 KB in all. The constructor fills it from
// the four character lists, so a lookup costs one array access.
struct ClassTable {
    unsigned char bits[65536] = {};
    ClassTable() {
        Mark(kNoLineStartChars, kNoLineStart);
        Mark(kNoLineEndChars, kNoLineEnd);
        Mark(kWordChars, kWord);
        Mark(kSqueezablePunctuation, kSqueezable);
    }
    // Adds the bit to those already there, so a character found in several lists keeps each of its
    // classes. The list must end in a zero, and the cast keeps the index inside the table.
    void Mark(const wchar_t* set, CharClass c) {
        for (; *set; ++set) bits[static_cast<std::uint16_t>(*set)] |= c;
    }
};

// The table is built by the first call and then kept for the rest of the program.
bool InClass(CharClass c, wchar_t ch) {
    static const ClassTable table;
    return (table.bits[static_cast<std::uint16_t>(ch)] & c) != 0;
}
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// The spaces that can form an indent. SqueezeLine and Justify step over them at the start of a
// line, so an indent keeps its width.
bool IsLeadingSpace(wchar_t c) { return c == 0x3000 || c == L' '; }

// Restores the DC's clipping at the end of a call.
class ClipScope {
public:
    // Without clipping m_dc stays null, and the destructor then has nothing to undo.
    ClipScope(HDC dc, const RECT* rect, bool clip) : m_dc(clip ? dc : nullptr) {
        if (m_dc) {
            // SaveDC must come before the clip changes. It keeps the whole DC state, so objects
            // and colours set later in the scope are put back as well.
            m_saved = ::SaveDC(m_dc);
            ::IntersectClipRect(m_dc, rect->left, rect->top, rect->right, rect->bottom);
        }
    }
    ~ClipScope() {
        if (m_dc) ::RestoreDC(m_dc, m_saved);
    }
    // A copy would restore the same saved state twice.
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    HDC m_dc;
    int m_saved = 0;
};

}  // namespace

bool IsNoLineStart(wchar_t c) { return InClass(kNoLineStart, c); }
bool IsNoLineEnd(wchar_t c) { return InClass(kNoLineEnd, c); }
bool IsWordChar(wchar_t c) { return InClass(kWord, c); }
// Used when walking back over a word, so that an opening bracket moves to the next line with the
// word behind it.
bool IsWordOrOpening(wchar_t c) { return IsWordChar(c) || IsNoLineEnd(c); }
// Used when reading ahead to the end of a word, so that closing marks stay attached to it.
bool IsWordOrClosing(wchar_t c) { return IsWordChar(c) || IsNoLineStart(c); }
bool IsSqueezable(wchar_t c) { return InClass(kSqueezable, c); }

// Steps over one line break at cur and returns its length in units, or 0 when the text is at its
// end or at another character.
int LineBreaker::ConsumeBreak() {
    if (remaining <= 0 || (*cur != L'\r' && *cur != L'\n')) return 0;
    const wchar_t first = *cur;
    int used = 1;
    // Two different break characters form one break, two equal ones form two: "\r\n" uses 2 units,
    // while "\n\n" uses 1 and leaves an empty line for the next call.
    if (remaining > 1 && (cur[1] == L'\r' || cur[1] == L'\n') && cur[1] != first) used = 2;
    cur += used;
    remaining -= used;
    return used;
}

// Appends characters from cur to the line for as long as they belong to the set, and returns how
// many it took. It does not look at the measure, so the line may come out too long and the caller
// has to squeeze it or move characters back.
int LineBreaker::TakeChars(CharSet set, int* units, int*& advances, int* extras) {
    int count = 0;
    while (remaining > 0 && set(*cur)) {
        Room(advances, *units);
        const int width = KTextRenderer::CharWidth(font, cur, 1);
        const int advance = AdvanceOf(width);
        advances[*units] = advance;
        // The part of the advance that goes beyond the character's own width.
        if (extras) extras[*units] = advance - width;
        ++*units;
        ++cur;
        --remaining;
        lineWidth += advance;
        ++count;
    }
    return count;
}

// Tries to fit a line that is too long by cutting into the blank space on the right of its glyphs.
// When it returns false, advances and lineWidth are unchanged, and callers rely on that to
// subtract the same advances when they move characters back.
bool LineBreaker::SqueezeLine(const wchar_t* first, int units, int* advances, int measure) {
    int overflow = lineWidth - measure;
    if (overflow <= 0) return true;
    int begin = 0;
    while (begin < units && IsLeadingSpace(first[begin])) ++begin;
    std::vector<int> bearing(static_cast<size_t>(units), 0);
    int last = -1, count = 0;
    for (int i = begin; i < units; ++i) {
        // A zero advance marks the second half of a surrogate pair, which has no width to give.
        if (advances[i] == 0) continue;
        // An overhanging glyph (negative bearing) has nothing to give.
        bearing[i] = std::max(0, KTextRenderer::RightBearing(font, first[i]));
        last = i;
        ++count;
    }
    if (last < 0) return false;
    // The blank right side of the last glyph may hang over the measure. It is only deducted here,
    // not taken from the advance, so lineWidth can still be larger than the measure after a
    // success.
    overflow -= bearing[last];
    if (overflow <= 0) return true;
    if (count <= 1) return false;
    // Classes in the order they give up their bearings: punctuation, other
    // characters, full-width characters.
    auto classOf = [&](int i) { return IsSqueezable(first[i]) ? 0 : (IsFullWidthClass(first[i]) ? 2 : 1); };
    int total = 0;
    for (int i = begin; i < last; ++i) total += bearing[i];
    // Checked before the first advance is changed, so a failed squeeze leaves no trace.
    if (total < overflow) return false;
    for (int cls = 0; cls < 3 && overflow > 0; ++cls) {
        int sum = 0, members = 0;
        for (int i = begin; i < last; ++i)
            if (advances[i] != 0 && bearing[i] > 0 && classOf(i) == cls) {
                sum += bearing[i];
                ++members;
            }
        if (members == 0) continue;
        // When a class has more than is needed, the surplus is handed back in equal shares,
        // rounded down so that the cut is never too small. Bearings 6 and 2 with an overflow of 5
        // leave a surplus of 3, so giveBack is 1 and the cuts are 5 and 1, together 6.
        const int giveBack = sum > overflow ? (sum - overflow) / members : 0;
        for (int i = begin; i < last; ++i)
            if (advances[i] != 0 && bearing[i] > 0 && classOf(i) == cls) {
                const int change = bearing[i] - giveBack;
                advances[i] -= change;
                lineWidth -= change;
            }
        // Drops to zero or below once this class was enough, which ends the loop before the next
        // class is touched.
        overflow -= sum;
    }
    return true;
}

// Widens the characters of a short line by one equal step so that its right edge comes close to
// the measure. Indent spaces, the first keepFirst characters and the last character get nothing.
void LineBreaker::Justify(const wchar_t* first, int units, int* advances, int measure, int keepFirst,
                          const unsigned char* kinds) {
    const int slack = measure - lineWidth;
    if (slack <= 0) return;
    int begin = 0;
    while (begin < units && IsLeadingSpace(first[begin])) ++begin;
    // Entries of kind 0xFF are not characters, and neither is the second half of a surrogate pair.
    // Counting them would make the step too small.
    auto isChar = [&](int i) {
        if (kinds && kinds[i] == 0xFF) return false;
        return !(IsLowSurrogate(first[i]) && i > 0 && advances[i] == 0);
    };
    // The characters that may take space: from the first visible one (after
    // a raised line's first characters), all but the last.
    int skipped = 0, spread = begin;
    while (spread < units && skipped < keepFirst) {
        if (isChar(spread)) ++skipped;
        ++spread;
    }
    int chars = 0, lastChar = -1;
    for (int i = spread; i < units; ++i)
        if (isChar(i)) {
            ++chars;
            lastChar = i;
        }
    if (chars <= 1) return;
    // A plain line without indent rounds the step down and may end short of the measure; other
    // lines round to nearest and may pass it. A slack of 5 over 3 gaps gives step 1 (3 added) in
    // the first case and step 2 (6 added) in the second.
    const int step =
        begin == 0 && !kinds ? slack / (chars - 1) : RoundScaled(static_cast<long double>(slack) / (chars - 1));
    if (step <= 0) return;
    for (int i = spread; i < lastChar; ++i)
        if (isChar(i) && advances[i] != 0) {
            advances[i] += step;
            lineWidth += step;
        }
}

// Decides what happens at the end of a full line and returns how many units must go back to the
// text, 0 for none. It may first append characters from cur to the line, so the result is counted
// from the new *units, not from the old length.
int LineBreaker::EndOfLineRules(const wchar_t* start, int* units, int*& advances, int last, bool keepsOne,
                                bool fitsLater, bool columns) {
    const int original = *units;
    const bool atEnd = last == original - 1;  // no run mark after the last character
    // An opening mark may not end a line, so it moves down, unless it is the line's only
    // character.
    if (atEnd && IsNoLineEnd(start[last]) && keepsOne) return 1;
    if (atEnd && IsWordChar(start[last]) && remaining > 0 && IsWordChar(*cur)) {
        // The measure cuts through a word: take in the rest of it with its closing marks and see
        // whether the line can be squeezed.
        const int taken = TakeForRules(IsWordOrClosing, units, advances);
        if (taken == 0 || SqueezeLine(start, *units, advances, maxWidth)) return 0;
        int j = original - 2;
        while (j >= 0 && !IsRunMark(j) && IsWordOrOpening(start[j])) --j;
        // The word began inside the line, so all of it goes back. With "中文ab" on the line and "cd"
        // taken, j stops at 1 and the result is 2 + (3 - 1) = 4, which leaves the two characters
        // before the word.
        if (j >= 0) return taken + (original - 1 - j);
        return fitsLater ? 0 : taken;  // one word longer than the line: cut at the measure
    }
    // In columns a breaker with a fitting step leaves the hung mark to it
    // (it squeezes against the column's own measure, raised or not).
    const int taken = TakeForRules(IsNoLineStart, units, advances);
    if (taken == 0 || (fitsLater && columns) || SqueezeLine(start, *units, advances, maxWidth)) return 0;
    // The marks go back together with the character before them, since they may not start the next
    // line. With 10 units and one mark taken that is 11 - 9 = 2. A line of one character keeps it
    // and returns only the marks.
    return original > 1 ? *units - last : taken;
}

// Takes the next line from the text, stores its advances and moves cur behind it. Returns the
// start of the line, or null at the end of the text; an empty line returns its start with *units
// at 0. Measuring skips only the justification, so it breaks lines at the same places as drawing.
const wchar_t* LineBreaker::NextLine(int* units, int* advances) {
    const wchar_t* start = cur;
    int n = 0;
    lineWidth = 0;
    bool atBreak = false;
    while (remaining > 0) {
        if (*cur == L'\r' || *cur == L'\n') {
            atBreak = true;
            break;
        }
        const int u = (remaining > 1 && *cur >= 0xD800 && *cur <= 0xDBFF) ? 2 : 1;
        const int width = KTextRenderer::CharWidth(font, cur, u);
        // The first character of a line is placed even when it is wider than
        // the measure: a line that placed nothing would end the text.
        if (n > 0 && lineWidth + width > maxWidth) break;
        const int advance = AdvanceOf(width);
        Room(advances, n);
        advances[n] = advance;
        // The pair's whole advance sits on its first unit. The zero is how the other methods
        // recognise the second one.
        if (u == 2) advances[n + 1] = 0;
        n += u;
        cur += u;
        remaining -= u;
        lineWidth += advance;
    }
    bool movedBack = false;
    if (atBreak) {
        ConsumeBreak();
    } else if (remaining > 0 && n > 0) {
        int back = EndOfLineRules(start, &n, advances, n - 1, n > 1, false, false);
        // Never cut between the halves of a surrogate pair: take the first half back too.
        if (back > 0 && back < n && IsLowSurrogate(start[n - back])) ++back;
        // Moving back never empties the line (at least one character a line).
        if (back > 0 && back < n) {
            for (int i = n - back; i < n; ++i) lineWidth -= advances[i];
            n -= back;
            // The line's units lie side by side in the text, also those taken by the rules, so
            // stepping cur back is enough to give them to the next line.
            cur -= back;
            remaining += back;
            movedBack = true;
        }
        // A break right behind a full line belongs to that line; left in place, it would produce
        // an extra empty line.
        if (!movedBack && ConsumeBreak() > 0) atBreak = true;
    }
    *units = n;
    // Only lines cut by the measure are justified. The last line of a paragraph keeps its natural
    // width.
    if (!measureOnly && n > 1 && (movedBack || (!atBreak && remaining > 0))) Justify(start, n, advances, maxWidth);
    return cur != start ? start : nullptr;
}

// Returns the number of units used up, breaks included, so a caller can go on with the rest of the
// text in another rectangle. It returns 0 with a zero size when there is nothing to lay out or the
// current font cannot measure.
int KTextRenderer::DrawTextInRect(HDC dc, const wchar_t* text, int length, const RECT* rect, unsigned flags,
                                  int size[2]) {
    if (size) size[0] = size[1] = 0;
    if (!text || !rect) return 0;
    if (length < 1) length = static_cast<int>(wcslen(text));
    if (length == 0 || !currentFont || !currentFont->measureDC) return 0;
    if (!dc) flags |= kTextMeasureOnly;
    // Lives until the drawing below has returned, so the outline brush is already deselected when
    // the DC is restored.
    ClipScope clip(dc, rect, (flags & (kTextNoClip | kTextMeasureOnly)) == 0);
    return IsVerticalFont(currentFont) ? DrawTextColumns(dc, text, length, rect, flags, size)
                                       : DrawTextLines(dc, text, length, rect, flags, size);
}

int KTextRenderer::DrawTextLines(HDC dc, const wchar_t* text, int length, const RECT* rect, unsigned flags,
                                 int size[2]) {
    KFont* font = currentFont;
    const bool measure = (flags & kTextMeasureOnly) != 0;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    LineBreaker breaker(font, text, length, width, charSpacingPercent, measure);
    LineBuffer buffer;
    buffer.Reserve(std::min(length, 1024));
    // The breaker works on this buffer itself, so its data pointer is fetched anew after each
    // NextLine call and not kept.
    breaker.lineBuffer = &buffer;
    OutlineBrush brush(dc);
    // The order of the test matters: dc may be null when measuring and must not reach UsesOutline.
    OutlineBrush* outline = (!measure && UsesOutline(dc)) ? &brush : nullptr;
    auto placeX = [&](int lineWidth) -> int {
        switch (flags & 3) {
        case 1:
            return rect->left + (width - lineWidth) / 2;
        case 2:
            return rect->right - lineWidth;
        default:
            return static_cast<int>(rect->left);
        }
    };
    // The single-line flag wins over the multi-line flag, and having neither also means a single
    // line.
    const bool single = (flags & kTextSingleLine) != 0 || (flags & kTextMultiLine) == 0;
    if (single) {
        int units = 0;
        const wchar_t* line = breaker.NextLine(&units, buffer.advances.data());
        if (!line) return 0;
        if (!measure) {
            int y = rect->top;
            if (flags & kTextMiddle)
                y = rect->top + (height - font->cellHeight) / 2;
            else if (flags & kTextBottom)
                y = rect->bottom - font->cellHeight;
            DrawGlyphs(dc, placeX(breaker.lineWidth), y, line, units, buffer.advances.data(), font, font->deviceFont,
                       outline);
        }
        if (size) {
            size[0] = breaker.lineWidth;
            size[1] = font->cellHeight;
        }
        return static_cast<int>(breaker.cur - text);
    }
    const int pitch = GetLinePitch(font);
    int y = rect->top, widest = 0, lines = 0;
    // A line is started only if its whole cell fits. With a height of 100, a cell of 20 and a
    // pitch of 30, lines start at 0, 30 and 60; one at 90 would end at 110.
    while (rect->bottom >= y + font->cellHeight) {
        int units = 0;
        const wchar_t* line = breaker.NextLine(&units, buffer.advances.data());
        if (!line) break;
        // An empty line draws nothing but still takes up its pitch.
        if (!measure && units > 0)
            DrawGlyphs(dc, placeX(breaker.lineWidth), y, line, units, buffer.advances.data(), font, font->deviceFont,
                       outline);
        if (breaker.lineWidth > widest) widest = breaker.lineWidth;
        ++lines;
        y += pitch;
    }
    // Removes the gap below the last line: in the example above the height goes from 90 to 80.
    if (trimLastLine && lines > 0) y += font->cellHeight - pitch;
    if (size) {
        size[0] = widest;
        size[1] = y - rect->top;
    }
    return static_cast<int>(breaker.cur - text);
}

int KTextRenderer::DrawTextColumns(HDC dc, const wchar_t* text, int length, const RECT* rect, unsigned flags,
                                   int size[2]) {
    KFont* font = currentFont;
    const bool measure = (flags & kTextMeasureOnly) != 0;
    const int height = rect->bottom - rect->top;
    // Down a column the measure is the rectangle's height, so lineWidth here is a column's length.
    LineBreaker breaker(font, text, length, height, charSpacingPercent, measure);
    LineBuffer buffer;
    buffer.Reserve(std::min(length, 1024));
    breaker.lineBuffer = &buffer;
    OutlineBrush brush(dc);
    OutlineBrush* outline = (!measure && UsesOutline(dc)) ? &brush : nullptr;
    auto placeY = [&](int columnLength) -> int {
        if (flags & kTextMiddle) return rect->top + (height - columnLength) / 2;
        if (flags & kTextBottom) return rect->bottom - columnLength;
        return static_cast<int>(rect->top);
    };
    auto drawColumn = [&](int x, int y, const wchar_t* line, int units) {
        for (int i = 0; i < units;) {
            // A pair is drawn in one call, and only if NextLine marked its second unit with a zero
            // advance.
            const int u =
                (i + 1 < units && buffer.advances[i + 1] == 0 && line[i] >= 0xD800 && line[i] <= 0xDBFF) ? 2 : 1;
            DrawVerticalChar(dc, x, y, line + i, u, font, nullptr, outline);
            y += buffer.advances[i] + (u == 2 ? buffer.advances[i + 1] : 0);
            i += u;
        }
    };
    const bool single = (flags & kTextSingleLine) != 0 || (flags & kTextMultiLine) == 0;
    if (single) {
        int units = 0;
        const wchar_t* line = breaker.NextLine(&units, buffer.advances.data());
        if (!line) return 0;
        if (!measure) {
            int x = rect->left;
            if ((flags & 3) == 1)
                x = (rect->left + rect->right - font->cellWidth) / 2;
            else if ((flags & 3) == 2)
                x = rect->right - font->cellWidth;
            drawColumn(x, placeY(breaker.lineWidth), line, units);
        }
        if (size) {
            size[0] = font->cellWidth;
            size[1] = breaker.lineWidth;
        }
        return static_cast<int>(breaker.cur - text);
    }
    // Both edges are moved left by one cell width, because x is the left side of a column. The
    // first column therefore ends at rect->right, and the following ones go leftwards.
    const int shiftedLeft = rect->left - font->cellWidth, shiftedRight = rect->right - font->cellWidth;
    const int pitch = GetLinePitch(font);
    int x = shiftedRight, longest = 0, columns = 0;
    while (x - font->cellHeight >= shiftedLeft) {
        int units = 0;
        const wchar_t* line = breaker.NextLine(&units, buffer.advances.data());
        if (!line) break;
        if (!measure && units > 0) drawColumn(x, placeY(breaker.lineWidth), line, units);
        if (breaker.lineWidth > longest) longest = breaker.lineWidth;
        ++columns;
        x -= pitch;
    }
    if (trimLastLine && columns > 0) x += pitch - font->cellHeight;
    if (size) {
        // The distance x has travelled is the width used: three columns with a pitch of 30 give
        // 90.
        size[0] = shiftedRight - x;
        size[1] = longest;
    }
    return static_cast<int>(breaker.cur - text);
}

// Text with format runs: the run state, the formatted line breaker, and
// lines and columns drawn with it.
#include "printing/FormatRun.h"

#include <algorithm>
#include <cwchar>

namespace {

bool IsMarkUnit(wchar_t c) { return c == kRunOpenMark || c == kRunCloseMark; }
bool IsVisible(wchar_t c) { return c != L' ' && c != 0x3000; }
bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

// --- RunState ---------------------------------------------------------------

int RunState::LineSize(KFont* f) const {
    if (!f) return 0;
    return f->verticalFont ? f->cellWidth : f->cellHeight;
}

// Records the starting formats but does not apply the open runs: they are copied to the stack and
// take effect in ApplyOpenRuns, which has to follow. A null target makes a state that measures
// without touching a device.
void RunState::Init(HDC target, KFont* base, const std::vector<const FormatRun*>& openRuns, const FormatRun* all,
                    int count, int spacing, bool centred) {
    dc = target;
    baseFont = base;
    font = base;
    align = kRunAlignLeft;
    position = defaultPosition = centred ? kRunPositionCentre : 0;
    pitch = LineSize(base);
    lineSpacing = baseLineSpacing = spacing;
    upper = raise = alignClosed = false;
    runs = all;
    runCount = count;
    stack = openRuns;
}

void RunState::SetFontOf(const FormatRun* run) {
    KFont* next = run ? run->font : baseFont;
    if (!next) next = baseFont;
    font = next;
    upper = run && (run->flags & kRunUpperFont) != 0;
    pitch = LineSize(font);
    if (dc && font) {
        HGDIOBJ replaced = ::SelectObject(dc, font->deviceFont);
        // The first object replaced is the caller's font; later ones are fonts this state selected
        // itself, so they are not saved.
        if (!savedFont) savedFont = replaced;
    }
}

void RunState::ApplyRun(const FormatRun& run) {
    const uint32_t f = run.flags;
    if (f & kRunAlignMask) align = f & kRunAlignMask;
    if (f & kRunInlineAlign) align |= kRunInlineAlign;
    if (f & kRunPositionMask) position = f & kRunPositionMask;
    if (f & kRunRaise) raise = true;
    if (f & kRunLineSpacing) lineSpacing = run.lineSpacing;
    if (dc) {
        if (f & kRunTextColor) {
            const COLORREF old = ::SetTextColor(dc, run.textColor);
            // A value of -1 means that nothing is saved yet. Later changes must not overwrite it,
            // or Restore would bring back a run's colour in place of the caller's.
            if (savedTextColor == static_cast<COLORREF>(-1)) savedTextColor = old;
        }
        if (f & kRunBackColor) {
            const COLORREF old = ::SetBkColor(dc, run.backColor);
            const int mode = ::SetBkMode(dc, OPAQUE);
            if (savedBackColor == static_cast<COLORREF>(-1)) savedBackColor = old;
            if (savedBkMode < 0) savedBkMode = mode;
        }
    }
    if (f & (kRunFont | kRunUpperFont)) SetFontOf(&run);
}

void RunState::ApplyOpenRuns() {
    // Outermost first, so that an inner run overrides the outer ones. The runs are on the stack
    // already and are not pushed again.
    for (const FormatRun* run : stack) ApplyRun(*run);
}

const FormatRun* RunState::RunOfMark(const wchar_t* at, int remaining) const {
    if (remaining < 2 || !IsMarkUnit(at[0])) return nullptr;
    const uint16_t code = at[1];
    for (int i = 0; i < runCount; ++i)
        if (runs[i].firstCode <= code && code <= runs[i].lastCode) return &runs[i];
    return nullptr;
}

bool RunState::IsOpen(const FormatRun* run) const { return std::find(stack.begin(), stack.end(), run) != stack.end(); }

// Tells whether an opening mark formats a whole line: raise, line spacing, or an alignment that is
// not inline. It reads at[1] without a length, so the caller must have checked that both units are
// there, as BreakLines does with RunOfMark.
bool RunState::IsLineMark(const wchar_t* at, bool* raises) const {
    if (at[0] != kRunOpenMark) return false;
    const FormatRun* run = RunOfMark(at, 2);
    if (!run) return false;
    const uint32_t f = run->flags;
    if (raises) *raises = (f & kRunRaise) != 0;
    return (f & (kRunRaise | kRunLineSpacing)) != 0 || ((f & kRunAlignMask) != 0 && (f & kRunInlineAlign) == 0);
}

// True means that the mark was recognised, also when it closes a run that is not open and so
// changes nothing. alignClosed speaks of the latest mark alone; BreakLines reads it right after
// the call.
bool RunState::ApplyMark(const wchar_t* at) {
    const FormatRun* run = RunOfMark(at, 2);
    if (!run) return false;
    alignClosed = false;
    if (at[0] == kRunOpenMark) {
        ApplyRun(*run);
        stack.push_back(run);
        return true;
    }
    // Searching from the top closes the innermost opening of a run that was opened twice, and lets
    // runs close in another order than they were opened.
    for (size_t i = stack.size(); i-- > 0;)
        if (stack[i] == run) {
            stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(i));
            // The run has to be off the stack first, because RevertRun finds the formats now in
            // force by looking at what is left there.
            RevertRun(run->flags);
            if (run->flags & (kRunAlignMask | kRunInlineAlign)) alignClosed = true;
            break;
        }
    return true;
}

// Recomputes the formats the closed run had set, each from the nearest run still open that sets
// it, or else from the default. With a red run opened before a blue one, closing the red one
// leaves the text blue.
void RunState::RevertRun(uint32_t closed) {
    auto nearest = [&](uint32_t mask) -> const FormatRun* {
        for (size_t i = stack.size(); i-- > 0;)
            if (stack[i]->flags & mask) return stack[i];
        return nullptr;
    };
    if (closed & (kRunAlignMask | kRunInlineAlign)) {
        const FormatRun* a = nearest(kRunAlignMask);
        align = a ? (a->flags & kRunAlignMask) : kRunAlignLeft;
        if (nearest(kRunInlineAlign)) align |= kRunInlineAlign;
    }
    if (closed & kRunPositionMask) {
        const FormatRun* p = nearest(kRunPositionMask);
        position = p ? (p->flags & kRunPositionMask) : defaultPosition;
    }
    if (closed & kRunRaise) raise = nearest(kRunRaise) != nullptr;
    if (closed & kRunLineSpacing) {
        const FormatRun* s = nearest(kRunLineSpacing);
        lineSpacing = s ? s->lineSpacing : baseLineSpacing;
    }
    if (dc && (closed & kRunTextColor)) {
        const FormatRun* t = nearest(kRunTextColor);
        if (t)
            ::SetTextColor(dc, t->textColor);
        else if (savedTextColor != static_cast<COLORREF>(-1))
            ::SetTextColor(dc, savedTextColor);
    }
    if (dc && (closed & kRunBackColor)) {
        const FormatRun* b = nearest(kRunBackColor);
        if (b) {
            ::SetBkColor(dc, b->backColor);
            ::SetBkMode(dc, OPAQUE);
        } else {
            if (savedBackColor != static_cast<COLORREF>(-1)) ::SetBkColor(dc, savedBackColor);
            if (savedBkMode >= 0) ::SetBkMode(dc, savedBkMode);
        }
    }
    if (closed & (kRunFont | kRunUpperFont)) SetFontOf(nearest(kRunFont | kRunUpperFont));
}

void RunState::Restore() {
    if (!dc) return;
    if (savedBackColor != static_cast<COLORREF>(-1)) ::SetBkColor(dc, savedBackColor);
    if (savedBkMode >= 0) ::SetBkMode(dc, savedBkMode);
    if (savedTextColor != static_cast<COLORREF>(-1)) ::SetTextColor(dc, savedTextColor);
    if (savedFont) ::SelectObject(dc, savedFont);
    savedBackColor = savedTextColor = static_cast<COLORREF>(-1);
    savedBkMode = -1;
    savedFont = nullptr;
}

// --- RunLineBreaker ---------------------------------------------------------

RunLineBreaker::RunLineBreaker(KFont* baseFont, const wchar_t* text, int length, int measure, int charSpacing,
                               bool measureOnly, bool isVertical, RunState& state, int raiseAmount)
    : LineBreaker(baseFont, text, length, measure, charSpacing, measureOnly),
      vertical(isVertical),
      m_state(state),
      m_baseFont(baseFont),
      m_raiseAmount(raiseAmount) {
    buffer.Reserve(std::min(length, 1024));
}

// Appends units as long as the set accepts them, without regard to the measure: the caller then
// squeezes the line or gives units back. Upper characters advance by their bare width; for the
// others extras keeps the spacing, so that it can be left out behind the last character.
int RunLineBreaker::TakeRunChars(CharSet set, int* units) {
    int count = 0;
    while (remaining > 0 && set(*cur)) {
        const int width = KTextRenderer::CharWidth(m_state.font, cur, 1);
        const int advance = m_state.upper ? width : AdvanceOf(width);
        buffer.Room(*units);
        buffer.advances[*units] = advance;
        buffer.extras[*units] = advance - width;
        buffer.kinds[*units] = m_state.upper ? 1 : 0;
        ++*units;
        ++cur;
        --remaining;
        lineWidth += advance;
        ++count;
    }
    return count;
}

// Gives the last units of the line back to the text, with their widths. A count that would take
// the whole line is ignored.
void RunLineBreaker::MoveBack(const wchar_t* start, int* units, int count) {
    if (count <= 0 || count >= *units) return;
    // A cut in front of the second half of a surrogate pair moves one unit further back: with 5
    // units and a count of 1, a pair in units 3 and 4 makes the count 2.
    if (start[*units - count] >= 0xDC00 && start[*units - count] <= 0xDFFF && *units - count > 0) ++count;
    for (int i = *units - count; i < *units; ++i) lineWidth -= buffer.advances[i];
    *units -= count;
    cur -= count;
    remaining += count;
    m_movedBack = true;
}

// Breaks one line in stages: units are taken until the measure is full or a break or mark ends the
// line; the end is then moved to suit marks, words and punctuation; what is still too long is
// squeezed or cut; and the format state is rebuilt if units went back. The units reported include
// marks but not the line break.
const wchar_t* RunLineBreaker::BreakLines(int* units, bool* raised) {
    const wchar_t* start = cur;
    const RunState atStart = m_state;
    m_movedBack = false;
    int* advances = buffer.advances.data();
    int* extras = buffer.extras.data();
    unsigned char* kinds = buffer.kinds.data();
    // The arrays grow as the line needs them.
    auto refresh = [&]() {
        advances = buffer.advances.data();
        extras = buffer.extras.data();
        kinds = buffer.kinds.data();
    };
    auto room = [&](int at) {
        if (buffer.Room(at)) refresh();
    };
    int n = 0, visible = 0;
    lineWidth = 0;
    lineHeight = 0;
    *raised = m_state.raise;
    int measure = maxWidth + (vertical && m_state.raise ? m_raiseAmount : 0);
    lineAlign = m_state.align & kRunAlignMask;
    bool atBreak = false, atMark = false, upperSeen = false, cut = false;
    font = m_state.font;
    while (remaining > 0) {
        const wchar_t c = *cur;
        if (c == L'\r' || c == L'\n') {
            atBreak = true;
            break;
        }
        if (m_state.RunOfMark(cur, remaining)) {
            bool raises = false;
            if (m_state.IsLineMark(cur, &raises)) {
                // A line mark behind text is left unread and becomes the start of the next line;
                // at the start of a line it formats that line. With AB, a right-align mark and CD,
                // the first line is AB and the second holds the mark and CD.
                if (visible > 0) {
                    atMark = true;
                    break;
                }
                if (raises && vertical) {
                    measure = maxWidth + m_raiseAmount;
                    *raised = true;
                }
            }
            m_state.ApplyMark(cur);
            room(n);
            // A mark keeps two entries, of no width and of kind 0xFF, so that buffer and text
            // share their indexes and later loops can tell marks from characters.
            advances[n] = advances[n + 1] = 0;
            extras[n] = extras[n + 1] = 0;
            kinds[n] = kinds[n + 1] = 0xFF;
            n += 2;
            cur += 2;
            remaining -= 2;
            if (m_state.alignClosed) {
                // The end of an aligned run also ends its line, and a line break right behind the
                // mark belongs to that same end.
                atMark = true;
                ConsumeBreak();
                break;
            }
            // An inline alignment opened behind text leaves the alignment of the line alone;
            // WalkLine places the characters of a right-aligned one by itself.
            if (!((m_state.align & kRunInlineAlign) && visible > 0)) lineAlign = m_state.align & kRunAlignMask;
            continue;
        }
        const int u = (remaining > 1 && IsHigh(c)) ? 2 : 1;
        const int width = KTextRenderer::CharWidth(m_state.font, cur, u);
        const int advance = m_state.upper ? width : AdvanceOf(width);
        bool endAfter = false;
        // The test uses the bare width, because spacing behind the last character may stick out.
        // With 90 of 100 filled, a character 10 wide with an advance of 12 still fits; lineWidth
        // becomes 102, and the 2 are taken off at the end. Upper characters do not end a line
        // here.
        if (!m_state.upper && lineWidth + width > measure) {
            if (!vertical && upperSeen)
                endAfter = true;
            else if (visible > 0 || lineWidth > 0)
                break;
            // else: the first character of a line is placed even when wider than the measure
        }
        room(n);
        advances[n] = advance;
        extras[n] = advance - width;
        kinds[n] = m_state.upper ? 1 : 0;
        if (u == 2) {
            advances[n + 1] = extras[n + 1] = 0;
            kinds[n + 1] = kinds[n];
        }
        if (m_state.upper) upperSeen = true;
        n += u;
        cur += u;
        remaining -= u;
        lineWidth += advance;
        if (IsVisible(c)) ++visible;
        lineHeight = std::max(lineHeight, m_state.pitch);
        if (endAfter) {
            cut = true;
            break;
        }
    }

    if (atBreak) {
        ConsumeBreak();
    } else if (n > 0 && !atMark) {
        if (remaining > 0 && !m_state.stack.empty()) {
            // No line ends on an opening mark of the innermost open run...
            while (n > 2 && kinds[n - 1] == 0xFF && start[n - 2] == kRunOpenMark && !m_state.stack.empty() &&
                   m_state.RunOfMark(start + n - 2, 2) == m_state.stack.back()) {
                // The mark goes on to the line whose text it formats. Popping the stack does not
                // take back the font or the other formats, which is left to the replay below.
                n -= 2;
                cur -= 2;
                remaining += 2;
                m_state.stack.pop_back();
                m_movedBack = true;
            }
            // ...and none begins with a closing mark of an open run.
            while (remaining >= 2 && cur[0] == kRunCloseMark && m_state.RunOfMark(cur, remaining) &&
                   m_state.IsOpen(m_state.RunOfMark(cur, remaining))) {
                m_state.ApplyMark(cur);
                room(n);
                advances[n] = advances[n + 1] = extras[n] = extras[n + 1] = 0;
                kinds[n] = kinds[n + 1] = 0xFF;
                n += 2;
                cur += 2;
                remaining -= 2;
            }
        }
        int appended = 0;
        if (remaining > 0 && visible > 0) {
            int last = n - 1;
            while (last >= 0 && kinds[last] == 0xFF) --last;
            font = m_state.font;
            if (last == n - 1 && IsNoLineEnd(start[last]) && visible > 1) {
                MoveBack(start, &n, 1);
                cut = true;
            } else if (last == n - 1 && IsWordChar(start[last]) && IsWordChar(*cur)) {
                const int original = n;
                appended = TakeRunChars(IsWordOrClosing, &n);
                refresh();
                if (appended > 0 && !SqueezeLine(start, n, advances, maxWidth)) {
                    // The squeezed line cannot hold the word, so it goes back whole. In "see book"
                    // broken behind "bo", original is 6 and 2 units were appended; j stops at the
                    // blank, index 3, so 2 + (6 - 1 - 3) = 4 units return and "see " stays. A word
                    // that reaches back to the line's start gives j = -1 and is left to the
                    // fitting below.
                    int j = original - 2;
                    while (j >= 0 && kinds[j] != 0xFF && IsWordOrOpening(start[j])) --j;
                    if (j >= 0) {
                        MoveBack(start, &n, appended + (original - 1 - j));
                        appended = 0;
                    }
                }
                cut = true;
            } else {
                // Closing punctuation hangs on the line, also behind the marks
                // that end it; in lines it goes back with the character before
                // it (and those marks) when squeezing does not make room, in
                // columns the fitting below moves the two together.
                const int original = n;
                const int taken = TakeRunChars(IsNoLineStart, &n);
                refresh();
                // n - last counts the character at last, the marks behind it and the punctuation
                // just taken: A, B and a full stop give n = 3 and last = 1, so 2 units return and
                // A stays. If the line was a single unit, just the punctuation goes back.
                if (taken > 0 && !vertical && !SqueezeLine(start, n, advances, maxWidth))
                    MoveBack(start, &n, original > 1 ? n - last : taken);
                cut = true;
            }
        } else if (remaining > 0) {
            cut = true;
        }
        // Fitting: units leave from the end while the line is still too long,
        // never the line's only character.
        for (;;) {
            int last = n - 1;
            while (last >= 0 && kinds[last] == 0xFF) --last;
            // The spacing behind the last character does not count against the measure.
            // SqueezeLine is tried again after each removal, as the shorter line may now be
            // squeezed into place.
            if (last < 0 || lineWidth - extras[last] <= measure || SqueezeLine(start, n, advances, measure)) break;
            // From here first is moved back to the start of what must leave together: a surrogate
            // pair, a group of upper characters, punctuation with the character before it, and
            // marks directly in front.
            int first = last;
            if (first > 0 && advances[first] == 0 && IsHigh(start[first - 1])) --first;
            if (kinds[last] == 1)
                while (first > 0 && kinds[first - 1] == 1) --first;
            // Closing punctuation never begins a line: a mark that has to go
            // (hung in a column and not squeezed) takes the character before it.
            while (kinds[first] != 0xFF && IsNoLineStart(start[first])) {
                int previous = first - 1;
                while (previous >= 0 && kinds[previous] == 0xFF) --previous;
                if (previous < 0) break;
                if (previous > 0 && advances[previous] == 0 && IsHigh(start[previous - 1])) --previous;
                first = previous;
            }
            while (first >= 2 && kinds[first - 1] == 0xFF) first -= 2;
            // If no character would be left in front of first, the piece stays although it is too
            // long, so that the line still takes some text with it.
            int before = 0;
            for (int i = 0; i < first; ++i)
                if (kinds[i] != 0xFF) ++before;
            if (before == 0) break;
            MoveBack(start, &n, n - first);
            cut = true;
        }
        // A word end or punctuation taken in above may have brought cur up to a line break. Left
        // behind, the break would make an empty line of its own.
        if (remaining > 0 && (*cur == L'\r' || *cur == L'\n')) ConsumeBreak();
    }

    // The format at the line's end follows from the units the line kept
    // (the measuring state ran ahead when units went back).
    if (m_movedBack) {
        std::vector<const FormatRun*> keep;
        // ApplyMark cannot be undone step by step, so the marks the line kept are applied afresh
        // to a copy of the state at its start. The measuring state has no device, so this selects
        // nothing.
        RunState replay = atStart;
        for (int i = 0; i < n; ++i)
            if (kinds[i] == 0xFF && IsMarkUnit(start[i]) && i + 1 < n && kinds[i + 1] == 0xFF) {
                replay.ApplyMark(start + i);
                ++i;
            }
        m_state = replay;
    }
    int last = n - 1;
    while (last >= 0 && kinds[last] == 0xFF) --last;
    if (last >= 0) lineWidth -= extras[last];
    if (!measureOnly && (cut || (!atBreak && !atMark && remaining > 0))) {
        int chars = 0;
        for (int i = 0; i < n; ++i)
            if (kinds[i] != 0xFF && !(advances[i] == 0 && i > 0 && IsHigh(start[i - 1]))) ++chars;
        if (chars > 1) Justify(start, n, advances, measure, *raised ? 2 : 0, kinds);
    }
    *units = n;
    // A line that is just a break returns its start with 0 units. Null means that cur did not
    // move, as at the end of the text.
    return cur != start ? start : nullptr;
}

// --- drawing ----------------------------------------------------------------

namespace {

// A short fingerprint of the characters just before `at`: a replay is
// continued only over the text it was made from.
uint32_t TailPrint(const wchar_t* text, int at) {
    uint32_t h = 2166136261u;
    for (int i = at > 64 ? at - 64 : 0; i < at; ++i) h = (h ^ static_cast<uint16_t>(text[i])) * 16777619u;
    return h;
}

}  // namespace

// The list returned is the renderer's own and is changed by the next call; its entries point into
// the caller's run array. An earlier start cannot be resumed, because closed runs are gone from
// the list, so the text is read from its beginning again.
const std::vector<const FormatRun*>& KTextRenderer::OpenRunsAt(const wchar_t* text, int length, int start,
                                                               const FormatRun* runs, int runCount) {
    RunReplay& r = m_replay;
    // Setting a text page by page asks for later and later starts: go on from
    // the last replay of the same text instead of reading it from its start.
    const bool resume = r.text == text && r.length == length && r.runs == runs && r.runCount == runCount &&
                        r.next <= start && r.tail == TailPrint(text, r.next);
    if (!resume) {
        r.text = text;
        r.length = length;
        r.runs = runs;
        r.runCount = runCount;
        r.next = 0;
        r.open.clear();
    }
    // An opening mark pushes every run whose range holds its code, a closing
    // mark removes them.
    int i = r.next;
    for (; i + 1 < start; ++i) {
        if (!IsMarkUnit(text[i])) continue;
        const uint16_t code = text[i + 1];
        bool matched = false;
        for (int k = 0; k < runCount; ++k) {
            if (runs[k].firstCode > code || code > runs[k].lastCode) continue;
            matched = true;
            if (text[i] == kRunOpenMark)
                r.open.push_back(&runs[k]);
            else
                r.open.erase(std::remove(r.open.begin(), r.open.end(), &runs[k]), r.open.end());
        }
        // The code unit is skipped, so that it is not taken for a mark itself. i ends at start
        // when a mark ends there and otherwise at start - 1; that unit is looked at again next
        // time, as it may begin a mark.
        if (matched) ++i;
    }
    r.next = i;
    r.tail = TailPrint(text, i);
    return r.open;
}

// Draws or measures what fits in the rectangle and returns the number of units used, so start plus
// the result is where the next page goes on. A length of 0 or less means that the text is
// zero-terminated. size receives width and height, and is 0, 0 when there is nothing to set.
int KTextRenderer::DrawFormattedText(HDC dc, const wchar_t* text, int length, int start, const RECT* rect,
                                     const FormatRun* runs, int runCount, unsigned flags, int size[2]) {
    if (size) size[0] = size[1] = 0;
    if (!text || !rect) return 0;
    if (start < 0) start = 0;
    if (length <= 0) length = static_cast<int>(wcslen(text));
    if (start >= length || !currentFont || !currentFont->measureDC) return 0;
    if (!dc) flags |= kTextMeasureOnly;
    // A text continued on another page resumes with the formats open there.
    static const std::vector<const FormatRun*> kNone;
    const std::vector<const FormatRun*>& open =
        start > 1 && runs && runCount > 0 ? OpenRunsAt(text, length, start, runs, runCount) : kNone;
    const bool clip = (flags & (kTextNoClip | kTextMeasureOnly)) == 0;
    int saved = 0;
    if (clip) {
        saved = ::SaveDC(dc);
        ::IntersectClipRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    }
    const FormatRun* const* stack = open.empty() ? nullptr : open.data();
    const int result = IsVerticalFont(currentFont)
                           ? DrawRunColumns(dc, text + start, length - start, rect, runs, runCount, stack,
                                            static_cast<int>(open.size()), flags, size)
                           : DrawRunLines(dc, text + start, length - start, rect, runs, runCount, stack,
                                          static_cast<int>(open.size()), flags, size);
    if (clip) ::RestoreDC(dc, saved);
    return result;
}

namespace {

// Two states, because the breaker has read a line to its end, marks included, before its first
// character is drawn. The drawing state follows when WalkLine passes the same marks.
struct RunDrawing {
    RunState measuring;
    RunState drawing;
};

void InitStates(RunDrawing& states, HDC dc, KFont* base, const FormatRun* runs, int runCount,
                const FormatRun* const* stack, int depth, int spacing, bool centred, bool measure) {
    std::vector<const FormatRun*> open;
    if (stack) open.assign(stack, stack + depth);
    states.measuring.Init(nullptr, base, open, runs, runCount, spacing, centred);
    states.measuring.ApplyOpenRuns();
    states.drawing.Init(measure ? nullptr : dc, base, open, runs, runCount, spacing, centred);
    states.drawing.ApplyOpenRuns();
}

// The next line when fits(its height) holds; otherwise the breaker and its
// measuring state are put back to before the line and null is returned.
template <class Fits>
const wchar_t* NextFittingLine(RunLineBreaker& breaker, RunState& measuring, int* units, bool* raised, Fits fits) {
    const wchar_t* before = breaker.cur;
    const int beforeRemaining = breaker.remaining;
    const RunState beforeState = measuring;
    const wchar_t* line = breaker.BreakLines(units, raised);
    if (line && !fits(breaker.lineHeight)) {
        // The callers report how far cur has come, so it must stand at the line that did not fit
        // for the next page to begin with it.
        breaker.cur = before;
        breaker.remaining = beforeRemaining;
        measuring = beforeState;
        return nullptr;
    }
    return line;
}

// Walks a broken line in drawing order: marks switch the drawing state, and
// each character (a surrogate pair as one) goes to draw(index, units, place)
// with its place along the line, from `along`; an inline right-aligned run
// ends at farEdge.
template <class Draw>
void WalkLine(const RunLineBreaker& breaker, const wchar_t* line, int units, RunState& drawing, int along, int farEdge,
              Draw draw) {
    const LineBuffer& b = breaker.buffer;
    int drawn = 0;
    for (int i = 0; i < units;) {
        if (b.kinds[i] == 0xFF) {
            drawing.ApplyMark(line + i);
            i += 2;
            continue;
        }
        // The place is counted back from the far edge: with farEdge 500, lineWidth 120 and 50
        // already drawn, the next character goes to 430 and the remaining 70 end at 500. The text
        // before the run keeps its place.
        if ((drawing.align & kRunInlineAlign) && (drawing.align & kRunAlignRight))
            along = farEdge - breaker.lineWidth + drawn;
        const int u = (i + 1 < units && IsHigh(line[i]) && b.advances[i + 1] == 0) ? 2 : 1;
        draw(i, u, along);
        const int step = b.advances[i] + (u == 2 ? b.advances[i + 1] : 0);
        along += step;
        drawn += step;
        i += u;
    }
}

}  // namespace

int KTextRenderer::DrawRunLines(HDC dc, const wchar_t* text, int length, const RECT* rect, const FormatRun* runs,
                                int runCount, const FormatRun* const* stack, int depth, unsigned flags, int size[2]) {
    KFont* base = currentFont;
    const bool measure = (flags & kTextMeasureOnly) != 0;
    RunDrawing states;
    InitStates(states, dc, base, runs, runCount, stack, depth, lineSpacingPercent, (flags & kTextSingleLine) != 0,
               measure);
    RunLineBreaker breaker(base, text, length, rect->right - rect->left, charSpacingPercent, measure, false,
                           states.measuring, 0);
    OutlineBrush brush(dc);
    OutlineBrush* outline = (!measure && UsesOutline(dc)) ? &brush : nullptr;
    const int extra = GetExtraLineSpacing(base);
    int y = rect->top, widest = 0, lines = 0;
    for (;;) {
        int units = 0;
        bool raised = false;
        // The line's own height must fit, not the extra spacing below it: with a bottom of 95, a
        // line of height 20 at 75 is still placed, although 5 of spacing would reach 100.
        const wchar_t* line = NextFittingLine(breaker, states.measuring, &units, &raised,
                                              [&](int height) { return y + height <= rect->bottom; });
        if (!line) break;
        if (!measure) {
            int x = rect->left;
            if (breaker.lineAlign == kRunAlignRight)
                x = rect->right - breaker.lineWidth;
            else if (breaker.lineAlign == kRunAlignCentre)
                x = rect->left + (rect->right - rect->left - breaker.lineWidth) / 2;
            RunState& d = states.drawing;
            WalkLine(breaker, line, units, d, x, rect->right, [&](int i, int u, int at) {
                int top = y;
                if (breaker.buffer.kinds[i] == 1 || d.position == kRunPositionTop)
                    top = y;
                else if (d.position == kRunPositionCentre)
                    top = y + (breaker.lineHeight - d.pitch) / 2;
                else
                    top = y + breaker.lineHeight - d.pitch;
                DrawGlyphs(dc, at, top, line + i, u, &breaker.buffer.advances[i], d.font, d.font->deviceFont, outline);
            });
        }
        widest = std::max(widest, breaker.lineWidth);
        ++lines;
        y += breaker.lineHeight + extra;
        if (flags & kTextSingleLine) break;
    }
    if (trimLastLine && lines > 0) y -= extra;
    if (size) {
        size[0] = widest;
        size[1] = y - rect->top;
    }
    // Runs may still be open here, and without clipping no RestoreDC follows that would put the
    // device back.
    states.drawing.Restore();
    return static_cast<int>(breaker.cur - text);
}

int KTextRenderer::DrawRunColumns(HDC dc, const wchar_t* text, int length, const RECT* rect, const FormatRun* runs,
                                  int runCount, const FormatRun* const* stack, int depth, unsigned flags, int size[2]) {
    KFont* base = currentFont;
    const bool measure = (flags & kTextMeasureOnly) != 0;
    RunDrawing states;
    InitStates(states, dc, base, runs, runCount, stack, depth, lineSpacingPercent, (flags & kTextSingleLine) != 0,
               measure);
    const int raiseAmount = base->cellHeight * charSpacingPercent * 2 / 100;
    // Across and along change places: the measure is the height of the rectangle, lineWidth the
    // length of a column and lineHeight its thickness.
    RunLineBreaker breaker(base, text, length, rect->bottom - rect->top, charSpacingPercent, measure, true,
                           states.measuring, ApplyPercent(base->cellHeight * 2, charSpacingPercent));
    OutlineBrush brush(dc);
    OutlineBrush* outline = (!measure && UsesOutline(dc)) ? &brush : nullptr;
    const int extra = GetExtraLineSpacing(base);
    int x = rect->right, longest = 0, columns = 0;
    bool anyRaised = false;
    for (;;) {
        int units = 0;
        bool raised = false;
        const wchar_t* line = NextFittingLine(breaker, states.measuring, &units, &raised,
                                              [&](int height) { return x - height >= rect->left; });
        if (!line) break;
        if (raised) anyRaised = true;
        if (!measure) {
            int columnX = x;
            // columnX is a right edge, so half the thickness is added to the middle: between 0 and
            // 100 a column 20 thick gets 60 and fills 40 to 60.
            if ((flags & kTextSingleLine) && (flags & kRunVertical))
                columnX = (rect->left + rect->right + breaker.lineHeight) / 2;
            int y = rect->top;
            if (breaker.lineAlign == kRunAlignRight)
                y = rect->bottom - breaker.lineWidth;
            else if (breaker.lineAlign == kRunAlignCentre)
                y = (rect->top + rect->bottom - breaker.lineWidth) / 2;
            // The breaker allowed a raised column more length, so a full one that starts higher
            // still ends at the bottom of the rectangle.
            if (raised) y -= raiseAmount;
            RunState& d = states.drawing;
            WalkLine(breaker, line, units, d, y, rect->bottom, [&](int i, int u, int at) {
                // With columnX at 100, a column 30 thick and a pitch of 10, left becomes 90 for
                // upper characters and the bottom position, 70 for the top position and 80
                // otherwise. Without a position run the characters are thus centred, where
                // DrawRunLines sets those of several lines at the bottom.
                int left;
                if (breaker.buffer.kinds[i] == 1 || d.position == kRunPositionBottom)
                    left = columnX - d.pitch;
                else if (d.position == kRunPositionTop)
                    left = columnX - breaker.lineHeight;
                else
                    left = columnX - (d.pitch + breaker.lineHeight) / 2;
                DrawVerticalChar(dc, left, at, line + i, u, d.font, nullptr, outline);
            });
        }
        longest = std::max(longest, breaker.lineWidth);
        ++columns;
        x -= breaker.lineHeight + extra;
        if (flags & kTextSingleLine) break;
    }
    if (trimLastLine && columns > 0) x += extra;
    if (size) {
        size[0] = rect->right - x;
        size[1] = longest - (anyRaised ? 2 * base->cellHeight : 0);
    }
    states.drawing.Restore();
    return static_cast<int>(breaker.cur - text);
}

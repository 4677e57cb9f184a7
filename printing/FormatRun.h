#pragma once
// Text with format runs: marks inside the text switch fonts, colours,
// alignment, raised columns and small upper text on and off.
//
// A mark is two code units: U+0001 then a code opens the run selected by the
// code, U+0002 then a code closes it. A mark takes no room and is never drawn;
// a mark whose code selects no run is an ordinary pair of characters. Open
// runs form a stack, innermost last.
//
// Invariants:
//  1. A line never ends on an opening mark of the innermost open run and never
//     begins with a closing mark of an open run.
//  2. The measuring state is rebuilt from the line's start for the units the
//     line finally keeps, so units moved to the next line leave no format
//     behind.
//  3. Per-line arrays are sized by the text (no fixed limit), and every line
//     holds at least one character unless it ends at a break or a mark.
#include "printing/KTextRenderer.h"
#include "printing/LineBreaker.h"

#include <cstdint>
#include <vector>

inline constexpr wchar_t kRunOpenMark = 0x0001;
inline constexpr wchar_t kRunCloseMark = 0x0002;

// Flags of a run.
inline constexpr uint32_t kRunBackColor = 0x1;
inline constexpr uint32_t kRunTextColor = 0x2;
inline constexpr uint32_t kRunFont = 0x4;
inline constexpr uint32_t kRunUpperFont = 0x8;
inline constexpr uint32_t kRunRaise = 0x10;
inline constexpr uint32_t kRunLineSpacing = 0x20;
inline constexpr uint32_t kRunAlignLeft = 0x100;
inline constexpr uint32_t kRunAlignRight = 0x200;
inline constexpr uint32_t kRunAlignCentre = 0x400;
inline constexpr uint32_t kRunAlignMask = 0x700;
inline constexpr uint32_t kRunInlineAlign = 0x800;
inline constexpr uint32_t kRunPositionTop = 0x1000;
inline constexpr uint32_t kRunPositionCentre = 0x2000;
inline constexpr uint32_t kRunPositionBottom = 0x4000;
inline constexpr uint32_t kRunPositionMask = 0x7000;

struct FormatRun {
    uint16_t firstCode = 0;
    uint16_t lastCode = 0;
    uint32_t flags = 0;
    int lineSpacing = 0;
    COLORREF backColor = 0;
    COLORREF textColor = 0;
    KFont* font = nullptr;  // owned by whoever built the array
};

// The effective format while measuring (no device context) or drawing.
struct RunState {
    KFont* font = nullptr;
    uint32_t align = kRunAlignLeft;
    uint32_t position = 0;
    int pitch = 0;
    int lineSpacing = 100;
    bool upper = false;
    bool raise = false;
    bool alignClosed = false;
    const FormatRun* runs = nullptr;
    int runCount = 0;
    HDC dc = nullptr;
    uint32_t defaultPosition = 0;
    KFont* baseFont = nullptr;
    COLORREF savedBackColor = static_cast<COLORREF>(-1);
    COLORREF savedTextColor = static_cast<COLORREF>(-1);
    int savedBkMode = -1;
    HGDIOBJ savedFont = nullptr;
    std::vector<const FormatRun*> stack;
    int baseLineSpacing = 100;

    void Init(HDC dc, KFont* baseFont, const std::vector<const FormatRun*>& openRuns, const FormatRun* runs,
              int runCount, int baseLineSpacing, bool centred);
    void ApplyOpenRuns();
    // The run a mark at `at` selects, or null when the two units are ordinary characters.
    const FormatRun* RunOfMark(const wchar_t* at, int remaining) const;
    // Applies an opening or closing mark; false when it selects no run.
    bool ApplyMark(const wchar_t* at);
    // An opening mark that starts a line of its own (raise, line spacing, or an alignment without 0x800).
    bool IsLineMark(const wchar_t* at, bool* raise) const;
    bool IsOpen(const FormatRun* run) const;
    void RevertRun(uint32_t closedFlags);
    void Restore();
    int LineSize(KFont* f) const;

private:
    void ApplyRun(const FormatRun& run);
    void SetFontOf(const FormatRun* run);
};

// The formatted line breaker: a LineBreaker that measures with the run
// state's font and keeps per-unit kinds (0 normal, 1 upper, 0xFF mark).
class RunLineBreaker : public LineBreaker {
public:
    RunLineBreaker(KFont* baseFont, const wchar_t* text, int length, int measure, int charSpacing, bool measureOnly,
                   bool vertical, RunState& state, int raiseAmount);

    // The next line; null when nothing was consumed. lineWidth, lineAlign and
    // lineHeight describe it afterwards.
    const wchar_t* BreakLines(int* units, bool* raised);

    bool vertical;
    uint32_t lineAlign = kRunAlignLeft;
    int lineHeight = 0;
    LineBuffer buffer;

protected:
    int TakeForRules(CharSet set, int* units, int*& advances) override;
    bool IsRunMark(int index) const override;

private:
    int TakeRunChars(CharSet set, int* units);
    void MoveBack(const wchar_t* start, int* units, int count);
    RunState& m_state;
    KFont* m_baseFont;
    int m_raiseAmount;
    bool m_movedBack = false;
};

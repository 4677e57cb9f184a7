#pragma once
// KTextRenderer: the text engine of every printable document. Fonts are made
// in the document's logical units and carry their own measuring context, so
// that a text breaks into the same lines on the screen, in the preview and on
// any printer.
//
// Invariants:
//  1. Every width comes from the font's measuring context (the face at its
//     em-square size) scaled by size / em square; no output device is asked.
//  2. Drawing hands the device explicit per-character advances, so a device
//     cannot reflow a line with its own metrics.
//  3. A scaled value becomes an integer by adding 0.5 and truncating toward
//     zero; percentages multiply by 0.01 held in single precision, so that
//     measuring and drawing agree at exact halves.
//  4. A KFont owns every handle it holds and is freed only by DeleteFont;
//     any renderer may delete any font.
//  5. Vertical text stacks its columns from right to left; a character of the
//     full-width class stands upright and takes one cell, any other is drawn
//     with the vertical ("@") face lying on its side.
#include "framework/KWin32.h"
#include <cstdint>
#include <memory>
#include <vector>

struct KFont {
    HDC measureDC = nullptr;       // owned; null when the face has no outline metrics
    HFONT deviceFont = nullptr;    // the real size, selected into output DCs
    HFONT verticalFont = nullptr;  // "@" face at the real size; makes the font vertical
    HFONT measureFont = nullptr;   // em-square size (vertical variant for a vertical font)
    HGDIOBJ prevMeasureFont = nullptr;
    float scale = 1.0f;  // real size / em square
    int cellWidth = 0;   // one full-width character, logical units
    int cellHeight = 0;
    // Widths of single code units as CharWidth gives them (the measuring DC's
    // extent scaled to the size), filled on first use: line breaking asks
    // for the same characters again and again.
    std::unique_ptr<int32_t[]> extentCache;
    // Right side bearings (the C widths) of single code units as RightBearing
    // gives them, filled on first use: squeezing a line asks for each of its
    // characters.
    std::unique_ptr<int32_t[]> bearingCache;
};

// Ideographic space, CJK extension A, the unified ideographs, private use and
// either half of a surrogate pair.
bool IsFullWidthClass(wchar_t c);

// Rounding and percentages exactly as measuring and drawing share them.
int RoundScaled(long double value);
int ApplyPercent(int value, int percent);

// The fill brush of one drawing call while glyphs go out as outline paths.
struct OutlineBrush {
    HDC dc = nullptr;
    COLORREF colour = static_cast<COLORREF>(-1);
    HBRUSH brush = nullptr;
    HGDIOBJ replaced = nullptr;
    explicit OutlineBrush(HDC target) : dc(target) {}
    OutlineBrush(const OutlineBrush&) = delete;
    OutlineBrush& operator=(const OutlineBrush&) = delete;
    ~OutlineBrush();
};

struct FormatRun;

// Flags of DrawTextInRect.
inline constexpr unsigned kTextCentre = 0x1;
inline constexpr unsigned kTextRight = 0x2;
inline constexpr unsigned kTextMiddle = 0x4;
inline constexpr unsigned kTextBottom = 0x8;
inline constexpr unsigned kTextMultiLine = 0x10;
inline constexpr unsigned kTextSingleLine = 0x20;
inline constexpr unsigned kTextNoClip = 0x100;
inline constexpr unsigned kTextMeasureOnly = 0x400;
// Flags of DrawFormattedText (besides single line, no clip, measure only).
inline constexpr unsigned kRunVertical = 0x1;

class KTextRenderer {
public:
    KTextRenderer() = default;
    KTextRenderer(const KTextRenderer&) = delete;
    KTextRenderer& operator=(const KTextRenderer&) = delete;
    virtual ~KTextRenderer() = default;

    // heightTenths: character height in tenths of a logical unit. A leading
    // "@" of the face is ignored; widthPercent 100 keeps the face's width.
    virtual KFont* CreateFont(int heightTenths, const wchar_t* face, bool vertical, bool bold, bool italic,
                              bool underline, bool strikeout, int widthPercent);
    // The baseline turned counter-clockwise by angleDegrees; never vertical.
    virtual KFont* CreateRotatedFont(int heightTenths, const wchar_t* face, int angleDegrees, bool bold, bool italic,
                                     bool underline, bool strikeout, int widthPercent);
    bool DeleteFont(KFont* font);
    HGDIOBJ SelectFont(HDC dc, KFont* font);
    HGDIOBJ RestoreObject(HDC dc, HGDIOBJ object);
    bool SetOutlineText(bool on);

    // Metrics in logical units; no device context is needed.
    bool MeasureText(KFont* font, const wchar_t* text, int length, int size[2]);
    int GetTextWidth(KFont* font, const wchar_t* text, int length);
    int GetTextHeight(KFont* font, const wchar_t* text, int length);
    void GetCellSize(KFont* font, int size[2]);
    bool IsVerticalFont(KFont* font) const { return font && font->verticalFont; }
    int GetLinePitch(KFont* font);
    int GetExtraLineSpacing(KFont* font);

    // Drawing with the font selected through SelectFont. For a vertical font x
    // is the right edge of the column and y its top.
    bool TextOut(HDC dc, int x, int y, const wchar_t* text, int length, SIZE* extent);
    void DrawVerticalChar(HDC dc, int x, int y, const wchar_t* ch, int units, KFont* font, int* advance,
                          OutlineBrush* brush);
    void DrawGlyphs(HDC dc, int x, int y, const wchar_t* text, int units, const int* advances, KFont* font, HFONT hfont,
                    OutlineBrush* brush);
    void DrawTextScaled(HDC dc, KFont* font, const wchar_t* text, int length, const RECT* dest);

    // Text in rectangles (KTextLayout.cpp, KFormattedText.cpp): the code units
    // consumed; size (optional) receives the width and height used.
    int DrawTextInRect(HDC dc, const wchar_t* text, int length, const RECT* rect, unsigned flags, int size[2]);
    int DrawFormattedText(HDC dc, const wchar_t* text, int length, int start, const RECT* rect, const FormatRun* runs,
                          int runCount, unsigned flags, int size[2]);

    // Written directly by the page functions before they draw a block of text.
    KFont* currentFont = nullptr;
    bool outlineText = false;
    uint8_t lineSpacingPercent = 100;
    uint8_t charSpacingPercent = 100;
    bool trimLastLine = true;

    // The width of one character (one unit, two for a surrogate pair) as the
    // line breaking takes it: a cell for an upright vertical character, else
    // its extent in the measuring context, scaled.
    static int CharWidth(KFont* font, const wchar_t* ch, int units);
    // The right side bearing of a character in the measuring context, scaled
    // (negative for a glyph that overhangs its cell); 0 when it cannot be read.
    static int RightBearing(KFont* font, wchar_t ch);

protected:
    int DrawTextLines(HDC dc, const wchar_t* text, int length, const RECT* rect, unsigned flags, int size[2]);
    int DrawTextColumns(HDC dc, const wchar_t* text, int length, const RECT* rect, unsigned flags, int size[2]);
    int DrawRunLines(HDC dc, const wchar_t* text, int length, const RECT* rect, const FormatRun* runs, int runCount,
                     const FormatRun* const* stack, int depth, unsigned flags, int size[2]);
    int DrawRunColumns(HDC dc, const wchar_t* text, int length, const RECT* rect, const FormatRun* runs, int runCount,
                       const FormatRun* const* stack, int depth, unsigned flags, int size[2]);
    bool UsesOutline(HDC dc) const;

private:
    // The open-run stack at a start offset of a formatted text, and how far
    // it was read (see OpenRunsAt).
    struct RunReplay {
        const wchar_t* text = nullptr;
        int length = 0;
        const FormatRun* runs = nullptr;
        int runCount = 0;
        int next = 0;       // the next code unit to read
        uint32_t tail = 0;  // fingerprint of the units before next
        std::vector<const FormatRun*> open;
    };
    const std::vector<const FormatRun*>& OpenRunsAt(const wchar_t* text, int length, int start, const FormatRun* runs,
                                                    int runCount);

    KFont* MakeFont(int heightTenths, const wchar_t* face, bool vertical, int escapement, bool bold, bool italic,
                    bool underline, bool strikeout, int widthPercent);

    RunReplay m_replay;
};

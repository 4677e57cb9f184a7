#pragma once
// Chinese line breaking over one text: closing punctuation never starts a
// line, opening punctuation never ends one, Latin words and numbers are not
// split, punctuation hangs or is squeezed before a character is pushed down.
//
// Invariants:
//  1. advances[] holds one entry per code unit of the line; the second half
//     of a surrogate pair has advance 0 and moves with its first half.
//  2. lineWidth is the sum of the line's advances.
//  3. Every line holds at least one character unless the text is at its end
//     or at a line break: a character wider than the measure stands alone on
//     its line (overflowing it), so a caller that loops over lines always
//     makes progress.
//  4. The arrays belong to the caller and are sized by the text, never by a
//     fixed limit (LineBuffer).
#include "printing/KTextRenderer.h"

#include <climits>
#include <vector>

inline constexpr wchar_t kNoLineStartChars[] =
    L"\u201D\u2019\uFF3D]\uFF5D}\uFF09)\u3002.\uFF0C,\u3001\uFF1B;\uFF1A:\uFF01!\uFF1F?\u300B>";
inline constexpr wchar_t kNoLineEndChars[] = L"(\uFF08\"\u201C'\u2018\u300A<[\uFF3B{\uFF5B";
inline constexpr wchar_t kWordChars[] =
    L"0123456789.\u00B0\u2032\u2033abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr wchar_t kSqueezablePunctuation[] =
    L"\u00B0\u2032\u2033\u3001\u3002\uFF01\uFF08\uFF09\uFF0C\uFF1A\uFF1B\uFF1F";

bool IsNoLineStart(wchar_t c);
bool IsNoLineEnd(wchar_t c);
bool IsWordChar(wchar_t c);
bool IsWordOrOpening(wchar_t c);
bool IsWordOrClosing(wchar_t c);
bool IsSqueezable(wchar_t c);

// Per-line arrays on the heap, grown to the text they serve.
struct LineBuffer {
    std::vector<int> advances;
    std::vector<int> extras;  // the character-spacing part of each advance
    std::vector<unsigned char> kinds;
    void Reserve(int units) {
        const size_t n = static_cast<size_t>(units > 0 ? units : 0) + 4;
        if (advances.size() < n) {
            advances.resize(n);
            extras.resize(n);
            kinds.resize(n);
        }
    }
    // Room for entries up to index n + 1 (a surrogate pair or a mark);
    // true when the arrays moved.
    bool Room(int n) {
        if (static_cast<size_t>(n) + 2 < advances.size()) return false;
        Reserve(static_cast<int>(advances.size()) * 2 + n);
        return true;
    }
};

class LineBreaker {
public:
    using CharSet = bool (*)(wchar_t);

    LineBreaker(KFont* font, const wchar_t* text, int length, int measure, int charSpacing, bool measureOnly)
        : cur(text),
          maxWidth(measure),
          charSpacing(charSpacing),
          measureOnly(measureOnly),
          font(font),
          remaining(length) {}

    virtual ~LineBreaker() = default;
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    // The next line: its start, with units and advances filled; null when
    // nothing was consumed (the end of the text).
    const wchar_t* NextLine(int* units, int* advances);

    // Appends every following character of the set whatever the width.
    int TakeChars(CharSet set, int* units, int*& advances, int* extras);
    // Makes an over-long line fit by squeezing right side bearings.
    bool SqueezeLine(const wchar_t* first, int units, int* advances, int measure);
    // Spreads the line to the measure (not in measure-only mode).
    void Justify(const wchar_t* first, int units, int* advances, int measure, int keepFirst = 0,
                 const unsigned char* kinds = nullptr);

    const wchar_t* cur;
    int lineWidth = 0;
    int maxWidth;
    const int charSpacing;  // fixed: AdvanceOf keeps its last answer
    bool measureOnly;
    KFont* font;
    int remaining;
    // When set, the line arrays grow in it as a line needs them (the arrays
    // passed in are then its own); otherwise the caller sized them by the text.
    LineBuffer* lineBuffer = nullptr;

protected:
    // The rules at the end of a line that neither a break nor the text
    // ended, one set for plain and formatted text: an opening mark moves
    // down (when the line keeps something: keepsOne); a word or number split
    // at the end takes its rest and any closing marks behind it, or moves
    // down with its opening marks; closing punctuation hangs on the line, or
    // goes down with the character before it. Squeezing is tried before
    // anything moves. last is the line's last character (run marks after it
    // are passed over). Returns the units to move down now; a breaker with
    // a fitting step of its own (fitsLater) leaves a word longer than the
    // line, and in columns a hung closing mark, to that step.
    int EndOfLineRules(const wchar_t* start, int* units, int*& advances, int last, bool keepsOne, bool fitsLater,
                       bool columns);
    // What the rules take onto the line (the formatted breaker takes in its
    // run's font and keeps the kinds) and which units are run marks.
    virtual int TakeForRules(CharSet set, int* units, int*& advances) {
        return TakeChars(set, units, advances, nullptr);
    }
    virtual bool IsRunMark(int) const { return false; }
    int ConsumeBreak();
    // The advance of a character of width; most characters of a text share
    // one width, so the last answer is kept.
    int AdvanceOf(int width) const {
        if (width != m_lastWidth) {
            m_lastWidth = width;
            m_lastAdvance = ApplyPercent(width, charSpacing);
        }
        return m_lastAdvance;
    }
    void Room(int*& advances, int n) {
        if (lineBuffer && lineBuffer->Room(n)) advances = lineBuffer->advances.data();
    }

private:
    mutable int m_lastWidth = INT_MIN;
    mutable int m_lastAdvance = 0;
};

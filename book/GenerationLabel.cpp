// Generation labels (第…世, …世, 前…世, 始祖) with the double numbering and the
// generation's 字辈 character; the text helpers of the book.
#include "book/BookDocument.h"
#include "book/detail/BookStyles.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/ChineseNumerals.h"
#include "textengine/WideText.h"

using namespace book;

// Settles the main number n first, writes it between prefix and suffix, then adds the poem
// character and the second number. The second count starts at A in generation D: with D 10 and A
// 1, generation 12 has 3, which replaces n when only the second number is wanted.
KString* FormatGenerationLabel(KString* out, const GenerationLabelSource& source, int g, bool chineseNumerals,
                               int alternatePlace, bool tensWithShi, bool withZibei, bool zibeiWithTerm,
                               const wchar_t* prefix, const wchar_t* suffix) {
    const LayoutSettings& s = *source.layout;
    const int S = source.firstGeneration;
    const int D = s.Get(layout::kDoubleGenerationFrom);
    const int A = s.Get(layout::kSecondGenerationStart);
    const bool secondOnly = s.Get(layout::kSecondGenerationOnly);
    const bool noDi = s.Get(layout::kNoDiBeforeGeneration);
    int n = g;
    bool hasAlternate = false;
    int a = 0;
    if (D != 0) {
        if (g >= D) {
            if (secondOnly) {
                n = g - D + A;
            } else {
                a = g - D + A;
                hasAlternate = true;
            }
        } else if (A == 1 && secondOnly) {
            // Before D the second count can run backwards: with D 10, generation 9 gives 0,
            // written 始祖, and generation 8 gives -1, written with 前. Without the reverse setting,
            // 0 arises here only for the first generation S when D follows it directly.
            if (D == S + 1 && g == S)
                n = 0;
            else if (s.Get(layout::kReverseGenerationBeforeSecond))
                n = g + 1 - D;
        }
    }
    const std::wstring secondPrefix = s.Get(layout::kSecondGenerationPrefixText);
    std::wstring text = prefix ? prefix : L"";
    if (n == 0) {
        text += L"始祖";
    } else if (chineseNumerals) {
        wchar_t numeral[16] = {};
        if (n < 0) {
            text += L"前";
            NumberToChinese(-n, numeral, tensWithShi);
        } else {
            // In Chinese numerals 第 stands only before numbers up to ten; in figures each positive
            // number takes it, unless the layout turns it off.
            if (n <= 10 && !noDi) text += L"第";
            NumberToChinese(n, numeral, tensWithShi);
        }
        text += numeral;
        // Place 1 takes effect only with Chinese numerals; place 2 is handled at the very end for
        // both kinds of number.
        if (hasAlternate && alternatePlace == 1) text += Printf(L"(%ls%u)", secondPrefix.c_str(), a);
        text += L"世";
    } else if (n < 0) {
        text += Printf(L"前%u世", -n);
    } else {
        text += Printf(noDi ? L"%u世" : L"第%u世", n);
    }
    if (suffix) text += suffix;
    if (withZibei && g >= S) {
        // The poem character of generation g: a surrogate pair counts once.
        const std::wstring& poem = source.generationPoem;
        // The poem begins with generation S, so with S 1 generation 3 takes the third character.
        int index = g - S;
        size_t at = 0;
        while (index > 0 && at < poem.size()) {
            at += (poem[at] >= 0xD800 && poem[at] <= 0xDBFF && at + 1 < poem.size()) ? 2 : 1;
            --index;
        }
        // Past the end of the poem, or at a full-width space in it, the label gets no character.
        if (at < poem.size() && poem[at] != L'\u3000') {
            const size_t units = (poem[at] >= 0xD800 && poem[at] <= 0xDBFF && at + 1 < poem.size()) ? 2 : 1;
            const std::wstring ch = poem.substr(at, units);
            const wchar_t term = static_cast<wchar_t>(s.Get(layout::kGenerationWordChar));
            if (zibeiWithTerm && term)
                text += L" " + ch + L"字" + term;
            else if (zibeiWithTerm)
                text += L"（" + ch + L"）";
            else
                text += L" " + ch;
        }
    }
    if (hasAlternate && alternatePlace == 2) text += Printf(L"【%ls%u】", secondPrefix.c_str(), a);
    *out = ToKString(text);
    return out;
}

// ---- text helpers ------------------------------------------------------------------------

namespace {

// Works in both directions, so an opening bracket gives the closing one and the reverse; a
// character outside the table comes back unchanged.
wchar_t MirrorOf(wchar_t c) {
    static const wchar_t kPairs[][2] = {
        {L'(', L')'},           {L'<', L'>'},   {L'[', L']'},   {L'{', L'}'},   {L'\u2018', L'\u2019'},
        {L'\u201C', L'\u201D'}, {L'《', L'》'}, {L'【', L'】'}, {L'（', L'）'}, {L'｛', L'｝'},
    };
    for (const auto& p : kPairs) {
        if (c == p[0]) return p[1];
        if (c == p[1]) return p[0];
    }
    return c;
}

// t[1] is read only when t[0] is not the terminator, so the test stays within a null-terminated
// text.
int UnitsOfChar(const wchar_t* t) { return (t[0] >= 0xD800 && t[0] <= 0xDBFF && t[1] != 0) ? 2 : 1; }

}  // namespace

int BookDocument::DrawTextRightToLeft(HDC dc, int x, int y, const wchar_t* text) {
    if (!text) return x;
    for (const wchar_t* p = text; *p;) {
        const int units = UnitsOfChar(p);
        wchar_t ch[2] = {p[0], units == 2 ? p[1] : L'\0'};
        // The text runs leftwards, so an opening bracket would face away from its content unless
        // it is exchanged for its partner.
        if (units == 1) ch[0] = MirrorOf(ch[0]);
        SIZE extent = {0, 0};
        TextOut(dc, x, y, ch, units, &extent);
        x -= extent.cx;
        p += units;
    }
    return x;
}

// Draws one character below the other and returns the y after the last; a negative length means up
// to the terminating null.
int BookDocument::DrawVerticalText(HDC dc, int x, int y, const wchar_t* text, int length) {
    if (!text) return y;
    // Declared outside the branch, because text may point into it until the loop ends.
    KString converted;
    if (layout.Get(layout::kTraditionalCharacters)) {
        converted = ToTraditionalChinese(text, length);
        text = converted.GetString();
        length = converted.GetLength();
    }
    if (length < 0) length = static_cast<int>(std::wcslen(text));
    for (int i = 0; i < length;) {
        const int units = (i + 1 < length && text[i] >= 0xD800 && text[i] <= 0xDBFF) ? 2 : 1;
        SIZE extent = {0, 0};
        TextOut(dc, x, y, text + i, units, &extent);
        y += extent.cy;
        i += units;
    }
    return y;
}

// A null text counts as an empty string on both paths.
void BookDocument::AssignConverted(KString& out, const wchar_t* text) const {
    if (layout.Get(layout::kTraditionalCharacters))
        out = ToTraditionalChinese(text ? text : L"", -1);
    else
        out = text ? text : L"";
}

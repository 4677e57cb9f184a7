/*
 * Decides, one character at a time, which text a control accepts and in what form. The rich-edit
 * and the plain-edit rule each take the character by reference, may replace it and return whether
 * it stays. The paste functions run the same rules over a whole string through Rebuild, with a
 * null control, so a paste never presses OK. Nothing is kept between calls; the first matching
 * test decides, so the order of the tests matters.
 */
#include "entry/InputFilter.h"

#include <iterator>
#include <string_view>

using namespace inputfilter;

namespace {

constexpr wchar_t kMark = 0x203B;  // ※
constexpr wchar_t kIdeographicSpace = 0x3000;
constexpr wchar_t kEmDash = 0x2014;  // —

// SendMessageW is synchronous: the dialog has handled its OK before this returns.
void PressParentOk(HWND control) {
    HWND parent = control ? ::GetParent(control) : nullptr;
    if (parent && ::GetDlgItem(parent, IDOK))
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(parent, IDOK)));
}

bool IsIn(wchar_t c, std::wstring_view set) { return set.find(c) != std::wstring_view::npos; }

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

struct Mapping {
    wchar_t from;
    wchar_t to;
};

// The rich edit's full-width forms of ASCII punctuation ("." is apart: it
// depends on kChineseNumerals).
constexpr Mapping kRichFullWidth[] = {
    {L'!', L'！'},   {L'$', L'￥'}, {L'%', L'％'}, {L'(', L'（'}, {L')', L'）'},  {L',', L'，'}, {L'-', kEmDash},
    {L'_', kEmDash}, {L':', L'：'}, {L';', L'；'}, {L'<', L'《'}, {L'>', L'》'},  {L'?', L'？'}, {L'[', L'［'},
    {L']', L'］'},   {L'{', L'｛'}, {L'}', L'｝'}, {L'~', L'～'}, {L'．', L'。'},
};

constexpr Mapping kPlainFullWidth[] = {
    {L'(', L'（'}, {L')', L'）'}, {L',', L'，'},  {L':', L'：'},   {L';', L'；'},
    {L'?', L'？'}, {L'@', L'·'},  {L'\\', L'、'}, {L'_', kEmDash},
};

const Mapping* Find(const Mapping* begin, const Mapping* end, wchar_t c) {
    for (const Mapping* m = begin; m != end; ++m)
        if (m->from == c) return m;
    return nullptr;
}

constexpr const wchar_t* kDigitNumerals = L"○一二三四五六七八九";

// The tens digit is written only from 20 up: 10 gives 十, 12 gives 十二, 20 gives 二十 and 31 gives
// 三十一.
std::wstring NumberToNumeral(int n) {  // 1 to 31
    std::wstring text;
    if (n >= 20) text += kDigitNumerals[n / 10];
    if (n >= 10) text += L'十';
    if (n % 10) text += kDigitNumerals[n % 10];
    return text;
}

// The search goes on behind the inserted text, so a replacement is not searched again. from must
// not be empty, since an empty string is found at every position.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Rebuilds text with its line breaks as the flags say and every other
// character through the given rule; a CR LF or LF CR pair is one break and a
// surrogate pair is copied whole.
template <typename Rule>
std::wstring Rebuild(const std::wstring& text, const wchar_t* breakText, Rule accept) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            // Only two different characters make a pair, so LF LF stays two breaks while CR LF
            // counts once.
            if (i + 1 < text.size() && (text[i + 1] == L'\r' || text[i + 1] == L'\n') && text[i + 1] != c) ++i;
            out += breakText;
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out += c;
            out += text[++i];
        } else if (accept(c)) {
            out += c;
        }
    }
    return out;
}

}  // namespace

bool FilterRichEditChar(HWND control, InputFilterFlags flags, wchar_t& c) {
    if (c == L'\n') {
        if (control && (flags & kCtrlEnterPressesOk)) PressParentOk(control);
        return false;
    }
    if (IsIn(c, L"\t\"#&'*+=^`＃＊＋＝")) return false;
    if (c == L'\r') {
        if (flags & kEnterBreaks) return true;
        if (flags & kEnterInsertsMark) {
            c = kMark;
            return true;
        }
        return false;
    }
    if (c == L' ') {
        if (flags & kNoBlanks) return false;
        if (!(flags & kAsciiSpace)) c = kIdeographicSpace;
        return true;
    }
    if (const Mapping* m = Find(std::begin(kRichFullWidth), std::end(kRichFullWidth), c)) {
        if (!(flags & kFullWidthPunctuation)) return false;
        c = m->to;
        return true;
    }
    // The full stop stays as typed unless kChineseNumerals is set; then it becomes 。 or, without
    // kFullWidthPunctuation, is refused.
    if (c == L'.') {
        if (!(flags & kChineseNumerals)) return true;
        if (!(flags & kFullWidthPunctuation)) return false;
        c = L'。';
        return true;
    }
    if (c == L'@') {
        c = L'·';
        return true;
    }
    if (c == L'O' || c == L'〇' || c == L'Ｏ') {
        if (!(flags & kFullWidthPunctuation)) return false;
        c = L'○';
        return true;
    }
    // Must come before the next test, which would let U+3000 through with kFullWidthPunctuation.
    if (c == kIdeographicSpace && (flags & kNoBlanks)) return false;
    if (IsIn(c, L"\x3000—‘’“”…")) return (flags & kFullWidthPunctuation) != 0;
    if (IsIn(c, L"/\\|／｜")) {
        if (!(flags & kSlashes)) return false;
        if (c == L'／') c = L'/';
        if (c == L'｜') c = L'|';
        return true;
    }
    if (flags & kChineseNumerals) {
        // Full-width digits become ASCII first, so the next line handles both: ３ ends as 三, or as
        // 3 with kDigitsStay.
        if (c >= L'０' && c <= L'９') c = wchar_t(L'0' + (c - L'０'));
        if (!(flags & kDigitsStay) && c >= L'0' && c <= L'9') c = kDigitNumerals[c - L'0'];
    }
    // Whatever no test above has refused passes; the plain-edit rule works the other way round and
    // refuses what it does not name.
    return true;
}

bool FilterEditChar(InputFilterFlags flags, HWND control, wchar_t& c) {
    auto between = [c](wchar_t lo, wchar_t hi) { return c >= lo && c <= hi; };
    // Surrogates are accepted half by half, since each call sees one UTF-16 unit. Unlike the
    // rich-edit rule, this one leaves digits as they are.
    if (c == kIdeographicSpace || between(0x3400, 0x4DB5) || between(0x4E00, 0x9FFF) || between(0xE000, 0xF8FF) ||
        between(0xD800, 0xDFFF) || between(L'A', L'Z') || between(L'a', L'z') || between(L'0', L'9') ||
        between(L'Ａ', L'Ｚ') || between(L'ａ', L'ｚ') || between(L'０', L'９'))
        return true;
    if (c == L'\n') {
        if (control && (flags & kCtrlEnterPressesOk)) PressParentOk(control);
        return false;
    }
    if (c == L'\r') {
        if (flags & kEnterBreaks) return true;
        if (flags & kEnterInsertsMark) {
            c = kMark;
            return true;
        }
        return false;
    }
    if (IsIn(c, L" ○\x3000〇Ｏ")) return true;
    if (!(flags & kPlainPunctuation)) return false;
    if (IsIn(c, L"\".<>")) return true;
    if (const Mapping* m = Find(std::begin(kPlainFullWidth), std::end(kPlainFullWidth), c)) {
        c = m->to;
        return true;
    }
    if (c < 0x60) return false;
    return IsIn(c, L"（），：；？、。《》·—“”");
}

void FilterPastedText(InputFilterFlags flags, std::wstring& text) {
    if (flags & kChineseNumerals) {
        // Counts down so that the longer number goes first: were "2月" replaced before "12月", the
        // text would become "1二月". It also has to happen before Rebuild, whose rule converts digit
        // by digit and would give "一二月".
        for (int month = 12; month >= 1; --month)
            ReplaceAll(text, std::to_wstring(month) + L"月", NumberToNumeral(month) + L"月");
        for (int day = 31; day >= 1; --day)
            ReplaceAll(text, std::to_wstring(day) + L"日", NumberToNumeral(day) + L"日");
    }
    // kEnterBreaks wins when both flags are set. Rebuild adds breakText without passing it through
    // the rule, so "; " keeps its half-width form.
    const wchar_t* breakText = (flags & kEnterBreaks) ? L"\r\n" : (flags & kEnterInsertsMark) ? L"; " : L"";
    text = Rebuild(text, breakText, [flags](wchar_t& c) { return FilterRichEditChar(nullptr, flags, c); });
}

void FilterPastedEditText(InputFilterFlags flags, std::wstring& text) {
    // kEnterInsertsMark has no effect here: without kEnterBreaks the pasted lines are joined with
    // nothing between them.
    const wchar_t* breakText = (flags & kEnterBreaks) ? L"\r\n" : L"";
    text = Rebuild(text, breakText, [flags](wchar_t& c) { return FilterEditChar(flags, nullptr, c); });
}

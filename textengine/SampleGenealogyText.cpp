/*
 * Composes made-up Chinese genealogy text at three levels of order: whole entries built clause by
 * clause, given texts damaged by a few random edits, and strings of unrelated fragments. Every
 * choice is a draw from one generator state that the object carries along, so a result depends on
 * all the calls made before it. Adding, removing or reordering a draw therefore changes everything
 * produced after it from the same seed.
 */
#include "textengine/SampleGenealogyText.h"

#include "textengine/ChineseNumerals.h"

namespace {

const wchar_t kSurnames[] = L"王李张刘陈杨黄赵吴周徐孙胡朱高林何郭马罗";
const wchar_t kGiven[] = L"德明文武光宗祖荣华富贵昌盛世泽长安永福寿康宁忠孝仁义礼智信";
const wchar_t* const kRelations[] = {L"长子", L"次子", L"三子", L"四子", L"幼子", L"之子", L"五子"};
const wchar_t* const kEras[] = {L"乾隆", L"嘉庆", L"道光", L"咸丰", L"同治", L"光绪", L"康熙", L"民国"};
const wchar_t* const kMonths[] = {L"正月", L"二月", L"三月", L"闰四月", L"五月", L"八月", L"十月", L"冬月", L"腊月"};
const wchar_t* const kDays[] = {L"初一日", L"初五日", L"十五日", L"廿三日", L"二十九日", L"初十日"};
const wchar_t* const kHours[] = {L"子时", L"寅时", L"午时", L"戌时", L""};
// Entries may be longer than one unit, so replacing a single unit can lengthen a text. Where
// wchar_t has 16 bits, the last entry is a surrogate pair that a later edit can split.
const wchar_t* const kAlphabet[] = {
    L"，",   L"。",   L"、",   L"；",   L"/",      L"//",  L"（",     L"）",   L"\\",   L"|",
    L"生子", L"生女", L"养子", L"嗣子", L"祧",     L"立",  L"为嗣",   L"兼祧", L"孙",   L"曾",
    L"字",   L"号",   L"名",   L"行",   L"讳",     L"配",  L"妣",     L"生于", L"卒于", L"年",
    L"月",   L"日",   L"二",   L"十",   L"三",     L"廿",  L"〇",     L"甲子", L"王",   L"长子",
    L"之子", L"适",   L"详前", L"<1>",  L"YANGZI", L"#1#", L"\u3000", L"G",    L"Z",    L"\U00020000",
};

}  // namespace

// Yields 0 to below - 1. The state advances even when below is 0, and a state of zero would stay
// zero for good.
std::uint32_t SampleGenealogyText::Random(std::uint32_t below) {
    // xorshift32: reproducible from the seed on every platform.
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return below ? m_state % below : 0;
}

std::wstring SampleGenealogyText::Name(int length) {
    // The - 1 keeps the string's terminating null out of the draw.
    std::wstring n(1, kSurnames[Random(sizeof(kSurnames) / sizeof(wchar_t) - 1)]);
    for (int i = 1; i < length; ++i) n += kGiven[Random(sizeof(kGiven) / sizeof(wchar_t) - 1)];
    return n;
}

std::wstring SampleGenealogyText::Next() {
    // The second name draws its own surname, so it may differ from the first.
    std::wstring t = Name(3) + L"，" + Name(2 + Random(2)) + kRelations[Random(7)];
    if (Random(2)) t += L"，字" + Name(2).substr(1) + L"子";
    if (Random(3) == 0) t += L"，号" + Name(3).substr(1);
    if (Random(4) == 0) t += L"，行" + std::wstring(Random(2) ? L"三" : L"十一");
    wchar_t num[8];
    NumberToChinese(1 + Random(30), num, true);
    // The literal bounds in these draws equal the table lengths and must change with them.
    const wchar_t* era = kEras[Random(8)];
    t += std::wstring(L"，生于") + era + num + L"年" + kMonths[Random(9)] + kDays[Random(6)] + kHours[Random(5)];
    if (Random(2)) {
        NumberToChinese(1 + Random(20), num, true);
        t += std::wstring(L"，殁于") + kEras[Random(8)] + num + L"年";
    }
    t += L"，葬祖山";
    t += L"，配" + Name(1) + L"氏";
    if (Random(2)) t += L"，继配" + Name(1) + L"氏";
    const int sons = static_cast<int>(Random(4));
    // Taken from the entry's first character, so the listed sons share the person's surname.
    std::wstring surname = t.substr(0, 1);
    if (sons) {
        NumberToChinese(sons, num, true);
        t += std::wstring(L"，生子") + num + L"/";
        // With at most three sons the first index reaches 2 * 7 + 2 = 16, inside kGiven; kGiven[i]
        // keeps the names distinct.
        for (int i = 0; i < sons; ++i)
            t += surname + kGiven[(i * 7 + Random(3)) % 31] + kGiven[i] + (Random(5) == 0 ? L"（早卒）" : L"") + L"/";
    }
    const int daughters = static_cast<int>(Random(3));
    if (daughters) {
        NumberToChinese(daughters, num, true);
        t += std::wstring(L"，生女") + num + L"/";
        for (int i = 0; i < daughters; ++i)
            t += std::wstring(L"秀") + kGiven[10 + i] + (Random(2) ? L"适同邑" + Name(1) + L"门" : L"") + L"/";
    }
    if (Random(5) == 0) t += L"，养子一/" + surname + L"福来/";
    if (Random(6) == 0) t += L"，立胞弟" + Name(2) + L"之子" + surname + L"吉为嗣";
    return t;
}

std::wstring SampleGenealogyText::Mutate(const std::wstring& text) {
    std::wstring t = text;
    const int edits = 1 + static_cast<int>(Random(4));
    for (int i = 0; i < edits; ++i) {
        // An empty text has no valid position, so only the insertion can change it.
        const size_t at = t.empty() ? 0 : Random(static_cast<std::uint32_t>(t.size()));
        switch (Random(5)) {
        case 0:
            if (!t.empty()) t.erase(at, 1 + Random(3));
            break;
        case 1:
            t.insert(at, kAlphabet[Random(sizeof(kAlphabet) / sizeof(kAlphabet[0]))]);
            break;
        case 2:
            if (!t.empty()) t.replace(at, 1, kAlphabet[Random(sizeof(kAlphabet) / sizeof(kAlphabet[0]))]);
            break;
        case 3:
            // Cuts off the tail from the chosen position, possibly leaving nothing.
            t.resize(at);
            break;
        default:
            if (!t.empty()) t.insert(at, t.substr(Random(static_cast<std::uint32_t>(t.size())), 1 + Random(12)));
            break;
        }
    }
    return t;
}

std::wstring SampleGenealogyText::Noise() {
    std::wstring t;
    // Between 0 and 39 pieces, so the result can be empty.
    const int pieces = static_cast<int>(Random(40));
    for (int i = 0; i < pieces; ++i) t += kAlphabet[Random(sizeof(kAlphabet) / sizeof(kAlphabet[0]))];
    return t;
}

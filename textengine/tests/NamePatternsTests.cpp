/*
 * Checks two plain string comparisons against regular expressions that state the same rule. The
 * tests build texts around the names in kNames, take the expected answer from PatternFinds, and
 * ask IsNameWithMarkers or ListsName about the same text. Expected answers are computed, so a new
 * name or text needs only a new array element.
 */
#include "textengine/NamePatterns.h"

#include "framework/KRegExp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names with the pattern language's own characters, a surrogate pair, the
// markers themselves, and none at all.
const std::vector<std::wstring> kNames = {L"王德", L"王(甲",        L"李.四", L"张[三]", L"赵*", L"钱?|孙",
                                          L"周\\", L"王\U00020000", L"G",     L"王",     L""};

// The patterns the plain comparisons stand for, searched as the engine
// searches a text (an empty text holds nothing).
bool PatternFinds(const std::wstring& pattern, const std::wstring& text) {
    KRegExp re(pattern.c_str());
    // An empty text gives false without a search, since a pattern such as ^[GZ]*$, built from the
    // empty name, could otherwise match it.
    return !text.empty() && re.Search(text.c_str(), 0);
}

TEST(NameComparisons, ANameWithMarkersIsWhatTheAnchoredNamePatternFinds) {
    int matched = 0;
    for (const std::wstring& name : kNames) {
        std::wstring cutByZero = name + L"GZ";  // read up to its zero unit: the name and markers
        cutByZero.push_back(L'\0');
        cutByZero += L"x";
        const std::vector<std::wstring> texts = {name,          name + L"G",  name + L"ZGZ",     name + L"g",
                                                 name + L"G王", L"王" + name, name.substr(0, 1), L"",
                                                 cutByZero,     L"(" + name};
        for (const std::wstring& text : texts) {
            // The anchors make the name and its trailing G or Z units cover the whole text: 王德ZGZ
            // fits, 王德G王 does not. The name is escaped because a dot or bracket in it would
            // otherwise act as pattern syntax.
            const bool expected = PatternFinds(L"^" + EscapedName(name) + L"[GZ]*$", text);
            EXPECT_EQ(IsNameWithMarkers(text, name), expected)
                << testing::PrintToString(name) << " in " << testing::PrintToString(text);
            matched += expected;
        }
    }
    // Both sides would also agree if neither ever matched, so this floor shows that enough texts
    // were accepted.
    EXPECT_GT(matched, 20);
}

TEST(NameComparisons, AListedNameIsWhatTheListPatternFinds) {
    const wchar_t* const endSets[] = {L"（/", L"(适|盟|（)/"};
    int matched = 0;
    for (const std::wstring& name : kNames) {
        const std::vector<std::wstring> lists = {L"/" + name + L"/",
                                                 L"/王明/" + name + L"（出继）/",
                                                 L"/" + name + L"适张门/",
                                                 L"/" + name,
                                                 L"/x" + name + L"/",
                                                 L"/" + name + L"|/",
                                                 L"/" + name + L"" + name + L"/",
                                                 L"//" + name + L")",
                                                 L"",
                                                 L"/" + name + L"甲/"};
        for (const wchar_t* ends : endSets) {
            for (const std::wstring& list : lists) {
                // Inside square brackets, parentheses and bars are ordinary characters, so one
                // string serves both as the pattern's class and as the set given to ListsName.
                // /王德甲/ fails for 王德 because 甲 is in neither set.
                const bool expected = PatternFinds(L"/" + EscapedName(name) + L"[" + ends + L"]", list);
                EXPECT_EQ(ListsName(list, name, ends), expected)
                    << testing::PrintToString(name) << " in " << testing::PrintToString(list) << " ends "
                    << testing::PrintToString(std::wstring(ends));
                matched += expected;
            }
        }
    }
    EXPECT_GT(matched, 40);
}

}  // namespace

/*
 * Turns numeric relation codes into kinship terms and generation steps, and judges from a person's
 * text whether the person is to be treated as deceased. RelationTerm tests its codes from the
 * special cases to the general and ends with a numeral plus 子; FormatRelationTerm copies that
 * result into a caller's buffer. DetectDeceased stands apart from the terms and uses
 * ExtractPersonFields for its last test.
 */
#include "textengine/KinshipTerms.h"

#include "framework/KWin32.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/LifeDates.h"
#include "textengine/RelationCodes.h"
#include "textengine/detail/Pattern.h"

#include <cwchar>

KinshipTermOptions KinshipTermOptions::From(const LayoutSettings& settings) {
    KinshipTermOptions o;
    o.ziForZhiZi = settings.Get(layout::kZiForZhiZi);
    o.daughterZhiZi = settings.Get(layout::kDaughterRelationZhiZi);
    return o;
}

std::wstring RelationTerm(int code, const KinshipTermOptions& options) {
    // Stands before the other tests because it overrides the whole range 100-199, the special
    // daughters at 194-199 included.
    if (options.daughterZhiZi && code >= 100 && code <= 199) return L"之子";
    static const wchar_t* const kSpecialSons[] = {L"螟蛉子", L"义子", L"祧孙", L"嗣孙", L"赘子", L"爱子",
                                                  L"继子",   L"祧子", L"嗣子", L"养子", L"幼子"};
    static const wchar_t* const kSpecialDaughters[] = {L"爱女", L"继女", L"祧女", L"嗣女", L"养女", L"幼女"};
    static const wchar_t kNth[] = L"兼两三四五六七八九";
    if (code == -1 || code >= 20000) return std::wstring();
    if (code == 0) return options.ziForZhiZi ? L"子" : L"之子";
    if (code == 1) return L"长子";
    if (code == 2) return L"次子";
    // Code 89 gives 螟蛉子, 91 gives 祧孙 and 99 the last entry, 幼子; the table and the range must
    // change together.
    if (code >= 89 && code <= 99) return kSpecialSons[code - 89];
    if (code == 100) return options.ziForZhiZi ? L"女" : L"之女";
    if (code == 101) return L"长女";
    if (code == 102) return L"次女";
    if (code >= 103 && code <= 193) return OrdinalNumeral(code - 100) + L"女";
    if (code >= 194 && code <= 199) return kSpecialDaughters[code - 194];
    if (code == 1000) return L"嗣子";
    // Must come before the wider range below: 2001 gives 兼祧嗣子 and 2002 两祧嗣子, while 2000 and
    // 2010-2099 fall through to 祧子.
    if (code >= 2001 && code <= 2009) return std::wstring(1, kNth[code - 2001]) + L"祧嗣子";
    if (code >= 2000 && code <= 2099) return L"祧子";
    if (code == 3000) return L"嗣孙";
    if (code == 4000) return L"承祧孙";
    if (code == 5000) return L"嗣曾孙";
    // An empty numeral yields an empty term, never a bare 子.
    const std::wstring number = OrdinalNumeral(code);
    return number.empty() ? number : number + L"子";
}

void FormatRelationTerm(int code, wchar_t* out, const KinshipTermOptions& options) {
    if (!out) return;
    // Ten characters plus the terminator fill the eleven the caller provides.
    const std::wstring term = RelationTerm(code, options).substr(0, 10);
    std::wmemcpy(out, term.c_str(), term.size() + 1);
}

int RelationGenerationStep(int code) {
    if (code == 91 || code == 92 || code == 3000 || (code >= 4000 && code <= 4099)) return 2;
    return code == 5000 ? 3 : 1;
}

int DetectDeceased(int generation, const wchar_t* text, const wchar_t* nameGroups, int oldestLiving, int currentYear) {
    if (oldestLiving != 0 && generation < oldestLiving) return 1;
    // The literal is split because d is a hexadecimal digit: written together, \x01d would be read
    // as one character.
    if (nameGroups && std::wcsstr(nameGroups,
                                  L"\x01"
                                  L"d讳\x02"
                                  L"d"))
        return 2;
    const std::wstring all = text ? text : L"";
    static Pattern couple(L"(公[妣卒终殁歿薨崩])|((与夫|夫妇|夫妻|与妻)[合俱均]*[墓葬兆])|(合夫墓)|(生[殁歿]葬配)");
    if (couple.Find(all)) return 3;
    static Pattern spouse(L"(([元原再继续又副一二三四五六付次发侧偏庶复]*[妣配娶妻室聘]))");
    int cut = -1;
    // The person's own part ends at the first spouse word, so the 卒 in 配王氏卒 does not count for the
    // person. The couple's phrases are tested earlier on the whole text, because words such as 妻
    // in them would be cut here.
    const std::wstring own = spouse.Find(all, 0, &cut, nullptr) ? all.substr(0, cut) : all;
    static Pattern death(L"[讳卒终殁歿葬殇死薨崩]|(早逝)|(早世)");
    if (death.Find(own)) return 4;
    LifeDates dates;
    ExtractPersonFields(own, dates, nullptr, false);
    // The first comparison keeps an unread year out of the subtraction. With currentYear 2000, a
    // birth in 1849 gives 151 and reason 5; 1850 gives 150 and does not.
    if (dates.birthYear > kYearNone && currentYear - dates.birthYear > 150) return 5;
    return 0;
}

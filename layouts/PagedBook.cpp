// The page layouts by style. Only the classic chart styles have a layout
// here; the modern styles, 苏式 and the book styles get theirs with their
// own layout units and meanwhile fall back to the document, which places
// nothing.
#include "layouts/PagedBook.h"

namespace {

constexpr bool ClassicStyle(int code) { return code >= 0 && code <= 3; }

}  // namespace

BookEntry* PagedBook::LayoutBodyPage(BookEntry* first, HDC dc, RECT* area, int page, BookEntry** state) {
    if (ClassicStyle(styleCode)) return LayoutClassicPage(first, dc, area, page, state);
    return BookDocument::LayoutBodyPage(first, dc, area, page, state);
}

int PagedBook::MeasureBodyEntryText(HDC dc, int width, int height, BookEntry* entry) {
    if (ClassicStyle(styleCode)) return MeasureClassicEntryText(dc, width, height, entry);
    return BookDocument::MeasureBodyEntryText(dc, width, height, entry);
}

const wchar_t* RelationWord(std::uint32_t relationClass) {
    static const wchar_t* const kWords[] = {L"",       L"嗣子", L"嗣女",   L"祧子", L"祧女", L"爱子",
                                            L"爱女",   L"养子", L"养女",   L"赘子", L"嗣孙", L"祧孙",
                                            L"嗣曾孙", L"义子", L"螟蛉子", L"继子", L"继女"};
    static const wchar_t* const kDaughters[] = {L"长女", L"次女", L"三女", L"四女", L"五女",
                                                L"六女", L"七女", L"八女", L"九女", L"十女"};
    if (relationClass <= 16) return kWords[relationClass];
    if (relationClass >= 51 && relationClass <= 60) return kDaughters[relationClass - 51];
    if (relationClass == 149) return L"幼女";
    return L"女";
}

std::wstring ClassicRelationLabel(std::uint32_t relationClass) {
    if (relationClass == 0) return {};
    if (relationClass >= 50) return L"(女)";
    return std::wstring(L"(") + RelationWord(relationClass) + L")";
}

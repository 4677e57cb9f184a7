/*
 * Holds the wizard's rules as functions of their arguments and constant tables, with no window or
 * file access. The wizard checks the name and derives the surname while its pages are being
 * filled, and aligns the poem when it creates the genealogy. The style table feeds both the list
 * on the style page and the codes put into the plan.
 */
#include "shell/NewGenealogyRules.h"

#include <cwctype>

namespace {

constexpr wchar_t kIdeographicSpace = 0x3000;

bool IsBlankOrDot(wchar_t c) { return c == L' ' || c == kIdeographicSpace || c == L'.'; }

bool EqualsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

// Takes the part before the first dot without trailing blanks, so "nul .txt" is compared as "nul"
// and matches. "COM10" has five characters and passes. The superscript digits count because
// Windows reserves those port names as well.
bool IsDeviceName(std::wstring_view name) {
    // A device name is reserved with any extension too ("CON.ZPD" is the console).
    std::wstring_view stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && (stem.back() == L' ')) stem.remove_suffix(1);
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* device : kDevices)
        if (EqualsIgnoringAsciiCase(stem, device)) return true;
    if (stem.size() == 4 &&
        (EqualsIgnoringAsciiCase(stem.substr(0, 3), L"COM") || EqualsIgnoringAsciiCase(stem.substr(0, 3), L"LPT")))
        return (stem[3] >= L'1' && stem[3] <= L'9') || stem[3] == L'¹' || stem[3] == L'²' || stem[3] == L'³';
    return false;
}

// A row's position is not its code: row 1 has code 2 and row 2 has code 1. List items carry the
// position, while the stored genealogy gets the code.
constexpr WizardStyle kStyles[kWizardStyleCount] = {
    {L"欧式", 0, 187, 0, true, false},           {L"欧式后转式", 2, 210, 0, true, false},
    {L"吊线式", 1, 189, 0, true, false},         {L"吊线后转式", 3, 188, 0, true, false},
    {L"苏式", 4, 191, 0, false, false},          {L"现代欧式", 5, 192, 1, true, false},
    {L"现代欧式后转式", 7, 190, 1, true, false}, {L"现代吊线式", 6, 209, 1, true, false},
    {L"现代吊线后转式", 8, 211, 1, true, false}, {L"书籍式", 9, 194, 1, true, true},
    {L"书籍分栏式", 10, 206, 1, true, true},
};

}  // namespace

GenealogyNameCheck CheckGenealogyName(std::wstring_view name) {
    if (name.size() < 2 || name.size() > 10) return GenealogyNameCheck::BadLength;
    for (wchar_t c : name)
        if (c < 0x20 || c == 0x7F || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos)
            return GenealogyNameCheck::NotAFileName;
    // The length check above guarantees a first and a last character here. Blanks and dots inside
    // the name are allowed.
    if (IsBlankOrDot(name.front()) || IsBlankOrDot(name.back())) return GenealogyNameCheck::NotAFileName;
    if (IsDeviceName(name)) return GenealogyNameCheck::NotAFileName;
    return GenealogyNameCheck::Ok;
}

const wchar_t* GenealogyNameMessage(GenealogyNameCheck check) {
    switch (check) {
    case GenealogyNameCheck::Ok:
        return L"";
    case GenealogyNameCheck::BadLength:
        return L"请输入宗谱名称(2 - 10个汉字)！";
    case GenealogyNameCheck::NotAFileName:
        return L"宗谱名称将用作文件名：不能含有 \\ / : * ? \" < > | 等字符，"
               L"不能以点或空格开头或结尾，也不能是系统设备名！";
    }
    return L"";
}

std::wstring SurnameFromGenealogyName(std::wstring_view name) {
    // A name without "氏", or with it as the first character, gives an empty surname.
    size_t at = name.find(L'氏');
    if (at == std::wstring_view::npos || at == 0) return {};
    return std::wstring(1, name[at - 1]);
}

std::wstring TrimIdeographicSpaces(std::wstring_view text) {
    size_t first = text.find_first_not_of(kIdeographicSpace);
    if (first == std::wstring_view::npos) return {};
    size_t last = text.find_last_not_of(kIdeographicSpace);
    return std::wstring(text.substr(first, last - first + 1));
}

// With the founder at generation 3 and the poem starting at 5, two spaces go in front. With the
// founder at 5 and the poem at 3 the result is false and the poem is unchanged.
bool AlignPoemToFounder(std::wstring& poem, int poemFirstGeneration, int founderGeneration) {
    if (poem.empty() || poemFirstGeneration <= 0 || poemFirstGeneration == founderGeneration) return true;
    if (poemFirstGeneration < founderGeneration) return false;
    poem.insert(0, size_t(poemFirstGeneration - founderGeneration), kIdeographicSpace);
    return true;
}

const WizardStyle& GetWizardStyle(int index) {
    // An index out of range gives the first style, so the reference is valid for any argument.
    if (index < 0 || index >= kWizardStyleCount) index = 0;
    return kStyles[index];
}

const wchar_t* WizardHelpAnchor(int page) {
    static const wchar_t* const kAnchors[] = {L"",         L"#zpname",   L"#zibei",   L"#workmode", L"#tili",
                                              L"#szshixi", L"#szziliao", L"#szpuwen", L"#theend"};
    return page >= 0 && page < 9 ? kAnchors[page] : L"";
}

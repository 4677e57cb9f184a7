/*
 * Builds the printable texts of one person and frees entries. BuildPrintEntry composes the whole
 * text once and splits it at the first tab into heading and body, then applies the layout's
 * indents and marks to the body. ExtractChartText runs on an entry already built, because its
 * chart line can start with that entry's heading. An entry owns its text array but not the entries
 * it links to; the two free functions follow those links.
 */
#include "textengine/PrintEntry.h"

#include "settings/LayoutSettings.h"
#include "textengine/Composer.h"
#include "textengine/detail/ComposerText.h"
#include "textengine/detail/Pattern.h"
#include "textengine/WideText.h"

#include <new>
#include <vector>

using namespace composer;

PrintEntry::PrintEntry() : bookMaps{KMap<void*>(10), KMap<void*>(10), KMap<void*>(10)} {}

// A count of 0 only frees. The linked entries aren't touched: deleting one entry leaves its list
// or tree to the free functions.
PrintEntry::~PrintEntry() { AllocateOwnedTexts(0); }

// The array is a block of count + 1 slots: the count in the first, then the texts.
KString* PrintEntry::AllocateOwnedTexts(int count) {
    if (ownedTexts) {
        // The count lies inside the block, so it has to be read before the block is released.
        const int old = OwnedTextCount();
        for (int i = 0; i < old; ++i) ownedTexts[i].~KString();
        ::operator delete(reinterpret_cast<char*>(ownedTexts) - sizeof(KString));
        // Cleared before the new block is requested: if that allocation throws, the destructor
        // finds no array and doesn't free the old one twice.
        ownedTexts = nullptr;
    }
    if (count <= 0) return nullptr;
    static_assert(sizeof(KString) >= sizeof(std::int32_t));
    // Three texts take four slots, and ownedTexts points at the second. The count gets a whole
    // KString slot so that the texts after it stay aligned.
    char* block = static_cast<char*>(::operator new(sizeof(KString) * (static_cast<size_t>(count) + 1)));
    *reinterpret_cast<std::int32_t*>(block) = count;
    ownedTexts = reinterpret_cast<KString*>(block + sizeof(KString));
    for (int i = 0; i < count; ++i) new (&ownedTexts[i]) KString();
    return ownedTexts;
}

int PrintEntry::OwnedTextCount() const {
    return ownedTexts
               ? *reinterpret_cast<const std::int32_t*>(reinterpret_cast<const char*>(ownedTexts) - sizeof(KString))
               : 0;
}

void FreePrintEntryList(PrintEntry* first) {
    while (first) {
        // The link is read before the delete, since the entry is gone afterwards.
        PrintEntry* next = first->next;
        first->next = nullptr;
        delete first;
        first = next;
    }
}

void FreePrintEntryTree(PrintEntry* entry) {
    // Depth first, each link cleared before it is followed. The siblings are
    // walked in a loop, so a long row of siblings does not deepen the stack.
    while (entry) {
        PrintEntry* child = entry->firstChild;
        PrintEntry* sibling = entry->nextSibling;
        entry->firstChild = nullptr;
        entry->nextSibling = nullptr;
        // Recursion goes only from parent to first child, so its depth is the number of levels in
        // the tree.
        FreePrintEntryTree(child);
        delete entry;
        entry = sibling;
    }
}

namespace {

std::wstring Traditional(const std::wstring& text) {
    const KString t = ToTraditionalChinese(text.c_str(), static_cast<int>(text.size()));
    return Wide(t);
}

std::wstring SkipLeading(const std::wstring& text, const wchar_t* chars) {
    size_t i = 0;
    while (i < text.size() && IsIn(chars, text[i])) ++i;
    return text.substr(i);
}

void PrefixLines(std::wstring& body, const std::wstring& prefix, bool everyLine) {
    // Later lines are prefixed before the front is. With prefix X, 甲\n乙 becomes X甲\nX乙, or X甲\n乙
    // when everyLine is false.
    if (everyLine) ReplaceAllOf(body, L"\n", L"\n" + prefix);
    body = prefix + body;
}

}  // namespace

PrintEntry* BuildPrintEntry(ComposeOptions& options) {
    // Running out of memory here or in the texts below ends the same way for the caller: a null
    // result.
    PrintEntry* entry = new (std::nothrow) PrintEntry;
    if (!entry) return nullptr;
    try {
        const PersonRecord& p = *options.person;
        const LayoutSettings& s = *options.layout;
        const int style = options.StyleCode();
        const bool traditional = s.Get(layout::kTraditionalCharacters);
        DisplayName(entry->displayName, p.sb_min);
        // Without composing, the entry gets its display name and, for a turn-back style with the
        // father relation placed, a heading made from the father phrase alone. The body stays
        // empty.
        if (!options.composeText) {
            if (IsTurnBackStyle(style) && s.Get(layout::kFatherRelationPlace) != 0) {
                std::wstring heading =
                    ComposeFatherPhrase(p, options.fatherHonorific, false, s, options.familyTreeMode);
                entry->heading = ToKString(traditional ? Traditional(heading) : heading);
            }
            return entry;
        }
        const std::wstring full = ComposeGenealogyText(options);
        const size_t tab = full.find(L'\t');
        // Without a tab the position is npos, and the whole text becomes the heading.
        std::wstring heading = full.substr(0, tab);
        if (options.headRun) {
            ReplaceAllOf(heading, RunOpen(L'a'), L"");
            ReplaceAllOf(heading, RunClose(L'a'), L"");
        }
        if (traditional) heading = Traditional(heading);
        if (options.nameMarks) ReplaceAllOf(heading, MarkGroup(kFatherMarkCode, L"fff"), L"");
        entry->heading = ToKString(heading);
        if (options.headOnly) return entry;

        std::wstring body;
        if (options.bodyAfterTab)
            body = tab == std::wstring::npos ? std::wstring() : SkipLeading(full.substr(tab + 1), L"，。\u3000\n");
        else if (IsSuStyle(style) && options.chartText) {
            body = full;
            if (tab != std::wstring::npos) body[tab] = L'\u3000';
        } else {
            body = full;
            if (tab != std::wstring::npos) body.erase(tab, 1);
        }
        if (options.printLayout) {
            const int indent = s.Get(layout::kFirstLineIndent);
            // A setting of 1 prefixes the first line and 2 every line. The hanging mark is added
            // afterwards, so it stands in front of the two spaces.
            if (indent == 1 || indent == 2) PrefixLines(body, L"\u3000\u3000", indent == 2);
            const int hanging = s.Get(layout::kHangingIndent);
            if (hanging == 1 || hanging == 2) PrefixLines(body, RunOpen(L'b') + RunClose(L'b'), hanging == 2);
            if (IsSuStyle(style) && options.suMode == 2 && s.Get(layout::kSuColumnLayout) == 0) {
                // The display name is padded with full-width spaces up to the fixed width: two
                // characters at width 4 get two spaces. A longer name isn't cut, and a width of 0
                // adds nothing. The name run goes in front of the indents already applied.
                std::wstring name = Wide(entry->displayName);
                const int width = s.Get(layout::kSuFixedNameHeight);
                while (width > 0 && CharCount(name) < width) name += L'\u3000';
                body = RunOpen(L'c') + name + RunClose(L'c') + (options.chartText ? L"" : L"，") + body;
                entry->body = ToKString(body);
                return entry;
            }
        }
        if (!IsSuStyle(style) && options.chartText && !options.noHeadBreak && s.Get(layout::kNamesSunkOneChar))
            ReplaceAllOf(body, L"\x03\x04", L"\u3000");
        entry->body = ToKString(body);
        return entry;
    } catch (const std::bad_alloc&) {
        // Until it is returned, the entry belongs to this function alone, with whatever texts it
        // has so far.
        delete entry;
        return nullptr;
    }
}

// ---- chart text ---------------------------------------------------------------------

namespace {

// The bit can't be computed from the kind: kind 21 has 0x400000 while kind 22 has 0x200000, so the
// pairs are looked up.
struct ChartItem {
    int kind;
    std::uint32_t bit;
};
// po_id of MZHHORD -> the bit of the chart items (+2428).
const ChartItem kChartItems[] = {
    {1, 0x400},     {2, 0x800},     {3, 0x2},        {4, 0x4},        {5, 0x8},        {6, 0x10},      {7, 0x20},
    {8, 0x40},      {9, 0x80},      {10, 0x100},     {11, 0x200},     {12, 0x1000},    {13, 0x2000},   {14, 0x4000},
    {15, 0x8000},   {16, 0x10000},  {17, 0x20000},   {18, 0x40000},   {19, 0x80000},   {20, 0x100000}, {21, 0x400000},
    {22, 0x200000}, {23, 0x800000}, {24, 0x1000000}, {25, 0x2000000}, {26, 0x4000000},
};
// These two bits follow the name kinds' bits and are tested directly, not through kChartItems.
constexpr std::uint32_t kChartMigration = 0x8000000;
constexpr std::uint32_t kChartFatherLine = 0x10000000;

// Indexed by kind, hence the unused slot 0. For the kinds taken from sb_hui the label is also the
// key of the search, so changing one changes what is found as well as what is printed.
const wchar_t* const kKindLabels[27] = {
    nullptr, L"行",   L"讳",   L"名",   L"又名",   L"亦名", L"字",   L"又字", L"亦字",
    L"号",   L"又号", L"亦号", L"学名", L"官名",   L"法名", L"职名", L"笔名", L"官讳",
    L"乳名", L"庠名", L"派名", L"原派", L"原派名", L"原行", L"本行", L"原名", L"考名",
};

// Only kinds 3 to 11 have a field of their own here. Any other kind gives an empty text, which the
// caller skips.
std::wstring PlainValue(const PersonRecord& p, int kind) {
    switch (kind) {
    case 3:
        return Wide(p.sb_min1);
    case 4:
        return Wide(p.sb_min2);
    case 5:
        return Wide(p.sb_min3);
    case 6:
        return Wide(p.sb_zihao1);
    case 7:
        return Wide(p.sb_zihao2);
    case 8:
        return Wide(p.sb_zihao3);
    case 9:
        return Wide(p.sb_hao1);
    case 10:
        return Wide(p.sb_hao2);
    case 11:
        return Wide(p.sb_hao3);
    default:
        return std::wstring();
    }
}

}  // namespace

bool ExtractChartText(const ComposeOptions& options, PrintEntry* entry, const PersonRecord& p) {
    static Pattern migration(L"(([徙现移侨卜行迁]居)|(徙[播卜宅贯任])|(迁[^葬])).*([，。！、；]|$)");
    const LayoutSettings& s = *options.layout;
    const std::uint32_t bits = s.Get(layout::kChartTextExtraction);
    const bool su = IsSuStyle(options.StyleCode());
    std::wstring chart;
    if ((bits & kChartFatherLine) && entry->fatherLineHidden == 0) chart = Wide(entry->heading);
    const std::wstring hui = Wide(p.sb_hui);
    for (int kind : options.nameOrder) {
        // Keeps the index into kKindLabels in range. The names appear in the sequence of
        // nameOrder, not in that of the table.
        if (kind < 1 || kind > 26) continue;
        std::uint32_t bit = 0;
        for (const ChartItem& item : kChartItems)
            if (item.kind == kind) bit = item.bit;
        if (!(bits & bit)) continue;
        // Su styles prefer sb_hangwen, fall back to sb_hangji and add the label 行; other styles
        // take sb_hangji bare.
        if (kind == 1) {
            if (su) {
                const KString& order = p.sb_hangwen.IsEmpty() ? p.sb_hangji : p.sb_hangwen;
                if (!order.IsEmpty()) chart += L"行" + Wide(order);
            } else {
                chart += Wide(p.sb_hangji);
            }
            continue;
        }
        const bool group = kind == 2 || kind >= 12;
        const std::wstring value = group ? NameKindValue(hui, kKindLabels[kind]) : PlainValue(p, kind);
        if (value.empty()) continue;
        if ((kind == 13 || kind == 17) && s.Get(layout::kOfficialNameContentOnly))
            chart += value;
        else
            chart += kKindLabels[kind] + value;
    }
    // The memo is added whatever the chart bits are.
    chart += Wide(p.sb_memo);
    bool found = false;
    if (bits & kChartMigration) {
        const std::wstring text = Wide(p.sb_text);
        int ms = 0, me = 0;
        if (migration.Find(text, 0, &ms, &me)) {
            found = true;
            // The match can run on to a later punctuation mark, so the text is cut at the first
            // one instead: 公迁居江西，后归。 gives 迁居江西.
            size_t end = text.find_first_of(L"，。！、；", ms);
            if (end == std::wstring::npos) end = text.size();
            // The migration gets a line of its own, but no empty line stands before it when
            // nothing else was found.
            if (!chart.empty()) chart += L'\n';
            chart += text.substr(ms, end - ms);
        }
    }
    entry->chartText = ToKString(chart);
    return found;
}

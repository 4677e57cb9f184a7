/*
 * Builds the SQL behind the lists of person records and cleans the text they show.
 * RecordListSource::Of copies what the statements need from the session. Each list builder then
 * clears the query's parameters, takes its base from BuildRecordListSelect, which ends in WHERE,
 * and appends its condition. Texts that come from the caller go in through Bind, which numbers the
 * placeholders by the parameters already held, so the clearing must come first.
 * RecordListQuery::Open finally runs the statement with those parameters.
 */
#include "shell/RecordLists.h"

#include "framework/KDatabase.h"
#include "framework/KGdi.h"
#include "framework/KRecordset.h"
#include "framework/KRegExp.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "shell/data/GenealogySession.h"
#include "shell/data/LayoutSettingsStore.h"

#include <cwchar>
#include <windows.h>

// Each row holds a caption, a SELECT fragment and a mask. Fragments start with a comma because
// they follow sb_min, and row order is column order. The first row must stay the generation, as
// BuildRecordListSelect uses it alone in family-tree mode. Masks are compared with a stored
// setting, so changing one changes what saved choices mean.
const ResultColumn ResultColumnTable[kResultColumnCount] = {
    {L"世数", L",sb_shi AS 世", 0x1},
    {L"名", L",sb_min1 AS 名", 0x8},
    {L"又名", L",sb_min2 AS 又名", 0x10},
    {L"亦名", L",sb_min3 AS 亦名", 0x20},
    {L"字", L",sb_zihao1 AS 字", 0x40},
    {L"又字", L",sb_zihao2 AS 又字", 0x80},
    {L"亦字", L",sb_zihao3 AS 亦字", 0x100},
    {L"号", L",sb_hao1 AS 号", 0x200},
    {L"又号", L",sb_hao2 AS 又号", 0x400},
    {L"亦号", L",sb_hao3 AS 亦号", 0x800},
    {L"讳", L",sb_hui AS 其他", 0x1000},
    {L"行几", L",sb_hangji AS 行几", 0x4},
    {L"子", L",sb_zi1||sb_zi2||sb_zi3||sb_zi4||sb_zi5||sb_zi6 as 子", 0x2000},
    {L"女", L",sb_nv1||sb_nv2||sb_nv3||sb_nv4||sb_nv5||sb_nv6 as 女", 0x3000},
    {L"嗣子", L",sb_sizi2||sb_sizi1 AS 嗣子", 0x4000},
    {L"嗣女", L",sb_sinv AS 嗣女", 0x10000},
    {L"祧子", L",sb_tiaozi2||sb_tiaozi1 AS 祧子", 0x20000},
    {L"祧女", L",sb_tiaonv AS 祧女", 0x40000},
    {L"养子", L",sb_yangzi AS 养子", 0x80000},
    {L"养女", L",sb_yangnv AS 养女", 0x100000},
    {L"继子", L",sb_jizi AS 继子", 0x200000},
    {L"继女", L",sb_jinv AS 继女", 0x400000},
    {L"爱子", L",sb_aizi AS 爱子", 0x800000},
    {L"义子", L",sb_yizi AS 义子", 0x20000000},
    {L"螟蛉子", L",sb_mizi AS 螟蛉子", 0x40000000},
    {L"爱女", L",sb_ainv AS 爱女", 0x1000000},
    {L"赘子", L",sb_zhuizi AS 赘子", 0x2000000},
    {L"嗣孙", L",sb_sisun1||sb_sisun2 AS 嗣孙", 0x4000000},
    {L"祧孙", L",s_tiaosun1||sb_tiaosun2 AS 祧孙", 0x8000000},
    {L"嗣曾孙", L",sb_sicunsun AS 嗣曾孙", 0x2},
    {L"卷号", L",sx_book AS 卷号", 0x10000000},
};

namespace {

// The person table of the statement as a quoted identifier.
std::wstring PersonTable(const RecordListSource& source) {
    // A table name cannot be a bound parameter, so it is quoted into the statement. An empty name
    // stands for tblShiBiao.
    return KDatabase::QuoteIdentifier(source.personTable.empty() ? L"tblShiBiao" : source.personTable.c_str());
}

// The text as a LIKE pattern that matches itself only: %, _ and the escape
// character lose their meaning (the statements say ESCAPE '\').
std::wstring LikeLiteral(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        // The escape character itself has to be doubled too. For example 5%_a becomes 5\%\_a.
        if (c == L'%' || c == L'_' || c == L'\\') out += L'\\';
        out += c;
    }
    return out;
}

// " col LIKE ?n ESCAPE '\'" for a text between two wildcards.
std::wstring Contains(RecordListQuery* query, const wchar_t* column, const std::wstring& text) {
    // The wildcards are added after the escaping and so keep their meaning. An empty text gives
    // %%, which matches every value that is not NULL.
    return std::wstring(column) + L" LIKE " + query->Bind(L"%" + LikeLiteral(text) + L"%") + L" ESCAPE '\\'";
}
std::wstring Equals(RecordListQuery* query, const wchar_t* column, const std::wstring& text) {
    return std::wstring(column) + L"=" + query->Bind(text);
}

// The text without a final honorific marker (G 公 Z 祖).
std::wstring WithoutMarker(const std::wstring& text) {
    // back() must not be called on an empty string. Only one marker is taken off: 文公 becomes 文,
    // while 文公祖 becomes 文公.
    if (text.empty()) return text;
    const wchar_t last = text.back();
    if (last == L'G' || last == L'公' || last == L'Z' || last == L'祖') return text.substr(0, text.size() - 1);
    return text;
}

// The four tests of a name on one column: equal to N, B, BG or BZ; in fuzzy
// mode containing N or B, or LIKE %B%G or %B%Z.
void NameTests(RecordListQuery* query, const wchar_t* column, const std::wstring& n, bool fuzzy,
               std::vector<std::wstring>& tests) {
    // For 文公 the exact tests are 文公, 文, 文G and 文Z, so a name typed with the character also finds
    // one stored with the letter. In fuzzy mode the letter must end the value, but other text may
    // stand before it.
    const std::wstring b = WithoutMarker(n);
    if (fuzzy) {
        tests.push_back(Contains(query, column, n));
        tests.push_back(Contains(query, column, b));
        for (const wchar_t* marker : {L"G", L"Z"})
            tests.push_back(std::wstring(column) + L" LIKE " + query->Bind(L"%" + LikeLiteral(b) + L"%" + marker) +
                            L" ESCAPE '\\'");
    } else {
        tests.push_back(Equals(query, column, n));
        tests.push_back(Equals(query, column, b));
        tests.push_back(Equals(query, column, b + L"G"));
        tests.push_back(Equals(query, column, b + L"Z"));
    }
}

std::wstring AnyOf(const std::vector<std::wstring>& tests) {
    // The brackets are needed because AND binds tighter than OR in the finished WHERE clause. The
    // list must not be empty, and both callers fill it through NameTests first.
    std::wstring out = L" (";
    for (size_t i = 0; i < tests.size(); ++i) {
        if (i) out += L" OR ";
        out += tests[i];
    }
    return out + L")";
}

// Joins the child lists into one text for a single regexp call. In SQL, || yields NULL as soon as
// one operand is NULL, so a column that may be NULL needs ifnull when added here.
const wchar_t* const kChildColumns =
    L"sb_zi1||sb_zi2||sb_nv1||sb_nv2||sb_sizi1||sb_sizi2||sb_tiaozi1||sb_tiaozi2||"
    L"sb_yangzi||sb_yangnv||sb_jizi||sb_zhuizi||sb_zi3||sb_zi4||sb_zi5||sb_zi6||"
    L"sb_nv3||sb_nv4||sb_nv5||sb_nv6||sb_sinv||sb_aizi||sb_ainv||sb_tiaonv||sb_jinv||"
    L"sb_sisun1||sb_sisun2||s_tiaosun1||sb_tiaosun2||sb_sicunsun||sb_yizi||sb_mizi";

// The joined text is empty only when every column in it is empty. A NULL sb_text counts as empty
// through ifnull; a NULL in another column would make the comparison NULL and leave the person
// out.
const wchar_t* const kNoTextCondition =
    L" (ifnull(sb_text,'')='' AND "
    L"sb_min1||sb_min2||sb_min3||sb_zihao1||sb_zihao2||sb_zihao3||sb_hao1||sb_hao2||sb_hao3||sb_hui||sb_hangji||"
    L"sb_zi1||sb_zi2||sb_zi3||sb_zi4||sb_zi5||sb_zi6||sb_nv1||sb_nv2||sb_nv3||sb_nv4||sb_nv5||sb_nv6||sb_sizi2||"
    L"sb_sizi1||sb_sinv||sb_tiaozi2||sb_tiaozi1||sb_tiaonv||sb_yangzi||sb_yangnv||sb_jizi||sb_jinv||sb_aizi||"
    L"sb_yizi||sb_mizi||sb_ainv||sb_zhuizi||sb_sisun1||sb_sisun2||s_tiaosun1||sb_tiaosun2||sb_sicunsun='')";

// The name and text columns of the full-text search, in their order; regexp()
// joins them with a blank between each two (a NULL column counts as empty).
const wchar_t* const kFullTextColumns[] = {
    L"sb_min",         L"sb_min1",   L"sb_min2",    L"sb_hui",    L"sb_zihao1",   L"sb_hao1",     L"sb_tiaozi1",
    L"sb_sizi1",       L"sb_zi1",    L"sb_nv1",     L"sb_zi2",    L"sb_nv2",      L"sb_zi3",      L"sb_nv3",
    L"sb_zi4",         L"sb_nv4",    L"sb_zi5",     L"sb_nv5",    L"sb_zi6",      L"sb_nv6",      L"sb_text",
    L"sb_hangji",      L"sb_min3",   L"sb_zihao2",  L"sb_zihao3", L"sb_hao2",     L"sb_hao3",     L"sb_sizi2",
    L"sb_sinv",        L"sb_yangzi", L"sb_yangnv",  L"sb_memo",   L"sb_hangwen",  L"sb_tiaozi2",  L"sb_tiaonv",
    L"sb_aizi",        L"sb_jizi",   L"sb_ainv",    L"sb_jinv",   L"sb_zhuizi",   L"sb_fangxi",   L"sb_zhixia",
    L"sb_cebiantitle", L"sb_sisun1", L"s_tiaosun1", L"sb_sisun2", L"sb_tiaosun2", L"sb_dictname", L"sb_sicunsun",
    L"sb_yizi",        L"sb_mizi",
};

// The columns are joined without a separator. That cannot produce a false match for a pattern that
// looks for single characters, as UnusualCharacterPattern does. sb_text and sb_memo are wrapped so
// that a NULL there does not blank out the whole text.
const wchar_t* const kUnusualFamilyTreeColumns =
    L"sb_min||sb_fu||ifnull(sb_text,'')||ifnull(sb_memo,'')||sb_fangxi||sb_zhixia||sb_cebiantitle||sb_dictname";
const wchar_t* const kUnusualColumns =
    L"sb_min||sb_min1||sb_min2||sb_hui||sb_zihao1||sb_hao1||sb_fu||sb_tiaozi1||sb_sizi1||sb_zi1||sb_nv1||sb_zi2||"
    L"sb_nv2||sb_zi3||sb_nv3||sb_zi4||sb_nv4||sb_zi5||sb_nv5||sb_zi6||sb_nv6||ifnull(sb_text,'')||sb_hangji||"
    L"sb_min3||sb_zihao2||sb_zihao3||sb_hao2||sb_hao3||sb_sizi2||sb_sinv||sb_yangzi||sb_yangnv||"
    L"ifnull(sb_memo,'')||sb_tiaozi2||sb_tiaonv||sb_aizi||sb_jizi||sb_ainv||sb_jinv||sb_zhuizi||sb_fangxi||"
    L"sb_zhixia||sb_cebiantitle||sb_sisun1||s_tiaosun1||sb_sisun2||sb_tiaosun2||sb_dictname||sb_sicunsun||"
    L"sb_yizi||sb_mizi";

// Only the blank and the tab separate words; the full-width ideographic space stays part of a
// word.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

// The values are copied, so a later change in the session does not reach a source already made.
RecordListSource RecordListSource::Of(const GenealogySession& session) {
    RecordListSource source;
    source.familyTreeMode = session.FamilyTreeMode();
    if (!session.personTable.IsEmpty()) source.personTable = session.personTable.GetString();
    source.joinOldLineages = session.lineageTable == L"tblYuanXi";
    source.columnMask = ListColumnMask(session.layout);
    source.generationBase = session.generationBase;
    return source;
}

// The value is added before its number is taken, so the first becomes ?1. Explicit numbers tie
// each placeholder to its value wherever the text ends up in the statement.
std::wstring RecordListQuery::Bind(const std::wstring& text) {
    params.push_back(text);
    return L"?" + std::to_wstring(params.size());
}

bool RecordListQuery::Open(KRecordset& rows) const {
    // These pointers refer into the strings of params, which must therefore stay unchanged until
    // Open returns.
    std::vector<const wchar_t*> texts;
    for (const std::wstring& p : params) texts.push_back(p.c_str());
    return rows.Open(sql.c_str(), texts.data(), static_cast<int>(texts.size()));
}

std::uint32_t ListColumnMask(const LayoutSettings& settings) { return settings.Get(layout::kResultColumns); }

bool StoreListColumnMask(GenealogySession& session, std::uint32_t mask) {
    LayoutSettings& settings = session.layout;
    // A mask that is already set counts as stored and causes no write.
    if (settings.Get(layout::kResultColumns) == mask) return true;
    settings.SetU32At(layout::kResultColumns.offset, mask);
    return SaveLayoutSettings(session, false);
}

// The id, the father's id and the name always come first, whatever columns are chosen. The result
// is no complete statement: it ends in WHERE, and the caller has to append a condition.
std::wstring BuildRecordListSelect(const RecordListSource& source) {
    std::wstring out = L"SELECT sb_id,sb_fuid,sb_min";
    if (source.familyTreeMode) {
        out += ResultColumnTable[0].fragment;
    } else {
        for (int row = 0; row < kResultColumnCount; ++row)
            if (IsResultColumnChosen(row, source.columnMask)) out += ResultColumnTable[row].fragment;
    }
    out += L" FROM " + PersonTable(source) + L" LEFT JOIN ";
    // The left join keeps persons without a lineage row; their sx_ columns are NULL.
    out += source.joinOldLineages ? L"[tblYuanXi] ON sb_yxid=sx_id WHERE" : L"[tblShiXi] ON sb_sxid=sx_id WHERE";
    return out;
}

// The subquery groups by generation and name, outside family-tree mode by the other names as well,
// but returns the name alone. If 文明 occurs twice in generation 20 and once in 25, family-tree mode
// lists all three records.
void BuildSameNameList(const RecordListSource& source, RecordListQuery* query) {
    query->params.clear();
    query->base = BuildRecordListSelect(source);
    query->sql = query->base + L" (sb_min) IN (SELECT sb_min FROM " + PersonTable(source);
    query->sql += source.familyTreeMode ? L" Group By sb_shi,sb_min Having Count(sb_id) > 1) ORDER BY sb_shi,sb_min"
                                        : L" Group By sb_shi,sb_min,sb_min1,sb_min2,sb_min3,sb_zihao1,sb_zihao2,"
                                          L"sb_zihao3,sb_hao1,sb_hao2,sb_hao3 Having Count(sb_id) > 1) ORDER BY "
                                          L"sb_shi,sb_min";
}

void BuildUnusualCharacterList(const RecordListSource& source, const std::wstring& pattern, RecordListQuery* query) {
    query->params.clear();
    query->base = BuildRecordListSelect(source);
    query->sql = query->base + L" regexp(" + query->Bind(pattern) + L"," +
                 (source.familyTreeMode ? kUnusualFamilyTreeColumns : kUnusualColumns) + L")=1 ORDER BY sb_prnord";
}

// The result is a negated character class: it excludes tab, line feed, carriage return and every
// range 宋体 covers, so a match is a run of characters that font lacks. If the font or its ranges
// cannot be had, only the three control characters are excluded.
std::wstring UnusualCharacterPattern() {
    std::wstring pattern = L"[^\\u0009\\u000A\\u000D";
    KClientDC screenDc;
    HDC screen = screenDc.Dc();
    KGdiObject font;
    if (screen && font.CreatePointFont(90, L"宋体")) {
        KSelectObject selection(screen, font.Font());
        // The first call only asks for the size in bytes, because GLYPHSET ends in an array of
        // variable length; the second call fills the buffer.
        const DWORD size = ::GetFontUnicodeRanges(screen, nullptr);
        if (size >= sizeof(GLYPHSET)) {
            std::vector<unsigned char> bytes(size);
            auto* set = reinterpret_cast<GLYPHSET*>(bytes.data());
            if (::GetFontUnicodeRanges(screen, set)) {
                wchar_t item[32];
                for (DWORD i = 0; i < set->cRanges; ++i) {
                    const unsigned first = set->ranges[i].wcLow;
                    const unsigned count = set->ranges[i].cGlyphs;
                    if (count == 0) continue;
                    if (count == 1)
                        swprintf(item, 32, L"\\u%04x", first);
                    else
                        swprintf(item, 32, L"\\u%04x-\\u%04x", first, (first + count - 1) & 0xFFFF);
                    pattern += item;
                }
            }
        }
        // GDI does not delete a font that is still selected into a device context, so the old one
        // goes back before font leaves its scope.
        selection.Restore();
    }
    return pattern + L"]+";
}

// Nothing is bound here, but params must still be cleared, or values from an earlier list would be
// passed along. Without ORDER BY the row order is left to the database.
void BuildDescendantDetailList(const RecordListSource& source, RecordListQuery* query) {
    query->params.clear();
    query->base = BuildRecordListSelect(source);
    query->sql = query->base + L" sb_bx<>0 AND sb_children>0";
}

std::vector<std::wstring> SplitWords(const std::wstring& text) {
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        // After trailing blanks i already stands at the end, so end equals i and no empty word is
        // added. A blank, a, tab, b, blank gives just a and b.
        size_t end = i;
        while (end < text.size() && !IsBlank(text[end])) ++end;
        if (end > i) words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// Every criterion that is set adds one condition, each starting with a blank, and all are joined
// by AND. In family-tree mode volume, rank, child and noText are ignored, and the text is not
// taken as a regular expression.
bool BuildFindStatement(const FindCriteria& c, const RecordListSource& source, RecordListQuery* query) {
    query->params.clear();
    query->base = BuildRecordListSelect(source);
    const bool professional = !source.familyTreeMode;
    std::vector<std::wstring> conditions;
    wchar_t number[64];

    // With a generation base of 101, an entry of 5 searches for 106 while 101 and above are taken
    // as typed. Zero means no condition.
    unsigned generation = c.generation;
    if (generation != 0) {
        // A number below the first generation counts from it.
        if (source.generationBase > 0 && generation < static_cast<unsigned>(source.generationBase))
            generation += static_cast<unsigned>(source.generationBase);
        swprintf(number, 64, L" sb_shi=%u", generation);
        conditions.push_back(number);
    }
    // Both id limits are inclusive, and zero leaves that side open. They are unsigned numbers, so
    // they are written into the text instead of being bound.
    if (c.firstId) {
        swprintf(number, 64, L" sb_id>=%u", c.firstId);
        conditions.push_back(number);
    }
    if (c.lastId) {
        swprintf(number, 64, L" sb_id<=%u", c.lastId);
        conditions.push_back(number);
    }
    // sx_book comes from the joined lineage table, so a person without a lineage row never meets
    // this condition.
    if (professional && c.volume > 0) {
        swprintf(number, 64, L" sx_book=%u", static_cast<unsigned>(c.volume));
        conditions.push_back(number);
    }
    if (!c.name.empty()) {
        std::vector<std::wstring> tests;
        NameTests(query, L"sb_min", c.name, c.fuzzy, tests);
        // The marker variants apply to sb_min alone; the other name columns are compared with the
        // name as typed. sb_hui is searched for the name inside its text even in exact mode.
        if (professional) {
            static const wchar_t* const others[] = {L"sb_min1",   L"sb_min2", L"sb_min3", L"sb_zihao1", L"sb_zihao2",
                                                    L"sb_zihao3", L"sb_hao1", L"sb_hao2", L"sb_hao3",   L"sb_dictname"};
            if (c.fuzzy) {
                tests.push_back(Contains(query, L"sb_hui", c.name));
                for (const wchar_t* column : others) tests.push_back(Contains(query, column, c.name));
            } else {
                for (const wchar_t* column : others) tests.push_back(Equals(query, column, c.name));
                tests.push_back(Contains(query, L"sb_hui", c.name));
            }
        }
        conditions.push_back(AnyOf(tests));
    }
    // The father's name has to be equal only in an exact search outside family-tree mode;
    // otherwise it is enough that sb_fu contains it.
    if (!c.father.empty())
        conditions.push_back(L" " + (c.fuzzy || !professional ? Contains(query, L"sb_fu", c.father)
                                                              : Equals(query, L"sb_fu", c.father)));
    if (professional && !c.rank.empty()) {
        std::vector<std::wstring> tests;
        NameTests(query, L"sb_hangji", c.rank, c.fuzzy, tests);
        conditions.push_back(AnyOf(tests));
    }
    if (professional && !c.child.empty()) {
        // Exactly: the name as one whole entry of a '/' list, closed by '/' or
        // by the full-width bracket of a note. The name is text, not pattern.
        const std::wstring pattern = c.fuzzy ? c.child : L"/" + KRegExp::Escape(c.child.c_str()) + L"[/（]";
        // For 文明 the exact pattern is /文明[/（], which finds /文明/ and /文明（ but not /文明德/. In fuzzy
        // mode the text is used unescaped, so it acts as a regular expression.
        conditions.push_back(L" regexp(" + query->Bind(pattern) + L"," + kChildColumns + L")=1");
    }
    const std::vector<std::wstring> words = SplitWords(c.text);
    if (!words.empty()) {
        // Several words mean different things in the two branches: as regular expressions a and b
        // become ((a)|(b)), where one match is enough, while plain words must all occur in
        // sb_text.
        if (professional && c.textIsRegExp) {
            std::wstring pattern;
            if (words.size() == 1) {
                pattern = words[0];
            } else {
                pattern = L"((";
                for (size_t i = 0; i < words.size(); ++i) pattern += (i ? L")|(" : L"") + words[i];
                pattern += L"))";
            }
            conditions.push_back(L" regexp(" + query->Bind(pattern) + L",ifnull(sb_text,''))=1");
        } else {
            std::wstring all;
            for (size_t i = 0; i < words.size(); ++i)
                all += (i ? L" AND " : L" ") + Contains(query, L"sb_text", words[i]);
            conditions.push_back(all);
        }
    }
    if (c.womenOnly) conditions.push_back(L" (sb_bei>=100 AND sb_bei<200)");
    // A photo column counts as filled only when it is neither NULL nor empty. The outer brackets
    // keep the OR from splitting the AND chain.
    if (c.hasPhoto)
        conditions.push_back(
            L" ((sb_photo1 is not null AND sb_photo1<>'') OR (sb_photo2 is not null AND sb_photo2<>''))");
    if (c.hasBranchText) conditions.push_back(L" (sb_zhixia IS NOT NULL AND sb_zhixia<>'')");
    if (c.hasLineText) conditions.push_back(L" (sb_fangxi IS NOT NULL AND sb_fangxi<>'')");
    if (c.hasSideTitle) conditions.push_back(L" (sb_cebiantitle IS NOT NULL AND sb_cebiantitle<>'')");
    if (professional && c.noText) conditions.push_back(kNoTextCondition);

    // Without a condition the statement still ends in WHERE and cannot be run, so the caller must
    // check the result before opening the query.
    if (conditions.empty()) {
        query->sql = query->base;
        return false;
    }
    query->sql = query->base;
    for (size_t i = 0; i < conditions.size(); ++i) {
        if (i) query->sql += L" AND";
        query->sql += conditions[i];
    }
    query->sql += L" ORDER BY sb_prnord";
    return true;
}

// The words must occur in the order typed: a b becomes (a).*(b).*, matched against the columns in
// the order of kFullTextColumns. Keywords without a blank are returned unchanged. Only the blank
// separates here, not the tab as in SplitWords, and the words are not escaped.
std::wstring FullTextPattern(const std::wstring& keywords) {
    if (keywords.find(L' ') == std::wstring::npos) return keywords;
    std::vector<std::wstring> words;
    size_t start = 0;
    while (true) {
        const size_t blank = keywords.find(L' ', start);
        const std::wstring field =
            keywords.substr(start, blank == std::wstring::npos ? std::wstring::npos : blank - start);
        if (!field.empty()) words.push_back(field);
        if (blank == std::wstring::npos) break;
        start = blank + 1;
    }
    // Without any word the pattern is ").*", which does not compile: the
    // search then finds nothing.
    std::wstring pattern;
    for (size_t i = 0; i < words.size(); ++i) pattern += (i ? L").*(" : L"(") + words[i];
    return pattern + L").*";
}

void BuildFullTextList(const RecordListSource& source, const std::wstring& keywords, RecordListQuery* query) {
    query->params.clear();
    query->base = BuildRecordListSelect(source);
    std::wstring columns;
    // The columns go to regexp() as separate arguments instead of being joined with ||, so a NULL
    // in one does not void the others.
    for (const wchar_t* column : kFullTextColumns) {
        if (!columns.empty()) columns += L",";
        columns += column;
    }
    query->sql = query->base + L" regexp(" + query->Bind(FullTextPattern(keywords)) + L"," + columns + L")=1";
}

// Removes the control marks, then tidies the slashes of a list: /甲//乙/ becomes 甲/乙. Null or empty
// text gives an empty string.
std::wstring CleanListText(const wchar_t* text) {
    if (!text || !*text) return std::wstring();
    std::wstring out = text;
    auto removeAll = [&out](const std::wstring& mark) {
        for (size_t at = out.find(mark); at != std::wstring::npos; at = out.find(mark, at)) out.erase(at, mark.size());
    };
    // The marks are spelt as separate characters because in a literal "\x01d" the d would be read
    // as part of the hex number. They go before the slashes are handled, since a mark between two
    // slashes would hide the pair.
    removeAll(std::wstring{L'\x01', L'd'});
    removeAll(std::wstring{L'\x02', L'd', L'\x01', L'e'});
    removeAll(std::wstring{L'\x02', L'e'});
    // Erases one slash and searches again from the same place, so a run of any length shrinks to a
    // single slash.
    for (size_t at = out.find(L"//"); at != std::wstring::npos; at = out.find(L"//", at)) out.erase(at, 1);
    size_t first = out.find_first_not_of(L'/');
    // A text of slashes alone has nothing left to show, and npos must not reach substr, which
    // would throw.
    if (first == std::wstring::npos) return std::wstring();
    const size_t last = out.find_last_not_of(L'/');
    return out.substr(first, last - first + 1);
}

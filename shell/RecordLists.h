#pragma once
// Record lists: the queries over the current person table whose rows a result
// window shows, one person a row. Every list is one SELECT made of a common
// head (the base SELECT, ending with the word WHERE) and a condition of the
// list's kind. A user's text never enters the statement: it is bound to a
// numbered parameter (?1, ?2 ...) that the query keeps beside the text.
//
// The columns of every list's rows, in order: 0 sb_id, 1 sb_fuid, 2 sb_min,
// then the chosen columns of ResultColumnTable (the result window relies on
// this order).
#include "framework/KString.h"

#include <cstdint>
#include <string>
#include <vector>

class KRecordset;
class LayoutSettings;
struct GenealogySession;

// The kinds of record list (and of the result window that shows one).
enum ResultKind : int {
    kResultFind = 0,               // the find dialog, command 40010
    kResultSameName = 1,           // 列出世数相同且同名的记录, 40116
    kResultUnusualCharacters = 2,  // 列出含有非标准汉字的记录, 40118
    kResultFullText = 3,           // 全文搜索, 40123
    kResultDetailLinks = 4,        // 列出有后代资料的表详记录, 40137
};

// One selectable list column: the label of the pickers, the select-list
// fragment (its alias is the column heading) and its bits in the mask.
struct ResultColumn {
    const wchar_t* label;
    const wchar_t* fragment;
    std::uint32_t bits;
};
inline constexpr int kResultColumnCount = 31;
extern const ResultColumn ResultColumnTable[kResultColumnCount];
// A row counts as chosen when any of its bits is set (row 13, 女, has the bits
// of 讳 and 子 and none of its own).
inline bool IsResultColumnChosen(int row, std::uint32_t mask) {
    return row >= 0 && row < kResultColumnCount && (ResultColumnTable[row].bits & mask) != 0;
}

// What the statements are made of, read from the open genealogy.
struct RecordListSource {
    bool familyTreeMode = false;
    std::wstring personTable = L"tblShiBiao";  // a name (quoted in the statement)
    bool joinOldLineages = false;              // tblYuanXi on sb_yxid, else tblShiXi on sb_sxid
    std::uint32_t columnMask = 0;              // ListColumnMask (ignored in the family-tree mode)
    int generationBase = 0;                    // the first generation minus 1

    // The session and layout settings of the open genealogy.
    static RecordListSource Of(const GenealogySession& session);
};

// A statement with its bound texts.
struct RecordListQuery {
    std::wstring base;                 // the base SELECT, up to and including WHERE
    std::wstring sql;                  // the whole statement
    std::vector<std::wstring> params;  // ?1, ?2 ... in order

    // Keeps the text and gives its parameter ("?3").
    std::wstring Bind(const std::wstring& text);
    // Opens the recordset on the statement with the texts bound.
    bool Open(KRecordset& rows) const;
};

// The mask stored with the layout settings (ListColumnMask, +2616).
std::uint32_t ListColumnMask(const LayoutSettings& settings);
// Stores the mask in the session's layout and saves it when it differs; false
// only when the save failed.
bool StoreListColumnMask(GenealogySession& session, std::uint32_t mask);

// The base SELECT: "SELECT sb_id,sb_fuid,sb_min", the chosen fragments (only
// ",sb_shi AS 世" in the family-tree mode), the person table and the join of
// the lineage table, ending with "WHERE".
std::wstring BuildRecordListSelect(const RecordListSource& source);

// Kind 1: every person whose name two persons of one generation share (with
// equal other names outside the family-tree mode).
void BuildSameNameList(const RecordListSource& source, RecordListQuery* query);
// Kind 2: rows holding a run of characters outside tab, line feed, carriage
// return and the pattern's ranges; the pattern is the program's own (see
// UnusualCharacterPattern).
void BuildUnusualCharacterList(const RecordListSource& source, const std::wstring& pattern, RecordListQuery* query);
// "[^\u0009\u000A\u000D...]+" over the ranges of characters that 宋体 at 9
// points has glyphs for.
std::wstring UnusualCharacterPattern();
// Kind 4: summary entries (表详) with descendants.
void BuildDescendantDetailList(const RecordListSource& source, RecordListQuery* query);

// What the find dialog collects (dialog 117; 283 in the family-tree mode has
// no 行几, 子女, volume or regular-expression controls).
struct FindCriteria {
    std::wstring name;    // 名
    std::wstring father;  // 父
    std::wstring rank;    // 行几
    std::wstring child;   // 子女(含嗣祧)
    std::wstring text;    // 谱文包含
    unsigned generation = 0;
    unsigned firstId = 0, lastId = 0;
    int volume = 0;  // 0: <未指定>
    bool womenOnly = false, hasPhoto = false, hasBranchText = false, hasLineText = false, hasSideTitle = false;
    bool noText = false, textIsRegExp = false, fuzzy = false;
};
// The whole statement of a find: the base of the source (its mask the chosen
// columns), the conditions joined by AND, " ORDER BY sb_prnord". False, with
// the query holding only its base, when no condition was given.
bool BuildFindStatement(const FindCriteria& criteria, const RecordListSource& source, RecordListQuery* query);
// The words of a text: the parts between runs of blanks.
std::vector<std::wstring> SplitWords(const std::wstring& text);

// Kind 3: every row whose name and text columns, joined by blanks, match the
// keywords in their order (see FullTextPattern).
void BuildFullTextList(const RecordListSource& source, const std::wstring& keywords, RecordListQuery* query);
// One field (no blank): the text as typed, a regular expression; several: the
// non-empty fields w1, w2 ... as "(w1).*(w2).*".
std::wstring FullTextPattern(const std::wstring& keywords);

// The text of a result column cleaned for display: the name-keyword marks
// removed, "//" made "/", and the '/' at both ends removed.
std::wstring CleanListText(const wchar_t* text);

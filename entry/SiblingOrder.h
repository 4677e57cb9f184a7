#pragma once
// Sibling orders (行几): within one generation every person's place among all
// cousins of that generation, written with the generation's poem character in
// front (德三: the third of the 德 generation). A manual order comes from the
// person's 行 (sb_hangji) and is never moved; an automatic one is computed
// from the birth dates (sb_shixu), the oldest first. The number is stored in
// sb_hangxu, the text in sb_hangwen.
//
// Invariants:
//  1. One generation is recomputed as one unit: its own transaction, or a
//     savepoint inside the caller's; it is kept only when every write
//     succeeded and the user neither declined nor cancelled.
//  2. The numbering is computed in memory from one read of the generation, in
//     steps that grow with n log n of the generation's size; every text is
//     written as a bound parameter.
#include "framework/KString.h"
#include "textengine/EraTable.h"

#include <string>

class KBusyWnd;
class KDatabase;
class LayoutSettings;

struct SiblingOrderContext {
    KDatabase* db = nullptr;
    KString table = L"tblShiBiao";    // the current person table (a name from BOOKID: quoted in SQL)
    std::wstring generationPoem;      // config 行辈
    int firstGeneration = 1;          // config 起始世数
    bool suGenerationAtTop = false;   // layout +1651 "世数位置" not 0
    bool suOrderBySeniority = false;  // layout +1623 "同世的行传按行几排序"

    // The config row of db and the layout's two options.
    static SiblingOrderContext Read(KDatabase& db, const wchar_t* table, const LayoutSettings& settings);
};

// The generation's poem character: one character (a surrogate pair counts as
// one) of the poem at generation - first generation; empty when the poem is
// shorter or the character is an ideographic space.
std::wstring GenerationPoemCharacter(const SiblingOrderContext& context, int generation);

// Recomputes one generation. busy is given by the print path (and allows
// cancelling); null from the sibling-order dialog. False only when the user
// declines to number the generation in print order.
bool ComputeSiblingOrder(const SiblingOrderContext& context, int generation, KBusyWnd* busy);

// The readable form of a PackedDate: 公元一七八○年三月初五日子时, with 　 for
// a missing month, day or hour; empty for 0 or below.
KString& FormatPackedDate(KString& out, PackedDate date);
std::wstring FormatPackedDate(PackedDate date);

#pragma once
// A clan of generated persons typed as genealogy text and linked through
// InsertPerson in one batch, the way an import links them: for the benchmarks
// and tests that need a large linked genealogy.
#include "framework/KDatabase.h"
#include "framework/KString.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/PrintOrder.h"

#include <string>
#include <vector>

// The name of clan member i: 王 and two characters, different for every i
// below 22,500.
inline std::wstring ClanName(int i) {
    const wchar_t first = static_cast<wchar_t>(0x4E00 + 3 * (i / 150));
    const wchar_t second = static_cast<wchar_t>(0x5B00 + 3 * (i % 150));
    return std::wstring(L"王") + first + second;
}

// The genealogy text of member i of a clan in which every member has up to
// three sons (member i's sons are 3i+1 .. 3i+3 below count).
inline std::wstring ClanText(int i, int count) {
    static const wchar_t* const kRanks[] = {L"长", L"次", L"三"};
    static const wchar_t* const kCounts[] = {L"一", L"二", L"三"};
    std::wstring text = ClanName(i);
    if (i > 0) text += L"，" + ClanName((i - 1) / 3) + kRanks[(i - 1) % 3] + L"子";
    text += i % 7 == 0 ? L"，生于清乾隆四十五年" : L"，生于清嘉庆五年";
    if (i % 40 == 0) text += L"，师从张氏学文三年";
    if (i % 55 == 0) text += L"，三岁随母归张氏";
    std::wstring sons;
    int n = 0;
    for (int son = 3 * i + 1; son <= 3 * i + 3 && son < count; ++son, ++n) sons += ClanName(son) + L"/";
    if (n > 0) text += std::wstring(L"，生子") + kCounts[n - 1] + L"/" + sons;
    return text;
}

// Inserts the clan's count members into the context's genealogy in one
// transaction; the number inserted.
inline int InsertClan(KDatabase& db, LinkingContext& context, int count) {
    const bool began = db.BeginTransaction();
    int inserted = 0;
    {
        PersonInsertBatch batch(context);
        for (int i = 0; i < count; ++i) {
            GenealogyTextEngine engine;
            PersonRecord r;
            KString text(ClanText(i, count).c_str());
            int id = -1;
            if (i == 0) {
                if (engine.ParseEntry(text, &r, true)) {
                    r.sb_fuid = -1;
                    r.sb_shi = 1;
                    r.sb_bei = -1;
                    r.sb_yxid = -1;
                    id = engine.InsertPerson(context, &r, -1, 0, 0, false, -1, 0, 0);
                }
            } else if (engine.ParseEntry(text, &r, false)) {
                int generation = 1;
                for (int j = i; j > 0; j = (j - 1) / 3) ++generation;
                id = engine.InsertPerson(context, &r, -1, 0, 0, true, generation, 0, 0);
            }
            if (id > 0) ++inserted;
        }
        batch.Finish();
    }
    db.CommitTransaction(began);
    return inserted;
}

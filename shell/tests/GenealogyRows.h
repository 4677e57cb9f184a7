#pragma once
// Every person and lineage row of the genealogy as one text: what the
// tests compare when a refused or failed unit must have written nothing.
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"

#include <string>

inline std::wstring GenealogyRows(KDatabase& db) {
    std::wstring all;
    for (const wchar_t* sql :
         {L"SELECT * FROM [tblShiBiao] ORDER BY sb_id", L"SELECT * FROM [tblShiXi] ORDER BY sx_id"}) {
        KRecordset rows(&db);
        if (!rows.Open(sql)) continue;
        for (; !rows.IsEOF(); rows.MoveNext()) {
            for (int i = 0; i < rows.GetColumnCount(); ++i) {
                const wchar_t* v = rows.GetText(i);
                all += v ? v : L"∅";
                all += L'|';
            }
            all += L'\n';
        }
    }
    return all;
}

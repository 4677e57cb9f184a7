/*
 * Writes one parsed person into a person table. InsertPersonRow first splits a bracketed second
 * name off sb_min and checks the lengths, then, inside one transaction, derives the print order
 * and the date number, has WritePersonRow bind the columns and sets sb_shizu if needed. Only after
 * the commit does the record get its new sb_id and go to PersonCache. Failures return -1.
 */
#include "textengine/GenealogyTextEngine.h"

#include "framework/KDatabase.h"
#include "framework/KTransaction.h"
#include "textengine/LifeDates.h"
#include "textengine/PersonCache.h"
#include "textengine/PersonRows.h"
#include "textengine/BoundQuery.h"
#include "textengine/WideText.h"

#include <cstdint>
#include <initializer_list>

int GenealogyTextEngine::ValidatePersonRecord(const PersonRecord& r, bool withFather) {
    const auto chars = [](const KString& s) { return CharCount(Wide(s)); };
    // The limits count what CharCount counts in the wide text, not bytes.
    const int name = chars(r.sb_min);
    if (name < 1 || name > 10) return Refuse(kErrNameLength);
    if (withFather) {
        const int father = chars(r.sb_fu);
        if (father < 1 || father > 10) return Refuse(kErrFatherNameLength);
    }
    // Tested even when withFather is false. An empty sb_fu can't match, because sb_min has at
    // least one character by now.
    if (r.sb_min == r.sb_fu) return Refuse(kErrNameIsFather);
    const struct {
        const KString* field;
        int limit;
        int code;
    } widths[] = {
        {&r.sb_min1, 2, kErrMing1Long}, {&r.sb_min2, 2, kErrMing2Long}, {&r.sb_min3, 2, kErrMing3Long},
        {&r.sb_zihao1, 3, kErrZi1Long}, {&r.sb_zihao2, 3, kErrZi2Long}, {&r.sb_zihao3, 3, kErrZi3Long},
        {&r.sb_hao1, 10, kErrHao1Long}, {&r.sb_hao2, 10, kErrHao2Long}, {&r.sb_hao3, 10, kErrHao3Long},
    };
    // The first field over its limit decides the code, so the table's order is the order of
    // reporting. Empty fields pass: only an upper limit applies.
    for (const auto& w : widths)
        if (chars(*w.field) > w.limit) return Refuse(w.code);
    return 1;
}

void SplitBracketedName(PersonRecord* r) {
    const std::wstring name = Wide(r->sb_min);
    // For 张三（李四） open is 2: the rest 李四） loses its bracket and goes to sb_pname, and sb_min
    // becomes 张三. A name without an opening bracket leaves both fields untouched.
    const size_t open = name.find_first_of(L"(（");
    if (open == std::wstring::npos) return;
    std::wstring second = name.substr(open + 1);
    // Only a closing bracket is dropped: 王五（子明 keeps its last character.
    if (!second.empty() && (second.back() == L')' || second.back() == L'）')) second.pop_back();
    r->sb_pname = ToKString(second);
    r->sb_min = ToKString(name.substr(0, open));
}

int WritePersonRow(KDatabase& db, const std::wstring& quotedTable, const PersonRecord& r) {
    // Every value is bound, so the statement text is the same for every row
    // (an import's StatementCache prepares it once).
    BoundQuery insert(
        db,
        L"INSERT INTO %s(sb_shi,sb_min,sb_min1,sb_min2,sb_hui,sb_zihao1,sb_hao1,sb_fu,sb_fuid,sb_bei,sb_tiaozi1,"
        L"sb_sizi1,sb_zi1,sb_nv1,sb_zi2,sb_nv2,sb_zi3,sb_nv3,sb_zi4,sb_nv4,sb_zi5,sb_nv5,sb_zi6,sb_nv6,sb_text,sb_sxid,"
        L"sb_yxid,sb_detail,sb_min3,sb_zihao2,sb_zihao3,sb_hao2,sb_hao3,sb_sizi2,sb_sinv,sb_yangzi,sb_yangnv,"
        L"sb_photo1,sb_photo2,sb_memo,sb_shixu,sb_hangxu,sb_tiaozi2,sb_tiaonv,sb_hangji,sb_children,sb_aizi,sb_jizi,"
        L"sb_ainv,sb_jinv,sb_zhuizi,sb_fangxi,sb_prnord,sb_zhixia,sb_cebiantitle,sb_sisun1,s_tiaosun1,sb_sisun2,"
        L"sb_tiaosun2,sb_sicunsun,sb_dictname,sb_bx,sb_yizi,sb_mizi,sb_pname) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
        L"?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        quotedTable.c_str());
    if (!insert.Ok()) return -1;
    // The values in the order of the columns.
    int index = 1;
    const auto texts = [&](std::initializer_list<const KString*> fields) {
        for (const KString* text : fields) insert.Bind(index++, text->GetString());
    };
    const auto numbers = [&](std::initializer_list<int> values) {
        for (int value : values) insert.Bind(index++, value);
    };
    // Each group continues at index, so a column added to the statement needs its value at the
    // same place below. sb_hangxu and sb_children are the literal 0 in the statement and take no
    // value here.
    numbers({r.sb_shi});
    texts({&r.sb_min, &r.sb_min1, &r.sb_min2, &r.sb_hui, &r.sb_zihao1, &r.sb_hao1, &r.sb_fu});
    numbers({r.sb_fuid, r.sb_bei});
    texts({&r.sb_tiaozi1, &r.sb_sizi1, &r.sb_zi[0], &r.sb_nv[0], &r.sb_zi[1], &r.sb_nv[1], &r.sb_zi[2], &r.sb_nv[2],
           &r.sb_zi[3], &r.sb_nv[3], &r.sb_zi[4], &r.sb_nv[4], &r.sb_zi[5], &r.sb_nv[5], &r.sb_text});
    numbers({r.sb_sxid, r.sb_yxid, r.sb_detail});
    texts({&r.sb_min3, &r.sb_zihao2, &r.sb_zihao3, &r.sb_hao2, &r.sb_hao3, &r.sb_sizi2, &r.sb_sinv, &r.sb_yangzi,
           &r.sb_yangnv});
    insert.Bind(index++, r.sb_photo1);
    insert.Bind(index++, r.sb_photo2);
    texts({&r.sb_memo});
    // The birth date goes in as the unsigned number it always was.
    insert.Bind(index++, static_cast<std::int64_t>(static_cast<std::uint32_t>(r.sb_shixu)));
    texts({&r.sb_tiaozi2, &r.sb_tiaonv, &r.sb_hangji, &r.sb_aizi, &r.sb_jizi, &r.sb_ainv, &r.sb_jinv, &r.sb_zhuizi,
           &r.sb_fangxi});
    numbers({r.sb_prnord});
    texts({&r.sb_zhixia, &r.sb_cebiantitle, &r.sb_sisun1, &r.s_tiaosun1, &r.sb_sisun2, &r.sb_tiaosun2, &r.sb_sicunsun,
           &r.sb_dictname});
    numbers({r.sb_bx});
    texts({&r.sb_yizi, &r.sb_mizi, &r.sb_pname});
    if (!insert.Run()) return -1;
    return static_cast<int>(db.LastInsertRowId());
}

int GenealogyTextEngine::InsertPersonRow(KDatabase* db, PersonRecord* r, const wchar_t* table) {
    // Must come before the check, so that the limit of 10 applies to the name without its
    // bracketed part. A name that starts with a bracket becomes empty here and is refused.
    SplitBracketedName(r);
    if (!ValidatePersonRecord(*r, false)) return -1;
    // The print order read here must still be the largest when the row goes in.
    KTransaction unit(*db);
    if (!unit) {
        m_code = kErrSaveFailed;
        return -1;
    }
    r->sb_shixu = ParseDatePhrase(Wide(r->sb_text));
    const std::wstring quoted = KDatabase::QuoteIdentifier(table);
    const int maxOrder = db->QueryIntF(L"SELECT MAX(sb_prnord) FROM %s", quoted.c_str());
    // The new row goes last: a largest order of 57 gives 58. A negative result counts as 0, so the
    // row then gets 1.
    r->sb_prnord = (maxOrder < 0 ? 0 : maxOrder) + 1;
    const int id = WritePersonRow(*db, quoted, *r);
    bool ok = id > 0;
    // The insert statement has no sb_shizu column, so a non-zero value needs this second
    // statement, in the same transaction.
    if (ok && r->sb_shizu != 0)
        ok = db->ExecF(L"UPDATE %s SET sb_shizu=%d WHERE sb_id=%d", quoted.c_str(), r->sb_shizu, id);
    // When a write failed, the commit isn't attempted.
    if (!ok || !unit.Commit()) {
        m_code = kErrSaveFailed;
        return -1;
    }
    // Set only after the commit, so a failed insert leaves the caller's sb_id as it was; the split
    // name, sb_shixu and sb_prnord may have changed already.
    r->sb_id = id;
    PersonCache::AddWhenCommitted(*db, *r);
    return id;
}

#include "textengine/PersonRows.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "textengine/RelationCodes.h"
#include "textengine/WideText.h"

#include <sqlite3.h>

namespace {

// The values of a row taken through the recordset.
struct RecordsetColumns {
    const KRecordset& row;
    bool utf16Rows;

    KString Text(int column) const {
        if (utf16Rows && row.GetColumnType(column) == SQLITE_TEXT) {
            int bytes = 0;
            const void* data = row.GetBlob(column, bytes);
            return StoredUnits(data, bytes);
        }
        const wchar_t* t = row.GetText(column);
        return t ? KString(t) : KString();
    }
    int Int(int column) const { return row.GetInt(column, 0); }
    void Blob(int column, KBuffer& buffer) const {
        if (!row.GetBlobInto(column, buffer)) buffer.Free();
    }

    // As far as the first zero unit, as the terminated text reads.
    static KString StoredUnits(const void* data, int bytes) {
        const auto* units = static_cast<const wchar_t*>(data);
        int n = 0;
        while (units && n < bytes / 2 && units[n] != 0) ++n;
        return KString(units, n);
    }
};

// The values of the current row of a statement, each column's value taken
// from SQLite once: the recordset's way makes two or three calls a column
// (the type, then the value and its size). A null, a stored text and an
// integer are read from the column's value as they are (none of these reads
// converts or allocates; the engine runs single-threaded, see
// KDatabase::ConfigureEngine); any other value is converted by the
// statement's own calls, as the recordset does.
struct StatementColumns {
    sqlite3_stmt* stmt;
    bool utf16Rows;

    KString Text(int column) const {
        sqlite3_value* v = sqlite3_column_value(stmt, column);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) return KString();
        if (utf16Rows && type == SQLITE_TEXT) {
            const void* data = sqlite3_value_blob(v);
            return RecordsetColumns::StoredUnits(data, sqlite3_value_bytes(v));
        }
        const auto* t = static_cast<const wchar_t*>(sqlite3_column_text16(stmt, column));
        return t ? KString(t) : KString();
    }
    int Int(int column) const {
        sqlite3_value* v = sqlite3_column_value(stmt, column);
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_NULL) return 0;
        return type == SQLITE_INTEGER ? sqlite3_value_int(v) : sqlite3_column_int(stmt, column);
    }
    void Blob(int column, KBuffer& buffer) const {
        buffer.Free();
        const void* bytes = sqlite3_column_blob(stmt, column);
        const int count = sqlite3_column_bytes(stmt, column);
        if (!bytes || count <= 0 || !buffer.Set(bytes, count)) buffer.Free();
    }
};

// The six lists of one kind of the father, read together (/甲//乙/ for two lists).
bool FatherLists(const PersonReadContext& c, int fatherId, bool daughters, std::wstring& out) {
    if (!c.db) return false;
    KRecordset rs(c.db);
    const std::wstring table = KDatabase::QuoteIdentifier(c.table.GetString());
    const bool opened =
        daughters ? rs.OpenF(L"SELECT (sb_nv1||sb_nv2||sb_nv3||sb_nv4||sb_nv5||sb_nv6) AS 女 FROM %s WHERE sb_id=%u",
                             table.c_str(), fatherId)
                  : rs.OpenF(L"SELECT (sb_zi1||sb_zi2||sb_zi3||sb_zi4||sb_zi5||sb_zi6) AS 子 FROM %s WHERE sb_id=%u",
                             table.c_str(), fatherId);
    if (!opened || rs.IsEOF()) return false;
    const wchar_t* t = rs.GetText(0);
    out = t ? t : L"";
    return true;
}

// The last entry of a list that begins and ends with '/': between the last
// two slashes. False when the list has no such entry.
bool LastEntry(const std::wstring& list, std::wstring& entry) {
    if (list.size() < 2) return false;
    const size_t slash = list.rfind(L'/', list.size() - 2);
    if (slash == std::wstring::npos) return false;
    entry = list.substr(slash + 1, list.size() - 1 - slash - 1);
    return true;
}

bool IsYoungest(const KString& name, const std::wstring& list, const wchar_t* follow) {
    std::wstring entry;
    if (!LastEntry(list, entry) || entry.empty()) return false;
    const std::wstring n = Wide(name);
    if (n.compare(0, entry.size(), entry) != 0) return false;
    if (n.size() == entry.size()) return true;
    const wchar_t next = n[entry.size()];
    for (const wchar_t* f = follow; *f; ++f)
        if (*f == next) return true;
    return false;
}

int FieldCount(std::wstring list) {
    ReplaceAllOf(list, L"//", L"/");
    if (list.empty()) return 0;
    int slashes = 0;
    for (wchar_t c : list) slashes += c == L'/';
    return slashes + 1;
}

void AdjustYoungest(PersonRecord* r, const PersonReadContext& c) {
    const int code = r->sb_bei;
    std::wstring list;
    if (c.youngestWords) {
        if (code >= 101 && code <= 198) {
            if (FatherLists(c, r->sb_fuid, true, list) && IsYoungest(r->sb_min, list, L"嫁盟适（"))
                r->sb_bei = kRelationYoungestDaughter;
        } else if ((code >= 1 && code <= 98) || code >= 20000) {
            if (FatherLists(c, r->sb_fuid, false, list) && IsYoungest(r->sb_min, list, L"GZ（"))
                r->sb_bei = kRelationYoungestSon;
        }
        return;
    }
    if (code == kRelationYoungestDaughter) {
        if (FatherLists(c, r->sb_fuid, true, list)) r->sb_bei = static_cast<std::int16_t>(FieldCount(list) + 98);
    } else if (code == kRelationYoungestSon) {
        if (FatherLists(c, r->sb_fuid, false, list)) r->sb_bei = static_cast<std::int16_t>(FieldCount(list) - 2);
    }
}

template <class Columns>
void ReadFields(const Columns& row, PersonRecord* out, bool familyTreeMode) {
    auto text = [&](int column) { return row.Text(column); };
    out->sb_id = row.Int(0);
    out->sb_shi = static_cast<std::int16_t>(row.Int(1));
    out->sb_min = text(2);
    out->sb_fu = text(8);
    out->sb_fuid = row.Int(9);
    out->sb_bei = static_cast<std::int16_t>(row.Int(10));
    out->sb_text = text(25);
    out->sb_sxid = row.Int(26);
    out->sb_detail = row.Int(27);
    out->sb_turnnextbkpg = row.Int(28);
    out->sb_hangji = text(29);
    out->sb_memo = text(42);
    out->sb_shixu = row.Int(43);
    out->sb_hangxu = row.Int(44);
    out->sb_children = row.Int(48);
    out->sb_turnbackbkpg = row.Int(49);
    out->sb_shizu = row.Int(50);
    out->sb_yxid = row.Int(56);
    out->sb_fangxi = text(57);
    out->sb_prnord = row.Int(58);
    out->sb_zhixia = text(59);
    out->sb_cebiantitle = text(60);
    out->sb_dictname = text(65);
    out->sb_dropsxtnextbkpg = row.Int(66);
    out->sb_dropsxtbackbkpg = row.Int(67);
    out->sb_linespace = row.Int(69);
    out->sb_bx = static_cast<std::int16_t>(row.Int(70));
    out->sb_pname = text(73);
    if (familyTreeMode) return;
    out->sb_min1 = text(3);
    out->sb_min2 = text(4);
    out->sb_hui = text(5);
    out->sb_zihao1 = text(6);
    out->sb_hao1 = text(7);
    out->sb_tiaozi1 = text(11);
    out->sb_sizi1 = text(12);
    for (int n = 1; n <= 6; ++n) {
        out->sb_zi[n - 1] = text(11 + 2 * n);
        out->sb_nv[n - 1] = text(12 + 2 * n);
    }
    out->sb_min3 = text(33);
    out->sb_zihao2 = text(34);
    out->sb_zihao3 = text(35);
    out->sb_hao2 = text(36);
    out->sb_hao3 = text(37);
    out->sb_sizi2 = text(38);
    out->sb_sinv = text(39);
    out->sb_yangzi = text(40);
    out->sb_yangnv = text(41);
    out->sb_hangwen = text(45);
    out->sb_tiaozi2 = text(46);
    out->sb_tiaonv = text(47);
    out->sb_aizi = text(51);
    out->sb_jizi = text(52);
    out->sb_ainv = text(53);
    out->sb_jinv = text(54);
    out->sb_zhuizi = text(55);
    out->sb_sisun1 = text(61);
    out->s_tiaosun1 = text(62);
    out->sb_sisun2 = text(63);
    out->sb_tiaosun2 = text(64);
    out->sb_sicunsun = text(68);
    out->sb_yizi = text(71);
    out->sb_mizi = text(72);
}

// The fields, the photos on request, then (outside the family-tree work
// mode) the relation code adjusted to the youngest-child setting.
template <class Columns>
void ReadRecord(const Columns& row, PersonRecord* out, bool withPhotos, const PersonReadContext& context) {
    ReadFields(row, out, context.familyTreeMode);
    if (withPhotos) {
        row.Blob(31, out->sb_photo1);
        row.Blob(32, out->sb_photo2);
    }
    if (!context.familyTreeMode) AdjustYoungest(out, context);
}

}  // namespace

void ReadPersonFields(const KRecordset& row, PersonRecord* out, const PersonReadContext& context) {
    ReadFields(RecordsetColumns{row, context.utf16Rows}, out, context.familyTreeMode);
}

void ReadPersonRecord(const KRecordset& row, PersonRecord* out, bool withPhotos, const PersonReadContext& context) {
    ReadRecord(RecordsetColumns{row, context.utf16Rows}, out, withPhotos, context);
}

void ReadPersonRecord(sqlite3_stmt* row, PersonRecord* out, bool withPhotos, const PersonReadContext& context) {
    ReadRecord(StatementColumns{row, context.utf16Rows}, out, withPhotos, context);
}

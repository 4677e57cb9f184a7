/*
 * Reads the key columns of the print table once and groups them by father and by lineage, so that
 * row questions are answered from memory instead of by one statement per father. Load fills the
 * indexes, for the print table first and then for the person table's children. Answer picks the
 * list of a form, filters it with a test that mirrors the condition in RowQueryText, and reads
 * each full row through a prepared single-row statement. A change to a statement therefore needs
 * the same change in its test.
 */
#include "book/detail/GenerationRows.h"

#include "book/BookDocument.h"
#include "book/detail/BookQueries.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"

#include <algorithm>
#include <limits>

namespace book {

namespace {

// Below every int a caller can bind, so a NULL key fails each equality and range test, as it does
// in SQL. It also sorts first under a plain less-than, where SQLite puts NULLs in ascending order.
constexpr std::int64_t kNull = std::numeric_limits<std::int64_t>::min();

// Generations below the book's persons whose person-table children are read
// ahead; the children of a father deeper down are asked by SQL.
constexpr int kPersonRounds = 4;

// SQLite may store a text in an integer column, so the type of each value is checked, not the
// declared one. False gives up the whole read, not just the row.
bool Key(sqlite3_stmt* stmt, int column, std::int64_t* value) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        *value = sqlite3_column_int64(stmt, column);
        return true;
    case SQLITE_NULL:
        *value = kNull;
        return true;
    default:
        return false;  // SQL compares texts and reals with its own rules: not done here
    }
}

// The ids as a JSON array for json_each, so that one bound text carries the whole list: 3 and 8
// give [3,8].
std::wstring IdList(const std::vector<std::int64_t>& ids) {
    std::wstring list = L"[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) list += L',';
        list += std::to_wstring(ids[i]);
    }
    return list + L']';
}

}  // namespace

// Table and column names cannot be bound, so they are joined into the text; the values stay
// parameters. Parameter ?1 is element 0 of the array given to Answer, ?2 is element 1, and so on.
std::wstring RowQueryText(RowQuery kind, const std::wstring& persons, const std::wstring& key) {
    std::wstring sql;
    switch (kind) {
    case RowQuery::kTopFamily:
        sql = L"SELECT * FROM [打印表] WHERE sb_shi=?1 AND " + key + L"=?2 ORDER BY sb_prnord";
        break;
    case RowQuery::kTop:
        // The outer parentheses matter: AND binds tighter than OR, so without them the lineage
        // would be tested for the last alternative only.
        sql =
            L"SELECT * FROM [打印表] WHERE (sb_shi=?1 OR (sb_shi=?2 AND sb_bei IN (91,92,3000,4000,5000))  OR "
            L"(sb_shi=?3 AND sb_bei=5000)) AND " +
            key + L"=?4 ORDER BY sb_prnord";
        break;
    case RowQuery::kChildrenFamily:
        sql = L"SELECT * FROM [打印表] WHERE sb_shi=?1 AND " + key + L"=?2 AND sb_fuid=?3 ORDER BY sb_prnord";
        break;
    case RowQuery::kLastLevel:
        // No lineage condition here: the father's children count whatever their lineage, as long
        // as their generation is in the range.
        sql = L"SELECT * FROM " + persons + L" WHERE sb_shi>=?1 AND sb_shi<=?2 AND sb_fuid=?3 ORDER BY sb_prnord";
        break;
    case RowQuery::kBookPrintTable:
    case RowQuery::kBookPersons:
        sql = L"SELECT * FROM " + (kind == RowQuery::kBookPrintTable ? std::wstring(L"[打印表]") : persons) +
              L" WHERE sb_shi>=?1 AND sb_shi<=?2 AND " + key + L"=?3 AND sb_fuid=?4 ORDER BY sb_prnord";
        break;
    case RowQuery::kChildrenPrintTable:
    case RowQuery::kChildrenPersons:
        // The lineage is tied to generation ?2 only; children of generations ?4 and ?5 are taken
        // from any lineage.
        sql = L"SELECT * FROM " + (kind == RowQuery::kChildrenPrintTable ? std::wstring(L"[打印表]") : persons) +
              L" WHERE sb_fuid=?1 AND ((sb_shi=?2 AND " + key + L"=?3) OR sb_shi=?4 OR sb_shi=?5) ORDER BY sb_prnord";
        break;
    case RowQuery::kCount:
        break;
    }
    return sql;
}

// The lists and m_byId point to rows that m_rows owns, so all are emptied together. The read
// context and the photo flag may stay, since Load sets them again before they are used.
void GenerationRows::Clear() {
    m_printByFather.clear();
    m_printByLineage.clear();
    m_personByFather.clear();
    m_personComplete.clear();
    m_byId.clear();
    m_rows.clear();
    m_printRow.Reset();
    m_personRow.Reset();
    m_db = nullptr;
    m_loaded = false;
    m_printOrdersDistinct = false;
}

bool GenerationRows::ReadKeys(KDatabase& db, const std::wstring& sql, const std::wstring* ids, bool inPrintTable,
                              RowList* read) {
    KStatement statement(db.Prepare(sql.c_str()));
    if (!statement) return false;
    sqlite3_stmt* stmt = statement.Get();
    bool ok = !ids || KDatabase::BindText(stmt, 1, ids->c_str());
    int rc = SQLITE_DONE;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::int64_t id = 0;
        // Rows are found again by sb_id, so a row without one fails the read.
        if (!Key(stmt, 1, &id) || id == kNull) {
            ok = false;
            break;
        }
        if (const auto known = m_byId.find(id); known != m_byId.end()) {
            read->push_back(known->second);
            continue;
        }
        auto row = std::make_unique<Row>();
        row->rowid = sqlite3_column_int64(stmt, 0);
        row->id = id;
        row->inPrintTable = inPrintTable;
        // Columns are taken by position. The order is fixed by the keys text in Load, after the
        // rowid in column 0; change both together.
        ok = Key(stmt, 2, &row->shi) && Key(stmt, 3, &row->father) && Key(stmt, 4, &row->relation) &&
             Key(stmt, 5, &row->order) && Key(stmt, 6, &row->lineage);
        if (!ok) break;
        // The pointer stays good after the move below: only the ownership moves, and a growing
        // m_rows does not move the rows themselves.
        m_byId.emplace(id, row.get());
        read->push_back(row.get());
        m_rows.push_back(std::move(row));
    }
    // An error code from sqlite3_step ends the loop as well, so only SQLITE_DONE proves that all
    // rows were seen.
    return ok && rc == SQLITE_DONE;
}

bool GenerationRows::Load(KDatabase& db, const BookSource& source, const PersonReadContext& context, bool readPhotos,
                          bool printTableIsCopy) {
    Clear();
    const std::wstring keys = std::wstring(L"sb_id, sb_shi, sb_fuid, sb_bei, sb_prnord, ") + source.LineageColumn();
    RowList printed;
    m_printRow.Reset(db.Prepare(L"SELECT * FROM [打印表] WHERE rowid=?1"));
    if (!m_printRow || !ReadKeys(db, L"SELECT rowid, " + keys + L" FROM [打印表]", nullptr, true, &printed)) {
        Clear();
        return false;
    }
    m_db = &db;
    m_context = context;
    m_readPhotos = readPhotos;
    for (const Row* r : printed) {
        m_printByFather[r->father].push_back(r);
        m_printByLineage[r->lineage].push_back(r);
    }
    m_printOrdersDistinct = true;
    for (auto* index : {&m_printByFather, &m_printByLineage})
        for (auto& [key, list] : *index) {
            // Sorting makes equal orders neighbours, so comparing adjacent rows is enough: 3, 1, 3
            // becomes 1, 3, 3 and clears the flag. Two NULL orders count as equal too. Once the
            // flag is cleared the comparing stops, but the remaining lists are still sorted, as
            // Answer needs.
            SortByPrintOrder(list);
            for (size_t i = 1; i < list.size() && m_printOrdersDistinct; ++i)
                if (list[i - 1]->order == list[i]->order) m_printOrdersDistinct = false;
        }
    // Optional: if this is skipped or fails, m_personComplete stays empty and Answer refuses the
    // person-table forms, while the print-table forms still work.
    if (printTableIsCopy) LoadPersonChildren(db, source, keys, printed);
    m_loaded = true;
    return true;
}

void GenerationRows::SortByPrintOrder(RowList& list) {
    std::stable_sort(list.begin(), list.end(), [](const Row* a, const Row* b) { return a->order < b->order; });
}

// The person table's children of the book's persons and, for a few
// generations, of those children that 打印表 lacks. Who is whose child comes
// from one scan of the (sb_id, sb_fuid) pairs, which the father index covers;
// the keys of the rows 打印表 lacks are then read in one statement. Rows of
// 打印表 stand for their person-table rows (invariant 2). Nothing is kept
// when a step fails: every person-table form then goes to SQL.
void GenerationRows::LoadPersonChildren(KDatabase& db, const BookSource& source, const std::wstring& keys,
                                        const RowList& printed) {
    const std::wstring persons = source.PersonTable();
    m_personRow.Reset(db.Prepare((L"SELECT * FROM " + persons + L" WHERE sb_id=?1").c_str()));
    if (!m_personRow) return;
    std::unordered_map<std::int64_t, std::vector<std::int64_t>> children;
    {
        KStatement statement(db.Prepare((L"SELECT sb_id, sb_fuid FROM " + persons).c_str()));
        if (!statement) return;
        sqlite3_stmt* stmt = statement.Get();
        int rc = SQLITE_DONE;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::int64_t id = 0, father = 0;
            if (!Key(stmt, 0, &id) || !Key(stmt, 1, &father)) {
                // Turned into an error so that the check after the loop gives up the whole scan.
                rc = SQLITE_ERROR;
                break;
            }
            // A NULL father matches no sb_fuid=? in SQL, so such a row is nobody's child here
            // either.
            if (father != kNull) children[father].push_back(id);
        }
        if (rc != SQLITE_DONE) return;
    }
    // Generation by generation: each father's children are all known once
    // the rows 打印表 lacks are read; those rows are the next fathers.
    std::unordered_set<std::int64_t> complete, queued;
    std::vector<std::int64_t> fathers, missing;
    for (const Row* r : printed) fathers.push_back(r->id);
    // Round 0 takes the book's own persons as fathers, rounds 1 to 4 the missing children found in
    // the round before. Children found in round 4 are still read, but never become fathers, so
    // questions about their children go to SQL.
    for (int round = 0; round <= kPersonRounds && !fathers.empty(); ++round) {
        std::vector<std::int64_t> next;
        for (const std::int64_t f : fathers) {
            // Each father is handled once, so a circle of fathers in the data cannot keep the
            // rounds busy.
            if (!complete.insert(f).second) continue;
            const auto it = children.find(f);
            if (it == children.end()) continue;
            // A child the print table holds is already a father of round 0; only the others are
            // queued, each once.
            for (const std::int64_t c : it->second)
                if (!m_byId.count(c) && queued.insert(c).second) {
                    missing.push_back(c);
                    next.push_back(c);
                }
        }
        fathers.swap(next);
    }
    if (!missing.empty()) {
        const std::wstring ids = IdList(missing);
        RowList read;
        // SQLite keeps the table order of a CROSS JOIN, so the id list is the outer loop and the
        // person table is looked up for each id.
        if (!ReadKeys(db,
                      L"SELECT p.rowid, " + keys + L" FROM json_each(?1) AS b CROSS JOIN " + persons +
                          L" AS p ON p.sb_id=b.value",
                      &ids, false, &read))
            return;
    }
    for (const std::int64_t f : complete) {
        const auto it = children.find(f);
        if (it == children.end()) {
            // A childless father is complete without a list, which lets Answer say "no rows"
            // instead of sending the question to SQL.
            m_personComplete.insert(f);
            continue;
        }
        RowList list;
        for (const std::int64_t c : it->second) {
            const auto row = m_byId.find(c);
            if (row == m_byId.end()) break;  // gone since the scan: SQL answers for this father
            list.push_back(row->second);
        }
        // The loop above stopped early, so the list is partial and the father must not be marked
        // complete.
        if (list.size() != it->second.size()) continue;
        SortByPrintOrder(list);
        m_personByFather.emplace(f, std::move(list));
        m_personComplete.insert(f);
    }
}

bool GenerationRows::ReadRecord(const Row& r, PersonRecord* out) {
    sqlite3_stmt* stmt = r.inPrintTable ? m_printRow.Get() : m_personRow.Get();
    if (!stmt) return false;
    // The same statement serves row after row, and SQLite refuses to bind to one that has been
    // stepped and not reset.
    sqlite3_reset(stmt);
    KRecordset row(m_db);
    if (sqlite3_bind_int64(stmt, 1, r.inPrintTable ? r.rowid : r.id) != SQLITE_OK || !row.OpenPrepared(stmt) ||
        row.IsEOF())
        return false;
    out->Reset();
    ReadPersonRecord(stmt, out, m_readPhotos, m_context);
    return true;
}

bool GenerationRows::Answer(RowQuery kind, const int* a, std::vector<PersonRecord>& out) {
    if (!m_loaded) return false;
    auto in = [](const std::unordered_map<std::int64_t, RowList>& index, std::int64_t key) -> const RowList* {
        const auto it = index.find(key);
        return it == index.end() ? nullptr : &it->second;
    };
    const RowList* list = nullptr;
    // A plain function pointer, so the tests below capture nothing and get the bound values as
    // their second argument.
    bool (*test)(const Row&, const int*) = nullptr;
    switch (kind) {
    case RowQuery::kTopFamily:  // sb_shi=?1 AND key=?2
        list = in(m_printByLineage, a[1]);
        test = [](const Row& r, const int* v) { return r.shi == v[0]; };
        break;
    case RowQuery::kTop:  // (sb_shi=?1 OR (sb_shi=?2 AND sb_bei IN (...)) OR (sb_shi=?3 AND sb_bei=5000)) AND key=?4
        list = in(m_printByLineage, a[3]);
        // With values 5, 6, 7 a row of generation 6 passes with relation 91, while one of
        // generation 7 passes only with 5000.
        test = [](const Row& r, const int* v) {
            const std::int64_t b = r.relation;
            return r.shi == v[0] || (r.shi == v[1] && (b == 91 || b == 92 || b == 3000 || b == 4000 || b == 5000)) ||
                   (r.shi == v[2] && b == 5000);
        };
        break;
    case RowQuery::kChildrenFamily:  // sb_shi=?1 AND key=?2 AND sb_fuid=?3
        list = in(m_printByFather, a[2]);
        test = [](const Row& r, const int* v) { return r.shi == v[0] && r.lineage == v[1]; };
        break;
    case RowQuery::kLastLevel:  // person table: sb_shi>=?1 AND sb_shi<=?2 AND sb_fuid=?3
        // Asked before the lookup: a missing list would otherwise pass for a father without
        // children.
        if (!m_personComplete.count(a[2])) return false;
        list = in(m_personByFather, a[2]);
        test = [](const Row& r, const int* v) { return r.shi >= v[0] && r.shi <= v[1]; };
        break;
    case RowQuery::kBookPrintTable:  // sb_shi>=?1 AND sb_shi<=?2 AND key=?3 AND sb_fuid=?4
    case RowQuery::kBookPersons:
        if (kind == RowQuery::kBookPersons && !m_personComplete.count(a[3])) return false;
        list = in(kind == RowQuery::kBookPersons ? m_personByFather : m_printByFather, a[3]);
        test = [](const Row& r, const int* v) { return r.shi >= v[0] && r.shi <= v[1] && r.lineage == v[2]; };
        break;
    case RowQuery::kChildrenPrintTable:  // sb_fuid=?1 AND ((sb_shi=?2 AND key=?3) OR sb_shi=?4 OR sb_shi=?5)
    case RowQuery::kChildrenPersons:
        if (kind == RowQuery::kChildrenPersons && !m_personComplete.count(a[0])) return false;
        list = in(kind == RowQuery::kChildrenPersons ? m_personByFather : m_printByFather, a[0]);
        test = [](const Row& r, const int* v) {
            return (r.shi == v[1] && r.lineage == v[2]) || r.shi == v[3] || r.shi == v[4];
        };
        break;
    case RowQuery::kCount:
        return false;
    }
    if (!list) return true;  // no row of the form
    const Row* previous = nullptr;
    size_t count = 0;
    // First pass, on keys alone, so that a refusal comes before out is touched. Only rows that
    // pass the test are compared: a shared print order does no harm when one of the two rows is
    // filtered out.
    for (const Row* r : *list) {
        if (!test(*r, a)) continue;
        if (previous && previous->order == r->order) return false;  // SQL's plan orders equal print orders
        previous = r;
        ++count;
    }
    // Each row read by its rowid; a row gone since gives no answer at all.
    const size_t first = out.size();
    out.reserve(first + count);
    for (const Row* r : *list) {
        if (!test(*r, a)) continue;
        out.emplace_back();
        if (!ReadRecord(*r, &out.back())) {
            // Takes back the rows appended so far, leaving what the caller already had in out.
            out.resize(first);
            return false;
        }
    }
    return true;
}

}  // namespace book

#pragma once
// The rows the generator asks for, read once per book run instead of one
// query per father: all of 打印表, and the person table's children of the
// book's persons (and of those children, a few generations down). A form of
// the row question (RowQuery) is then answered from memory with the rows SQL
// would give, in the same order; where memory cannot be sure of that, the
// caller asks SQL as before.
//
// Invariants:
//  1. An answer holds exactly the rows the statement of its form selects,
//     read as ReadPersonRecord reads them, in sb_prnord order. Two answer
//     rows with the same sb_prnord (SQL leaves their order to its plan), a
//     father whose person-table children were not all read, or a key column
//     (sb_fuid, sb_shi, sb_bei, sb_prnord, the lineage column) holding
//     anything but an integer or NULL give no answer: the caller asks SQL.
//  2. The person table's rows that 打印表 holds are not read again: a copy
//     made by this run, unchanged since, has the same values. A caller whose
//     打印表 is no such copy (changed rows, another table) says so at Load,
//     and every person-table form then goes to SQL.
#include "textengine/PersonRecord.h"
#include "textengine/PersonRows.h"

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class KDatabase;
class BookSource;
enum class RowQuery;

namespace book {

// The statement of a form of the row question, over the person table
// (quoted) and the lineage column; empty for kCount.
std::wstring RowQueryText(RowQuery kind, const std::wstring& persons, const std::wstring& key);

class GenerationRows {
public:
    // Reads 打印表 and the person-table children. printTableIsCopy: 打印表
    // holds the person table's rows as they are (see invariant 2). False
    // when the rows could not be read; every question then goes to SQL.
    bool Load(KDatabase& db, const BookSource& source, const PersonReadContext& context, bool readPhotos,
              bool printTableIsCopy);
    // The rows of the form for its bound values (in the order of the
    // statement's text), appended to out; false (out unchanged) when SQL must
    // answer.
    bool Answer(RowQuery kind, const int* args, std::vector<PersonRecord>& out) const;
    void Clear();
    bool Loaded() const { return m_loaded; }

private:
    struct Row {
        PersonRecord record;
        std::int64_t shi = 0, father = 0, relation = 0, order = 0, lineage = 0;  // kNull for NULL
    };
    using RowList = std::vector<const Row*>;

    // Runs the query (its ?1 bound to ids when given), whose last five
    // columns are sb_shi, sb_fuid, sb_bei, sb_prnord and the lineage column,
    // and appends its rows to read; a row already read (by sb_id) is taken as
    // it is. False when the query fails or a key is no integer or NULL.
    bool ReadRows(KDatabase& db, const std::wstring& sql, const std::wstring* ids, const PersonReadContext& context,
                  bool readPhotos, RowList* read);
    void LoadPersonChildren(KDatabase& db, const BookSource& source, const std::wstring& keys, const RowList& printed,
                            const PersonReadContext& context, bool readPhotos);
    static void SortByPrintOrder(RowList& list);

    std::vector<std::unique_ptr<Row>> m_rows;
    std::unordered_map<std::int64_t, const Row*> m_byId;         // every row read, by sb_id
    std::unordered_map<std::int64_t, RowList> m_printByFather;   // 打印表 by sb_fuid, in sb_prnord order
    std::unordered_map<std::int64_t, RowList> m_printByLineage;  // 打印表 by the lineage column, in sb_prnord order
    std::unordered_map<std::int64_t, RowList> m_personByFather;  // person table by sb_fuid, in sb_prnord order
    std::unordered_set<std::int64_t> m_personComplete;           // fathers whose person-table children are all read
    bool m_loaded = false;
};

}  // namespace book

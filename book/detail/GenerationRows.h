#pragma once
// The rows the generator asks for, found once per book run instead of one
// query per father: the keys of all of 打印表, and of the person table's
// children of the book's persons (and of those children, a few generations
// down). A form of the row question (RowQuery) is then answered with the
// rows SQL would give, in the same order, each read by its rowid; where the
// keys cannot be sure of that, the caller asks SQL as before.
//
// Invariants:
//  1. An answer holds exactly the rows the statement of its form selects,
//     read as ReadPersonRecord reads them, in sb_prnord order (a row gone
//     since the keys were read gives no answer). Two answer
//     rows with the same sb_prnord (SQL leaves their order to its plan), a
//     father whose person-table children were not all read, or a key column
//     (sb_fuid, sb_shi, sb_bei, sb_prnord, the lineage column) holding
//     anything but an integer or NULL give no answer: the caller asks SQL.
//  2. The person table's rows that 打印表 holds are read from 打印表: a copy
//     made by this run, unchanged since, has the same values. A caller whose
//     打印表 is no such copy (changed rows, another table) says so at Load,
//     and every person-table form then goes to SQL.
#include "framework/KStatement.h"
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
    bool Answer(RowQuery kind, const int* args, std::vector<PersonRecord>& out);
    void Clear();
    bool Loaded() const { return m_loaded; }
    // Every 打印表 form is answered here: the rows were read and no two rows
    // of one father or of one lineage share a print order. Otherwise some
    // question goes to SQL, whose plan orders such rows.
    bool AnswersEveryPrintTableForm() const { return m_loaded && m_printOrdersDistinct; }
    GenerationRows() = default;
    GenerationRows(const GenerationRows&) = delete;
    GenerationRows& operator=(const GenerationRows&) = delete;
    ~GenerationRows() { Clear(); }

private:
    struct Row {
        std::int64_t rowid = 0;  // in 打印表, else in the person table (its sb_id)
        std::int64_t id = 0;     // sb_id
        std::int64_t shi = 0, father = 0, relation = 0, order = 0, lineage = 0;  // kNull for NULL
        bool inPrintTable = false;
    };
    using RowList = std::vector<const Row*>;

    // Runs the query (its ?1 bound to ids when given), whose columns are the
    // rowid, sb_id, sb_shi, sb_fuid, sb_bei, sb_prnord and the lineage
    // column, and appends its rows to read; a row already read (by sb_id) is
    // taken as it is. False when the query fails or a key is no integer or NULL.
    bool ReadKeys(KDatabase& db, const std::wstring& sql, const std::wstring* ids, bool inPrintTable, RowList* read);
    void LoadPersonChildren(KDatabase& db, const BookSource& source, const std::wstring& keys, const RowList& printed);
    static void SortByPrintOrder(RowList& list);
    // The whole row of r, as ReadPersonRecord reads it; false when it is gone.
    bool ReadRecord(const Row& r, PersonRecord* out);

    std::vector<std::unique_ptr<Row>> m_rows;
    std::unordered_map<std::int64_t, const Row*> m_byId;         // every row read, by sb_id
    std::unordered_map<std::int64_t, RowList> m_printByFather;   // 打印表 by sb_fuid, in sb_prnord order
    std::unordered_map<std::int64_t, RowList> m_printByLineage;  // 打印表 by the lineage column, in sb_prnord order
    std::unordered_map<std::int64_t, RowList> m_personByFather;  // person table by sb_fuid, in sb_prnord order
    std::unordered_set<std::int64_t> m_personComplete;           // fathers whose person-table children are all read
    KDatabase* m_db = nullptr;
    PersonReadContext m_context;
    bool m_readPhotos = false;
    KStatement m_printRow;   // a row of 打印表 by rowid
    KStatement m_personRow;  // a row of the person table by sb_id
    bool m_loaded = false;
    bool m_printOrdersDistinct = false;  // no two rows of one 打印表 list with the same print order
};

}  // namespace book

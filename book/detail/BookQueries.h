#pragma once
// The prepared statements of one book run, kept by their text: the print
// model asks the same few questions for every person, so each statement is
// prepared once and only re-bound. Parameters are bound, never formatted in.
#include "book/detail/GenerationRows.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KStatement.h"
#include "textengine/PersonRows.h"
#include "textengine/BoundQuery.h"

#include <sqlite3.h>

#include <cwchar>
#include <map>
#include <memory>
#include <string>

class KDatabase;

// The forms of the generator's row question (GenerationText): the first
// generation of a lineage, the children of a father, the last level of a
// block (turn-back and hanging-line charts), from 打印表 or from the person
// table, and the family-tree and book-style variants.
enum class RowQuery {
    kTopFamily,
    kTop,
    kChildrenFamily,
    kLastLevel,
    kBookPrintTable,
    kBookPersons,
    kChildrenPrintTable,
    kChildrenPersons,
    kCount
};

struct BookDocument::Queries {
    explicit Queries(KDatabase& database) : db(database) {}

    // The statement of the text, reset, its bindings to be set by the caller.
    BoundQuery& Get(const std::wstring& sql) {
        std::unique_ptr<BoundQuery>& q = cache[sql];
        if (!q) q = std::make_unique<BoundQuery>(db, L"%s", sql.c_str());
        q->Reset();
        return *q;
    }
    // The first column of the first row for one integer parameter.
    int Int(const std::wstring& sql, int a, int fallback) {
        BoundQuery& q = Get(sql);
        q.Bind(1, a);
        const int v = q.Next() ? q.Int(0) : fallback;
        q.Reset();
        return v;
    }
    std::wstring Text(const std::wstring& sql, int a) {
        BoundQuery& q = Get(sql);
        q.Bind(1, a);
        std::wstring v = q.Next() ? q.Text(0) : std::wstring();
        q.Reset();
        return v;
    }
    bool Run(const std::wstring& sql, int a, int b) {
        BoundQuery& q = Get(sql);
        q.Bind(1, a).Bind(2, b);
        const bool ok = q.Run();
        q.Reset();
        return ok;
    }
    // A statement that a KRecordset steps (OpenPrepared): prepared once,
    // finalized by Clear.
    sqlite3_stmt* Rows(const std::wstring& sql) {
        KStatement& stmt = rows[sql];
        if (!stmt) stmt.Reset(db.Prepare(sql.c_str()));
        return stmt.Get();
    }
    // The generator's statement of one form, prepared on first use (defined
    // with the generator); null when it cannot be prepared.
    sqlite3_stmt* RowStatement(RowQuery kind, const BookSource& source);
    // The person read context of the run (once; db null until then).
    void PrepareReading(const BookSource& source, bool youngestWords, bool photos) {
        if (readContext.db) return;
        readContext.db = source.db;
        readContext.table = source.linking.table;
        readContext.familyTreeMode = source.FamilyTreeMode();
        readContext.youngestWords = youngestWords;
        KRecordset encoding(source.db);
        const wchar_t* name = encoding.Open(L"PRAGMA encoding") && !encoding.IsEOF() ? encoding.GetText(0) : nullptr;
        readContext.utf16Rows = name && std::wcscmp(name, L"UTF-16le") == 0;
        readPhotos = photos;
    }
    void Clear() {
        generationRows.Clear();
        cache.clear();
        rows.clear();
        for (sqlite3_stmt*& stmt : rowStatements) stmt = nullptr;
        readContext.db = nullptr;
    }
    ~Queries() { Clear(); }

    KDatabase& db;
    std::map<std::wstring, std::unique_ptr<BoundQuery>> cache;
    std::map<std::wstring, KStatement> rows;
    sqlite3_stmt* rowStatements[static_cast<int>(RowQuery::kCount)] = {};  // owned by rows
    // How the generator reads a person's row (db null until the first row of a run).
    PersonReadContext readContext;
    bool readPhotos = false;
    // The generator's rows read ahead (GenerationRows.h); SQL answers what they cannot.
    book::GenerationRows generationRows;
};

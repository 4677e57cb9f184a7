#pragma once
// Reading a person row of a person table into a PersonRecord and writing a
// parsed record as a new row. Columns are read by their index in the person
// table's schema order (0 sb_id ... 73 sb_pname), never by name, so the row
// must come from a query that selects all 74 columns in that order.
#include "framework/KString.h"
#include "textengine/PersonRecord.h"

#include <string>

class KDatabase;
class KRecordset;
struct sqlite3_stmt;

// What the reading depends on of the open genealogy. The shell fills it from
// the session (SessionReadContext); the engine never reads the session itself.
// It holds its own copy of the table name, so a later switch of volume does
// not change a context already handed out.
struct PersonReadContext {
    KDatabase* db = nullptr;        // for the father's lists of the youngest-child adjustment
    KString table = L"tblShiBiao";  // the current person table (a name from the file: quoted in SQL)
    bool familyTreeMode = false;    // config workmode = 1: only the core columns are read
    bool youngestWords = false;     // layout byte 1675: the last child is 幼子/幼女
    // The connection stores text as UTF-16LE (PRAGMA encoding): a text column
    // is then taken from the row as stored, without the terminated copy SQLite
    // makes for each text it hands out.
    bool utf16Rows = false;
};

// Copies the core columns and, outside the family-tree work mode, the full set
// from the current row; nothing else of out changes.
void ReadPersonFields(const KRecordset& row, PersonRecord* out, const PersonReadContext& context);
// ReadPersonFields, the photos on request, then (outside the family-tree work
// mode) the relation code adjusted to the youngest-child setting.
void ReadPersonRecord(const KRecordset& row, PersonRecord* out, bool withPhotos, const PersonReadContext& context);
// The same from the current row of a statement that has just stepped to a
// row: each column's value is fetched from SQLite once (for reading many
// rows, as the book does).
void ReadPersonRecord(sqlite3_stmt* row, PersonRecord* out, bool withPhotos, const PersonReadContext& context);

// A bracketed second name of sb_min (张三（李四）) moves to sb_pname.
void SplitBracketedName(PersonRecord* r);
// Writes the record as a new row of the person table (a quoted identifier)
// with its sb_prnord, sb_sxid, sb_yxid, photos and every text bound; the new
// sb_id, or -1. Nothing else changes: no print order moves, no counter.
int WritePersonRow(KDatabase& db, const std::wstring& quotedTable, const PersonRecord& r);

// Column indices of the person table used by the readers and writers.
constexpr int kPersonColumnCount = 74;

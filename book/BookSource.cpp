/*
 * Gathers the reading context of a genealogy once; without a config row both names stay empty, and
 * db and layout must outlive the result.
 */
#include "book/BookSource.h"

#include "framework/KDatabase.h"
#include "textengine/BoundQuery.h"

BookSource BookSource::Read(KDatabase& db, const wchar_t* personTable, LayoutSettings& layout) {
    BookSource s;
    s.db = &db;
    s.layout = &layout;
    s.linking = LinkingContext::Read(db, personTable, layout);
    BoundQuery q(db, L"SELECT [宗谱名称], [姓氏] FROM [config]");
    if (q.Next()) {
        s.genealogyName = q.Text(0);
        s.surname = q.Text(1);
    }
    return s;
}

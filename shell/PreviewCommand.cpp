/*
 * Gives persons without a lineage one, counts open page references and builds the book object for
 * a preview. The three public functions share no state and do not call each other.
 * AssignMissingLineages reads its work list first and then writes person by person inside one
 * transaction, sending both UPDATE statements through RunCounting, whose result tells failure (-1)
 * from no row changed (0).
 */
#include "shell/PreviewCommand.h"

#include "book/BookDocument.h"
#include "layouts/BodyStyles.h"
#include "framework/KDatabase.h"
#include "framework/KStatement.h"
#include "framework/KTransaction.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/LinkingContext.h"

#include <utility>
#include <vector>

namespace {

// Holds the lineage title cache for the assignment (no names are needed).
class LineageTitleHold {
public:
    explicit LineageTitleHold(const LinkingContext& context) { AcquireLineageTitles(context, false); }
    ~LineageTitleHold() { ReleaseLineageTitles(); }
    LineageTitleHold(const LineageTitleHold&) = delete;
    LineageTitleHold& operator=(const LineageTitleHold&) = delete;
};

// Binds the integers in order and runs the statement once; the rows it changed, -1 when it failed.
int RunCounting(KDatabase& db, sqlite3_stmt* raw, std::initializer_list<int> values) {
    KStatement statement(raw);
    if (!statement) return -1;
    int index = 0;
    // SQLite numbers parameters from 1, hence the increment before use: {lineage, shizu, id} fills
    // ?1, ?2 and ?3.
    for (int value : values)
        if (!KDatabase::BindInt(statement.Get(), ++index, value)) return -1;
    if (::sqlite3_step(statement.Get()) != SQLITE_DONE) return -1;
    return ::sqlite3_changes(db.GetHandle());
}

}  // namespace

LineageAssignment AssignMissingLineages(const LinkingContext& context) {
    LineageAssignment result;
    KDatabase& db = *context.db;
    const std::wstring table = context.Table();
    const wchar_t* column = context.LineageColumn();
    // Declared before the transaction and so destroyed after it: the title cache is still held
    // while the unit ends on every return path.
    LineageTitleHold titles(context);
    KTransaction unit(db);
    if (!unit) return result;

    std::vector<std::pair<int, int>> persons;  // id, generation
    {
        // The list is read to its end and the statement closed before any update, because the loop
        // below changes the very column this WHERE tests.
        KStatement rows(db.PrepareF(L"SELECT sb_id,sb_shi FROM %s WHERE %s=0", table.c_str(), column));
        if (!rows) return result;
        int step;
        while ((step = ::sqlite3_step(rows.Get())) == SQLITE_ROW)
            persons.push_back({::sqlite3_column_int(rows.Get(), 0), ::sqlite3_column_int(rows.Get(), 1)});
        if (step != SQLITE_DONE) return result;
    }
    for (const auto& [id, generation] : persons) {
        int shizu = 0;
        const int lineage = FindOrCreatePersonLineage(context, generation, id, shizu, 0);
        if (lineage <= 0) {
            // Nothing to give him: he stays without a lineage, which the
            // book's completeness check reports.
            ++result.withoutLineage;
            continue;
        }
        const int changed =
            RunCounting(db, db.PrepareF(L"UPDATE %s SET %s=?1, sb_shizu=?2 WHERE sb_id=?3", table.c_str(), column),
                        {lineage, shizu, id});
        // A fresh result is returned because the counts gathered so far describe work that is not
        // kept.
        if (changed < 0) return LineageAssignment{false, 0, 0};
        if (changed == 0) continue;  // the row was not updated: the lineage does not count him
        if (RunCounting(db, db.Prepare(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=?1"), {lineage}) < 0)
            return LineageAssignment{false, 0, 0};
        ++result.assigned;
    }
    if (!unit.Commit()) return LineageAssignment{false, 0, 0};
    result.committed = true;
    return result;
}

int OpenPageReferences(KDatabase& db, const std::wstring& quotedPersonTable, const LayoutSettings& layout) {
    const int style = layout.Get(layout::kStyleCode);
    // Either kind of link is enough. With neither printed, the person table is not queried at all.
    const bool turnBackLinks = IsTurnBackStyle(style) && !layout.Get(layout::kNoContinuationPageNumbers);
    const bool chartLinks = layout.Get(layout::kChartKind) == 3 && layout.Get(layout::kChartEntryPageReference) != 0;
    if (!turnBackLinks && !chartLinks) return 0;
    // The table name goes into the SQL as it stands, so the caller must quote it. LIMIT applies to
    // the single COUNT row and does not cap the count: 12 open persons give 12.
    const int count =
        db.QueryIntF(L"SELECT COUNT(sb_id) FROM %s WHERE sb_turnnextbkpg=0 LIMIT 1", quotedPersonTable.c_str());
    return count > 0 ? count : 0;
}

std::unique_ptr<BookDocument> MakeBookDocument(const BookSource& source, int volumeId, bool redNames,
                                               bool pageLinksValid) {
    auto book = std::make_unique<BookDocument>(source, volumeId, redNames, pageLinksValid);
    AttachBodyStyle(*book);
    return book;
}

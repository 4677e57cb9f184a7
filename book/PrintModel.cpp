// The print model: the lineages of the book read into entries in print order
// and in chart order, with the text-format rules and the completeness check.
#include "book/BookDocument.h"
#include "book/BookResources.h"
#include "book/detail/BookQueries.h"
#include "book/detail/BookStyles.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KRegExp.h"
#include "framework/KSystem.h"
#include "lineage/LineageTitles.h"
#include "settings/LayoutFields.h"
#include "settings/LayoutSettings.h"
#include "textengine/PersonRows.h"
#include "textengine/WideText.h"

#include <set>
#include <unordered_map>
#include <unordered_set>

using namespace book;

// One selected row of the lineage table, read in BuildPrintModel and handed on to the merging and
// generating steps. The queries there return sx_id before sx_yi, so the fields are filled by
// column index and not in the order they are declared.
struct LineageBlockRow {
    int kind = 0;             // sx_yi
    int lineageId = 0;        // sx_id
    int branchKey = 0;        // sx_zhi
    int firstGeneration = 0;  // sx_shi
    int lineageOrder = 0;     // sx_prnord
    int volume = 0;           // sx_book (branch print)
};

namespace {

// Seconds on the performance counter, counted from an arbitrary start. Only the difference of two
// calls means anything, which is how the phase times use it.
double Now() {
    LARGE_INTEGER c, f;
    ::QueryPerformanceCounter(&c);
    ::QueryPerformanceFrequency(&f);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// Walks up stored links end at this many steps at the latest: deeper than any
// genealogy, so only a cycle reaches it.
constexpr int kMaxLinkWalk = 100000;

// The persons of the lineages (ids in block order) into 打印表 from the
// person table in one statement, in the order one INSERT per lineage would
// copy them: lineage by lineage in the order given, each lineage's persons
// in row order. The ids are bound as one JSON array, walked in array order;
// CROSS JOIN keeps it the outer loop, and the person table's rows of one
// lineage come through its single-column index on the lineage column (or a
// scan), both in row order. No ORDER BY: a sort of whole person rows would
// cost three times the copy.
bool CopyPersonsOfLineages(KDatabase& db, const std::wstring& persons, const wchar_t* lineageColumn,
                           const std::vector<int>& lineageIds) {
    if (lineageIds.empty()) return true;
    // Ids 3, 7 and 12 become the text [3,7,12]. An id standing twice in the list would join twice
    // and copy its persons twice.
    std::wstring list = L"[";
    for (size_t i = 0; i < lineageIds.size(); ++i) {
        if (i) list += L',';
        list += std::to_wstring(lineageIds[i]);
    }
    list += L']';
    // Table and column names cannot be bound, so they are formatted into the statement, while the
    // ids stay a parameter. SELECT p.* fills 打印表 by position, so both tables need the same columns
    // in the same order.
    BoundQuery insert(db, L"INSERT INTO [打印表] SELECT p.* FROM json_each(?1) AS b CROSS JOIN %s AS p ON p.%s=b.value",
                      persons.c_str(), lineageColumn);
    insert.Bind(1, list);
    return insert.Run();
}

}  // namespace

// The persons of one lineage into 打印表: from the current person table, or
// for a family-tree branch print from the volume's own table, which is taken
// only when BOOKID names an existing person table. A volume without a table
// name (no BOOKID row, or an empty tblname) keeps its persons in the current
// person table, as everywhere else BOOKID is read.
bool BookDocument::CopyLineagePersons(int lineageId, int volumeOfRow, bool branchPrint) {
    KDatabase& db = *source.db;
    std::wstring table = source.PersonTable();
    const std::wstring name = source.FamilyTreeMode() && branchPrint
                                  ? m_queries->Text(L"SELECT tblname FROM [BOOKID] WHERE bkid=?1", volumeOfRow)
                                  : std::wstring();
    if (!name.empty()) {
        if (!db.TableExists(name.c_str())) return false;
        const std::wstring quoted = KDatabase::QuoteIdentifier(name.c_str());
        // A person table has the person columns, as many as 打印表.
        KRecordset probe(&db);
        // The condition is there to name the columns: opening fails if the table lacks sb_id,
        // sb_fuid or the lineage column. Whether a row comes back does not matter.
        if (!probe.OpenF(L"SELECT * FROM %s WHERE sb_id=-1 AND sb_fuid=-1 AND %s=-1 LIMIT 1", quoted.c_str(),
                         source.LineageColumn()))
            return false;
        KRecordset print(&db);
        // The INSERT below uses SELECT * and matches columns by position, so a table with another
        // column count is refused before anything is copied.
        if (!print.Open(L"SELECT * FROM [打印表] LIMIT 0") || print.GetColumnCount() != probe.GetColumnCount())
            return false;
        table = quoted;
    }
    BoundQuery insert(db, L"INSERT INTO [打印表] SELECT * FROM %s WHERE %s=?1", table.c_str(), source.LineageColumn());
    insert.Bind(1, lineageId);
    return insert.Run();
}

// The branch print's selection in 房谱表 extended to the ancestors' lineages.
void BookDocument::ExtendBranchSelection() {
    // The walk has two forms, chosen by how lineages are linked. With the old column sx_zhi holds
    // a person id, and the way up goes through that person's father. Otherwise sx_yi holds the
    // sx_zhi of the lineage above, and the walk stays within the lineage table. Both start from
    // the rows marked in the source table and set further marks in 房谱表, so that table must be
    // filled first.
    KDatabase& db = *source.db;
    const std::wstring persons = source.PersonTable();
    std::vector<int> starts;
    if (source.linking.UsesOldLineageColumn()) {
        {
            KRecordset rows(&db);
            if (rows.OpenF(L"SELECT sx_zhi FROM %s WHERE sx_fangpu=1", source.LineageTable()))
                for (; !rows.IsEOF(); rows.MoveNext()) starts.push_back(rows.GetInt(0, 0));
        }
        for (int p : starts) {
            // Example: from sx_zhi 50, person 50 has father 20, and person 20 has sb_yxid 3.
            // Lineage 3 is marked and its own sx_zhi is the next person looked up. The walk ends
            // at person 1 or when no father is found.
            std::unordered_set<int> seen;
            for (int steps = 0; p != 1 && steps < kMaxLinkWalk; ++steps) {
                // A person met twice means the links run in a circle, so the walk stops at the
                // first repeat. Cancelling leaves this inner loop, and the remaining starts then
                // stop at their first step in the same way.
                if (Cancelled() || !seen.insert(p).second) break;
                const int f = m_queries->Int(L"SELECT sb_fuid FROM " + persons + L" WHERE sb_id=?1", p, -1);
                if (f == -1) break;
                const int y = m_queries->Int(L"SELECT sb_yxid FROM " + persons + L" WHERE sb_id=?1", f, -1);
                // The second value only fills the statement's second parameter: ?2=?2 with 0 holds
                // for any row, so sx_id alone decides.
                m_queries->Run(L"UPDATE [房谱表] SET sx_fangpu=1 WHERE sx_id=?1 AND ?2=?2", y, 0);
                p = m_queries->Int(L"SELECT sx_zhi FROM [房谱表] WHERE sx_id=?1", y, -1);
            }
        }
        return;
    }
    {
        KRecordset rows(&db);
        if (rows.OpenF(L"SELECT sx_id FROM %s WHERE sx_fangpu=1", source.LineageTable()))
            for (; !rows.IsEOF(); rows.MoveNext()) starts.push_back(rows.GetInt(0, 0));
    }
    const std::wstring lineages = source.LineageTable();
    for (int id : starts) {
        std::unordered_set<int> seen;
        // k is the key of the lineage above. The starting lineage is already marked, so the
        // marking begins one step up, and -1 means there is nothing further above.
        int k = m_queries->Int(L"SELECT sx_yi FROM " + lineages + L" WHERE sx_id=?1", id, -1);
        for (int steps = 0; k != -1 && steps < kMaxLinkWalk; ++steps) {
            if (Cancelled() || !seen.insert(k).second) break;
            m_queries->Run(L"UPDATE [房谱表] SET sx_fangpu=1 WHERE sx_zhi=?1 AND ?2=?2", k, 0);
            k = m_queries->Int(L"SELECT sx_yi FROM " + lineages + L" WHERE sx_zhi=?1", k, -1);
        }
    }
}

// A lineage is short when its deepest generation is also its first, so it holds a single
// generation. Its persons are moved into the lineages of their fathers by rewriting the lineage
// column in 打印表; the person table keeps its values. Returns false only when cancelled.
bool BookDocument::MergeShortLineages(const std::vector<LineageBlockRow>& blocks) {
    const std::wstring key = source.LineageColumn();
    for (const LineageBlockRow& b : blocks) {
        if (Cancelled()) return false;
        const int m = m_queries->Int(L"SELECT MAX(sb_shi) FROM [打印表] WHERE " + key + L"=?1", b.lineageId, 0);
        // With firstGeneration 5, a maximum of 5 is merged and a maximum of 6 is left alone. A
        // maximum of 0 stands for a lineage without persons in 打印表.
        if (m == 0 || m != b.firstGeneration) continue;
        // The persons are read out completely before the updates, because those change the very
        // column this query selects by.
        std::vector<std::pair<int, int>> persons;
        {
            BoundQuery& q = m_queries->Get(L"SELECT sb_id,sb_fuid FROM [打印表] WHERE " + key + L"=?1");
            q.Bind(1, b.lineageId);
            while (q.Next()) persons.emplace_back(q.Int(0), q.Int(1));
            q.Reset();
        }
        for (const auto& [id, father] : persons) {
            // The father's lineage is looked up afresh for each person, so a father moved by an
            // earlier block takes his children along to where he is now. A person whose father is
            // not in 打印表 stays where he is.
            const int f = m_queries->Int(L"SELECT " + key + L" FROM [打印表] WHERE sb_id=?1", father, -1);
            if (f != -1) m_queries->Run(L"UPDATE [打印表] SET " + key + L"=?1 WHERE sb_id=?2", f, id);
        }
        // Set for a short lineage even if none of its persons found a father. BuildPrintModel then
        // no longer treats 打印表 as a plain copy of the person table.
        lineagesMerged = 1;
    }
    return true;
}

// Rules come from symtbl rows with a background mode or a font. Failing to open the table leaves
// the book without rules and does not stop the build.
void BookDocument::LoadRules() {
    KRecordset rows(source.db);
    if (!rows.Open(L"SELECT key,bgmode,fontname,fontsize,reval FROM [symtbl] WHERE bgmode<>0 OR fontname<>''")) return;
    for (int index = 0; !rows.IsEOF(); rows.MoveNext(), ++index) {
        auto rule = std::make_unique<TextFormatRuleRun>();
        // Run codes follow the row order: the first rule gets 1000, the third 1002. They stay
        // distinct because the index advances with each row read.
        rule->runCode = 1000 + index;
        const wchar_t* key = rows.GetText(0);
        rule->key = key ? key : L"";
        rule->backgroundMode = rows.GetInt(1, 0);
        const wchar_t* font = rows.GetText(2);
        rule->fontName = font ? font : L"";
        rule->fontWord = static_cast<std::uint32_t>(rows.GetInt(3, 0));
        rule->matchMode = rows.GetInt(4, 0);
        if (rule->matchMode != 0) {
            // The stored pattern is one line of text: a semicolon with a space, or a backslash
            // followed by n, stands for a line break and is turned into one before compiling.
            std::wstring pattern = rule->key;
            ReplaceAllOf(pattern, L"; ", L"\n");
            ReplaceAllOf(pattern, L"\\n", L"\n");
            rule->pattern = std::make_unique<KRegExp>();
            // A pattern that does not compile leaves the rule in the list with a null pattern and
            // an empty key, so code walking ruleRuns has to test the pointer.
            if (!rule->pattern->Compile(pattern.c_str())) rule->pattern.reset();
            rule->key.clear();
        } else {
            const wchar_t code = static_cast<wchar_t>(rule->runCode);
            // For plain matching the key is wrapped once here: \x01 and the code open the run,
            // \x02 and the same code close it. The third rule thus puts character 1002 after both
            // marks.
            rule->replacement = std::wstring(1, L'\x01') + code + rule->key + L'\x02' + code;
        }
        ruleRuns.push_back(std::move(rule));
    }
}

// Joins entries to fathers found in the index of entries generated earlier. A father who is not
// indexed yet is passed over, and an entry that already has a parent keeps it.
void BookDocument::LinkFathers(BookEntry* from) {
    const bool printedOnly = TurnBack(styleCode) || layout.Get(layout::kChartKind) == 3;
    for (BookEntry* e = from; e; e = e->Next()) {
        if (e->parent) continue;
        auto it = m_entryById.find(static_cast<std::uint32_t>(e->fatherId));
        if (it == m_entryById.end()) continue;
        BookEntry* father = it->second;
        // Where only printed fathers count, a name-only entry is replaced by the same person's
        // full entry. If there is none, the child stays unlinked.
        if (printedOnly && father->nameOnly) {
            auto printed = m_printedById.find(static_cast<std::uint32_t>(e->fatherId));
            if (printed == m_printedById.end()) continue;
            father = printed->second;
        }
        e->parent = e->parentLink = father;
    }
}

void BookDocument::IndexEntries(BookEntry* from) {
    for (BookEntry* e = from; e; e = e->Next()) {
        // emplace keeps the first entry stored under an id. For a person with several entries the
        // lookups therefore return the one indexed first, and later ones do not displace it.
        m_entryById.emplace(e->personId, e);
        if (!e->nameOnly) m_printedById.emplace(e->personId, e);
    }
}

// Runs in fixed stages: select lineages, copy their persons into 打印表, generate and chain entries,
// order them, count them, then merge or split texts. It returns false on cancelling, an empty
// selection, or a failed stage. Entries finished before a failed or cancelled generation stay
// reachable through firstEntry.
bool BookDocument::BuildPrintModel(bool branchPrint) {
    KDatabase& db = *source.db;
    const LayoutSettings& s = layout;
    phaseTimes = PhaseTimes{};
    double t = Now();
    std::vector<LineageBlockRow> rows;
    {
        KRecordset q(&db);
        bool withVolume = false;
        if (branchPrint) {
            volumeLabelSuppressed = 1;
            if (!source.FamilyTreeMode() && s.Get(layout::kBranchPrintAncestors)) {
                // The selection is extended in this copy, so the marks in the lineage table itself
                // are not changed. The copy carries no sx_book, which is why the rows of this path
                // take volumeId as their volume.
                db.ExecF(L"INSERT INTO [房谱表] SELECT sx_id,sx_shi,sx_yi,sx_zhi,sx_prnord,sx_fangpu FROM %s",
                         source.LineageTable());
                ExtendBranchSelection();
                q.Open(
                    L"SELECT sx_id,sx_yi,sx_zhi,sx_shi,sx_prnord FROM [房谱表] WHERE sx_fangpu=1 ORDER BY sx_prnord");
            } else {
                // sx_book has to stay the sixth column, since the reading loop takes it by index 5
                // when withVolume is set. A family tree runs through its volumes from the highest
                // number down.
                q.OpenF(
                    L"SELECT sx_id,sx_yi,sx_zhi,sx_shi,sx_prnord,sx_book FROM %s WHERE sx_fangpu=1 ORDER BY "
                    L"sx_book%s,sx_prnord",
                    source.LineageTable(), source.FamilyTreeMode() ? L" DESC" : L"");
                withVolume = true;
            }
        } else {
            volumeLabelSuppressed = 0;
            if (!source.FamilyTreeMode() && !s.Get(layout::kOldGenealogyMode)) {
                // The label is dropped when the lowest and highest volume are equal. The fallbacks
                // -1 and -2 differ on purpose: with no matching lineage both values are null, and
                // they must not compare as one volume.
                KRecordset range(&db);
                if (range.OpenF(L"SELECT MIN(sx_book), MAX(sx_book) FROM %s WHERE (sx_yi<0 AND sx_zhi<>0) OR "
                                L"(sx_yi>0 AND sx_zhi>0)",
                                source.LineageTable()) &&
                    !range.IsEOF())
                    volumeLabelSuppressed = range.GetInt(0, -1) == range.GetInt(1, -2) ? 1 : 0;
            }
            q.OpenF(L"SELECT sx_id,sx_yi,sx_zhi,sx_shi,sx_prnord FROM %s WHERE sx_book=%d ORDER BY sx_prnord",
                    source.LineageTable(), volumeId);
        }
        for (; !q.IsEOF(); q.MoveNext()) {
            LineageBlockRow r;
            r.lineageId = q.GetInt(0, 0);
            r.kind = q.GetInt(1, 0);
            r.branchKey = q.GetInt(2, 0);
            r.firstGeneration = q.GetInt(3, 0);
            r.lineageOrder = q.GetInt(4, 0);
            r.volume = withVolume ? q.GetInt(5, 0) : volumeId;
            rows.push_back(r);
        }
    }
    if (rows.empty()) {
        if (progress && progress->Window()) ::ShowWindow(progress->Window(), SW_HIDE);
        AppMessageBoxId(IDS_BOOK_WRONG_VOLUME, MB_ICONWARNING);
        return false;
    }

    markupRunCounter = 10;
    lastLineageId = -1;
    markupRuns.clear();
    Progress(L"正在读取世系信息...");
    std::vector<LineageBlockRow> blocks;
    // A family-tree branch print reads each volume's own person table; every
    // other book copies from the person table, all lineages at once.
    const bool tablePerVolume = source.FamilyTreeMode() && branchPrint;
    std::vector<int> lineageIds;
    for (const LineageBlockRow& r : rows) {
        if (Cancelled()) return false;
        // Catalogue rows hold a negated key, so a branchKey of -12 is stored as 12. They never
        // reach blocks, and a selection made only of them goes on with no lineages to generate.
        if (r.kind >= -5 && r.kind <= -2) {
            // Front-matter catalogues: their items are read with the front matter.
            catalogues.push_back(CatalogueRef{r.kind, -r.branchKey});
            continue;
        }
        blocks.push_back(r);
        if (tablePerVolume)
            CopyLineagePersons(r.lineageId, r.volume, branchPrint);
        else
            lineageIds.push_back(r.lineageId);
    }
    // When volumes have their own tables the list is empty and this call does nothing, the persons
    // having been copied in the loop above.
    CopyPersonsOfLineages(db, source.PersonTable(), source.LineageColumn(), lineageIds);

    lineagesMerged = 0;
    if (!source.FamilyTreeMode() && BookStyle(styleCode) && !blocks.empty() && s.Get(layout::kBookMergeShortLineages)) {
        // Merging looks up persons by lineage and by id again and again, so the indexes are made
        // before it starts.
        CreatePrintTableIndexes();
        Progress(L"正在合并代数较少的世系...");
        if (!MergeShortLineages(blocks)) return false;
    }
    unprintedAdjust = 0;
    Progress(L"正在读取资料，并生成谱文...");
    if (!blocks.empty()) LoadRules();

    const int plainGenerations = s.Get(layout::kGenerationsPerLineage);
    // The hanging-line chart is generated with one more generation than the setting says: 5
    // becomes 6. generationsPerTable returns to the plain number at the end of the build, while
    // chartGenerations keeps the extra one.
    const bool hangingChartExtra = s.Get(layout::kChartKind) == 3 && !TurnBack(styleCode) && !SuStyle(styleCode);
    generationsPerTable = static_cast<std::uint8_t>(plainGenerations + (hangingChartExtra ? 1 : 0));
    chartGenerations = static_cast<std::uint8_t>(s.Get(layout::kGenerationsPerChart) + (hangingChartExtra ? 1 : 0));
    // With the setting at 3 and a linking.firstGeneration of 10 the threshold is 3 + 10 - 1 = 12.
    // Without a quick index, 99999 is a value no generation reaches.
    m_quickThreshold =
        quickIndexEnabled ? s.Get(layout::kQuickIndexFirstGeneration) + source.linking.firstGeneration - 1 : 99999;
    const double afterLineages = Now();
    phaseTimes.lineages = afterLineages - t;

    // Generate lineage by lineage.
    BookEntry* modelFirst = nullptr;
    BookEntry* lastPrint = nullptr;
    BookEntry* lastChart = nullptr;
    m_entryById.clear();
    m_printedById.clear();
    const bool sameGenerationTogether = BookStyle(styleCode) && s.Get(layout::kBookSameGenerationTogether);
    // generationsPerTable already includes the extra generation here, so a hanging-line chart can
    // link fathers even when the plain setting is 0.
    const bool linkFathers =
        generationsPerTable != 0 && ((s.Get(layout::kChartKind) != 0 && s.Get(layout::kChartEntryPageReference) != 0) ||
                                     s.Get(layout::kFatherChildPageNumbers) || s.Get(layout::kChartKind) == 1);
    double orderSeconds = 0;
    if (!blocks.empty()) {
        // The generator's rows, read at once; 打印表 is the person table's copy
        // unless a volume's own table filled it or short lineages were merged.
        const double readFrom = Now();
        Queries& q = *m_queries;
        // Must come before Load, which takes the read context and the photo flag from the same
        // object.
        q.PrepareReading(source, s.Get(layout::kYoungestChildWords), s.Get(layout::kPhotoSize) != 0);
        q.generationRows.Load(db, source, q.readContext, q.readPhotos, !tablePerVolume && lineagesMerged == 0);
        phaseTimes.read += Now() - readFrom;
    }
    // The indexes serve only the questions SQL answers: the rows the read-ahead
    // cannot order, and the counts of a run without a volume (turn-back notes).
    // Made before the generator's first statement, so every statement sees
    // the indexes and plans as it always did.
    if (!m_queries->generationRows.AnswersEveryPrintTableForm() || volumeId == -1) CreatePrintTableIndexes();
    if (onTablesReady) onTablesReady(*this);
    for (const LineageBlockRow& b : blocks) {
        if (Cancelled()) {
            firstEntry = modelFirst;
            return false;
        }
        // The generator leaves the lineage's entries here. The pointer is emptied before the call
        // and again after it, so one lineage's tree is never taken for the next one's.
        m_lineageFirst = nullptr;
        lastLineageId = -1;
        int deepest = 0;
        if (BookStyle(styleCode)) GetLineageTitle(b.lineageId, 6, generationPrefix, &generationSuffix);
        const bool ok = GenerationText(0, b.lineageId, b.firstGeneration, -1, nullptr, 0, b.lineageOrder, nullptr,
                                       &deepest, nullptr);
        BookEntry* f = m_lineageFirst;
        m_lineageFirst = nullptr;
        // This lineage is not chained to the model yet, so its tree is freed separately. The
        // earlier lineages are kept as the model.
        if (!ok) {
            FreePrintEntryTree(f);
            firstEntry = modelFirst;
            return false;
        }
        if (!f) continue;
        const double o0 = Now();
        if (!modelFirst) modelFirst = f;
        BookEntry* last = nullptr;
        LinkPreorder(f, &last);
        // The last entry in preorder is the end of the lineage's chart chain. It is kept apart
        // because grouping by generation gives the print chain another end.
        BookEntry* chainLast = last;
        if (sameGenerationTogether) {
            if (lastChart) lastChart->nextInChart = f;
            BookEntry* grouped = nullptr;
            GroupByGeneration(modelFirst, f, &grouped, deepest + 1);
            if (lastPrint) lastPrint->next = f;
            lastPrint = grouped;
            lastChart = chainLast;
        } else {
            if (lastPrint) {
                lastPrint->next = f;
                lastPrint->nextInChart = f;
            }
            lastPrint = lastChart = chainLast;
            // Has to run before IndexEntries below: at this point the index holds earlier lineages
            // only, so what is looked up are fathers across lineage borders.
            if (linkFathers) LinkFathers(f);
        }
        // Only the father lookups read the index.
        if (linkFathers || sameGenerationTogether) IndexEntries(f);
        orderSeconds += Now() - o0;
    }
    firstEntry = firstChartEntry = modelFirst;
    const double afterGenerate = Now();
    // Chaining happens inside the generating loop, so its time is taken out here and added to the
    // order phase. A loop of 10 seconds with 2 of chaining counts as 8 and 2.
    phaseTimes.generate = afterGenerate - afterLineages - orderSeconds;

    if (firstEntry) OrderEntriesAndChart(plainGenerations);
    if (quickIndexEnabled && !quickIndexEntries.empty())
        (void)SortQuickIndexEntries(quickIndexEntries, s.Get(layout::kQuickIndexOrder), [this] { return Cancelled(); });
    const double afterOrder = Now();
    phaseTimes.order = orderSeconds + (afterOrder - afterGenerate);

    // The sort's result is dropped above, so a cancel during it, or during the ordering, is caught
    // here.
    if (Cancelled()) return false;
    Progress(L"正在验证资料是否完整...");
    // The count must come before the spouses are split off: their entries are neither name-only
    // nor, as a rule, continuations, and would be counted as further persons.
    if (!VerifyCompleteness()) return false;
    phaseTimes.verify = Now() - afterOrder;
    const double t5 = Now();

    if (!source.FamilyTreeMode() && BookStyle(styleCode) && s.Get(layout::kBookMergeSummaryText)) {
        if (!Cancelled()) {
            Progress(L"正在优化世表详前...");
            if (!MergeDetailEntries()) return false;
        }
    }
    if (SuStyle(styleCode) && s.Get(layout::kFatherRelationPlace) != 0 && s.Get(layout::kSuWivesAsEntries))
        SplitSpouseParts();
    generationsPerTable = static_cast<std::uint8_t>(plainGenerations);
    phaseTimes.other = Now() - t5;
    return !Cancelled();
}

// The styles' own entry order (苏式, 欧式 by family) and the chart order of the
// lineage charts, once the entries of every lineage are generated.
void BookDocument::OrderEntriesAndChart(int plainGenerations) {
    const LayoutSettings& s = layout;
    if (SuStyle(styleCode)) {
        Progress(L"正在对谱文进行排序...");
        if (s.Get(layout::kSuGenerationAtTop))
            MarkSuGenerations();
        else
            SortSuEntries();
        // Sorting can put another entry in front, so the chart starts again from the head of the
        // print order.
        firstChartEntry = firstEntry;
        if (s.Get(layout::kAncestorListDepth) != 0 && s.Get(layout::kFatherRelationPlace) == 2) ThinAncestorLines();
    }
    if (styleCode == PageStyle::kOu && s.Get(layout::kOuArrangeByFamily)) {
        Progress(L"正在对谱文进行排序...");
        ArrangeByFamily();
        firstChartEntry = firstEntry;
    }
    Progress(L"正在生成世系图...");
    switch (s.Get(layout::kChartKind)) {
    case 0:
        firstChartEntry = nullptr;
        break;
    case 1:
    case 2:
        // Takes the plain setting, since generationsPerTable may hold the hanging chart's extra
        // generation at this time and would then not be 0.
        if (BookStyle(styleCode) && plainGenerations == 0) SegmentChartByGenerations();
        break;
    case 3:
        OrderHangingLineChart();
        break;
    default:
        firstChartEntry = nullptr;
        break;
    }
    // Comes last because it walks the finished chart chain. With no chart the chain is empty and
    // nothing happens.
    if (s.Get(layout::kNoDaughtersOnChart) && s.Get(layout::kChartKind) != 0) DropDaughtersFromChart();
}

// Flags the first suitable entry of each run of one generation: 5, 5, 6 gives 1, 0, 1. A skipped
// entry does not use up its generation, so the next suitable one gets the flag instead. A
// generation that comes back after another is flagged again.
void BookDocument::MarkSuGenerations() {
    const bool unnamedOut = layout.Get(layout::kNoUnnamedMembers);
    const bool spaced = layout.Get(layout::kNameAutoSpace);
    int g = -1;
    for (BookEntry* e = firstEntry; e; e = e->Next()) {
        if (e->nameOnly || e->continuation || (unnamedOut && IsUnnamedMember(e->displayName, spaced)) ||
            e->generation == g) {
            e->generationStart = 0;
        } else {
            e->generationStart = 1;
            g = e->generation;
        }
    }
}

// Blanks an ancestor line that repeats the last differing one, position by position over the first
// two or three lines. A, A, B, A becomes A, empty, B, A. Name-only and continuation entries are
// neither blanked nor compared with.
void BookDocument::ThinAncestorLines() {
    const int kept = layout.Get(layout::kSuUniformAncestorWords) ? 3 : 2;
    if (!firstEntry) return;
    std::vector<KString> values(static_cast<size_t>(kept));
    for (int i = 0; i < kept && i < static_cast<int>(firstEntry->ancestorLines.size()); ++i)
        values[i] = firstEntry->ancestorLines[i];
    for (BookEntry* e = firstEntry->Next(); e; e = e->Next()) {
        if (e->nameOnly || e->continuation) continue;
        for (int i = 0; i < kept && i < static_cast<int>(e->ancestorLines.size()); ++i) {
            // The remembered value stays when a line is blanked, so a third equal line is still
            // compared with the full text and not with the emptied one.
            if (e->ancestorLines[i] == values[i])
                e->ancestorLines[i].Empty();
            else
                values[i] = e->ancestorLines[i];
        }
    }
}

// Takes daughters, relation 100 to 199, out of the chart chain only. They stay in the print order
// and are not freed.
void BookDocument::DropDaughtersFromChart() {
    BookEntry* previous = nullptr;
    for (BookEntry* e = firstChartEntry; e;) {
        BookEntry* next = e->nextInChart;
        const bool daughter = e->relation >= 100 && e->relation <= 199;
        // A daughter stays if the next chart entry hangs from her, since removing her would leave
        // that child without its place. This is decided before the child is looked at, so she
        // stays even if the child is dropped in turn.
        if (daughter && !(next && next->parentLink == e)) {
            if (previous)
                previous->nextInChart = next;
            else
                firstChartEntry = next;
        } else {
            previous = e;
        }
        e = next;
    }
}

// Compares full entries with the persons in 打印表. A mismatch is only a warning: the build goes on
// unless it is cancelled or the callback that shows the persons returns false.
bool BookDocument::VerifyCompleteness() {
    int n = 0;
    for (BookEntry* e = firstEntry; e; e = e->Next()) {
        if (Cancelled()) return false;
        if (!e->continuation && !e->nameOnly) ++n;
    }
    const int total = source.db->QueryInt(L"SELECT COUNT(sb_id) FROM [打印表]");
    // With 120 persons, an adjustment of 3 and 115 entries, 118 is not 120 and 2 persons are
    // reported.
    if (n + unprintedAdjust == total) return true;
    const std::wstring text =
        Printf(L"警告！有 %d 人的资料没有预览出来，请勿出稿印刷！\n\n\n您想现在就查看哪些人没有预览出来吗？",
               total - unprintedAdjust - n);
    unprintedReported = total - unprintedAdjust - n;
    if (AppMessageBox(text.c_str(), MB_ICONWARNING | MB_YESNO) == IDYES) {
        if (showUnprintedPersons && !showUnprintedPersons(*this)) return false;
    }
    return true;
}

// 苏式 with the spouses as entries of their own: each spouse part of a text
// (marked by run 4) becomes an entry after the husband's.
void BookDocument::SplitSpouseParts() {
    const LayoutSettings& s = layout;
    const std::wstring open4 = L"\x01\x04", close4 = L"\x02\x04", open5 = L"\x01\x05", close5 = L"\x02\x05";
    // Strips stray punctuation left at a cut: "，生二子；" becomes "生二子。". A text ending in 。 or ！ gets
    // no further stop, an empty one stays empty, and with indentFlag set the text is left as it
    // is.
    auto tidy = [this](std::wstring& b) {
        if (indentFlag) return;
        size_t i = 0;
        while (i < b.size() && std::wstring(L"，；、！。").find(b[i]) != std::wstring::npos) ++i;
        b.erase(0, i);
        while (!b.empty() && std::wstring(L"，；、").find(b.back()) != std::wstring::npos) b.pop_back();
        if (!b.empty() && b.back() != L'。' && b.back() != L'！') b += L'。';
    };
    auto trimBreaks = [](std::wstring& t) {
        while (!t.empty() && t.front() == L'\n') t.erase(0, 1);
        while (!t.empty() && t.back() == L'\n') t.pop_back();
    };
    for (BookEntry* e = firstEntry; e; e = e->Next()) {
        std::wstring body = Wide(e->body);
        if (body.find(open4) == std::wstring::npos) continue;
        std::vector<std::wstring> parts;
        size_t from = 0;
        // The opening mark is two characters long, hence the step of 2. What stands before the
        // first mark is the husband's own text, and each later part begins with a spouse's
        // heading.
        for (size_t at; (at = body.find(open4, from)) != std::wstring::npos; from = at + 2)
            parts.push_back(body.substr(from, at - from));
        parts.push_back(body.substr(from));
        std::wstring own = parts[0];
        while (!own.empty() && own.back() == L'\n') own.pop_back();
        tidy(own);
        e->body = ToKString(own);
        BookEntry* after = e;
        for (size_t i = 1; i < parts.size(); ++i) {
            // The part takes over the husband's ids, position and labels, including his personId.
            // isSplitCopy is what tells it from his own entry. Name, heading and body are set from
            // the part's text further down.
            auto* c = new BookEntry;
            c->rankInGeneration = e->rankInGeneration;
            c->columnPosition = e->columnPosition;
            c->relation = e->relation;
            c->detailFlags = e->detailFlags;
            c->childCount = e->childCount;
            c->detailId = e->detailId;
            c->rootId = e->rootId;
            c->fatherId = e->fatherId;
            c->measuredExtent = e->measuredExtent;
            c->personId = e->personId;
            c->level = c->originalLevel = e->level;
            c->defaultLineSpacing = e->defaultLineSpacing;
            c->page = e->page;
            c->partCount = e->partCount;
            c->lineageOrder = e->lineageOrder;
            c->generation = e->generation;
            c->lineSpacing = e->lineSpacing;
            c->lineageId = c->originalLineageId = e->lineageId;
            c->continuation = e->continuation;
            c->sideTitle = e->sideTitle;
            c->generationLabel = e->generationLabel;
            c->topBarText = e->topBarText;
            c->zhixiaText = e->zhixiaText;
            c->printOrder = e->printOrder;
            c->isSplitCopy = 1;
            const std::wstring& part = parts[i];
            // Example: 又室 \x02\x04 \x01\x05 张氏 \x02\x05 生一子 gives the heading 又室, the name 张氏 and
            // the text 生一子. Without a closing mark the whole part is the heading and the rest is
            // empty.
            const size_t titleEnd = part.find(close4);
            std::wstring heading = part.substr(0, titleEnd);
            std::wstring rest;
            if (titleEnd != std::wstring::npos) {
                const size_t nameAt = part.find(open5, titleEnd);
                rest = nameAt == std::wstring::npos ? part.substr(titleEnd + 2) : part.substr(nameAt + 2);
            }
            std::wstring name, text;
            const int namePlace = s.Get(layout::kSuNamePlace);
            // For these places the name stays in the running text, and only its closing mark has
            // to go, the opening one having been cut off with the heading.
            if (namePlace != 0 && namePlace != 2) {
                text = rest;
                ReplaceAllOf(text, close5, L"");
            } else {
                const size_t nameEnd = rest.find(close5);
                name = rest.substr(0, nameEnd);
                text = nameEnd == std::wstring::npos ? std::wstring() : rest.substr(nameEnd + 2);
            }
            trimBreaks(heading);
            trimBreaks(name);
            trimBreaks(text);
            // The comparison is exact, so it has to follow the trimming of line breaks.
            if (s.Get(layout::kSuHideYouShi) && heading == L"又室") heading.clear();
            c->displayName = ToKString(name);
            if (s.Get(layout::kNameAutoSpace)) SpaceTwoCharacterName(c->displayName);
            // Measured after the spacing, which can lengthen a two-character name, so the longest
            // length covers the name as it is printed.
            longestNameLength = static_cast<std::uint8_t>(std::max<int>(longestNameLength, Chars(c->displayName)));
            const int n = Chars(heading);
            // Headings are padded with full-width spaces. Place 1 fills up to four characters from
            // the front, so 又室 gets two spaces before it. Elsewhere one character gets a space
            // before it, two get one before each, and longer headings stay as they are.
            if (s.Get(layout::kFatherRelationPlace) == 1) {
                if (n < 4) heading.insert(0, static_cast<size_t>(4 - n), L'\u3000');
            } else if (n == 1) {
                heading.insert(0, 1, L'\u3000');
            } else if (n == 2) {
                heading = std::wstring(L"\u3000") + heading[0] + L'\u3000' + heading[1];
            }
            c->heading = ToKString(heading);
            // Tidying comes before the indents, because spaces or marks at the front would hide
            // leading punctuation from it.
            tidy(text);
            const int indent = s.Get(layout::kFirstLineIndent);
            if (indent == 1 || indent == 2) {
                // Later paragraphs are indented first and the opening one after, on the next step.
                // With indent 1 only the opening one gets the two spaces.
                if (indent == 2) ReplaceAllOf(text, L"\n", L"\n\u3000\u3000");
                text.insert(0, L"\u3000\u3000");
            }
            const int hanging = s.Get(layout::kHangingIndent);
            if (hanging == 1 || hanging == 2) {
                // With 2 the marker also takes the place of each line break. The literal is
                // written in pieces because b is a hex digit and would otherwise be read as part
                // of the escape \x01.
                if (hanging == 2)
                    ReplaceAllOf(text, L"\n",
                                 L"\x01"
                                 L"b\x02"
                                 L"b");
                text.insert(0,
                            L"\x01"
                            L"b\x02"
                            L"b");
            }
            c->body = ToKString(text);
            // Needs the finished body, as it searches that text for the children's names.
            if (s.Get(layout::kFatherChildPageNumbers)) LinkSplitChildren(e, c);
            // The part is chained in the print order only and gets no link in the chart chain.
            // Moving the insertion point along keeps several spouses in the order of the text.
            c->next = after->next;
            after->next = c;
            after = c;
        }
        // Continues behind the last part, so the new entries are not themselves searched for
        // spouse marks.
        e = after;
    }
}

// The children of E whose name and page slot stand in the split part's text
// count the part as a father too.
void BookDocument::LinkSplitChildren(BookEntry* e, BookEntry* part) {
    KRegExp slot;
    // A page slot is the text zzz inside a run whose code lies between 901 and 999. A part without
    // any slot cannot refer to a child's page, so the walk over the entries is skipped.
    slot.CompileFormat(L"\x01[%c-%c]zzz\x02[%c-%c]", 901, 999, 901, 999);
    if (!slot.Search(part->body.GetString(), 0)) return;
    for (BookEntry* child = firstEntry; child; child = child->Next()) {
        if (child->parent != e) continue;
        // The name is escaped so that characters with a meaning in patterns are matched literally.
        std::wstring pattern = KRegExp::Escape(child->displayName.GetString());
        const int n = child->displayName.GetLength();
        const wchar_t lastChar = n > 0 ? child->displayName.GetAt(n - 1) : L'\0';
        const bool honorific = lastChar == L'G' || lastChar == L'Z' || lastChar == L'公' || lastChar == L'祖';
        // The star that follows applies to what stands last here. 德明 becomes 德明[公祖]*, which allows
        // added honorifics, while 德公 becomes 德公*, where its own last character may be missing or
        // repeated. After that a closing mark of run 8 may stand before the slot.
        pattern += honorific ? L"" : L"[公祖]";
        pattern += Printf(L"*(\x02\x08)*\x01[%c-%c]zzz\x02[%c-%c]", 901, 999, 901, 999);
        KRegExp named;
        // The husband remains the child's parent, and the part is added beside him. One child can
        // collect several parts, as this runs for each part of the text.
        if (named.Compile(pattern.c_str()) && named.Search(part->body.GetString(), 0))
            child->extraParents.push_back(part);
    }
}

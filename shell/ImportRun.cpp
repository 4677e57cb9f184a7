// The import of marked records (button 2029) and the tree of the records
// imported in this window.
//
// A run is one transaction of the application database with the document
// attached to it, and each root item a savepoint inside it: the item's
// persons, the volume and lineage rows made for it and the removal of its
// rows from the document go together or not at all. The windows change only
// after the run has committed, so that they never show what the files do not
// hold.
#include "shell/ImportForm.h"

#include "entry/ExchangeDocument.h"
#include "entry/GenealogyHelpers.h"
#include "entry/PersonPreview.h"
#include "framework/KBusyWnd.h"
#include "framework/KMessageBox.h"
#include "framework/KTransaction.h"
#include "framework/KTreeCtrl.h"
#include "lineage/LineageCorrectionDialogs.h"
#include "lineage/LineageTitles.h"
#include "lineage/RecordEditing.h"
#include "lineage/UserLinkingDialogs.h"
#include "shell/FindDialogs.h"
#include "shell/ImportText.h"
#include "shell/ShellResources.h"
#include "shell/data/GenealogySession.h"
#include "textengine/BoundQuery.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/LinkingContext.h"
#include "textengine/PrintOrder.h"
#include "textengine/WideText.h"

#include <commctrl.h>

#include <memory>

namespace {

// The alias of the opened document on the application database during a run.
const wchar_t kDocumentAlias[] = L"ZPIMPORT";

// Not owned. It is read when an ImportRun is built, so the object must live until that run ends,
// and a change during a run has no effect on it.
LinkingDialogs* g_linkingDialogs = nullptr;

// A leading "【n】": the generation, -1 without the mark, 0 when the mark holds
// no decimal number; the text after it stays.
int TakeBracketedGeneration(std::wstring& text) {
    if (text.empty() || text[0] != L'【') return -1;
    const size_t close = text.find(L'】');
    if (close == std::wstring::npos) return -1;
    long long value = 0;
    // An empty mark has close at 1 and so counts as no number: the mark is removed and the result
    // is 0.
    bool number = close > 1;
    for (size_t i = 1; i < close && number; ++i) {
        // The bound is tested before the next digit is added, so value stays below 1000000 for an
        // accepted number and cannot overflow. "【12】" gives 12; "【12a】" gives 0, and in both cases
        // the mark is cut off.
        number = text[i] >= L'0' && text[i] <= L'9' && value < 100000;
        value = value * 10 + (text[i] - L'0');
    }
    text.erase(0, close + 1);
    return number ? static_cast<int>(value) : 0;
}

}  // namespace

// Everything one press of the import button shares between its items. The context holds pointers
// to the dialogs and the assigner inside this same object, so a run must stay where it was built
// and is passed on by reference.
struct ImportRun {
    explicit ImportRun(GenealogySession& session)
        : context(LinkingContext::Read(session.database,
                                       session.personTable.IsEmpty() ? L"tblShiBiao" : session.personTable.GetString(),
                                       session.layout)) {
        dialogs.findDialog = &RunListFindDialog;
        // Set in the body and not in the initializer list, because context is constructed before
        // dialogs; the assigner is built after it from a context that already has its dialogs.
        context.dialogs = g_linkingDialogs ? g_linkingDialogs : &dialogs;
        assigner = std::make_unique<BlockLineageAssigner>(context);
        context.lineages = assigner.get();
    }
    LinkingContext context;
    UserLinkingDialogs dialogs;
    std::unique_ptr<BlockLineageAssigner> assigner;
    // Null in family tree mode. It is built on the run's context and released before the
    // transaction ends.
    std::unique_ptr<PersonInsertBatch> batch;
    KBusyWnd busy;
    std::wstring volume;               // the document's volume table, quoted, under the alias
    // These are keys of m_lineageMap. A rollback removes the database rows behind them, so the
    // keys must go too, or later records would refer to a lineage that does not exist.
    std::vector<int> lineageUndo;      // lineage numbers the item now imported added
    std::vector<int> lineagesOfRun;    // every one added in the run
    // Sized once to the number of source nodes, so a node number is a direct index; an entry is
    // filled after that node's insert succeeded.
    std::vector<std::wstring> tables;  // the table each imported node was written to, by node
};

void ImportForm::SetLinkingDialogs(LinkingDialogs* dialogs) { g_linkingDialogs = dialogs; }

// Looks at top-level items alone, starting behind the given one or at the first when it is null.
// Marks further down have no effect here, because a root brings its whole subtree along.
int ImportForm::NextMarked(HTREEITEM after) const {
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    for (HTREEITEM at = after ? tree.GetNextSibling(after) : tree.GetRoot(); at; at = tree.GetNextSibling(at)) {
        const int node = NodeOfItem(at);
        if (node >= 0 && m_source.Nodes()[static_cast<size_t>(node)].item.marked &&
            !m_source.Nodes()[static_cast<size_t>(node)].item.isHeader)
            return node;
    }
    return -1;
}

std::vector<int> ImportForm::SubtreeNodes(int top) const {
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE));
    std::vector<int> nodes;
    // Parents before children, each father's children in tree order.
    std::vector<HTREEITEM> stack = {ItemOfNode(top)};
    while (!stack.empty()) {
        HTREEITEM at = stack.back();
        stack.pop_back();
        const int node = NodeOfItem(at);
        if (node < 0) continue;
        nodes.push_back(node);
        std::vector<HTREEITEM> children;
        for (HTREEITEM child = tree.GetChild(at); child; child = tree.GetNextSibling(child)) children.push_back(child);
        // Pushed in reverse, so that the first child is popped first. For A with children B and C,
        // and D below B, the result is A, B, D, C.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return nodes;
}

// Works in three stages: write each marked root under its own savepoint, settle the document or
// text file and commit the whole run, then move the imported items between the trees. Until the
// commit the source tree keeps its items, and the steps in between rely on that.
void ImportForm::ImportSelected() {
    HWND treeWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    KDatabase& db = m_session.database;
    // The second test asks SQLite itself, so a transaction begun without the wrapper stops the
    // import as well. The run needs to begin its own outer transaction and to attach the document
    // before it.
    if (db.InTransaction() || (db.GetHandle() && !sqlite3_get_autocommit(db.GetHandle()))) {
        Warn(L"请关闭软件中的其他窗口之后再导入！");
        return;
    }
    int node = NextMarked(nullptr);
    if (node < 0) {
        Warn(L"请从左侧的列表中选中需要导入的项目！");
        return;
    }
    // A negative value means the key is down. It is sampled once here, before the work starts; the
    // later reading of the same key has the opposite meaning and stops the run.
    const bool skipFailures = ::GetKeyState(VK_CONTROL) < 0;
    ImportRun run(m_session);
    run.tables.assign(m_source.Nodes().size(), std::wstring());
    if (!m_textFile) {
        if (!db.Attach(m_path, kDocumentAlias, nullptr, 0)) {
            Warn(L"无法打开翎帆资料文件！");
            return;
        }
        // The volume name comes from the document and may hold any characters, so it is quoted
        // before it enters SQL text.
        run.volume = std::wstring(kDocumentAlias) + L"." + KDatabase::QuoteIdentifier(m_volumeName.c_str());
    }
    run.busy.Show(false, L"正在导入，请稍候...");

    std::vector<int> imported;  // the root nodes that went in, in order
    int stoppedAt = -1;
    bool committed = false;
    {
        KTransaction unit(db);
        if (unit.IsOpen()) {
            if (!m_session.FamilyTreeMode()) run.batch = std::make_unique<PersonInsertBatch>(run.context);
            // A cancel takes effect between two roots. Those already written are still committed
            // below, just as after a stop caused by a failure.
            while (node >= 0 && !run.busy.IsCancelled()) {
                TreeView_SelectItem(treeWindow, ItemOfNode(node));
                int stopped = -1;
                bool thrown = false;
                {
                    // The savepoint lives in a block of its own, so it has ended before the
                    // bookkeeping in memory is put right.
                    KTransaction item(db, KTransaction::Savepoint);
                    try {
                        stopped = item.IsOpen() ? ImportZpItem(node, run) : node;
                        // The rows are deleted inside the item's savepoint, so a failed delete
                        // also takes back the persons just written. A text file has no rows to
                        // delete; its lines are dealt with once, after the loop.
                        if (stopped < 0 && !m_textFile && !RemoveFromDocument(SubtreeNodes(node))) {
                            Warn(L"无法从资料文件中删除这条记录，它没有导入！");
                            stopped = node;
                        }
                    } catch (...) {
                        // An exception ends the run even when failures are to be skipped.
                        thrown = true;
                        stopped = node;
                    }
                    // A savepoint that cannot be released counts as a failure of the root, so
                    // nothing is reported as imported that was not kept.
                    if (stopped < 0 && !item.Commit()) stopped = node;
                    if (stopped >= 0) item.Rollback();
                }
                if (stopped >= 0) {
                    for (int no : run.lineageUndo) m_lineageMap.erase(no);
                    run.lineageUndo.clear();
                    // The person numbers given to this subtree were rolled back with their rows
                    // and must not be taken for fathers at a later attempt.
                    for (int n : SubtreeNodes(node)) m_source.Node(n).item.newPersonId = -1;
                    if (thrown || !skipFailures || ::GetKeyState(VK_CONTROL) < 0) {
                        stoppedAt = stopped;
                        break;
                    }
                } else {
                    // The item is settled, but the outer commit can still fail, so its lineage
                    // numbers are kept for the undo of the whole run.
                    run.lineagesOfRun.insert(run.lineagesOfRun.end(), run.lineageUndo.begin(), run.lineageUndo.end());
                    run.lineageUndo.clear();
                    imported.push_back(node);
                }
                node = NextMarked(ItemOfNode(node));
            }
            bool ok = true;
            std::vector<std::wstring> remaining;
            // The imported items are still in the tree, so they are flagged first and then passed
            // over. Of roots A, B and C with A and C imported, remaining holds the text of B and
            // emptied is false. With nothing imported the lambda does not run at all.
            const bool emptied = !imported.empty() && [&] {
                std::vector<bool> going(m_items.size(), false);
                for (int root : imported)
                    for (int n : SubtreeNodes(root)) going[static_cast<size_t>(n)] = true;
                KTreeCtrl tree(treeWindow);
                bool left = false;
                for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextSibling(at)) {
                    const int n = NodeOfItem(at);
                    // Headers do not count as something left, so a document with nothing but
                    // headings is treated as emptied.
                    if (n < 0 || going[static_cast<size_t>(n)] ||
                        m_source.Nodes()[static_cast<size_t>(n)].item.isHeader)
                        continue;
                    left = true;
                    remaining.push_back(m_source.Nodes()[static_cast<size_t>(n)].item.text);
                }
                return !left;
            }();
            // Finish has to come before the commit, and its failure rolls back the run like any
            // failed statement. The batch is then released while the transaction is still open.
            if (run.batch) ok = run.batch->Finish();
            run.batch.reset();
            if (ok && emptied && !m_textFile) {
                // The emptied volume goes with its last rows.
                ok = db.ExecF(L"DROP TABLE %s", run.volume.c_str()) &&
                     BoundQuery(db, L"DELETE FROM %s.[ZPBOOK] WHERE bookname=?1", kDocumentAlias)
                         .Bind(1, m_volumeName)
                         .Run();
            }
            // A text file is the queue: its new text is whole before the run
            // commits and takes the old one's place right after.
            if (ok && m_textFile && !imported.empty() && !emptied) ok = WriteImportTextBeside(m_path, remaining);
            if (ok && !imported.empty()) {
                committed = unit.Commit();
            } else {
                unit.Rollback();
            }
            // The new text was written beside the old file in advance; without a commit it must
            // not stay behind, and the old file remains the list.
            if (!committed && m_textFile) DropImportTextBeside(m_path);
            if (!committed && !imported.empty()) {
                Warn(L"导入失败，宗谱和资料文件都没有改动！");
                // All savepoints are undone with the outer transaction, so the lineage numbers and
                // person numbers of every imported root are forgotten. Clearing the list then
                // keeps both trees as they are.
                for (int no : run.lineagesOfRun) m_lineageMap.erase(no);
                for (int root : imported)
                    for (int n : SubtreeNodes(root)) m_source.Node(n).item.newPersonId = -1;
                imported.clear();
            }
            if (committed && m_textFile) {
                // The persons are committed by now, so trouble with the file can only be reported
                // and no longer undone.
                const bool done = emptied ? ::DeleteFileW(m_path) != FALSE : ReplaceImportTextFile(m_path);
                if (!done) Warn(L"无法保存文件！");
            }
        } else {
            Warn(L"导入失败，宗谱和资料文件都没有改动！");
        }
    }
    // SQLite refuses to detach a database while a transaction is open, so this stands behind the
    // block in which the transaction lives.
    if (!m_textFile) db.Detach(kDocumentAlias);
    run.busy.Close();

    HWND doneTree = ::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TREE);
    // The root's table is passed for its whole subtree; the entries later use it to read and edit
    // the persons.
    for (int root : imported) TransferImportedItem(root, run.tables[static_cast<size_t>(root)]);
    if (!imported.empty()) {
        if (m_session.FamilyTreeMode()) RemoveEmptyHeaders();
        if (!HasRecordItems()) FinishEmptied();
        if (HTREEITEM shown = TreeView_GetSelection(doneTree)) TreeView_EnsureVisible(doneTree, shown);
    }
    // The stopping point may be a descendant of the failed root. Its item still exists, because
    // failed roots are never moved out of the source tree.
    if (stoppedAt >= 0 && ItemOfNode(stoppedAt)) TreeView_SelectItem(treeWindow, ItemOfNode(stoppedAt));
    ::SetFocus(treeWindow);
}

int ImportForm::ImportZpItem(int root, ImportRun& run) {
    // Parents first, so each child's father has his new number when it comes.
    const std::vector<int> nodes = SubtreeNodes(root);
    for (int n : nodes) {
        // The root passes -1 even if its node has a parent, so its father is not taken from the
        // source tree. The first failing node is returned, and persons written before it are left
        // for the caller's savepoint to undo.
        const int parent = n == root ? -1 : m_source.Nodes()[static_cast<size_t>(n)].parent;
        if (!ImportOne(n, parent, run)) return n;
    }
    return -1;
}

// Turns one node into a person: text to record, then volume and lineage, then the insert. The
// results are stored on the node last, so a failure leaves newPersonId unset and children or the
// finished tree cannot pick up a half-made person.
bool ImportForm::ImportOne(int node, int parentNode, ImportRun& run) {
    ImportItem& item = m_source.Node(node).item;
    KDatabase& db = m_session.database;
    const bool familyTree = m_session.FamilyTreeMode();
    // Such a record continues a line after a gap: its forefather is named with generation gen1,
    // and the record itself stands at gen2. All three values are needed to place it.
    const bool broken = item.gen1 != 0 && item.gen2 != 0 && !item.ancestorName.empty();
    std::wstring source = item.text;
    // The mark is cut from a copy before the corrections run over the text, so item.text still has
    // it if the import fails and is tried again.
    int generation = TakeBracketedGeneration(source);
    KString corrected(source.c_str());
    ApplyCorrectionsToText(db, corrected);

    PersonRecord record;
    GenealogyTextEngine engine;
    if (familyTree) {
        record.Reset();
        const ZpTreeText parts = ZpDocument::SplitTreeText(Wide(corrected));
        record.sb_min = parts.name.c_str();
        record.sb_fu = parts.father.c_str();
        record.sb_dictname = parts.quickName.c_str();
        record.sb_text = parts.body.c_str();
        record.sb_fuid = -1;
        // The item's own generation replaces whatever the bracket said; in this mode the bracket
        // has no say.
        generation = item.generation;
        record.sb_shi = static_cast<std::int16_t>(generation);
        // kinship packs two 16-bit values. 0x00030001 gives 3 here and 1 in the next line; the
        // unsigned step keeps the sign bit from spreading during the shift.
        record.sb_bei = static_cast<std::int16_t>(static_cast<std::uint32_t>(item.kinship) >> 16);
        record.sb_bx = static_cast<std::int16_t>(item.kinship & 0xFFFF);
    } else {
        std::wstring text = Wide(corrected);
        std::wstring quick;
        if (!text.empty() && text[0] == L'<' && text.find(L'>') != std::wstring::npos)
            quick = ZpDocument::TakeQuickLookupName(text);
        KString parsed(text.c_str());
        // A partial text names its forefather in the record, not a father in the text.
        if (!engine.ParseEntry(parsed, &record, broken)) {
            engine.ShowParseError();
            return false;
        }
        record.sb_dictname = quick.c_str();
        // A list document has no generation per item, so the bracket's value stands, or -1 when
        // there was none. A tree document uses the generation of its item instead.
        if (!IsListDocument()) {
            generation = item.generation;
            record.sb_shi = static_cast<std::int16_t>(generation);
        }
    }
    run.busy.SetText(L"正在导入“%s”的资料...", record.sb_min.GetString());
    run.busy.Pump();

    record.sb_memo = item.note.c_str();
    record.sb_fangxi = item.house.c_str();
    record.sb_zhixia = item.branch.c_str();
    record.sb_cebiantitle = item.sideTitle.c_str();
    int volumeId = 0;
    // The run's table is the default; FindVolumeAndLineage replaces it when the volume has a table
    // of its own.
    std::wstring table = run.context.table.GetString();
    if (!FindVolumeAndLineage(item, run, record, volumeId, table)) {
        Warn(L"无法导入世表(行传)！");
        return false;
    }
    // The record's own table goes to the insert; the session's stays as it is.
    LinkingContext context = run.context;
    // The batch was built for the run's table, so a record bound for another table is inserted
    // without it. The change is made on a copy, and the next record starts from the run's context
    // again.
    if (table != run.context.table.GetString()) {
        context.table = table.c_str();
        context.batch = nullptr;
    }

    int id = -1;
    // This branch finds the father by the forefather's name and generation and ignores parentNode;
    // the other one takes the father from the tree.
    if (broken) {
        // -1 means no generation was given. With 5 given and a gen2 of 6 the record is refused,
        // since it could not be placed at both.
        if (generation != -1 && generation != item.gen2) {
            Warn(L"这个断代谱文无法导入，因为方括号中指定的世数与指定的断代世数不一致！");
            return false;
        }
        std::wstring shortName = item.ancestorName;
        if (GetNameSuffixKind(KString(shortName.c_str())) != 0) shortName.pop_back();
        // The stored name equals the name or its short form with any run of G and Z.
        std::vector<FatherCandidate> candidates;
        // The query narrows by generation and by the start of the name; the loop then checks the
        // rest. A short form 李四 accepts 李四, 李四G and 李四GZ, but not 李四方.
        BoundQuery q(
            db, L"SELECT sb_id, sb_min, sb_yxid, sb_fuid, sb_sxid FROM %s WHERE sb_shi=?1 AND substr(sb_min,1,?2)=?3",
            context.Table().c_str());
        q.Bind(1, item.gen1).Bind(2, static_cast<int>(shortName.size())).Bind(3, shortName);
        while (q.Next()) {
            const std::wstring name = q.Text(1);
            bool fits = name == item.ancestorName;
            if (!fits) {
                fits = true;
                for (size_t i = shortName.size(); i < name.size() && fits; ++i)
                    fits = name[i] == L'G' || name[i] == L'Z';
            }
            if (fits) candidates.push_back({q.Int(0), name, q.Int(3), q.Int(2), q.Int(4)});
        }
        if (candidates.empty()) {
            Warn(L"在已录入的宗谱资料中没有找到这个前辈！");
            return false;
        }
        // A single match is taken without a question. With several the user chooses, and a
        // cancelled dialog fails the record without a further message.
        FatherCandidate elder = candidates.front();
        if (candidates.size() > 1) {
            BindSameNameDialog choose(context, candidates, std::wstring());
            if (choose.Run() != IDOK) return false;
            for (const FatherCandidate& c : candidates)
                if (c.id == choose.chosenId) elder = c;
        }
        // Children attached across a gap are numbered from 20000 up, apart from the ordinary ones.
        // A highest value of 3 gives 20000, and 20004 gives 20005.
        const int top = db.QueryIntF(L"SELECT MAX(sb_bei) FROM %s WHERE sb_fuid=%d", context.Table().c_str(), elder.id);
        const short code = static_cast<short>(top < 20000 ? 20000 : top + 1);
        id = engine.InsertPartialText(context, &record, item.gen1, elder.oldLineage, elder.id, item.gen2,
                                      record.sb_yxid, code, item.photo1, item.photo2, 0, 0, volumeId);
    } else {
        record.sb_photo1 = item.photo1;
        record.sb_photo2 = item.photo2;
        int father = -1;
        if (parentNode >= 0) {
            // The parent was written earlier in this same item, so its new number is already
            // there.
            father = m_source.Nodes()[static_cast<size_t>(parentNode)].item.newPersonId;
            record.sb_fuid = father;
        }
        id = engine.InsertPerson(context, &record, father, 0, 0, !familyTree, generation, 0, volumeId);
        record.sb_photo1 = KBuffer();
        record.sb_photo2 = KBuffer();
    }
    if (id < 0) {
        engine.ShowParseError();
        return false;
    }
    // The children of this node read newPersonId as their father. The other two serve the finished
    // tree: newFatherId starts the search for forefathers, importedName is the label.
    item.newPersonId = id;
    item.newFatherId = record.sb_fuid;
    item.importedName = Wide(record.sb_min);
    run.tables[static_cast<size_t>(node)] = table;
    return true;
}

// Files a record in one of two ways: by its lineage, which sets sb_yxid and leaves volumeId at 0,
// or by its volume alone, which sets volumeId. Rows that are missing in the genealogy are created
// on the way. False means such an insert failed; a record without lineage or volume is no failure.
bool ImportForm::FindVolumeAndLineage(const ImportItem& item, ImportRun& run, PersonRecord& record, int& volumeId,
                                      std::wstring& table) {
    KDatabase& db = m_session.database;
    const bool familyTree = m_session.FamilyTreeMode();
    volumeId = 0;
    // For a text file no document is attached, so the lookups under its alias would have nothing
    // to read.
    if (m_textFile) return true;
    auto volumeTable = [&](int bkid) {
        BoundQuery q(db, L"SELECT tblname FROM [BOOKID] WHERE bkid=?1");
        if (q.Bind(1, bkid).Next() && !q.Text(0).empty()) table = q.Text(0);
    };
    ZpLineage lineage;
    bool found = false;
    if (m_session.hasOldLineages && item.lineageNo != -1) {
        // The second record of a lineage ends here without asking the document again. In family
        // tree mode the table still has to be found, because it belongs to the record and not to
        // the map.
        if (auto known = m_lineageMap.find(item.lineageNo); known != m_lineageMap.end()) {
            record.sb_yxid = known->second;
            if (familyTree) {
                BoundQuery q(db, L"SELECT sx_book FROM [tblYuanXi] WHERE sx_id=?1");
                if (q.Bind(1, known->second).Next()) volumeTable(q.Int(0));
            }
            return true;
        }
        BoundQuery row(db, L"SELECT 世系名称, 卷号, 世说, 世号 FROM %s.[原系表] WHERE 编号=?1", kDocumentAlias);
        if (row.Bind(1, item.lineageNo).Next()) {
            found = true;
            lineage.name = row.Text(0);
            lineage.volume = row.Int(1);
            lineage.note = row.Text(2);
            lineage.startGeneration = row.Int(3);
        }
        // A document without that lineage files the record by its volume below.
    }
    if (found) {
        BoundQuery name(db, L"SELECT bookname FROM %s.[ZPBOOK] WHERE bookid=?1", kDocumentAlias);
        const std::wstring bookName = name.Bind(1, lineage.volume).Next() ? name.Text(0) : std::wstring();
        int bkid = -1;
        {
            BoundQuery q(db, L"SELECT bkid FROM [BOOKID] WHERE name=?1 AND type=1");
            if (q.Bind(1, bookName).Next()) bkid = q.Int(0);
        }
        if (bkid < 0) {
            if (!BoundQuery(
                     db,
                     L"INSERT INTO [BOOKID](bkid, name, tblname, pgstart, type, bkord, func) VALUES(NULL, ?1, '', "
                     L"0, 1, (SELECT IFNULL(MAX(bkord), 0) + 1 FROM [BOOKID] WHERE type=1), 3)")
                     .Bind(1, bookName)
                     .Run())
                return false;
            // bkid went in as NULL so that SQLite assigns it; the number has to be read before
            // another insert replaces it.
            bkid = static_cast<int>(db.LastInsertRowId());
        } else if (familyTree) {
            volumeTable(bkid);
        }
        int sx = -1;
        {
            // Volume, name and starting generation must all agree for a lineage to be reused, so
            // two lineages of one name in different volumes stay apart.
            BoundQuery q(db, L"SELECT sx_id FROM [tblYuanXi] WHERE sx_book=?1 AND sx_name=?2 AND sx_shi=?3");
            if (q.Bind(1, bkid).Bind(2, lineage.name).Bind(3, lineage.startGeneration).Next()) sx = q.Int(0);
        }
        if (sx < 0) {
            if (!BoundQuery(db,
                            L"INSERT INTO [tblYuanXi](sx_shi, sx_yi, sx_zhi, sx_name, sx_book, sx_memo) "
                            L"VALUES(?1, -1, 0, ?2, ?3, ?4)")
                     .Bind(1, lineage.startGeneration)
                     .Bind(2, lineage.name)
                     .Bind(3, bkid)
                     .Bind(4, lineage.note)
                     .Run())
                return false;
            sx = static_cast<int>(db.LastInsertRowId());
            if (run.context.oldLineageArrangement) {
                // The cache follows what the file keeps: only when the run commits.
                LinkingContext cached = run.context;
                cached.dialogs = nullptr;
                cached.lineages = nullptr;
                cached.batch = nullptr;
                const KString name(lineage.name.c_str());
                db.AfterCommit([cached, sx, name] { SetCachedLineageName(cached, sx, name); });
            }
        }
        record.sb_yxid = sx;
        // Noted for a lineage that was found as well as for one just made. After a rollback the
        // found one merely costs another lookup.
        run.lineageUndo.push_back(item.lineageNo);
        m_lineageMap[item.lineageNo] = sx;
        return true;
    }
    // The number names a volume directly, except in a tree document of mode 1, where it names a
    // lineage row that holds the volume number.
    int number = item.lineageNo;
    if (!IsListDocument() && m_laopuMode == 1) {
        BoundQuery q(db, L"SELECT 卷号 FROM %s.[原系表] WHERE 编号=?1", kDocumentAlias);
        number = q.Bind(1, item.lineageNo).Next() ? q.Int(0) : -1;
    }
    // Without a number, or with one the document does not know, the record goes in with volumeId
    // 0.
    if (number == -1) return true;
    BoundQuery name(db, L"SELECT bookname FROM %s.[ZPBOOK] WHERE bookid=?1", kDocumentAlias);
    if (!name.Bind(1, number).Next()) return true;
    const std::wstring bookName = name.Text(0);
    const int type = m_session.hasOldLineages ? 1 : 2;
    {
        BoundQuery q(db, L"SELECT bkid FROM [BOOKID] WHERE name=?1 AND type=?2");
        if (q.Bind(1, bookName).Bind(2, type).Next()) {
            volumeId = q.Int(0);
            return true;
        }
    }
    if (!BoundQuery(db,
                    L"INSERT INTO [BOOKID](bkid, name, tblname, pgstart, type, bkord, func) VALUES(NULL, ?1, '', "
                    L"0, ?2, (SELECT IFNULL(MAX(bkord), 0) + 1 FROM [BOOKID] WHERE type=1), 3)")
             .Bind(1, bookName)
             .Bind(2, type)
             .Run())
        return false;
    volumeId = static_cast<int>(db.LastInsertRowId());
    return true;
}

// Each node must delete exactly one row. If a row is already gone the function fails, and the
// caller rolls back the item, so a record that is no longer in the document is not imported from
// the tree's copy. The count has to be read right after its own DELETE.
bool ImportForm::RemoveFromDocument(const std::vector<int>& nodes) {
    KDatabase& db = m_session.database;
    const std::wstring volume = std::wstring(kDocumentAlias) + L"." + KDatabase::QuoteIdentifier(m_volumeName.c_str());
    for (int node : nodes) {
        BoundQuery remove(db, L"DELETE FROM %s WHERE ID=?1", volume.c_str());
        if (!remove.Bind(1, m_source.Nodes()[static_cast<size_t>(node)].item.id).Run() ||
            sqlite3_changes(db.GetHandle()) != 1)
            return false;
    }
    return true;
}

// ---- the imported-records tree ----------------------------------------------------

const ImportForm::ImportedEntry* ImportForm::EntryOf(HTREEITEM item) const {
    // Item data is the position in m_entries plus one, so 3 means m_entries[2] and 0 means no
    // entry. The pointer is good until the next entry is added, since the vector may then move.
    if (!item) return nullptr;
    const LPARAM data = KTreeCtrl(::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TREE)).GetItemData(item);
    return data > 0 && static_cast<size_t>(data) <= m_entries.size() ? &m_entries[static_cast<size_t>(data) - 1]
                                                                     : nullptr;
}

HTREEITEM ImportForm::ImportedItemOf(int personId) const {
    const auto at = m_imported.find(personId);
    return at == m_imported.end() ? nullptr : at->second;
}

HTREEITEM ImportForm::AddImportedItem(HTREEITEM parent, int personId, bool imported, const std::wstring& name,
                                      const std::wstring& table) {
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TREE));
    // The entry is added first, so that the new size is exactly the number the item has to carry.
    m_entries.push_back({personId, imported, table});
    const int image = imported ? 0 : 1;
    HTREEITEM item =
        tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE, name.c_str(), image, image, 0, 0,
                        static_cast<LPARAM>(m_entries.size()), parent ? parent : TVI_ROOT, TVI_LAST);
    // If a person is shown twice, the map leads to the item added last.
    m_imported[personId] = item;
    return item;
}

// Runs after the commit, and changes windows and lists but no file. The order is: find or add the
// forefathers, add the subtree below them, delete the source item, then clear the nodes.
void ImportForm::TransferImportedItem(int root, const std::wstring& table) {
    HWND sourceWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_SOURCE_TREE);
    HWND doneWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TREE);
    ::SendMessageW(sourceWindow, WM_SETREDRAW, FALSE, 0);
    ::SendMessageW(doneWindow, WM_SETREDRAW, FALSE, 0);
    // Collected while the source items still exist; afterwards the nodes could no longer be
    // reached through the tree.
    const std::vector<int> nodes = SubtreeNodes(root);
    const ImportItem& top = m_source.Nodes()[static_cast<size_t>(root)].item;
    // Up to three forefathers not shown yet, nearest first.
    std::vector<std::pair<int, std::wstring>> elders;
    HTREEITEM place = nullptr;
    // With father 30, grandfather 20 and great-grandfather 10, of whom 10 is already shown, elders
    // becomes 30, 20 and place is the item of 10. The loop below then adds 20 under 10 and 30
    // under 20. If nobody is shown, the farthest one found goes to the top level.
    for (int id = top.newFatherId; id > 0 && !place && elders.size() < 3;) {
        if (HTREEITEM shown = ImportedItemOf(id)) {
            place = shown;
            break;
        }
        BoundQuery q(m_session.database, L"SELECT sb_min, sb_fuid FROM %s WHERE sb_id=?1",
                     KDatabase::QuoteIdentifier(table.c_str()).c_str());
        if (!q.Bind(1, id).Next()) break;
        elders.push_back({id, q.Text(0)});
        id = q.Int(1);
        if (elders.size() == 3 || id <= 0) break;
        if (HTREEITEM shown = ImportedItemOf(id)) place = shown;
    }
    for (auto it = elders.rbegin(); it != elders.rend(); ++it)
        place = AddImportedItem(place, it->first, false, it->second, table);
    std::unordered_map<int, HTREEITEM> placed;
    HTREEITEM last = nullptr;
    for (int node : nodes) {
        const ImportSourceNode& n = m_source.Nodes()[static_cast<size_t>(node)];
        // The parent's item is already in placed, because nodes lists parents first; the root
        // alone hangs on the forefather, or at the top level without one.
        HTREEITEM parent = node == root ? place : placed[n.parent];
        last = AddImportedItem(parent, n.item.newPersonId, true, n.item.importedName, table);
        placed[node] = last;
        // Expanded after the insert, since a tree item without children has nothing to expand.
        if (parent) TreeView_Expand(doneWindow, parent, TVE_EXPAND);
    }
    if (HTREEITEM selected = placed[root]) TreeView_SelectItem(doneWindow, selected);
    // Deleting the root item removes its descendants from the control too, so the handles of all
    // these nodes are cleared next.
    if (HTREEITEM item = ItemOfNode(root)) TreeView_DeleteItem(sourceWindow, item);
    for (int node : nodes) {
        m_items[static_cast<size_t>(node)] = nullptr;
        m_source.Node(node).item.listSelected = false;
    }
    // Comes after the handles are cleared, because a missing item is what marks a node as gone
    // from the selection.
    std::erase_if(m_listSelection, [this](int n) { return ItemOfNode(n) == nullptr; });
    ::SendMessageW(sourceWindow, WM_SETREDRAW, TRUE, 0);
    ::SendMessageW(doneWindow, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(sourceWindow, nullptr, TRUE);
    ::InvalidateRect(doneWindow, nullptr, TRUE);
}

void ImportForm::EditImported() {
    HWND doneWindow = ::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TREE);
    HTREEITEM item = TreeView_GetSelection(doneWindow);
    const ImportedEntry* entry = EntryOf(item);
    if (!entry) return;
    // The person is read from the table he was written to.
    const LinkingContext context = LinkingContext::Read(m_session.database, entry->table.c_str(), m_session.layout);
    PersonRecord saved;
    // A false result leaves the label as it was; the new name is taken from the record the editor
    // gave back.
    if (!EditPersonRecord(context, entry->personId, ::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TEXT), &saved, false)) return;
    const std::wstring name = DisplayNameOf(Wide(saved.sb_min));
    KTreeCtrl(doneWindow).SetItem(item, TVIF_TEXT, name.c_str(), 0, 0, 0, 0, 0);
}

void ImportForm::OnImportedDoubleClick(NMHDR*, LRESULT* result) {
    // Handled here: no expansion by the tree.
    *result = 1;
    EditImported();
}

void ImportForm::OnImportedSelectionChanged(NMHDR* header, LRESULT* result) {
    *result = 0;
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    HWND pane = ::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TEXT);
    const ImportedEntry* entry = EntryOf(change->itemNew.hItem);
    if (!entry) {
        ::SetWindowTextW(pane, L"");
        return;
    }
    // Read anew for the entry's own table, as the persons in this tree can come from different
    // tables.
    const LinkingContext context = LinkingContext::Read(m_session.database, entry->table.c_str(), m_session.layout);
    ShowPersonText(context, entry->personId, pane);
}

void ImportForm::OnImportedCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
    *result = CDRF_DODEFAULT;
    // Without this answer the control would not send the per-item stage in which the colours are
    // set.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return;
    const ImportedEntry* entry = EntryOf(reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec));
    if (!entry) return;
    // A selected item gets a black background while the focus is elsewhere, so the person shown in
    // the text pane can still be recognised. With the focus on the tree the control's own
    // selection colours serve.
    const bool selectedWithoutFocus =
        (draw->nmcd.uItemState & CDIS_SELECTED) != 0 && ::GetFocus() != ::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TREE);
    if (!entry->imported) {
        // Forefathers shown for context are grey.
        draw->clrText = RGB(192, 192, 192);
        if (selectedWithoutFocus) draw->clrTextBk = RGB(0, 0, 0);
    } else if (selectedWithoutFocus) {
        draw->clrText = RGB(255, 255, 255);
        draw->clrTextBk = RGB(0, 0, 0);
    } else {
        return;
    }
    *result = CDRF_NEWFONT;
}

// The map is rebuilt from nothing, because new numbers can equal old ones: when 5 becomes 6 and 6
// becomes 7, changing keys in place would overwrite entries. The item data does not depend on
// person ids and stays valid.
void ImportForm::ShiftPersonIds(const std::function<int(int)>& shifted) {
    m_imported.clear();
    KTreeCtrl tree(::GetDlgItem(Hwnd(), IDC_IMPORT_DONE_TREE));
    // Goes through all levels, unlike the sibling walks over the source tree, since descendants
    // have entries as well.
    for (HTREEITEM at = tree.GetRoot(); at; at = tree.GetNextInOrder(at)) {
        const LPARAM data = tree.GetItemData(at);
        if (data <= 0 || static_cast<size_t>(data) > m_entries.size()) continue;
        ImportedEntry& entry = m_entries[static_cast<size_t>(data) - 1];
        entry.personId = shifted(entry.personId);
        m_imported[entry.personId] = at;
    }
}

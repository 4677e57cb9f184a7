/*
 * Writes a person into the genealogy's tables and keeps print order, child counts and lineages in
 * step. InsertPerson wraps one insertion in a savepoint and queues the cache update; InsertLinked
 * does the work, first the checks, then the row, then the lineage keys that need the row's id.
 * InsertPartialText serves a person who stands one or more generations below a known elder: it
 * inserts a placeholder for each generation between, choosing old lineages with
 * FindOldLineageForGeneration, and then the person himself, all inside one outer savepoint.
 */
#include "framework/KDatabase.h"
#include "framework/KTransaction.h"
#include "textengine/FatherLinking.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/KinshipTerms.h"
#include "textengine/LifeDates.h"
#include "textengine/LinkingContext.h"
#include "textengine/LinkingDialogs.h"
#include "textengine/PersonCache.h"
#include "textengine/PersonRows.h"
#include "textengine/PrintOrder.h"
#include "textengine/BoundQuery.h"
#include "textengine/ChildListIndex.h"
#include "textengine/NamePatterns.h"
#include "textengine/WideText.h"

#include <cwchar>

int GenealogyTextEngine::InsertPerson(const LinkingContext& c, PersonRecord* person, int fatherId, int volumeA,
                                      int volumeB, bool link, int generation, int printOrder, int volumeId) {
    if (!c.db || !c.lineages || !person) return RefuseInsert(kErrSaveFailed);
    KTransaction unit(*c.db, KTransaction::Savepoint);
    if (!unit.IsOpen()) return RefuseInsert(kErrSaveFailed);
    // Kept for a failed commit: by then InsertLinked has put an id, a print order and lineage keys
    // into the record that belong to no stored row.
    const PersonRecord before = *person;
    const int id = InsertLinked(c, person, fatherId, volumeA, volumeB, link, generation, printOrder, volumeId);
    if (id < 0) {
        unit.Rollback();
        return -1;
    }
    if (!unit.Commit()) {
        *person = before;
        return RefuseInsert(kErrSaveFailed);
    }
    // Queued and not done at once, because the outer unit of InsertPartialText can still undo this
    // savepoint.
    PersonCache::AddWhenCommitted(*c.db, *person);
    return id;
}

namespace {

// The lineage key column of the open genealogy's lineage set.
bool AddToLineageCount(const LinkingContext& c, const wchar_t* lineageTable, int lineage, int personId,
                       const wchar_t* column) {
    // A lineage made before its head was written (the founder's lineage of a
    // new genealogy) counts its members afresh when the head arrives.
    BoundQuery head(*c.db, L"SELECT COUNT(*) FROM %s WHERE sx_id=?1 AND sx_zhi=?2 AND sx_yi=-1", lineageTable);
    // A count of 1 means this person is the lineage's head. The recount then includes him only
    // because InsertLinked has already written the lineage key into his row; in other cases the
    // stored count goes up by one.
    head.Bind(1, lineage).Bind(2, personId);
    if (QueryIntOr(head, -1) == 1)
        return BoundQuery(*c.db, L"UPDATE %s SET sx_peoples=(SELECT COUNT(*) FROM %s WHERE %s=?1) WHERE sx_id=?1",
                          lineageTable, c.Table().c_str(), column)
            .Bind(1, lineage)
            .Run();
    return BoundQuery(*c.db, L"UPDATE %s SET sx_peoples=sx_peoples+1 WHERE sx_id=?1", lineageTable)
        .Bind(1, lineage)
        .Run();
}

}  // namespace

// Opens no transaction of its own: a refusal may come after several writes, and InsertPerson's
// rollback undoes them. Call it only inside such a unit.
int GenealogyTextEngine::InsertLinked(const LinkingContext& c, PersonRecord* p, int fatherId, int volumeA, int volumeB,
                                      bool link, int generation, int printOrder, int volumeId) {
    SplitBracketedName(p);
    const std::wstring table = c.Table();
    if (link) {
        if (!ValidatePersonRecord(*p, true)) return -1;
        if (!FindFather(c, p, fatherId, volumeA, volumeB, generation)) return -1;
        // A brother of the same name, with or without stored markers.
        BoundQuery same(*c.db, L"SELECT sb_min FROM %s WHERE sb_fuid=?1", table.c_str());
        same.Bind(1, p->sb_fuid);
        // The new name loses its marker here and the comparison allows markers on the stored one,
        // so 王五G and 王五 count as the same name in either direction.
        const std::wstring name = WithoutMarker(Wide(p->sb_min));
        while (same.Next())
            if (IsNameWithMarkers(same.Text(0), name)) return RefuseInsert(kErrAlreadyStored);
    } else {
        // Without link no father is searched: sb_fuid, sb_shi and sb_yxid must already be set by
        // the caller.
        if (c.generationsPerLineage != 0 && !CheckOldLineageRange(c, p->sb_yxid, p->sb_shi)) return -1;
        // The final honorific is marked without the question that EncodeHonorificSuffix puts for
        // short names: 王公 is stored as 王G.
        const int n = p->sb_min.GetLength();
        if (n > 0 && (p->sb_min.GetAt(n - 1) == L'公' || p->sb_min.GetAt(n - 1) == L'祖'))
            p->sb_min.SetAt(n - 1, p->sb_min.GetAt(n - 1) == L'公' ? L'G' : L'Z');
    }
    if (c.hasOldLineages && p->sb_yxid == -1) return RefuseInsert(kErrNoOldLineage);

    // A nonzero printOrder is used as given; 0 lets the batch append or, without a batch, asks for
    // the place among the father's children. Outside the append, later rows move up first: with
    // orders 1, 2, 3 and a new 2, the old ones become 1, 3, 4.
    int order = printOrder;
    if (order == 0 && c.batch) {
        order = c.batch->Append();
    } else {
        if (order == 0) order = NextChildPrintOrder(c, p->sb_fuid, p->sb_bei);
        if (!c.db->ExecF(L"UPDATE %s SET sb_prnord=sb_prnord+1 WHERE sb_prnord>=%d", table.c_str(), order))
            return RefuseInsert(kErrSaveFailed);
    }
    p->sb_prnord = order;
    p->sb_shixu = ParseDatePhrase(Wide(p->sb_text));
    // The row is first written without this key, since AssignLineage needs the id that only the
    // written row has. The UPDATE further down fills it in.
    p->sb_sxid = -1;
    // The row as written goes to the batch's index of lists; the counter of
    // the father changes no name and no list.
    ChildListIndex* const lists = c.batch ? c.batch->ListIndex() : nullptr;
    {
        ChildListIndex::OwnWrites own(lists);
        const int written = WritePersonRow(*c.db, table, *p);
        if (written < 0) return RefuseInsert(kErrSaveFailed);
        p->sb_id = written;
        if (c.batch) c.batch->AddStoredNames(*p);
        if (p->sb_fuid != -1 &&
            !BoundQuery(*c.db, L"UPDATE %s SET sb_children=sb_children+1 WHERE sb_id=?1", table.c_str())
                 .Bind(1, p->sb_fuid)
                 .Run())
            return RefuseInsert(kErrSaveFailed);
    }
    const int id = p->sb_id;
    int shizu = -1;
    int lineage = -1;
    if (c.hasOldLineages) {
        const int old = p->sb_yxid;
        BoundQuery l(*c.db, L"SELECT sx_zhi, sx_shi, sx_book, sx_prnord FROM [tblYuanXi] WHERE sx_id=?1");
        l.Bind(1, old);
        if (!l.Next()) return RefuseInsert(kErrNoOldLineage);
        // sx_zhi holds the id of the lineage's head; 0 means that nobody heads it yet and this
        // person founds it.
        if (l.Int(0) != 0) {
            // A person in the lineage's first generation takes the lineage itself as sb_shizu, a
            // later one inherits his father's value. With sx_shi 6, generation 6 gets old and
            // generation 7 the father's sb_shizu.
            shizu = l.Int(1) == p->sb_shi
                        ? old
                        : c.db->QueryIntF(L"SELECT sb_shizu FROM %s WHERE sb_id=%d", table.c_str(), p->sb_fuid);
            if (!c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", old))
                return RefuseInsert(kErrSaveFailed);
        } else {
            // The person heads the old lineage: it goes after the last old
            // lineage of its volume, or of the nearest earlier volume that has
            // a numbered one (none: first of all). An emptied lineage founded
            // again leaves its old place first, so the order keeps no gap.
            const int emptiedPlace = l.Int(3);
            // Place 0 takes the lineage out of the numbering before the gap closes: with places 1
            // to 5 and 3 emptied, 4 and 5 become 3 and 4. The searches for the last place below
            // then do not count it.
            if (emptiedPlace > 0 &&
                !(c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_prnord=0 WHERE sx_id=%d", old) &&
                  c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_prnord=sx_prnord-1 WHERE sx_prnord>%d", emptiedPlace)))
                return RefuseInsert(kErrSaveFailed);
            int volume = l.Int(2);
            int last = 0;
            // Each pass moves to a smaller volume number, so the walk ends. If volume 5 has no
            // numbered lineage and the nearest earlier one, volume 3, ends at place 7, last
            // becomes 7 and the new lineage gets place 8.
            for (int steps = 0; steps < 100000; ++steps) {
                last = c.db->QueryIntF(L"SELECT IFNULL(MAX(sx_prnord),0) FROM [tblYuanXi] WHERE sx_book=%d", volume);
                if (last != 0) break;
                const int earlier =
                    c.db->QueryIntF(L"SELECT IFNULL(MAX(sx_book),0) FROM [tblYuanXi] WHERE sx_book<%d", volume);
                if (earlier <= 0 || earlier >= volume) break;
                volume = earlier;
            }
            // A negative result also ends the walk and counts as none found, which gives place 1.
            if (last < 0) last = 0;
            if (!c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_prnord=sx_prnord+1 WHERE sx_prnord>=%d", last + 1))
                return RefuseInsert(kErrSaveFailed);
            int first = p->sb_shi;
            int named = -1;  // the generation of the record named as father, for grandson heirs
            // For these relation codes the lineage starts above the person, one generation after
            // the named father: sb_shi 7 with code 5000 gives first 5 and named 4.
            if (p->sb_bei == 3000 || (p->sb_bei >= 4000 && p->sb_bei <= 4099)) {
                first = p->sb_shi - 1;
                named = p->sb_shi - 2;
            } else if (p->sb_bei == 5000) {
                first = p->sb_shi - 2;
                named = p->sb_shi - 3;
            }
            if (named != -1) {
                const int fatherLineageStart = c.db->QueryIntF(
                    L"SELECT sx_shi FROM [tblYuanXi] WHERE sx_id=(SELECT sb_yxid FROM %s WHERE sb_id=%d)",
                    table.c_str(), p->sb_fuid);
                const int w = c.IsTurnBackStyle() && !c.familyTreeMode ? 2 : 1;
                const int n = c.generationsPerLineage;
                // When the named father stands this near the end of his own lineage, both cases
                // move first to fatherLineageStart + n - w + 1. With start 1, n 5 and w 1, named 4
                // turns first 5 into 6, and named 3 turns first 4 into 6.
                if (named - fatherLineageStart == n - w - 1)
                    first += 1;
                else if (named - fatherLineageStart == n - w - 2)
                    first += 2;
            }
            // Writing the id into sx_zhi makes the lineage founded, so the next person inserted
            // into it takes the branch above. The count starts at 1 for the head.
            if (!c.db->ExecF(L"UPDATE [tblYuanXi] SET sx_shi=%d,sx_zhi=%d,sx_prnord=%d,sx_peoples=1 WHERE sx_id=%d",
                             first, id, last + 1, old))
                return RefuseInsert(kErrSaveFailed);
            shizu = old;
        }
        // In this arrangement the old lineage serves as the lineage key, and AssignLineage is not
        // called.
        if (c.oldLineageArrangement) lineage = old;
    }
    if (lineage == -1) {
        lineage = c.lineages->AssignLineage(c, p->sb_shi, id, shizu, volumeId);
        if (lineage <= 0) return RefuseInsert(kErrSaveFailed);
    }
    {
        ChildListIndex::OwnWrites own(lists);
        if (!BoundQuery(*c.db, L"UPDATE %s SET %s=?1, sb_shizu=?2 WHERE sb_id=?3", table.c_str(), c.LineageColumn())
                 .Bind(1, lineage)
                 .Bind(2, shizu)
                 .Bind(3, id)
                 .Run())
            return RefuseInsert(kErrSaveFailed);
    }
    // Must follow the UPDATE of the row, because the recount in AddToLineageCount reads sb_sxid.
    if (!c.UsesOldLineageColumn() && !AddToLineageCount(c, L"[tblShiXi]", lineage, id, L"sb_sxid"))
        return RefuseInsert(kErrSaveFailed);
    // Brings the record in line with the row, so that the cache entry InsertPerson queues carries
    // the same keys.
    if (c.UsesOldLineageColumn())
        p->sb_yxid = lineage;
    else
        p->sb_sxid = lineage;
    p->sb_shizu = shizu;
    return id;
}

// Finds the old lineage of a generation between a father and a later person, or -1 when there is
// none to be found. Generations are grouped in blocks of m counted from base; the father's and the
// person's blocks are answered directly, those between by climbing from the person's lineage.
int FindOldLineageForGeneration(const LinkingContext& c, int fatherId, int fatherGeneration, int fatherOldLineage,
                                int personGeneration, int personOldLineage, int generation) {
    if (!c.UsesOldLineageColumn()) return -1;
    const std::wstring table = c.Table();
    const int base = c.db->QueryIntF(
        L"SELECT IFNULL((SELECT sx_shi FROM [tblYuanXi] WHERE sx_id=(SELECT sb_shizu "
        L"FROM %s WHERE sb_id=%d)),0)",
        table.c_str(), fatherId);
    const int m = c.oldBookGenerationsPerLineage;
    // Without generations per old lineage the old lineage is one block.
    const auto block = [&](int x) {
        if (m <= 0) return 0;
        const int d = x - base;
        // Rounds down for negative distances too: with base 1 and m 5, generations 1 to 5 are
        // block 0, 6 to 10 block 1, and generation 0 is block -1 where plain division would give
        // 0.
        return d >= 0 ? d / m : -((-d + m - 1) / m);
    };
    if (block(generation) == block(fatherGeneration)) return fatherOldLineage;
    if (block(generation) == block(personGeneration)) return personOldLineage;
    int i = block(personGeneration);
    if (i <= 0) return -1;
    int lineage = personOldLineage;
    // Somebody in the first generation of block i has his father in the block before, whose
    // sb_yxid is the next lineage up. With base 1, m 5, a person in generation 14 and generation 8
    // wanted, i is 2: the row of generation 11 in the person's lineage leads to the lineage of
    // block 1, and the loop ends.
    while (i != block(generation)) {
        BoundQuery q(*c.db,
                     L"SELECT f.sb_yxid FROM %s p JOIN %s f ON f.sb_id=p.sb_fuid WHERE p.sb_shi=?1 AND "
                     L"p.sb_yxid=?2 LIMIT 1",
                     table.c_str(), table.c_str());
        q.Bind(1, base + m * i).Bind(2, lineage);
        if (!q.Next()) return -1;
        lineage = q.Int(0);
        if (--i <= 0) return -1;
    }
    return lineage;
}

int GenealogyTextEngine::InsertPartialText(const LinkingContext& c, PersonRecord* p, int elderGeneration,
                                           int elderOldLineage, int elderId, int generation, int oldLineage,
                                           short relationCode, const KBuffer& photo1, const KBuffer& photo2,
                                           int volumeA, int volumeB, int volumeId) {
    if (generation <= elderGeneration) return RefuseInsert(kErrPartialGeneration);
    if (!c.db) return RefuseInsert(kErrSaveFailed);
    // Encloses the savepoints of the InsertPerson calls below; an early return leaves it
    // uncommitted, so placeholders are not committed without the person.
    KTransaction unit(*c.db, KTransaction::Savepoint);
    if (!unit.IsOpen()) return RefuseInsert(kErrSaveFailed);
    static const wchar_t kUnknown[] = L"失讳";
    if (generation == elderGeneration + 1) {
        p->sb_fu = kUnknown;
        p->sb_bei = relationCode;
        p->sb_bx = 0;
        p->sb_shi = static_cast<std::int16_t>(generation);
        p->sb_fuid = elderId;
        p->sb_yxid = oldLineage;
    } else {
        PersonRecord placeholder;
        placeholder.sb_min = kUnknown;
        placeholder.sb_fu = kUnknown;
        placeholder.sb_text = L"\\生\\殁\\葬\\配\\俱\\失\\考";
        placeholder.sb_id = placeholder.sb_sxid = placeholder.sb_detail = -1;
        placeholder.sb_bx = 0;
        placeholder.sb_bei = relationCode;
        placeholder.sb_fuid = elderId;
        placeholder.sb_yxid = elderOldLineage;
        // Elder in generation 10 and person in 13 give placeholders for 11 and 12. Only 11 carries
        // relationCode, as it alone hangs on the elder; 12 and the person get kRelationUnstated,
        // each under the one before.
        for (int k = elderGeneration + 1; k < generation; ++k) {
            placeholder.sb_shi = static_cast<std::int16_t>(k);
            placeholder.sb_sxid = -1;
            // sb_yxid still holds the lineage of the generation before, which is passed as the
            // father's, so the value advances with the loop.
            placeholder.sb_yxid = FindOldLineageForGeneration(c, placeholder.sb_fuid, k - 1, placeholder.sb_yxid,
                                                              generation, oldLineage, k);
            // In other arrangements -1 goes on to InsertLinked and is judged there.
            if (c.oldLineageArrangement && placeholder.sb_yxid == -1) return RefuseInsert(kErrPartialLineageBetween);
            // InsertPerson writes ids, keys and the encoded name into its record, so it gets a
            // copy and the template stays clean for the next generation.
            PersonRecord row = placeholder;
            const int id = InsertPerson(c, &row, row.sb_fuid, volumeA, volumeB, false, -1, 0, volumeId);
            if (id < 0) return -1;
            placeholder.sb_fuid = id;
            placeholder.sb_bei = kRelationUnstated;
        }
        p->sb_bei = kRelationUnstated;
        p->sb_yxid = oldLineage;
        p->sb_fu = kUnknown;
        p->sb_shi = static_cast<std::int16_t>(generation);
        p->sb_fuid = placeholder.sb_fuid;
    }
    // A partial text that still begins with 某某长子 keeps that phrase as the father's name.
    std::wstring text = Wide(p->sb_text);
    int index = -1;
    const int b = FindRelationKeyword(text.c_str(), &index);
    if (b > 0) {
        const int end = b + static_cast<int>(std::wcslen(RelationKeywordAt(index).word));
        // The length limit and the punctuation test keep a keyword deeper in the text from being
        // taken for the father's phrase. In 王五长子 the keyword 长子 at b = 2 gives end 4; these four
        // units replace 失讳 and leave the text.
        if (end <= 10 && text.substr(0, b).find_first_of(L"，。、！（|") == std::wstring::npos) {
            p->sb_fu = ToKString(text.substr(0, end));
            p->sb_text = ToKString(text.substr(end));
        }
    }
    // The photos are in the record only while its row is written and are emptied again whether or
    // not that succeeds.
    p->sb_photo1 = photo1;
    p->sb_photo2 = photo2;
    const int id = InsertPerson(c, p, p->sb_fuid, volumeA, volumeB, false, -1, 0, volumeId);
    p->sb_photo1 = KBuffer();
    p->sb_photo2 = KBuffer();
    if (id < 0 || !unit.Commit()) return id < 0 ? -1 : RefuseInsert(kErrSaveFailed);
    return id;
}

/*
 * Finds or makes the lineage row a person belongs to, builds its title text from two ancestors'
 * names, and serves parts of such titles from one shared, reference-counted cache. A person first
 * inherits from the nearest ancestor that has a lineage; only when he falls into another block of
 * generations is a row keyed by two ancestors looked up or inserted. The rebuild clears automatic
 * rows, runs the detached persons through that same rule and then renumbers the print order. Block
 * assignment reads its block size, templates and print counter from the cache, so a reference must
 * be held around it.
 */
#include "lineage/LineageTitles.h"

#include "framework/KDatabase.h"
#include "framework/KTransaction.h"
#include "framework/KProgressDlg.h"
#include "lineage/LineageNameText.h"
#include "shell/data/PageLinks.h"
#include "textengine/DetailRecords.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"
#include "textengine/PrintOrder.h"
#include "textengine/BoundQuery.h"
#include "textengine/WideText.h"

#include <initializer_list>
#include <vector>

namespace {

LineageTitleCache* s_cache = nullptr;

void ReadTemplates(const LinkingContext& c, LineageTitleCache& cache) {
    BoundQuery q(*c.db, L"SELECT [世系名设置], SXN, SXT, PGL, TPB, MUL1, MUL2 FROM [config]");
    if (!q.Next()) return;
    cache.namingDigits = ToKString(q.Text(0));
    cache.sxn = ToKString(q.Text(1));
    cache.sxt = ToKString(q.Text(2));
    cache.pgl = ToKString(q.Text(3));
    cache.tpb = ToKString(q.Text(4));
    cache.mul1 = ToKString(q.Text(5));
    cache.mul2 = ToKString(q.Text(6));
}

// The condition goes into the statement as SQL text, so callers pass fixed conditions and not user
// input. The old map is emptied first, which drops ids that no longer exist.
void LoadNames(const LinkingContext& c, LineageTitleCache& cache, const wchar_t* where) {
    cache.names.RemoveAll();
    BoundQuery q(*c.db, L"SELECT sx_id, sx_name FROM %s WHERE %s ORDER BY sx_prnord", c.LineageTable(), where);
    while (q.Next()) cache.names[q.Int(0)] = ToKString(q.Text(1));
    cache.namesLoaded = 1;
}

// Digit k of 世系名设置; 1 past its end (and for a block before the first).
int NamingDigit(const LineageTitleCache& cache, int k) {
    if (k < 0) k = 0;
    if (k >= cache.namingDigits.GetLength()) return 1;
    const wchar_t d = cache.namingDigits.GetAt(k);
    // A character that is not a digit counts as 1 as well, so the caller gets a value from 0 to 9
    // whatever the setting holds.
    return d >= L'0' && d <= L'9' ? d - L'0' : 1;
}

// Works in a single pass and does not look again at what it inserted, so a name that itself
// contains "xx" or "yy" stays intact. In "xxx" the first pair is replaced and the third letter is
// kept.
std::wstring Replaced(const KString& pattern, const std::wstring& xx, const std::wstring& yy) {
    std::wstring s = Wide(pattern);
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i + 1 < s.size() && s[i] == L'x' && s[i + 1] == L'x') {
            out += xx;
            ++i;
        } else if (i + 1 < s.size() && s[i] == L'y' && s[i + 1] == L'y') {
            out += yy;
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The first column of the first row of a statement whose integers are bound,
// so that a query run once a lineage is prepared once; -1 without a row.
int BoundInt(const LinkingContext& c, const wchar_t* sql, std::initializer_list<int> values) {
    BoundQuery q(*c.db, sql);
    int index = 0;
    for (int value : values) q.Bind(++index, value);
    return q.Next() ? q.Int(0) : -1;
}

std::wstring DisplayNameOf(const LinkingContext& c, int id) {
    BoundQuery q(*c.db, L"SELECT sb_min FROM %s WHERE sb_id=?1", c.Table().c_str());
    q.Bind(1, id);
    KString stored = ToKString(q.Next() ? q.Text(0) : std::wstring());
    KString shown;
    DisplayName(shown, stored);
    return Wide(shown);
}

// The lineage for a person of generation g. With blocks of n = 5 counted from e = 1, generations
// 1-5, 6-10 and 11-15 each form a block. The result is the inherited lineage if the ancestor
// stands in the same block, else the row of the pair (xx, yy), inserted on first use. shizu stays
// the lineage whose sx_shi the blocks are counted from, also when a new row is made.
int FindOrCreateBlockLineage(const LinkingContext& c, LineageTitleCache& cache, int g, int personId, int& shizu,
                             int volumeId) {
    bool heads = false;
    int ancestorGeneration = 0;
    const int found = FindAncestorLineage(c, personId, shizu, heads, ancestorGeneration);
    if (found <= 0 || heads) return found;
    const int n = cache.blockSize;
    if (n <= 0) return found;
    const int e = BoundInt(c, L"SELECT sx_shi FROM [tblShiXi] WHERE sx_id=?1", {shizu});
    // An ancestor of generation 5 and a person of generation 6 give 4/5 = 0 and 5/5 = 1 for e = 1
    // and n = 5, so a new block begins. Generations 6 and 7 both give 1 and share a lineage.
    if ((ancestorGeneration - e) / n == (g - e) / n) return found;
    // h is how far g lies into its block and t is the block's first generation: g = 8, e = 1, n =
    // 5 give h = 2 and t = 6. The second remainder keeps h from 0 to n - 1 even when g is below e.
    const int h = ((g - e) % n + n) % n;
    const int t = g - h;
    int s1 = 0, s2 = 0, unused = 0;
    const int a = ClimbToGeneration(c, h, t, personId, s1);
    // Digit o says how far above the block yy stands, and the digit of the block before does the
    // same for xx. With n = 5, t = 11, a first generation of 1 and the digits "012", k = 2, o = 2
    // and w = 1: yy is sought in generation 11 - 2 = 9 and xx in generation 11 - 5 - 1 = 5. The
    // overshoots s1 and s2 lengthen the next climb when a gap between father and son made the last
    // one stop short.
    const int k = n > 0 ? (t - c.firstGeneration) / n : 0;
    const int o = NamingDigit(cache, k);
    const int yy = ClimbToGeneration(c, o + s1, t - o, a, s2);
    const int w = NamingDigit(cache, k - 1 < 0 ? 0 : k - 1);
    const int xx = ClimbToGeneration(c, n - o + w + s2, t - n - w, yy, unused);
    if (xx <= 0 || yy <= 0 || xx == yy) return -1;
    {
        // The pair (xx, yy) is the key of an automatic lineage. The first person of a branch to
        // enter the block creates the row, and his relatives with the same two ancestors find it
        // here.
        BoundQuery existing(*c.db, L"SELECT sx_id FROM [tblShiXi] WHERE sx_yi=?1 AND sx_zhi=?2");
        existing.Bind(1, xx).Bind(2, yy);
        if (existing.Next()) return existing.Int(0);
    }
    const std::wstring xName = DisplayNameOf(c, xx), yName = DisplayNameOf(c, yy);
    // All six templates get the same two names. The control characters and brackets separate the
    // parts of the stored text, so they must stay as they are and in this order.
    const std::wstring text = Replaced(cache.sxn, xName, yName) + L"\x05" + Replaced(cache.sxt, xName, yName) +
                              L"\x06[" + Replaced(cache.pgl, xName, yName) + L"]{" + Replaced(cache.tpb, xName, yName) +
                              L"}<" + Replaced(cache.mul1, xName, yName) + L">\x07" +
                              Replaced(cache.mul2, xName, yName) + L"\x08";
    // The caller's volume wins, then the one set by a running reset. If neither names a volume,
    // the new lineage joins that of the father's lineage, or volume 0 when the father has none.
    int volume = volumeId != 0 ? volumeId : cache.currentVolume;
    if (volume == -1 || volume == 0) {
        BoundQuery q(*c.db,
                     L"SELECT IFNULL((SELECT sx_book FROM [tblShiXi] WHERE sx_id=(SELECT sb_sxid FROM %s "
                     L"WHERE sb_id=(SELECT sb_fuid FROM %s WHERE sb_id=?1))),0)",
                     c.Table().c_str(), c.Table().c_str());
        volume = q.Bind(1, personId).Next() ? q.Int(0) : -1;
    }
    int order = 0;
    // During a reset a running number is enough, because NumberLineages replaces it at the end.
    // Otherwise the row is placed before the lineage of its volume with the next larger sx_zhi, or
    // after the volume's last one.
    if (cache.printOrderCounter != -1) {
        order = ++cache.printOrderCounter;
    } else {
        order = BoundInt(c,
                         L"SELECT IFNULL((SELECT sx_prnord FROM [tblShiXi] WHERE sx_book=?1 AND sx_zhi>?2 "
                         L"ORDER BY sx_zhi LIMIT 1),0)",
                         {volume, yy});
        if (order <= 0) {
            int largest = BoundInt(c, L"SELECT IFNULL(MAX(sx_prnord),0) FROM [tblShiXi] WHERE sx_book=?1", {volume});
            if (largest <= 0 && volumeId != 0) {
                largest = c.db->QueryIntF(L"SELECT IFNULL(MAX(sx_prnord),0) FROM [tblShiXi]");
            } else {
                // For a volume that has no print orders yet, steps down through the smaller volume
                // ids until one has them: from volume 5 to 4 and then to 2 if 3 holds no lineage.
                // v falls on each round, so the loop ends.
                for (int v = volume; largest <= 0;) {
                    const int earlier =
                        c.db->QueryIntF(L"SELECT IFNULL(MAX(sx_book),0) FROM [tblShiXi] WHERE sx_book<%d", v);
                    if (earlier <= 0 || earlier >= v) break;
                    v = earlier;
                    largest = c.db->QueryIntF(L"SELECT IFNULL(MAX(sx_prnord),0) FROM [tblShiXi] WHERE sx_book=%d", v);
                }
            }
            order = (largest < 0 ? 0 : largest) + 1;
        }
        // Opens a gap for the new row. With orders 1, 2, 3 and a new order of 2, the old 2 and 3
        // become 3 and 4.
        BoundQuery shift(*c.db, L"UPDATE [tblShiXi] SET sx_prnord=sx_prnord+1 WHERE sx_prnord>=?1");
        if (!shift.Bind(1, order).Run()) return -1;
    }
    BoundQuery insert(*c.db,
                      L"INSERT INTO [tblShiXi](sx_shi,sx_yi,sx_zhi,sx_name,sx_book,sx_memo,sx_prnord,sx_fangpu,"
                      L"sx_peoples) VALUES(?1,?2,?3,?4,?5,'',?6,0,0)");
    // The lineage starts at generation t, the first of its block, not at the generation of the
    // person who caused it. The head count starts at 0; ResetLineages adds each person itself.
    insert.Bind(1, t).Bind(2, xx).Bind(3, yy).Bind(4, text).Bind(5, volume).Bind(6, order);
    if (!insert.Run()) return -1;
    const int id = static_cast<int>(c.db->LastInsertRowId());
    if (cache.namesLoaded) cache.names[id] = ToKString(text);
    return id;
}

}  // namespace

// May give 0 for N = 1 or -1 for N = 0 in the styles that subtract one, so the block rule tests
// for n <= 0 before it divides.
int LineageBlockSize(const LinkingContext& c) {
    const int n = c.generationsPerLineage;
    return c.IsTurnBackStyle() || c.IsSuStyle() ? n - 1 : n;
}

// The first caller's context fixes the block size and templates; later callers share them whatever
// context they pass. Names are loaded when first asked for and then stay for all holders. The
// cache remains owned here, so callers pair this with ReleaseLineageTitles and do not delete the
// pointer.
LineageTitleCache* AcquireLineageTitles(const LinkingContext& c, bool withNames) {
    if (!s_cache) {
        s_cache = new LineageTitleCache;
        s_cache->blockSize = LineageBlockSize(c);
        ReadTemplates(c, *s_cache);
    }
    ++s_cache->references;
    if (withNames && !s_cache->namesLoaded) LoadNames(c, *s_cache, L"sx_shi>0");
    return s_cache;
}

void ReleaseLineageTitles() {
    if (!s_cache || s_cache->references == 0) return;
    if (--s_cache->references == 0) {
        delete s_cache;
        s_cache = nullptr;
    }
}

void ReloadLineageTitleNames(const LinkingContext& c) {
    if (s_cache && s_cache->namesLoaded && s_cache->references > 0) LoadNames(c, *s_cache, L"sx_shi>0");
}

// Changes the copy in memory only; writing the text to the database is up to the caller.
void SetCachedLineageName(const LinkingContext& c, int lineageId, const KString& text) {
    if (s_cache && s_cache->namesLoaded && c.UsesOldLineageColumn()) s_cache->names[lineageId] = text;
}

// Reads from the cache and not from the database, so without a cache the part readers receive an
// empty text. Kinds 2 to 5 and 7 leave second as it was, and an unknown kind leaves both outputs
// untouched.
void GetLineageTitle(int lineageId, int kind, KString& out, KString* second) {
    if (lineageId <= 0) {
        out = L"";
        if (second) *second = L"";
        return;
    }
    KString stored;
    if (s_cache) s_cache->names.Lookup(lineageId, stored);
    const std::wstring text = Wide(stored);
    const auto set = [](KString& to, const std::wstring& value) { to = ToKString(value); };
    switch (kind) {
    case 0:
        set(out, GetLineagePlainName(text));
        if (second) set(*second, GetLineageResidence(text));
        break;
    case 1:
        set(out, GetLineageChartName(text, true));
        if (second) set(*second, GetLineageResidence(text));
        break;
    case 2:
        set(out, GetLineageMarginTitle(text, true));
        break;
    case 3:
        set(out, GetLineageTopTitle(text));
        break;
    case 4:
        set(out, GetLineageTocTitle(text, true));
        break;
    case 5:
        set(out, GetLineageChartTocTitle(text, true));
        break;
    case 6:
        set(out, GetLineagePrefix(text));
        if (second) set(*second, GetLineageSuffix(text));
        break;
    case 7:
        set(out, GetLineageChartMarginTitle(text, true));
        break;
    default:
        break;
    }
}

int FindAncestorLineage(const LinkingContext& c, int personId, int& shizu, bool& heads, int& ancestorGeneration) {
    heads = false;
    BoundQuery founded(*c.db, L"SELECT sx_id FROM [tblShiXi] WHERE sx_yi=-1 AND sx_zhi=?1 ORDER BY sx_id LIMIT 1");
    BoundQuery row(*c.db, L"SELECT sb_fuid, sb_shi, sb_sxid, sb_shizu FROM %s WHERE sb_id=?1", c.Table().c_str());
    int x = personId;
    for (int steps = 0; steps < kMaxAncestorWalk; ++steps) {
        // Being the head of a founded lineage is tested before the father is looked at, so a head
        // gets his own lineage even if his father belongs to another.
        founded.Reset();
        founded.Bind(1, x);
        if (founded.Next()) {
            shizu = founded.Int(0);
            heads = true;
            row.Reset();
            row.Bind(1, x);
            ancestorGeneration = row.Next() ? row.Int(1) : 0;
            return shizu;
        }
        row.Reset();
        row.Bind(1, x);
        if (!row.Next()) return -1;
        const int father = row.Int(0);
        if (father == -1) return -1;
        row.Reset();
        row.Bind(1, father);
        if (!row.Next()) return -1;
        if (row.Int(2) > 0) {
            shizu = row.Int(3);
            ancestorGeneration = row.Int(1);
            return row.Int(2);
        }
        // The father has no lineage yet, so the search goes on from him; the next round also tests
        // whether he heads a founded one.
        x = father;
    }
    return -1;
}

int ClimbToGeneration(const LinkingContext& c, int depth, int blockStart, int personId, int& overshoot) {
    overshoot = 0;
    if (depth <= 0) return personId;
    BoundQuery row(
        *c.db,
        L"SELECT p.sb_fuid, p.sb_shi, IFNULL(l.sx_yi,0), IFNULL(l.sx_zhi,0) FROM %s p LEFT JOIN [tblShiXi] l "
        L"ON l.sx_id=p.sb_sxid WHERE p.sb_id=?1",
        c.Table().c_str());
    int x = personId, previous = -1, previousGeneration = 0, distance = 0;
    bool climbed = false;
    for (int pass = 0; pass < kMaxAncestorWalk; ++pass) {
        row.Reset();
        row.Bind(1, x);
        if (!row.Next()) break;
        const int father = row.Int(0), generation = row.Int(1);
        // The climb went below the floor, which happens when a father stands more than one
        // generation above his son. The last record at or above the floor is returned, and
        // overshoot tells how many generations the father lies beyond it. The first pass is exempt
        // because it looks at the starting record.
        if (pass > 0 && generation < blockStart) {
            overshoot = blockStart - generation;
            return previous;
        }
        if ((row.Int(2) == -1 && row.Int(3) == x) || father == -1) break;
        // Counts generations, not steps. The first move counts 1, and each later one adds the gap
        // crossed by the move before it. For depth 2 from generation 8, the first pass moves to 7
        // with distance 1, the second adds 8 - 7 and moves to 6, and the climb stops.
        distance += pass == 0 ? 1 : previousGeneration - generation;
        previous = x;
        previousGeneration = generation;
        x = father;
        climbed = true;
        if (distance >= depth) break;
    }
    if (climbed) {
        row.Reset();
        row.Bind(1, x);
        const int generation = row.Next() ? row.Int(1) : blockStart;
        // The loop can end right after a move, before the record reached was compared with the
        // floor, so that test is made up here.
        if (generation < blockStart) {
            overshoot = blockStart - generation;
            x = previous;
        }
    }
    return x;
}

// With N = 0 there are no blocks and the person simply inherits; nothing is written then.
int FindOrCreatePersonLineage(const LinkingContext& c, int generation, int personId, int& shizu, int volumeId) {
    if (c.generationsPerLineage == 0 || !s_cache) {
        bool heads = false;
        int ancestorGeneration = 0;
        if (c.generationsPerLineage != 0) return -1;  // the title cache is required for blocks
        return FindAncestorLineage(c, personId, shizu, heads, ancestorGeneration);
    }
    return FindOrCreateBlockLineage(c, *s_cache, generation, personId, shizu, volumeId);
}

BlockLineageAssigner::BlockLineageAssigner(const LinkingContext& context) { AcquireLineageTitles(context, false); }

BlockLineageAssigner::~BlockLineageAssigner() { ReleaseLineageTitles(); }

int BlockLineageAssigner::AssignLineage(const LinkingContext& context, int generation, int personId, int& shizu,
                                        int volumeId) {
    return FindOrCreatePersonLineage(context, generation, personId, shizu, volumeId);
}

// ---- rebuilding ----------------------------------------------------------------------

namespace {

// Persons a founded lineage keeps: its head, its first generation, grandson
// heirs of the next and great-grandson heirs of the one after.
const wchar_t kKeptInFounded[] =
    L"EXISTS (SELECT 1 FROM [tblShiXi] l WHERE l.sx_id=sb_sxid AND l.sx_yi<0 AND l.sx_shi>0 AND "
    L"(sb_id=l.sx_zhi OR sb_shi=l.sx_shi OR (sb_shi=l.sx_shi+1 AND sb_bei IN (91,92,3000,4000,5000)) OR "
    L"(sb_shi=l.sx_shi+2 AND sb_bei=5000)))";

bool ResetWholeGenealogy(const LinkingContext& c, KProgressDlg* progress) {
    const std::wstring t = c.Table();
    KDatabase& db = *c.db;
    // Must come before the lineage rows change, because the condition finds the persons to keep
    // through the old ids.
    bool ok = db.ExecF(L"UPDATE %s SET sb_sxid=0, sb_shizu=0 WHERE NOT %s", t.c_str(), kKeptInFounded);
    const int firstVolume =
        db.QueryInt(L"SELECT IFNULL((SELECT bkid FROM [BOOKID] WHERE type=2 ORDER BY bkord, bkid LIMIT 1),2)");
    ok = ok && db.Exec(L"DELETE FROM [tblShiXi] WHERE sx_yi>=0") &&
         db.ExecF(L"UPDATE [tblShiXi] SET sx_book=%d, sx_prnord=0, sx_peoples=0", firstVolume);
    // New ids: lineage 1 keeps its own, the catalogue rows come next, then the
    // founded lineages; persons are parked with their lineage so each moves once.
    constexpr int kPark = 10000;
    // New ids start at 2 and could hit an id still in use, so the old ones are first moved out of
    // the way. Ids 1, 4 and 7 become 1, 10004 and 10007, and the last two then become 2 and 3.
    ok = ok && db.ExecF(L"UPDATE [tblShiXi] SET sx_id=sx_id+%d WHERE sx_id>1", kPark) &&
         db.ExecF(
             L"UPDATE %s SET sb_sxid=sb_sxid+%d, sb_shizu=CASE WHEN sb_shizu>1 THEN sb_shizu+%d ELSE sb_shizu END "
             L"WHERE sb_sxid>1",
             t.c_str(), kPark, kPark);
    std::vector<int> catalogues, founded;
    {
        BoundQuery q(db, L"SELECT sx_id, sx_zhi, sx_shi FROM [tblShiXi] WHERE sx_id>%d AND sx_yi<0", kPark);
        while (q.Next()) (q.Int(1) <= 0 && q.Int(2) == 0 ? catalogues : founded).push_back(q.Int(0));
    }
    int next = 1;
    for (int id : catalogues) ok = ok && db.ExecF(L"UPDATE [tblShiXi] SET sx_id=%d WHERE sx_id=%d", ++next, id);
    for (int id : founded) {
        ++next;
        // Persons kept in a founded lineage move with it, and sb_shizu becomes the same id, since
        // their blocks are counted from that lineage.
        ok = ok && db.ExecF(L"UPDATE [tblShiXi] SET sx_id=%d WHERE sx_id=%d", next, id) &&
             db.ExecF(L"UPDATE %s SET sb_sxid=%d, sb_shizu=%d WHERE sb_sxid=%d", t.c_str(), next, next, id);
    }
    // Whoever still carries a parked number was not moved to a new id, and is detached so that
    // ResetLineages assigns him again.
    ok = ok && db.ExecF(L"UPDATE %s SET sb_sxid=0, sb_shizu=0 WHERE sb_sxid>%d", t.c_str(), kPark);
    ok = ok && db.ExecF(
                   L"UPDATE [tblShiXi] SET sx_peoples=(SELECT COUNT(*) FROM %s WHERE sb_sxid=sx_id) "
                   L"WHERE sx_yi<0 AND sx_shi>0",
                   t.c_str());
    if (progress) {
        const int persons = db.QueryIntF(L"SELECT COUNT(*) FROM %s", t.c_str());
        progress->SetText(L"正在重置宗谱打印顺序，请稍候...");
        progress->SetRange(0, persons * 2);
    }
    ok = ok && RenumberPrintOrders(c);
    if (progress) {
        progress->SetText(L"正在复位支下世系，请稍候...");
        progress->OffsetPos(db.QueryIntF(L"SELECT COUNT(*) FROM %s WHERE sb_sxid<>0", t.c_str()));
    }
    return ok;
}

bool ResetOneVolume(const LinkingContext& c, int volumeId, KProgressDlg* progress) {
    const std::wstring t = c.Table();
    KDatabase& db = *c.db;
    // The persons are detached first, as the subquery needs the volume's rows that the next
    // statement deletes. Ids of the remaining lineages do not change here.
    bool ok = db.ExecF(
        L"UPDATE %s SET sb_sxid=0, sb_shizu=0 WHERE sb_sxid IN (SELECT sx_id FROM [tblShiXi] "
        L"WHERE sx_book=%d) AND NOT %s",
        t.c_str(), volumeId, kKeptInFounded);
    ok = ok && db.ExecF(L"DELETE FROM [tblShiXi] WHERE sx_book=%d AND sx_yi>=0", volumeId) &&
         db.ExecF(
             L"UPDATE [tblShiXi] SET sx_peoples=(SELECT COUNT(*) FROM %s WHERE sb_sxid=sx_id) "
             L"WHERE sx_book=%d AND sx_yi<0 AND sx_shi>0",
             t.c_str(), volumeId);
    if (progress) {
        KString name;
        BoundQuery v(db, L"SELECT name FROM [BOOKID] WHERE bkid=?1");
        v.Bind(1, volumeId);
        const std::wstring volume = v.Next() ? v.Text(0) : std::wstring();
        progress->SetText(L"正在复位“%s”，请稍候...", volume.c_str());
        progress->SetRange(0, db.QueryIntF(L"SELECT COUNT(*) FROM %s WHERE sb_sxid=0", t.c_str()));
    }
    return ok;
}

// Gives the lineages the query returns the print orders after counter, in
// the query's order.
bool NumberInOrder(KDatabase& db, BoundQuery& query, int& counter) {
    // The ids are collected before the first update, because the query may select and sort by the
    // very sx_prnord that is being rewritten.
    std::vector<int> ids;
    while (query.Next()) ids.push_back(query.Int(0));
    bool ok = query.Ok();
    for (int id : ids) ok = ok && db.ExecF(L"UPDATE [tblShiXi] SET sx_prnord=%d WHERE sx_id=%d", ++counter, id);
    return ok;
}

bool NumberLineages(const LinkingContext& c, int volumeId) {
    KDatabase& db = *c.db;
    const std::wstring t = c.Table();
    // Founded and automatic lineages in the print order of their sx_zhi record.
    const auto numberVolume = [&](int& counter, const wchar_t* where) {
        BoundQuery q(db,
                     L"SELECT l.sx_id FROM [tblShiXi] l JOIN %s p ON p.sb_id=l.sx_zhi WHERE l.sx_yi>=-1 AND "
                     L"l.sx_zhi>0%s ORDER BY p.sb_prnord, l.sx_id",
                     t.c_str(), where);
        return NumberInOrder(db, q, counter);
    };
    int counter = 0;
    if (volumeId == -1) return db.Exec(L"UPDATE [tblShiXi] SET sx_prnord=0") && numberVolume(counter, L"");
    // Parking marks the other volumes' lineages as not yet numbered while keeping their relative
    // order. When volume 3 is reset, the smaller volume ids get the first numbers, volume 3
    // continues the count, and the larger ids follow.
    constexpr int kPark = 10000000;
    bool ok =
        db.ExecF(L"UPDATE [tblShiXi] SET sx_prnord=sx_prnord+%d WHERE sx_book<>%d AND sx_prnord>0", kPark, volumeId) &&
        db.ExecF(L"UPDATE [tblShiXi] SET sx_prnord=0 WHERE sx_book=%d", volumeId);
    const auto numberParked = [&](const wchar_t* side) {
        BoundQuery q(db, L"SELECT sx_id FROM [tblShiXi] WHERE sx_prnord>%d AND sx_book%s%d ORDER BY sx_prnord", kPark,
                     side, volumeId);
        return NumberInOrder(db, q, counter);
    };
    const std::wstring own = L" AND l.sx_book=" + std::to_wstring(volumeId);
    return ok && numberParked(L"<") && numberVolume(counter, own.c_str()) && numberParked(L">");
}

}  // namespace

bool ResetLineages(const LinkingContext& c, int volumeId, KProgressDlg* progress) {
    LineageTitleCache* cache = AcquireLineageTitles(c, false);
    const bool hadNames = cache->namesLoaded != 0;
    // The rebuild deletes rows and may change ids, so cached names would be filed under the wrong
    // lineage. They are read again at the end.
    if (hadNames) cache->names.RemoveAll();
    cache->printOrderCounter = 0;
    cache->blockSize = LineageBlockSize(c);
    if (c.generationsPerLineage != 0) ReadTemplates(c, *cache);
    KTransaction unit(*c.db, KTransaction::Savepoint);
    const std::wstring t = c.Table();
    bool ok = unit.IsOpen() && MarkPageLinksStale(*c.db, c.table.GetString());
    ok = ok && (volumeId == -1 ? ResetWholeGenealogy(c, progress) : ResetOneVolume(c, volumeId, progress));
    // The loop below passes volume 0, which makes the block rule use this value: the volume being
    // reset, or the father's lineage's when it is -1.
    cache->currentVolume = volumeId;
    std::vector<std::pair<int, int>> detached;
    {
        // Read completely before the loop, which changes the sb_sxid this query filters on.
        BoundQuery q(*c.db, L"SELECT sb_id, sb_shi FROM %s WHERE sb_sxid=0 ORDER BY sb_prnord", t.c_str());
        while (q.Next()) detached.push_back({q.Int(0), q.Int(1)});
    }
    for (const auto& [id, generation] : detached) {
        if (!ok) break;
        if (progress) progress->StepIt();
        int shizu = 0;
        const int lineage = FindOrCreatePersonLineage(c, generation, id, shizu, 0);
        // Stored at once, because later persons inherit by reading these columns from their
        // ancestors' rows. After a man of generation 6 got a new lineage, his son of generation 7
        // finds it here and needs no new row.
        ok = lineage > 0 &&
             c.db->ExecF(L"UPDATE %s SET sb_sxid=%d, sb_shizu=%d WHERE sb_id=%d", t.c_str(), lineage, shizu, id) &&
             c.db->ExecF(L"UPDATE [tblShiXi] SET sx_peoples=sx_peoples+1 WHERE sx_id=%d", lineage);
    }
    cache->currentVolume = -1;
    ok = ok && NumberLineages(c, volumeId) && unit.Commit();
    if (!ok) unit.Rollback();
    // Loaded after the commit or rollback, so the cache matches what the database holds in either
    // case. Setting the counter back to -1 returns new lineages to being placed among the existing
    // ones.
    if (hadNames) LoadNames(c, *cache, L"sx_yi>=-1 AND sx_zhi>0");
    cache->printOrderCounter = -1;
    ReleaseLineageTitles();
    return ok;
}

/*
 * Resolves a person entry to a complete record (sb_bx 0) by climbing sb_fuid to an ancestor that
 * is complete or linked, then coming back down through children matched by name. Heirs have a
 * second route: BirthFather reads the heir sentence kept with the father named in sb_fuid, and
 * HeirByHeirSentence searches such sentences from the other side. Both depend on patterns run
 * inside the database queries. One Searcher carries the step count through a whole lookup, so the
 * exported functions build a fresh one per call.
 */
#include "textengine/DetailRecords.h"

#include "framework/KDatabase.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRecord.h"
#include "textengine/RelationCodes.h"
#include "textengine/BoundQuery.h"
#include "textengine/NamePatterns.h"
#include "textengine/detail/Pattern.h"
#include "textengine/WideText.h"

namespace {

// The defaults describe a missing row. A fuid or detail of -1 means no link, and bx 0 marks a
// complete record.
struct Row {
    bool found = false;
    int fuid = -1, bei = -1, bx = 0, detail = -1, shi = 0;
    std::wstring min, sizi1, tiaozi1, text;
};

Row ReadRow(const LinkingContext& c, int id) {
    Row r;
    BoundQuery q(*c.db,
                 L"SELECT sb_fuid,sb_bei,sb_bx,sb_detail,sb_shi,sb_min,sb_sizi1,sb_tiaozi1,sb_text FROM %s "
                 L"WHERE sb_id=?1",
                 c.Table().c_str());
    q.Bind(1, id);
    if (!q.Next()) return r;
    r.found = true;
    r.fuid = q.Int(0);
    r.bei = q.Int(1);
    r.bx = q.Int(2);
    r.detail = q.Int(3);
    r.shi = q.Int(4);
    r.min = q.Text(5);
    r.sizi1 = q.Text(6);
    r.tiaozi1 = q.Text(7);
    r.text = q.Text(8);
    return r;
}

// An approved summary entry whose detail link is gone can be linked again.
void Demote(const LinkingContext& c, int id) {
    // The test for sb_bx=2 leaves an entry in another state alone. The caller's Row is not
    // updated, so its bx still reads 2 afterwards.
    BoundQuery(*c.db, L"UPDATE %s SET sb_bx=1 WHERE sb_id=?1 AND sb_bx=2", c.Table().c_str()).Bind(1, id).Run();
}

bool IsHeirSentenceCode(int code) { return code == 1000 || (code >= 2000 && code <= 2099); }

bool IsAdoptedOrSpecial(int code) {
    return code == 89 || code == 90 || (code >= 93 && code <= 98) || (code >= 194 && code <= 198);
}

// The first ordinary child of the father whose stored name is the name with
// any markers after it; -1 when none.
int ChildNamed(const LinkingContext& c, int fatherId, const std::wstring& name) {
    BoundQuery q(*c.db, L"SELECT sb_id FROM %s WHERE sb_fuid=?1 AND sb_bx=0 AND regexp(?2, sb_min) ORDER BY sb_prnord",
                 c.Table().c_str());
    // Anchoring both ends keeps longer names out: for 李安 the pattern accepts 李安 and 李安G but not
    // 李安國.
    q.Bind(1, fatherId).Bind(2, L"^" + EscapedName(name) + L"[GZ]*$");
    return q.Next() ? q.Int(0) : -1;
}

class Searcher {
public:
    explicit Searcher(const LinkingContext& c) : m_c(c) {}

    int DetailRecord(int id, bool deep) {
        // Counts calls, not depth, over the whole lookup, because BirthFather can start further
        // climbs. Call 1001 gives up with -1.
        if (++m_steps > kMaxAncestorWalk) return -1;
        const Row r = ReadRow(m_c, id);
        if (!r.found) return -1;
        if (r.bx == 0) return id;
        // An entry with sb_bx 1 has its link followed only when deep is set. A demotion does not
        // end the search, which goes on through the father.
        if (r.bx == 2 || deep) {
            if (r.detail != -1) return r.detail;
            if (r.bx == 2) Demote(m_c, id);
        }
        const bool heir = IsHeirSentenceCode(r.bei);
        bool birthTried = false;
        // Children are looked up under the father's resolved record, so that comes first. The
        // climb ends at a complete or linked ancestor, a missing row or the step limit.
        int g = DetailRecord(r.fuid, deep);
        if (g == -1) {
            if (!heir) return -1;
            g = BirthFather(id, r);
            birthTried = true;
            if (g == -1) return -1;
        }
        const std::wstring name = WithoutMarker(r.min);
        int child = ChildNamed(m_c, g, name);
        if (child > 0) return child;
        // An heir may be recorded in full under his birth father instead. birthTried avoids
        // repeating a search whose result g already holds.
        if (heir && !birthTried) {
            g = BirthFather(id, r);
            if (g == -1) return -1;
            child = ChildNamed(m_c, g, name);
            if (child > 0) return child;
        }
        // For an heir g is now the birth father, for others the resolved father.
        return HeirByHeirSentence(g, name);
    }

    // Codes of IsAdoptedOrSpecial give -1 before any father is read, and heirs go to BirthFather.
    // The final DetailRecord call reads the father again; as he has no link, it continues through
    // his own ancestors.
    int DetailedFather(int id) {
        if (++m_steps > kMaxAncestorWalk) return -1;
        const Row p = ReadRow(m_c, id);
        if (!p.found || p.fuid == -1 || IsAdoptedOrSpecial(p.bei)) return -1;
        if (IsHeirSentenceCode(p.bei)) return BirthFather(id, p);
        const Row f = ReadRow(m_c, p.fuid);
        if (!f.found) return -1;
        if (f.bx == 0) return p.fuid;
        if (f.detail != -1) return f.detail;
        if (f.bx == 2) Demote(m_c, p.fuid);
        return DetailRecord(p.fuid, true);
    }

    // The birth father named in the heir sentence of the record named as
    // father (whose details may stand in its detail record).
    int BirthFather(int id, const Row& person) {
        (void)id;
        const Row f = ReadRow(m_c, person.fuid);
        if (!f.found) return -1;
        Row src = f;
        // Without either heir list the entry cannot place the heir, so its detail record supplies
        // both lists and text. The generation in the query below still comes from f.
        if (f.sizi1.empty() && f.tiaozi1.empty()) {
            const int d = f.detail != -1 ? f.detail : DetailRecord(person.fuid, true);
            if (d < 0) return -1;
            src = ReadRow(m_c, d);
            if (!src.found) return -1;
        }
        const std::wstring name = WithoutMarker(person.min);
        std::wstring mark;
        const struct {
            const std::wstring* list;
            wchar_t mark;
        } lists[] = {{&src.sizi1, L'#'}, {&src.tiaozi1, L'*'}};
        for (const auto& l : lists) {
            const std::vector<std::wstring> entries = ListEntries(*l.list, false);
            // The mark is the one-based list position between two signs: the second name in sizi1
            // gives #2#, the third in tiaozi1 *3*. The closing sign keeps #1# from matching inside
            // #11#.
            for (size_t i = 0; i < entries.size() && mark.empty(); ++i)
                if (WithoutMarker(entries[i]) == name) mark = l.mark + std::to_wstring(i + 1) + l.mark;
            if (!mark.empty()) break;
        }
        if (mark.empty()) return -1;
        const size_t at = src.text.find(mark);
        if (at == std::wstring::npos) return -1;
        std::wstring before = src.text.substr(0, at);
        // Keeps just the clause leading up to the mark. The sign 、 is no stop here because it
        // separates the parts tried below.
        const size_t stop = before.find_last_of(L"，。！；？※,.");
        if (stop != std::wstring::npos) before.erase(0, stop + 1);
        KString kin = ToKString(before);
        StripKinshipWords(kin);
        before = Wide(kin);
        // The last unescaped verb wins: 以甲立乙 is cut after 立 and leaves 乙. A backslash marks a verb
        // as plain text, so backslashes may be removed only after this scan.
        for (size_t i = before.size(); i > 0; --i) {
            const wchar_t ch = before[i - 1];
            if ((ch == L'立' || ch == L'抱' || ch == L'以') && (i < 2 || before[i - 2] != L'\\')) {
                before.erase(0, i);
                break;
            }
        }
        RemoveAllOf(before, L'\\');
        std::wstring father;
        size_t end = before.size();
        // Parts are tried from right to left until one has a relation keyword after at least one
        // character; the text before it is the father's name. For 甲、乙丙 the first part is 乙丙 (from
        // 2); if it fails, end becomes 1 and 甲 is tried.
        for (;;) {
            const size_t comma = before.rfind(L'、', end == 0 ? 0 : end - 1);
            const size_t from = comma == std::wstring::npos || comma >= end ? 0 : comma + 1;
            const std::wstring part = before.substr(from, end - from);
            int index = -1;
            const int q = FindRelationKeyword(part.c_str(), &index);
            if (q >= 1) {
                father = part.substr(0, q);
                break;
            }
            if (from == 0) break;
            end = from - 1;
        }
        if (father.empty() || CharCount(father) > 10) return -1;
        // Slashes around the joined names let one pattern test five fields for a whole name. A
        // candidate must also share the generation of f and carry the heir's name in sb_zi1 to
        // sb_zi6.
        BoundQuery q(*m_c.db,
                     L"SELECT sb_id, sb_text FROM %s WHERE sb_shi=?1 AND sb_bx=0 AND "
                     L"regexp(?2, '/'||sb_min||'/'||sb_min1||'/'||sb_min2||'/'||sb_zihao1||'/'||sb_hao1||'/') AND "
                     L"regexp(?3, sb_zi1||sb_zi2||sb_zi3||sb_zi4||sb_zi5||sb_zi6) ORDER BY sb_prnord",
                     m_c.Table().c_str());
        q.Bind(1, f.shi)
            .Bind(2, L"/((" + EscapedName(father) + L")|(" + EscapedName(HonorificBase(father)) + L"[GZ]))/")
            .Bind(3, L"/" + FirstCharOptional(name) + L"[/（]");
        int first = -1;
        while (q.Next()) {
            // A candidate whose own text has the same mark beats the sb_prnord order: if 5 and 8
            // qualify and just 8 has it, 8 is returned. Without such a text the first one is used.
            if (q.Text(1).find(mark) != std::wstring::npos) return q.Int(0);
            if (first == -1) first = q.Int(0);
        }
        return first;
    }

    // The heir made to the record g by an heir sentence of a record of g's
    // generation that lists the person among its heirs.
    int HeirByHeirSentence(int g, const std::wstring& name) {
        BoundQuery names(*m_c.db,
                         L"SELECT sb_min,sb_min1,sb_min2,sb_min3,sb_zihao1,sb_zihao2,sb_zihao3,sb_shi FROM %s "
                         L"WHERE sb_id=?1",
                         m_c.Table().c_str());
        names.Bind(1, g);
        if (!names.Next()) return -1;
        std::wstring alternation = L"((" + EscapedName(names.Text(0)) + L")";
        // Empty names are left out, since an empty alternative would match any text. The names 甲
        // and 乙 give ((甲)|(乙)).
        for (int i = 1; i <= 6; ++i)
            if (!names.Text(i).empty()) alternation += L"|(" + EscapedName(names.Text(i)) + L")";
        alternation += L")";
        BoundQuery heirs(*m_c.db,
                         L"SELECT sb_id FROM %s WHERE sb_shi=?1 AND regexp(?2, sb_sizi1||sb_tiaozi1) AND "
                         L"regexp(?3, sb_text) ORDER BY sb_prnord",
                         m_c.Table().c_str());
        heirs.Bind(1, names.Int(7))
            .Bind(2, L"/" + EscapedName(name) + L"[/（]")
            .Bind(3, L"[立抱以].*[^祠(有碑)(有茔)(有祠)，。！；※？,\\.].*" + alternation +
                         L"(([兼二两三四五六七八九]祧([为承继爲]*嗣曾*孙*)*)|([为承继兼爲][(祧*嗣)祧]曾*孙*))");
        Pattern namesG(alternation);
        int counted = 0;
        int last = -1;
        while (heirs.Next()) {
            BoundQuery children(*m_c.db,
                                L"SELECT sb_id, sb_text FROM %s WHERE sb_fuid=?1 AND sb_bei IN (1000, 2000) "
                                L"AND sb_bx=0 AND regexp(?2, sb_min) ORDER BY sb_prnord",
                                m_c.Table().c_str());
            children.Bind(1, heirs.Int(0)).Bind(2, L"^" + EscapedName(name) + L"[GZ]*$");
            while (children.Next()) {
                ++counted;
                last = children.Int(0);
                if (namesG.Find(children.Text(1))) break;
            }
        }
        // No child or several counted children give -1, as the choice would be a guess. A single
        // one is accepted even when its text does not name g.
        return counted == 1 ? last : -1;
    }

private:
    const LinkingContext& m_c;
    int m_steps = 0;
};

}  // namespace

int FindDetailRecord(const LinkingContext& context, int personId, bool deep) {
    return Searcher(context).DetailRecord(personId, deep);
}

int FindDetailedFather(const LinkingContext& context, int personId) {
    return Searcher(context).DetailedFather(personId);
}

int FindBirthFather(const LinkingContext& context, int personId) {
    // The code is tested here because BirthFather does not check it.
    const Row r = ReadRow(context, personId);
    if (!r.found || !IsHeirSentenceCode(r.bei)) return -1;
    return Searcher(context).BirthFather(personId, r);
}

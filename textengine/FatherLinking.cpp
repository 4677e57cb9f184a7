/*
 * Finds the father of a person record and fills in the record's father id, generation and father's
 * name. FindFather takes a given id, a summary entry entered just before, or a candidate found by
 * name, generation, lineage and child lists, and turns to the dialogs when these do not decide.
 * Before linking, the child's honorific, relation code and sibling rank are brought into line with
 * the father's lists. The person's own changes stay in the record, but abbreviated names in the
 * father's lists are completed in the database along the way. A remembered answer to the rank
 * question lasts across calls until ForgetSiblingRankAnswer.
 */
#include "textengine/FatherLinking.h"

#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KString.h"
#include "textengine/DetailRecords.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/KinshipTerms.h"
#include "textengine/LinkingContext.h"
#include "textengine/PersonRows.h"
#include "textengine/PrintOrder.h"
#include "textengine/BoundQuery.h"
#include "textengine/NamePatterns.h"
#include "textengine/detail/Pattern.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <set>

namespace {

// These are SQL expressions that read six columns as one text. Where two lists meet, a double
// slash can arise, which CheckSiblingRank collapses before it counts.
constexpr const wchar_t* kSons = L"sb_zi1||sb_zi2||sb_zi3||sb_zi4||sb_zi5||sb_zi6";
constexpr const wchar_t* kDaughters = L"sb_nv1||sb_nv2||sb_nv3||sb_nv4||sb_nv5||sb_nv6";

// These codes share several columns of the father, so ResolveRelationFromFather has to find out
// which one holds the name. It may then replace the code by 91, 92, 96 or 97, which read a single
// column and are no longer heir codes.
bool IsHeirCode(int code) {
    return code == 1000 || (code >= 2000 && code <= 2099) || code == 3000 || (code >= 4000 && code <= 4099) ||
           code == 5000;
}

// 89 to 98 are missing here, and 194 to 198 below, because those relations have columns of their
// own in FatherListColumns.
bool ReadsSons(int code) { return (code >= 0 && code <= 88) || code == 99 || code >= 20000; }
bool ReadsDaughters(int code) { return (code >= 100 && code <= 193) || code == 199; }

// The pattern of FindFather's list search: sons and others may lack every
// character but one (and the honorific); daughters are matched whole.
std::wstring ListSearchPattern(const std::wstring& name, int code) {
    if (code >= 100 && code <= 199) return L"/" + EscapedName(name) + L"[（/适盟嫁]";
    const std::vector<std::wstring> chars = NameCharacters(name);
    if (chars.empty()) return L"/[（/]";
    const bool honorific = EndsInHonorific(name);
    // keep is the one character that stays required: the last, or the one before a final
    // honorific. For 文明公 it is 明, while 文 and 公 may be missing. If all were optional, an empty
    // entry would match.
    const size_t keep = honorific && chars.size() > 1 ? chars.size() - 2 : chars.size() - 1;
    std::wstring p = L"/";
    for (size_t i = 0; i < chars.size(); ++i) p += i == keep ? EscapedName(chars[i]) : OptionalChar(chars[i]);
    return p + L"[（/]";
}

// columns may be a single column or a joined expression. found tells a missing row from a row
// whose list is empty; both return empty text.
std::wstring ReadColumnText(const LinkingContext& c, int id, const std::wstring& columns, bool* found) {
    BoundQuery q(*c.db, L"SELECT %s FROM %s WHERE sb_id=?1", columns.c_str(), c.Table().c_str());
    q.Bind(1, id);
    *found = q.Next();
    return *found ? q.Text(0) : std::wstring();
}

// A column name cannot be a bound parameter, so it goes into the statement text, while the list
// and the id are bound.
void WriteColumn(const LinkingContext& c, int id, const wchar_t* column, const std::wstring& text) {
    BoundQuery(*c.db, L"UPDATE %s SET %s=?1 WHERE sb_id=?2", c.Table().c_str(), column).Bind(1, text).Bind(2, id).Run();
}

// The honorific question through the seam: EncodeHonorificSuffix takes a plain
// function, so the seam of the running call stands here meanwhile.
thread_local LinkingDialogs* t_dialogs = nullptr;
bool AskThroughSeam(const wchar_t* question) { return t_dialogs && t_dialogs->AskHonorific(question); }

void EncodeAskingSeam(const LinkingContext& c, KString& name) {
    // The former pointer is put back afterwards, so a call made while another is running does not
    // take away the outer call's dialogs. Without dialogs the question is answered with no.
    LinkingDialogs* saved = t_dialogs;
    t_dialogs = c.dialogs;
    EncodeHonorificSuffix(name, &AskThroughSeam);
    t_dialogs = saved;
}

int s_rememberedRankAnswer = -1;  // SiblingRankAnswer while remembered

}  // namespace

// A remembered answer is applied to later persons under other fathers as well, and it can be any
// of the three answers, cancel included.
void ForgetSiblingRankAnswer() { s_rememberedRankAnswer = -1; }

// Returns text for a SELECT, either one column or several joined by ||. It therefore serves for
// reading; writing back needs the single column that held the name. Codes that no case or range
// names fall to the six lists of sons.
std::wstring FatherListColumns(int code) {
    switch (code) {
    case 89:
        return L"sb_mizi";
    case 90:
        return L"sb_yizi";
    case 91:
        return L"sb_tiaosun2";
    case 92:
        return L"sb_sisun2";
    case 93:
        return L"sb_zhuizi";
    case 94:
        return L"sb_aizi";
    case 95:
        return L"sb_jizi";
    case 96:
        return L"sb_tiaozi2";
    case 97:
        return L"sb_sizi2";
    case 98:
        return L"sb_yangzi";
    case 194:
        return L"sb_ainv";
    case 195:
        return L"sb_jinv";
    case 196:
        return L"sb_tiaonv";
    case 197:
        return L"sb_sinv";
    case 198:
        return L"sb_yangnv";
    case 5000:
        return L"sb_sicunsun";
    default:
        break;
    }
    if (ReadsDaughters(code)) return kDaughters;
    if (code == 1000 || (code >= 2000 && code <= 2099)) return L"sb_sizi1||sb_tiaozi1||sb_sizi2||sb_tiaozi2";
    if (code == 3000 || (code >= 4000 && code <= 4099)) return L"sb_sisun1||sb_sisun2||s_tiaosun1||sb_tiaosun2";
    return kSons;
}

// ---- checks of the old lineage ---------------------------------------------------

bool GenealogyTextEngine::CheckOldLineageRange(const LinkingContext& c, int oldLineage, int generation) {
    // Checks that the generation lies within the old lineage. With a start of 6 and 5 generations
    // per lineage, 6 to 10 pass, or 6 to 9 in a turn-back style outside family tree mode. A
    // lineage without a known start passes unchecked.
    if (!c.hasOldLineages) return true;
    if (oldLineage == -1) return Fail(kErrOldLineageGeneration);
    if (c.IsSuStyle()) return true;
    BoundQuery q(*c.db, L"SELECT sx_shi FROM [tblYuanXi] WHERE sx_id=?1");
    q.Bind(1, oldLineage);
    const int first = q.Next() ? q.Int(0) : 0;
    if (first == 0) return true;
    int limit = c.generationsPerLineage;
    if (c.IsTurnBackStyle() && !c.familyTreeMode) limit -= 1;
    // No generations per lineage (0): the lineage holds every later generation.
    if (c.generationsPerLineage == 0 && generation >= first) return true;
    if (generation >= first && generation - first < limit) return true;
    return Fail(kErrOldLineageGeneration);
}

bool GenealogyTextEngine::CheckFatherLineage(const LinkingContext& c, int oldLineage, int fatherId, int step) {
    if (!c.hasOldLineages) return true;
    // The range is tested for the child, whose generation is the father's plus step; a father
    // without a positive generation gives nothing to count from and fails.
    const int fatherGeneration = c.db->QueryIntF(L"SELECT sb_shi FROM %s WHERE sb_id=%d", c.Table().c_str(), fatherId);
    if (oldLineage == -1 || fatherGeneration <= 0) return Fail(kErrOldLineageGeneration);
    return CheckOldLineageRange(c, oldLineage, fatherGeneration + step);
}

// ---- the father's lists --------------------------------------------------------

void SyncHonorificSuffixes(const LinkingContext& c, int fatherId, KString& fatherName, KString& childName) {
    // Decides whether a final honorific belongs to the name or is only a form of address. In the
    // second case it becomes a marker letter in the record, so that later steps can strip it or
    // keep it apart.
    std::wstring father = Wide(fatherName), child = Wide(childName);
    if (!EndsInHonorific(father) && !EndsInHonorific(child)) return;
    BoundQuery q(*c.db,
                 L"SELECT sb_min, sb_zi1||sb_zi2||sb_zi3||sb_zi4||sb_zi5||sb_zi6||sb_sizi1||sb_tiaozi1||sb_sizi2||"
                 L"sb_tiaozi2||sb_yangzi||sb_aizi||sb_yizi||sb_mizi||sb_jizi||sb_zhuizi||sb_sisun1||sb_sisun2||"
                 L"s_tiaosun1||sb_tiaosun2 FROM %s WHERE sb_id=?1",
                 c.Table().c_str());
    q.Bind(1, fatherId);
    if (!q.Next()) return;
    const std::wstring stored = q.Text(0), lists = q.Text(1);
    // For a given 文公 and a stored 文 the 公 is an addition and is marked. The second test covers a
    // stored name that itself ends in an honorific: stored 文公, given 文公公.
    if (EndsInHonorific(father) && (!EndsInHonorific(stored) || stored == father.substr(0, father.size() - 1))) {
        father.back() = HonorificMarker(father.back());
        fatherName = ToKString(father);
    }
    if (EndsInHonorific(child)) {
        // The child's ending stays when one of the father's lists has the name with it, the first
        // character being optional; otherwise it is marked.
        const std::wstring pattern = L"/" + FirstCharOptional(child) + L"[（/]";
        Pattern listed(pattern);
        if (!listed.Find(lists)) {
            child.back() = HonorificMarker(child.back());
            childName = ToKString(child);
        }
    }
}

// Looks for the name as an entry without a note, with its first character optional, and writes the
// full name back when the entry differs. For 文明 the list /明/德/ becomes /文明/德/. A successful search
// can thus change the father's row.
bool FindNameInFatherColumn(const LinkingContext& c, int fatherId, const wchar_t* nameText, const wchar_t* column) {
    bool found = false;
    std::wstring list = ReadColumnText(c, fatherId, column, &found);
    if (!found) return false;
    const std::wstring name = nameText ? nameText : L"";
    Pattern p(L"/" + FirstCharOptional(name) + L"/");
    int s = 0, e = 0;
    if (!p.Find(list, 0, &s, &e)) return false;
    // The match includes both slashes, so the entry starts one later and is two shorter than the
    // match.
    if (list.compare(s + 1, e - s - 2, name) != 0) {
        list.replace(s + 1, e - s - 2, name);
        WriteColumn(c, fatherId, column, list);
    }
    return true;
}

int ResolveRelationFromFather(const LinkingContext& c, int fatherId, const wchar_t* childName, short* code) {
    const std::wstring name = childName ? childName : L"";
    if (IsHeirCode(*code)) {
        static const struct {
            const wchar_t* column;
            int code;
            bool keepTiao;
        } kHeirColumns[] = {
            {L"sb_sizi1", 1000, false}, {L"sb_tiaozi1", 2000, true}, {L"sb_sizi2", 97, false},
            {L"sb_tiaozi2", 96, false}, {L"sb_sisun1", 3000, false}, {L"s_tiaosun1", 4000, true},
            {L"sb_sisun2", 92, false},  {L"sb_tiaosun2", 91, false}, {L"sb_sicunsun", 5000, false},
        };
        // The columns are tried in this order and the first that lists the name decides. A name
        // found in none leaves the code as it was.
        for (const auto& h : kHeirColumns) {
            if (!FindNameInFatherColumn(c, fatherId, name.c_str(), h.column)) continue;
            // A code with a number of its own inside the column's block keeps it: 2003 found in
            // sb_tiaozi1 stays 2003, whereas 1000 found there becomes 2000.
            const bool keep = h.keepTiao && *code > h.code && *code <= h.code + 99;
            if (!keep) *code = static_cast<short>(h.code);
            break;
        }
        return 0;
    }
    std::vector<std::wstring> columns;
    if (ReadsSons(*code) || ReadsDaughters(*code)) {
        const wchar_t* prefix = ReadsDaughters(*code) ? L"sb_nv" : L"sb_zi";
        // The six lists are read separately, not joined, because a completed list has to go back
        // to the column it came from.
        for (int i = 1; i <= 6; ++i) columns.push_back(prefix + std::to_wstring(i));
    } else {
        columns.push_back(FatherListColumns(*code));
    }
    std::wstring all;
    std::vector<std::wstring> lists;
    {
        std::wstring selected;
        for (const std::wstring& column : columns) selected += (selected.empty() ? L"" : L",") + column;
        BoundQuery q(*c.db, L"SELECT %s FROM %s WHERE sb_id=?1", selected.c_str(), c.Table().c_str());
        q.Bind(1, fatherId);
        if (!q.Next()) return 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            lists.push_back(q.Text(static_cast<int>(i)));
            all += lists.back();
        }
    }
    const bool sons = (*code >= 0 && *code <= 99) || *code >= 20000;
    // The full name is already listed, so there is nothing to complete. From here on the relation
    // code is not changed; only an abbreviated entry is filled out.
    if (ListsName(all, name, sons ? L"（/" : L"(适|盟|（)/")) return 0;
    const std::wstring end = sons ? L"[（/]" : L"[(适|盟|（)/]";
    Pattern loose(L"/" + FirstCharOptional(name) + end);
    const std::vector<std::wstring> chars = NameCharacters(name);
    for (size_t i = 0; i < lists.size(); ++i) {
        int s = 0;
        if (!loose.Find(lists[i], 0, &s, nullptr)) continue;
        if (lists[i].compare(s + 1, name.size(), name) == 0) break;
        // The entry is taken to lack just the first character, so the length replaced is the name
        // without it. Whatever follows, such as a note, stays: for 文明, /明（ becomes /文明（.
        const size_t restLength = chars.empty() ? 0 : name.size() - chars[0].size();
        std::wstring list = lists[i];
        list.replace(s + 1, restLength, name);
        WriteColumn(c, fatherId, columns[i].c_str(), list);
        break;
    }
    return 0;
}

// Compares the relation code with the child's place in the father's list. True means that linking
// may go on, with the code possibly corrected; false stops it. Relations with lists of their own
// and heirs carry no rank and pass at once.
bool CheckSiblingRank(const LinkingContext& c, int fatherId, const KString& nameText, short* code) {
    const int relation = *code;
    if ((relation >= 89 && relation <= 98) || (relation >= 194 && relation <= 198) || IsHeirCode(relation)) return true;
    const bool daughters = relation >= 100 && relation <= 199;
    BoundQuery q(*c.db, L"SELECT %s, sb_bx FROM %s WHERE sb_id=?1", daughters ? kDaughters : kSons, c.Table().c_str());
    q.Bind(1, fatherId);
    std::wstring t = q.Next() ? q.Text(0) : std::wstring();
    const int fatherBx = q.Int(1);
    ReplaceAllOf(t, L"//", L"/");
    const std::wstring name = Wide(nameText);
    const std::wstring entry = L"/" + name + L"/";
    if (t.find(entry) == std::wstring::npos) {
        // The name may stand in the note of another form: /明（文明）/ is read as /文明/. Otherwise all
        // notes are cut off so that the bare entries can be compared. Both change only this copy,
        // not the stored list.
        const size_t note = t.find(L"（" + name + L"）");
        if (note != std::wstring::npos) {
            const size_t open = t.rfind(L'/', note);
            const size_t close = t.find(L'/', note);
            if (open != std::wstring::npos && close != std::wstring::npos) t.replace(open + 1, close - open - 1, name);
        } else {
            std::wstring bare;
            bool inNote = false;
            for (wchar_t ch : t) {
                if (ch == L'/')
                    inNote = false;
                else if (ch == L'（' || (daughters && (ch == L'适' || ch == L'盟' || ch == L'嫁')))
                    inNote = true;
                if (!inNote) bare += ch;
            }
            t.swap(bare);
        }
    }
    const size_t at = t.find(entry);
    if (at == std::wstring::npos) {
        // A name that is still not found is refused for code 0 under a father whose sb_bx is 0,
        // even when there are no dialogs to show the warning. Other cases pass without a rank
        // check.
        if (relation == 0 && fatherBx == 0) {
            if (c.dialogs) c.dialogs->Warn(L"父辈谱文中的名字与当前谱名不一致！请修改！");
            return false;
        }
        return true;
    }
    std::vector<std::wstring> names;
    for (size_t s = 1; s < t.size();) {
        const size_t e = t.find(L'/', s);
        if (e == std::wstring::npos) break;
        names.push_back(t.substr(s, e - s));
        s = e + 1;
    }
    const int n = static_cast<int>(names.size());
    // Each entry before this one contributes one slash. In /甲/乙/丙/ the entry /乙/ begins at index 2
    // with one slash before it, so its position is 2.
    const int position = static_cast<int>(std::count(t.begin(), t.begin() + at, L'/')) + 1;
    const bool only = at == 0 && n == 1;
    const int r = daughters ? relation - 100 : relation;
    if (r == 0 && only) return true;
    if (r == 99) {
        // 99 stands for the last child and is turned into the actual number: for the last of
        // three, 99 becomes 3 and 199 becomes 103.
        if (!only && position == n) {
            *code = static_cast<short>(daughters ? 100 + n : n);
            return true;
        }
    } else if (r != 0 && !only && r >= 1 && r <= n && names[r - 1] == name) {
        // The name is compared at the given rank, not the rank with position, so a name listed
        // twice is accepted at either place.
        return true;
    }
    // An only child gets 0, or 100 for a daughter; otherwise the position is the rank. Without
    // dialogs and without a remembered answer the result stays cancel, and the person is not
    // linked.
    const int expected = (only ? 0 : position) + (daughters ? 100 : 0);
    SiblingRankAnswer answer = SiblingRankAnswer::kCancel;
    if (s_rememberedRankAnswer >= 0) {
        answer = static_cast<SiblingRankAnswer>(s_rememberedRankAnswer);
    } else if (c.dialogs) {
        std::wstring joined;
        for (size_t i = 0; i < names.size(); ++i) joined += (i ? L"、" : L"") + names[i];
        const KinshipTermOptions options;
        KString message;
        message.Format(
            L"注意：\n\n您输入的资料中，该人的排行不对！\n\n其父亲共生有 %d %s(%s)，您输入的资料认为是“%s”，"
            L"但按其父亲的记载应该为“%s”。\n\n希望系统自动更正为“%s”吗？",
            n, daughters ? L"女" : L"子", joined.c_str(), RelationTerm(relation, options).c_str(),
            RelationTerm(expected, options).c_str(), RelationTerm(expected, options).c_str());
        bool remember = false;
        answer = c.dialogs->AskSiblingRank(message, &remember);
        if (remember) s_rememberedRankAnswer = static_cast<int>(answer);
    }
    // Yes takes over the expected code, no accepts the person with the code as entered, and cancel
    // refuses.
    if (answer == SiblingRankAnswer::kYes) {
        *code = static_cast<short>(expected);
        return true;
    }
    return answer == SiblingRankAnswer::kNo;
}

// ---- the candidate search ------------------------------------------------------

namespace {

// The candidates of the statement; with ids (an import's index of lists
// answered), the statement asks one row, ?6, and is run for each of them, the
// rows in print order as the statement orders them.
std::vector<FatherCandidate> RunCandidates(const LinkingContext& c, const std::wstring& sql,
                                           const std::vector<std::wstring>& texts, const std::vector<int>* ids) {
    std::vector<FatherCandidate> rows;
    if (ids && ids->empty()) return rows;
    // The statement passes through %s so that a percent sign inside it is not read as a format.
    BoundQuery q(*c.db, L"%s", sql.c_str());
    for (size_t i = 0; i < texts.size(); ++i) q.Bind(static_cast<int>(i) + 1, texts[i]);
    if (!ids) {
        while (q.Next()) rows.push_back({q.Int(0), q.Text(1), q.Int(2), q.Int(3), q.Int(4)});
        return rows;
    }
    std::vector<std::pair<int, FatherCandidate>> ordered;  // print order, row
    for (int id : *ids) {
        q.Reset();
        // The id follows the texts in the numbering: with five texts it is ?6, as the indexed
        // condition in FindPersonCandidates expects.
        q.Bind(static_cast<int>(texts.size()) + 1, id);
        while (q.Next()) ordered.push_back({q.Int(5), {q.Int(0), q.Text(1), q.Int(2), q.Int(3), q.Int(4)}});
    }
    // Each run returns the row of one id, so the statement's own ORDER BY cannot put the ids in
    // order among themselves.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& row : ordered) rows.push_back(std::move(row.second));
    return rows;
}

// What every match of the list search's pattern for the name holds in a row:
// the name without the characters the pattern may leave out (the first, and a
// son's final honorific). Empty when the pattern can match without any.
std::wstring MandatoryListText(const std::wstring& name, bool daughters) {
    // For a son 文明公 this gives 明, and for a daughter of that name 明公. The text must not contain
    // anything the pattern can do without, or the index would miss fathers whom the statement
    // would accept.
    std::wstring body = !daughters && EndsInHonorific(name) ? name.substr(0, name.size() - 1) : name;
    const std::vector<std::wstring> chars = NameCharacters(body);
    if (chars.size() >= 2) body.erase(0, chars[0].size());
    return body;
}

}  // namespace

// Returns the father's id when one candidate is clear, 0 when rows holds several and the caller
// must choose, -1 when there is none, and -2 when the lineage question was declined or could not
// be asked. excludeId is 0 for a new person; CorrectPersonLineage passes the present father to
// leave him out.
int FindPersonCandidates(const LinkingContext& c, PersonRecord* person, std::vector<FatherCandidate>& rows,
                         int oldLineage, int excludeId, bool firstCharOptional, int volumeA, int volumeB) {
    rows.clear();
    const int code = person->sb_bei;
    if (code == -1) return -1;
    const int step = RelationGenerationStep(code);
    const std::wstring table = c.Table();
    const std::wstring father = Wide(person->sb_fu);
    const std::wstring base = HonorificBase(father);
    const std::wstring name = Wide(person->sb_min);
    std::wstring sql = L"SELECT p.sb_id, p.sb_min, p.sb_fuid, p.sb_yxid, p.sb_sxid, p.sb_prnord FROM " + table + L" p";
    if (volumeA != 0 && volumeB != 0)
        sql += std::wstring(L" JOIN ") + c.LineageTable() + L" l ON l.sx_id=p." + c.LineageColumn() +
               L" AND l.sx_book IN (" + std::to_wstring(volumeA) + L"," + std::to_wstring(volumeB) + L")";
    sql += L" WHERE 1";
    if (excludeId != 0) sql += L" AND p.sb_id<>" + std::to_wstring(excludeId);
    // For generation 12 and step 1 the father must stand in generation 11; a generation of 1 or
    // less sets no condition. The unary plus makes the column an expression, so no index on it is
    // used for this test.
    if ((excludeId == 0 || c.hasOldLineages) && person->sb_shi > 1)
        sql += L" AND +p.sb_shi=" + std::to_wstring(person->sb_shi - step);
    // The order of texts is the numbering of the parameters: the name as given, the base with each
    // marker, the plain base, and as ?5 the child pattern added below.
    std::vector<std::wstring> texts = {father, base + L"G", base + L"Z", base};
    const bool daughters = code >= 100 && code <= 199;
    std::wstring columns = FatherListColumns(code);
    if (code == 1000 || (code >= 2000 && code <= 2099)) columns = L"sb_sizi2||sb_sizi1||sb_tiaozi1||sb_tiaozi2";
    // During an import no stored further name may be B: the name is then looked
    // up through its index alone, or the batch names the namesakes whose lists
    // can hold the child and the statement checks each of them by its id.
    std::vector<int> listing;
    const bool indexed = c.batch && excludeId == 0 && !c.batch->HasFurtherName(base) &&
                         c.batch->FindListingFathers(texts, columns, MandatoryListText(name, daughters), listing);
    if (indexed)
        sql += L" AND p.sb_id=?6 AND +p.sb_min IN (?1,?2,?3,?4)";
    else if (c.batch && !c.batch->HasFurtherName(base))
        sql += L" AND p.sb_min IN (?1,?2,?3,?4)";
    else
        sql +=
            L" AND (p.sb_min IN (?1,?2,?3) OR ?4 IN (p.sb_min,p.sb_min1,p.sb_min2,p.sb_min3,p.sb_zihao1,"
            L"p.sb_zihao2,p.sb_zihao3,p.sb_hangji,p.sb_hao1,p.sb_hao2,p.sb_hao3))";
    std::wstring n = firstCharOptional ? FirstCharOptional(name) : EscapedName(name);
    // A son's final honorific is optional in the pattern, since the father's list may hold the
    // name without it.
    if (!daughters && EndsInHonorific(name))
        n = (firstCharOptional ? FirstCharOptional(name.substr(0, name.size() - 1))
                               : EscapedName(name.substr(0, name.size() - 1))) +
            OptionalChar(name.substr(name.size() - 1));
    std::wstring prefixed;
    for (const std::wstring& column : JoinedColumns(columns)) prefixed += (prefixed.empty() ? L"p." : L"||p.") + column;
    // An opening bracket is accepted in front as well, so a name that stands only inside a note
    // also counts as listed.
    texts.push_back(L"[/（]" + n + L"[/（）" + (daughters ? L"适盟嫁许" : L"") + L"]");
    const std::wstring listed = L"regexp(?5, " + prefixed + L")";
    // Normally a row with a nonzero sb_bx qualifies without listing the child. For an excludeId of
    // -1 and a person whose sb_bx is 0, the child must be listed.
    if (person->sb_bx == 0 && excludeId == -1)
        sql += L" AND (" + listed + L" AND (p.sb_bx=0 OR p.sb_bei=-1))";
    else
        sql += L" AND (" + listed + L" OR p.sb_bx<>0)";
    // Condition 6: the candidate stands in the person's old lineage or in the
    // last generation of a block of its own. A block size of 0 (no M, or M of 1
    // in a turn-back style) makes no blocks: the condition is left out.
    const int blockSize = c.oldBookGenerationsPerLineage - (c.IsTurnBackStyle() ? 1 : 0);
    std::wstring blockCondition;
    if (c.hasOldLineages && excludeId == 0 && c.oldBookGenerationsPerLineage != 0 && blockSize > 0) {
        // k widens the block's end for relations that skip generations: 0 for one step, 1 for two,
        // 2 for code 5000.
        const int k = code == 5000 ? 2 : step == 2 ? 1 : 0;
        // Mod takes 16-bit unsigned operands: a candidate above his lineage's
        // start would wrap into a block's end, so he is left out first.
        const std::wstring start = L"(SELECT sx_shi FROM [tblYuanXi] WHERE sx_id=p.sb_yxid)";
        const std::wstring place = L"Mod(p.sb_shi-" + start + L"," + std::to_wstring(blockSize) + L")";
        // With blocks of 5 and a lineage starting at 6, a direct father must stand in generation
        // 10, 15 and so on, where the remainder is 4. For k = 1 the remainders 3 and 4 pass, so 9
        // and 10; for k = 2 generation 8 passes too.
        blockCondition =
            L" AND (p.sb_yxid=" + std::to_wstring(oldLineage) + L" OR (p.sb_shi>=" + start + L" AND " + place +
            (k == 0 ? L"=" + std::to_wstring(blockSize - 1) : L">" + std::to_wstring(blockSize - k - 2)) + L"))";
    }
    const std::wstring order = L" ORDER BY +p.sb_prnord";

    const auto evaluate = [&](const std::vector<FatherCandidate>& found) {
        // A single row is taken whatever its lineage. Among several, the person's old lineage
        // decides, but only if exactly one row belongs to it; two rows there leave the choice
        // open.
        if (found.size() == 1) return found[0].id;
        if (oldLineage == -1) return 0;
        int hit = 0, count = 0;
        for (const FatherCandidate& r : found)
            if (r.oldLineage == oldLineage) {
                hit = r.id;
                ++count;
            }
        return count == 1 ? hit : 0;
    };
    // A person of unknown generation: the generation poem may tell it.
    if (!c.generationPoem.empty() && excludeId == 0 && person->sb_shi < 1 && !father.empty() && !name.empty()) {
        // The first characters of father and child must be neighbours in the poem. With 甲乙丙丁
        // starting at generation 1, a father in 乙 and a child in 丙 give index 1 and so generation
        // 2 for the father. If that finds nobody, the search goes on without the poem.
        const size_t index = c.generationPoem.find(std::wstring{father[0], name[0]});
        if (index != std::wstring::npos) {
            rows = RunCandidates(c,
                                 sql + blockCondition + L" AND +p.sb_shi=" +
                                     std::to_wstring(c.firstGeneration + static_cast<int>(index)) + order,
                                 texts, indexed ? &listing : nullptr);
            if (!rows.empty()) return evaluate(rows);
        }
    }
    rows = RunCandidates(c, sql + blockCondition + order, texts, indexed ? &listing : nullptr);
    if (!rows.empty()) return evaluate(rows);
    if (blockCondition.empty()) return -1;
    // Names fit but the lineage does not. Such rows are not taken on their own, not even a single
    // one: the dialog has to settle both the father and the old lineage, which is then stored in
    // the record.
    rows = RunCandidates(c, sql + order, texts, indexed ? &listing : nullptr);
    if (rows.empty()) return -1;
    if (!c.dialogs) return -2;
    int chosenLineage = person->sb_yxid;
    const int chosen = c.dialogs->ChooseFatherLineage(c, rows, *person, &chosenLineage);
    if (chosen == 0) return -2;
    person->sb_yxid = chosenLineage;
    return chosen;
}

// ---- the engine's steps ----------------------------------------------------------

int GenealogyTextEngine::PickFatherCandidate(const LinkingContext& c, PersonRecord* person, int volumeA, int volumeB) {
    // Returns the father's id, 0 to stop, or -1 when nobody was found and FindFather should offer
    // a free choice. For an id it has already settled honorific and relation.
    std::vector<FatherCandidate> rows;
    int id = FindPersonCandidates(c, person, rows, person->sb_yxid, 0, true, volumeA, volumeB);
    if (id == -2) return 0;
    if (id == -1) return -1;
    if (id == 0) {
        id = c.dialogs ? c.dialogs->BindSameName(c, rows, *person) : 0;
        if (id == 0) return 0;
    }
    SyncHonorificSuffixes(c, id, person->sb_fu, person->sb_min);
    // The step before may have put a marker letter on the child's name. The father's lists are
    // searched without it, so it is stripped first.
    m_code = ResolveRelationFromFather(c, id, WithoutMarker(Wide(person->sb_min)).c_str(), &person->sb_bei);
    return m_code != 0 ? 0 : id;
}

// The flags tell which steps are still due: none for a father from PickFatherCandidate, both for
// one chosen in the dialog, and only the relation for an id given from outside. The rank check
// comes last because it depends on the resolved code.
bool GenealogyTextEngine::SettleChosenFather(const LinkingContext& c, PersonRecord* person, int fatherId, bool sync,
                                             bool resolve) {
    if (sync) SyncHonorificSuffixes(c, fatherId, person->sb_fu, person->sb_min);
    if (resolve) {
        m_code = ResolveRelationFromFather(c, fatherId, WithoutMarker(Wide(person->sb_min)).c_str(), &person->sb_bei);
        if (m_code != 0) return false;
    }
    short code = person->sb_bei;
    if (!CheckSiblingRank(c, fatherId, ToKString(WithoutMarker(Wide(person->sb_min))), &code)) return false;
    person->sb_bei = code;
    return true;
}

// generation is the child's, or -1 when unknown; g is the father's, found by subtracting step.
// With a fatherId the search is skipped and the father's list is checked directly. Without one, a
// recent summary entry is tried first, then the candidates, then the free choice.
bool GenealogyTextEngine::FindFather(const LinkingContext& c, PersonRecord* person, int fatherId, int volumeA,
                                     int volumeB, int generation) {
    const int step = RelationGenerationStep(person->sb_bei);
    const int g = generation != -1 ? generation - step : -1;
    const std::wstring table = c.Table();
    if (fatherId != -1) {
        if (!CheckFatherLineage(c, person->sb_yxid, fatherId, step)) return false;
        BoundQuery q(*c.db, L"SELECT %s FROM %s WHERE sb_id=?1%s", FatherListColumns(person->sb_bei).c_str(),
                     table.c_str(), g != -1 ? (L" AND sb_shi=" + std::to_wstring(g)).c_str() : L"");
        q.Bind(1, fatherId);
        if (!q.Next()) return Fail(kErrChildNotListed);
        const std::wstring list = q.Text(0);
        std::wstring name = Wide(person->sb_min);
        if (list.empty()) {
            // A father who lists no child of that kind: linked as he is.
            EncodeAskingSeam(c, person->sb_min);
            return Link(c, person, fatherId, step);
        }
        {
            Pattern p(ListSearchPattern(name, person->sb_bei));
            int s = 0, e = 0;
            if (!p.Find(list, 0, &s, &e)) {
                if (!c.dialogs || !c.dialogs->RenameChild(c, fatherId, person)) return false;
            } else if (EndsInHonorific(name) && e - s >= 2) {
                const std::wstring entry = list.substr(s + 1, e - s - 2);
                const wchar_t last = entry.empty() ? 0 : entry.back();
                const bool entryHonorific = last == L'公' || last == L'祖';
                // The final honorific is marked when the list has the name without it. For 文公公
                // against an entry 文公, the entry's 公 is part of the name, so again only the last
                // character is marked.
                if (!entryHonorific || (NameCharacters(name).size() > 2 && name[name.size() - 2] == last)) {
                    name.back() = name.back() == L'公' ? L'G' : L'Z';
                    person->sb_min = ToKString(name);
                }
            }
        }
        if (!SettleChosenFather(c, person, fatherId, false, true)) return false;
        return Link(c, person, fatherId, step);
    }

    const std::wstring father = Wide(person->sb_fu);
    const std::wstring base = HonorificBase(father);
    // A summary entry entered just before: the newest record of that name.
    const auto summaryNamed = [&](const std::wstring& name) { return c.batch->HasSummaryEntryName(name); };
    // During an import the batch knows the names of summary entries, and the query is skipped when
    // no form of the father's name is among them. Without a batch it is run each time.
    if (!c.batch || summaryNamed(father) || summaryNamed(base) || summaryNamed(base + L"G") ||
        summaryNamed(base + L"Z")) {
        BoundQuery q(*c.db,
                     L"SELECT sb_id, sb_shi, sb_bx, sb_yxid FROM %s WHERE sb_min IN (?1,?2,?3,?4)%s "
                     L"ORDER BY +sb_id DESC LIMIT 1",
                     table.c_str(), g != -1 ? (L" AND +sb_shi=" + std::to_wstring(g)).c_str() : L"");
        q.Bind(1, father).Bind(2, base).Bind(3, base + L"G").Bind(4, base + L"Z");
        if (q.Next() && q.Int(2) != 0) {
            const int id = q.Int(0), w = q.Int(1), yx = q.Int(3);
            // The entry counts as recent while no record with a higher id stands in its generation
            // or an earlier one; such a record means that the text has moved on to another branch.
            const bool newest = c.db->QueryIntF(
                                    L"SELECT COUNT(*) FROM (SELECT 1 FROM %s WHERE sb_id>%d AND sb_shi<=%d "
                                    L"LIMIT 1)",
                                    table.c_str(), id, w) == 0;
            bool accept = false;
            const int m = c.oldBookGenerationsPerLineage;
            const auto lineageStart = [&](int lineage) {
                return c.db->QueryIntF(L"SELECT sx_shi FROM [tblYuanXi] WHERE sx_id=%d", lineage);
            };
            if (newest) {
                // With a known lineage the entry must belong to it or close a block of it: for a
                // start of 6 and m = 5, generation 10 gives 4, the last place.
                if (person->sb_yxid != -1) {
                    // M of 0: the old lineage is one block, never in its last generation.
                    accept = yx == person->sb_yxid ||
                             (c.hasOldLineages && m > 0 && (w - lineageStart(person->sb_yxid)) % m == m - 1);
                } else if (!c.hasOldLineages) {
                    accept = true;
                } else {
                    // With an unknown lineage the entry must not be last in its block, as its
                    // children would then start another one. For a start of 6 and m = 5,
                    // generation 9 passes and 10 does not. The person then takes over the father's
                    // lineage.
                    accept = m == 0 || (w - lineageStart(yx)) % m < m - 1;
                    if (accept) person->sb_yxid = yx;
                }
            }
            if (accept) return Link(c, person, id, step);
        }
    }
    // FindPersonCandidates derives the father's generation from this field, so it must be set
    // before the search.
    if (g != -1) person->sb_shi = static_cast<std::int16_t>(g + step);
    const int picked = PickFatherCandidate(c, person, volumeA, volumeB);
    if (picked == 0) return false;
    if (picked == -1) {
        const int chosen = c.dialogs ? c.dialogs->ChooseFather(c, *person, volumeA, volumeB, g) : 0;
        if (chosen == 0) return false;
        // The lineage is checked first because settling can write to the father's lists and ask
        // about the rank, which would be in vain for a father out of range.
        if (!CheckFatherLineage(c, person->sb_yxid, chosen, step) || !SettleChosenFather(c, person, chosen, true, true))
            return false;
        return Link(c, person, chosen, step);
    }
    if (!CheckFatherLineage(c, person->sb_yxid, picked, step) || !SettleChosenFather(c, person, picked, false, false))
        return false;
    return Link(c, person, picked, step);
}

// Changes only the record; saving it is left to the caller. The generation is taken from the
// father's row and replaces whatever the record held.
bool GenealogyTextEngine::Link(const LinkingContext& c, PersonRecord* person, int fatherId, int step) {
    BoundQuery q(*c.db, L"SELECT sb_shi, sb_min FROM %s WHERE sb_id=?1", c.Table().c_str());
    q.Bind(1, fatherId);
    if (!q.Next()) return Fail(kErrChildNotListed);
    person->sb_fuid = fatherId;
    person->sb_shi = static_cast<std::int16_t>(q.Int(0) + step);
    const std::wstring stored = q.Text(1);
    const std::wstring given = Wide(person->sb_fu);
    // The stored name replaces the given one, and its own marker wins. Otherwise a marker on the
    // given name is carried over: stored 文 and given 文Z become 文Z.
    if (!stored.empty() && (stored.back() == L'G' || stored.back() == L'Z'))
        person->sb_fu = ToKString(stored);
    else if (!given.empty() && (given.back() == L'G' || given.back() == L'Z'))
        person->sb_fu = ToKString(stored + given.back());
    else
        person->sb_fu = ToKString(stored);
    return true;
}

// Returns false when the row cannot be read, and out is then left untouched.
bool ReadStoredPerson(const LinkingContext& c, int personId, PersonRecord* out) {
    KRecordset rs(c.db);
    if (!rs.OpenF(L"SELECT * FROM %s WHERE sb_id=%d", c.Table().c_str(), personId) || rs.IsEOF()) return false;
    PersonReadContext read;
    read.db = c.db;
    read.table = c.table;
    read.familyTreeMode = c.familyTreeMode;
    ReadPersonFields(rs, out, read);
    return true;
}

std::vector<int> SubtreeIds(const LinkingContext& c, int personId) {
    std::vector<int> ids = {personId};
    BoundQuery children(*c.db, L"SELECT sb_id FROM %s WHERE sb_fuid=?1", c.Table().c_str());
    std::set<int> seen = {personId};
    // The list grows while it is walked, generation by generation, so it is indexed rather than
    // iterated. seen keeps a loop in the father links from running forever. The person himself is
    // the first entry.
    for (size_t i = 0; i < ids.size(); ++i) {
        children.Reset();
        children.Bind(1, ids[i]);
        while (children.Next())
            if (seen.insert(children.Int(0)).second) ids.push_back(children.Int(0));
    }
    return ids;
}

int CorrectPersonLineage(const LinkingContext& c, int personId) {
    PersonRecord person;
    if (!ReadStoredPerson(c, personId, &person)) return 0;
    std::vector<FatherCandidate> rows;
    // The present father is excluded and no lineage is given, so rows holds the other possible
    // fathers. Even a single one is not linked here; the dialog decides.
    const int found = FindPersonCandidates(c, &person, rows, -1, person.sb_fuid, true, 0, 0);
    if (found == -1) {
        if (c.dialogs)
            c.dialogs->Warn(
                L"通过分析系统数据库，发现与之相关的资料只有一条！\n\n世系不可能发现问题，不需要进行修正！"
                L"\n\n\n\n如果您确定世系有问题，请先修正其父辈的资料！");
        return 0;
    }
    // The person's own descendants would make him his own ancestor.
    const std::vector<int> subtree = SubtreeIds(c, personId);
    const std::set<int> own(subtree.begin(), subtree.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const FatherCandidate& r) { return own.count(r.id) > 0; }),
               rows.end());
    if (!c.dialogs) return 0;
    // Removing descendants can empty a list that was not empty before, so this needs a message of
    // its own, different from the one for no match at all.
    if (rows.empty()) {
        c.dialogs->Warn(L"与之相关的资料都是该人自己的后代，不能作为他的父辈！\n\n世系没有修正。");
        return 0;
    }
    return c.dialogs->CorrectLineage(c, rows, person);
}

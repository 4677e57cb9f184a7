/*
 * Repeats a change of a person's name, or of the child names in a record, in the other rows that
 * store it. CollectChildLists reduces a record to texts that can be compared, CheckChildListChange
 * judges old names against new ones without writing, and UpdateChildrenFromLists renames the child
 * records, derives their codes from the lists and sorts them. PropagateRename starts from the
 * person instead, going up to the father's list and down to the children. The steps share no state
 * besides the database, so a rename must be written before a later step can look the child up by
 * the new name.
 */
#include "lineage/RecordCarryOver.h"

#include "framework/KDatabase.h"
#include "framework/KSystem.h"
#include "lineage/PersonDeletion.h"
#include "textengine/LinkingContext.h"
#include "textengine/RelationCodes.h"
#include "textengine/BoundQuery.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <utility>

// The header's extern declarations, seen first, give these three constants external linkage; a
// const at namespace scope would otherwise stay local to this source file.
const wchar_t kOneChildAtATimeMessage[] = L"每次只允许修改一个子女的信息！";
const wchar_t kAddRemoveOrRenameMessage[] = L"不允许同时添加、删除或修改子女信息！";
const wchar_t kChildBoundToRecordMessage[] = L"您要删除的名字已经有记录与之绑定了，不能进行删除！";

namespace {

const wchar_t kRenameFailedMessage[] = L"谱名修改失败，请从其父辈中的谱文修改或稍候再试！";

// One children list of the signature: its column, its letter and how its
// children are coded.
struct ListSlot {
    const wchar_t* column;
    // Kept in lower case; CollectChildLists derives the upper-case form that stands for an empty
    // list.
    wchar_t letter;
};

// The 32 lists in signature order: sons' and daughters' lists alternately,
// then the special lists.
std::vector<std::pair<const KString*, ListSlot>> SignatureLists(const PersonRecord& r) {
    static const wchar_t* const kSons[6] = {L"sb_zi1", L"sb_zi2", L"sb_zi3", L"sb_zi4", L"sb_zi5", L"sb_zi6"};
    static const wchar_t* const kDaughters[6] = {L"sb_nv1", L"sb_nv2", L"sb_nv3", L"sb_nv4", L"sb_nv5", L"sb_nv6"};
    std::vector<std::pair<const KString*, ListSlot>> lists;
    for (int i = 0; i < 6; ++i) {
        lists.push_back({&r.sb_zi[i], {kSons[i], L'a'}});
        lists.push_back({&r.sb_nv[i], {kDaughters[i], L'b'}});
    }
    // The order here fixes each list's place both in the signature and in the joined names, so
    // moving an entry changes both texts.
    const std::pair<const KString*, ListSlot> special[] = {
        {&r.sb_sizi1, {L"sb_sizi1", L'c'}},       {&r.sb_tiaozi1, {L"sb_tiaozi1", L'd'}},
        {&r.sb_sisun1, {L"sb_sisun1", L'e'}},     {&r.s_tiaosun1, {L"s_tiaosun1", L'f'}},
        {&r.sb_sizi2, {L"sb_sizi2", L'g'}},       {&r.sb_sinv, {L"sb_sinv", L'h'}},
        {&r.sb_yangzi, {L"sb_yangzi", L'i'}},     {&r.sb_yangnv, {L"sb_yangnv", L'j'}},
        {&r.sb_tiaozi2, {L"sb_tiaozi2", L'k'}},   {&r.sb_tiaonv, {L"sb_tiaonv", L'l'}},
        {&r.sb_aizi, {L"sb_aizi", L'm'}},         {&r.sb_ainv, {L"sb_ainv", L'n'}},
        {&r.sb_jizi, {L"sb_jizi", L'o'}},         {&r.sb_jinv, {L"sb_jinv", L'p'}},
        {&r.sb_zhuizi, {L"sb_zhuizi", L'q'}},     {&r.sb_sisun2, {L"sb_sisun2", L'r'}},
        {&r.sb_tiaosun2, {L"sb_tiaosun2", L's'}}, {&r.sb_sicunsun, {L"sb_sicunsun", L't'}},
        {&r.sb_yizi, {L"sb_yizi", L'u'}},         {&r.sb_mizi, {L"sb_mizi", L'v'}},
    };
    for (const auto& s : special) lists.push_back(s);
    return lists;
}

// Lists are written with a slash at both ends. From the second non-empty list on, the leading
// slash is dropped so that separators do not double: "/a/b/" and "/c/" give "/a/b/c/".
void AppendList(KString& joined, const KString& list) {
    if (joined.IsEmpty())
        joined += list;
    else if (!list.IsEmpty())
        joined += list.GetString() + 1;
}

// The columns of the father's row that may name a child of the relation code.
std::vector<const wchar_t*> FatherListColumns(int code, bool* daughters) {
    *daughters = false;
    struct Special {
        int code;
        const wchar_t* column;
    };
    // These exact codes must be tested before the ranges below: 97 lies inside 0-99 and 197 inside
    // 100-199, and both would otherwise be searched for in the ordinary sons' or daughters'
    // columns.
    static const Special kSpecial[] = {
        {97, L"sb_sizi2"},   {96, L"sb_tiaozi2"},  {98, L"sb_yangzi"},     {94, L"sb_aizi"},   {95, L"sb_jizi"},
        {90, L"sb_yizi"},    {89, L"sb_mizi"},     {93, L"sb_zhuizi"},     {92, L"sb_sisun2"}, {91, L"sb_tiaosun2"},
        {197, L"sb_sinv"},   {196, L"sb_tiaonv"},  {198, L"sb_yangnv"},    {194, L"sb_ainv"},  {195, L"sb_jinv"},
        {1000, L"sb_sizi1"}, {3000, L"sb_sisun1"}, {5000, L"sb_sicunsun"},
    };
    for (const Special& s : kSpecial)
        if (s.code == code) return {s.column};
    if (code >= 2000 && code <= 2099) return {L"sb_tiaozi1"};
    if (code >= 4000 && code <= 4099) return {L"s_tiaosun1"};
    // The code of an ordinary son holds his place but not his column, so the caller has to try all
    // six.
    if ((code >= 0 && code <= 99) || code >= 20000)
        return {L"sb_zi1", L"sb_zi2", L"sb_zi3", L"sb_zi4", L"sb_zi5", L"sb_zi6"};
    if (code >= 100 && code <= 199) {
        *daughters = true;
        return {L"sb_nv1", L"sb_nv2", L"sb_nv3", L"sb_nv4", L"sb_nv5", L"sb_nv6"};
    }
    // An unknown code gives no column, and PropagateRename then leaves the father's row untouched.
    return {};
}

// The position of "/" + name in list followed by one character of the set, or npos.
size_t FindListedName(const std::wstring& list, const std::wstring& name, const wchar_t* followers) {
    const std::wstring needle = L"/" + name;
    for (size_t at = list.find(needle); at != std::wstring::npos; at = list.find(needle, at + 1)) {
        const size_t next = at + needle.size();
        // The character after the name must be one that can end it: with "/" and "（" as followers,
        // "ab" is passed over in "/abc/" but found in "/ab/" and "/ab（x）/".
        if (next < list.size() && std::wcschr(followers, list[next])) return at;
    }
    return std::wstring::npos;
}

std::wstring Unmarked(const KString& name) {
    KString plain;
    return Wide(StripHonorificSuffix(plain, name));
}

// Renames the lineages founded at the person, unless the old-lineage
// arrangement keeps its own names.
bool RenameLineages(const LinkingContext& c, int personId, const std::wstring& from, const std::wstring& to) {
    // Having nothing to rename counts as success, because callers treat false as a failed
    // statement.
    if (c.UsesOldLineageColumn() || from.empty() || from == to) return true;
    // replace works on substrings, so the old name is exchanged wherever it stands inside a longer
    // lineage name.
    BoundQuery q(*c.db, L"UPDATE [tblShiXi] SET sx_name=replace(sx_name,?1,?2) WHERE sx_yi=%d OR sx_zhi=%d", personId,
                 personId);
    return q.Bind(1, from).Bind(2, to).Run();
}

// The first child of the person whose sb_min is name with any run of G and Z
// after it; -1 when none.
int FindChildNamed(const LinkingContext& c, int personId, const std::wstring& name, KString* storedName) {
    // The print order decides between children of the same name: the one printed first is taken.
    BoundQuery q(*c.db, L"SELECT sb_id,sb_min FROM %s WHERE sb_fuid=%d ORDER BY sb_prnord", c.Table().c_str(),
                 personId);
    while (q.Next()) {
        const std::wstring stored = q.Text(1);
        if (stored.compare(0, name.size(), name) != 0) continue;
        // Only stored marks may follow the name: "ab" matches "ab" and "abG", but not "abc".
        if (stored.find_first_not_of(L"GZ", name.size()) != std::wstring::npos) continue;
        if (storedName) *storedName = ToKString(stored);
        return q.Int(0);
    }
    return -1;
}

// Empty names are skipped because FindChildNamed would match them with a child whose stored name
// is empty or consists of marks alone.
bool AnyChildNamed(const LinkingContext& c, int personId, const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names)
        if (!name.empty() && FindChildNamed(c, personId, name, nullptr) > 0) return true;
    return false;
}

// Removes name + "/" where it follows a "/" (one whole name of the list).
bool RemoveListedName(std::wstring& list, const std::wstring& name) {
    const std::wstring needle = L"/" + name + L"/";
    const size_t at = list.find(needle);
    if (at == std::wstring::npos) return false;
    // The slash before the name stays and serves the next entry: "/a/b/c/" without b becomes
    // "/a/c/".
    list.erase(at + 1, name.size() + 1);
    return true;
}

}  // namespace

void CollectChildLists(const PersonRecord& record, ChildLists& out) {
    out = ChildLists{};
    for (int i = 0; i < 6; ++i) {
        AppendList(out.sons, record.sb_zi[i]);
        AppendList(out.daughters, record.sb_nv[i]);
    }
    // The six sons' lists share one letter, and so do the daughters' lists, so it is the position
    // that tells them apart. With only sb_zi1 filled the signature begins "aBAB"; with only sb_zi2
    // filled it begins "ABaB".
    for (const auto& [list, slot] : SignatureLists(record)) {
        out.names += *list;
        out.signature += list->IsEmpty() ? static_cast<wchar_t>(slot.letter - L'a' + L'A') : slot.letter;
    }
    std::wstring names = Wide(out.names);
    // The lists were joined with both their slashes, so each seam between two filled lists holds a
    // double one.
    ReplaceAllOf(names, L"//", L"/");
    // Notes run from "（" up to the next "/": the name stays, the note goes.
    for (size_t open = names.find(L'（'); open != std::wstring::npos; open = names.find(L'（', open)) {
        const size_t slash = names.find(L'/', open);
        if (slash == std::wstring::npos) break;
        names.erase(open, slash - open);
    }
    out.names = ToKString(names);
}

bool PropagateRename(const LinkingContext& c, PersonRecord& person, const KString& oldStoredName, KString& newName) {
    const std::wstring table = c.Table();
    const std::wstring oldPlain = Unmarked(oldStoredName);
    // Without a father, or in the first generation, there is no list to rewrite and only the
    // person's own row, the children and the lineages are updated.
    if (person.sb_fuid != -1 && person.sb_shi > 1) {
        bool daughters = false;
        const std::vector<const wchar_t*> columns = FatherListColumns(person.sb_bei, &daughters);
        // This is a set of single characters, not a pattern. A daughter's name may be followed
        // directly by more kinds of text than a son's.
        const wchar_t* followers = daughters ? L"(适|盟嫁)（/" : L"（/";
        for (const wchar_t* column : columns) {
            BoundQuery read(*c.db, L"SELECT %s FROM %s WHERE sb_id=%d", column, table.c_str(), person.sb_fuid);
            if (!read.Next()) break;  // no father row: nothing to rewrite
            std::wstring list = read.Text(0);
            const size_t at = FindListedName(list, oldPlain, followers);
            // The name is not in this column, so the next one is tried; the first column that
            // holds it is the only one rewritten.
            if (at == std::wstring::npos) continue;
            if (oldPlain != Wide(newName)) {
                const int n = newName.GetLength();
                const wchar_t last = n > 0 ? newName.GetAt(n - 1) : 0;
                const int matched = static_cast<int>(oldPlain.size());
                // A new name ending in 公 or 祖 is stored with a mark instead. If it differs from
                // the old name at most in that last character, the mark is set directly: oldPlain
                // 甲祖 and newName 甲公 give 甲G. Other names with such an ending go through
                // EncodeHonorificSuffix.
                if ((last == L'公' || last == L'祖') && n == matched &&
                    Wide(newName).compare(0, n - 1, oldPlain, 0, n - 1) == 0)
                    newName.SetAt(n - 1, last == L'公' ? L'G' : L'Z');
                else if (last == L'公' || last == L'祖')
                    EncodeHonorificSuffix(newName);
            }
            // The list takes the name without its mark. at points to the slash, so the replacement
            // starts one further on, and a note behind the name is kept.
            list.replace(at + 1, oldPlain.size(), Unmarked(newName));
            BoundQuery write(*c.db, L"UPDATE %s SET %s=?1 WHERE sb_id=%d", table.c_str(), column, person.sb_fuid);
            if (!write.Bind(1, list).Run()) {
                AppMessageBox(kRenameFailedMessage, MB_OK | MB_ICONEXCLAMATION);
                return false;
            }
            break;
        }
    }
    // These statements must follow the father's list step, because that step may have put the mark
    // into newName, and sb_min and sb_fu store the marked form.
    BoundQuery self(*c.db, L"UPDATE %s SET sb_min=?1 WHERE sb_id=%d", table.c_str(), person.sb_id);
    BoundQuery children(*c.db, L"UPDATE %s SET sb_fu=?1 WHERE sb_fuid=%d", table.c_str(), person.sb_id);
    // The first failure stops the chain, while the father's row may already be changed; the caller
    // has to undo that as well.
    return self.Bind(1, Wide(newName)).Run() && children.Bind(1, Wide(newName)).Run() &&
           RenameLineages(c, person.sb_id, oldPlain, Unmarked(newName));
}

bool CheckChildListChange(const LinkingContext& c, int personId, const KString& oldNames, const KString& newNames) {
    if (oldNames == newNames) return true;
    const std::vector<std::wstring> oldList = ListNames(oldNames), newList = ListNames(newNames);
    std::wstring oldCopy = Wide(oldNames);
    // With equal counts, the names left in oldCopy are those the new text no longer has. Changing
    // "/a/b/c/" to "/x/b/y/" leaves a and c, which is refused if either has a child record. A pure
    // reordering leaves none.
    if (oldList.size() == newList.size()) {
        for (const std::wstring& name : newList)
            while (RemoveListedName(oldCopy, name)) {}
        const std::vector<std::wstring> left = ListNames(oldCopy);
        // One vanished name can be paired with its successor by RenameChildrenFromLists, so it
        // passes whether or not a record exists.
        if (left.size() <= 1) return true;
        if (AnyChildNamed(c, personId, left)) {
            AppMessageBox(kOneChildAtATimeMessage, MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        return true;
    }
    std::wstring newCopy = Wide(newNames);
    // Here names cancel one for one, so a duplicate removed from the text remains visible in
    // oldLeft.
    for (const std::wstring& name : newList)
        if (RemoveListedName(oldCopy, name)) RemoveListedName(newCopy, name);
    const std::vector<std::wstring> oldLeft = ListNames(oldCopy), newLeft = ListNames(newCopy);
    // Nothing old is missing, so this is a pure addition and cannot orphan a record.
    if (oldLeft.empty()) return true;
    // Names both vanished and appeared while the count changed, as from "/a/b/" to "/x/", so it
    // cannot be told which was renamed. This is refused even when no child record exists.
    if (!newLeft.empty()) {
        AppMessageBox(kAddRemoveOrRenameMessage, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (AnyChildNamed(c, personId, oldLeft)) {
        AppMessageBox(kChildBoundToRecordMessage, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

int RenameChildrenFromLists(const LinkingContext& c, int personId, const KString& oldNames, const KString& newNames,
                            bool* ok) {
    if (oldNames == newNames) return 0;
    std::vector<std::wstring> before = ListNames(oldNames);
    const std::vector<std::wstring> after = ListNames(newNames);
    // Names were added or removed, so they cannot be paired by position. Nothing is renamed, but 1
    // still makes the caller derive the codes again.
    if (before.size() != after.size()) return 1;
    // A name that only moved to another place is exchanged, not renamed.
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        const std::wstring held = before[i];
        // The old name that already equals after[i] is swapped into place i. From a, b to b, c the
        // old list becomes b, a, which leaves the single rename a to c; renaming by position would
        // first turn a into b and produce two children called b.
        for (size_t j = 0; j < before.size(); ++j) {
            if (j == i || before[j] != after[i]) continue;
            before[i] = after[i];
            before[j] = held;
        }
    }
    const std::wstring table = c.Table();
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i] || before[i].empty()) continue;
        KString stored;
        const int child = FindChildNamed(c, personId, before[i], &stored);
        // A name without a child record exists only in the list text, so there is nothing to carry
        // over.
        if (child <= 0) continue;
        std::wstring renamed = Wide(stored);
        // Replacing inside the stored name keeps its mark: stored "aG" with a renamed to b becomes
        // "bG".
        ReplaceAllOf(renamed, before[i], after[i]);
        BoundQuery self(*c.db, L"UPDATE %s SET sb_min=?1 WHERE sb_id=%d", table.c_str(), child);
        BoundQuery grandchildren(*c.db, L"UPDATE %s SET sb_fu=replace(sb_fu,?1,?2) WHERE sb_fuid=%d", table.c_str(),
                                 child);
        // A failure is noted in ok and the remaining names are still processed; ok is never set
        // back to true here.
        if (!self.Bind(1, renamed).Run() || !grandchildren.Bind(1, before[i]).Bind(2, after[i]).Run() ||
            !RenameLineages(c, child, before[i], after[i]))
            *ok = false;
    }
    return 1;
}

bool RenumberChildRelations(const LinkingContext& c, int personId, const KString& list, int baseCode, bool single,
                            bool keepTiaoVariants, int noteMode) {
    const std::vector<std::wstring> names = ListNames(list);
    const std::wstring table = c.Table();
    bool ok = true;
    for (size_t i = 0; i < names.size(); ++i) {
        std::wstring name = names[i];
        // A name without a note is kept whole, since find then returns npos and substr takes
        // everything.
        if (noteMode == 1) name = name.substr(0, name.find(L'（'));
        if (noteMode == 2) name = name.substr(0, name.find_first_of(L"（适盟嫁许"));
        if (name.empty()) continue;
        // Places count from 1, and a skipped empty name still uses up its place. With base 100, an
        // only daughter gets 100, while three get 101, 102 and 103.
        const int code = single || names.size() == 1 ? baseCode : baseCode + static_cast<int>(i) + 1;
        // The name from the list carries no mark, so the stored name is also tried with one G or
        // Z. With keepTiaoVariants, a child already coded 2000-2099 keeps that code.
        BoundQuery q(*c.db,
                     L"UPDATE %s SET sb_bei=%d WHERE sb_fuid=%d AND (sb_min=?1 OR sb_min=?1||'G' OR sb_min=?1||'Z')%s",
                     table.c_str(), code, personId, keepTiaoVariants ? L" AND (sb_bei<2000 OR sb_bei>2099)" : L"");
        // Run stands before ok so that the statement is executed even after an earlier one failed.
        ok = q.Bind(1, name).Run() && ok;
    }
    return ok;
}

bool UpdateChildrenFromLists(const LinkingContext& c, int personId, const ChildLists& before, const ChildLists& after,
                             const PersonRecord& r) {
    bool ok = true;
    // Renaming comes first because RenumberChildRelations finds the children by their new names.
    const int renamed = RenameChildrenFromLists(c, personId, before.names, after.names, &ok);
    // The signature catches a name that moved between lists while the joined text stayed the same.
    // An only child moved from sb_zi1 to sb_yangzi leaves "/a/" unchanged, but its code must go
    // from 0 to 98.
    if (renamed == 0 && before.signature == after.signature) return ok;
    struct Coded {
        const KString* list;
        int code;
        bool keepTiao;
    };
    // These lists are read from r but the sons and daughters from after, so both must describe the
    // same record. The codes are the counterpart of FatherListColumns and must be changed together
    // with it.
    const Coded special[] = {
        {&r.sb_sizi1, 1000, false},   {&r.sb_tiaozi1, 2000, true},   {&r.sb_sisun1, 3000, false},
        {&r.s_tiaosun1, 4000, false}, {&r.sb_sizi2, 97, false},      {&r.sb_sinv, 197, false},
        {&r.sb_yangzi, 98, false},    {&r.sb_yangnv, 198, false},    {&r.sb_tiaozi2, 96, false},
        {&r.sb_tiaonv, 196, false},   {&r.sb_aizi, 94, false},       {&r.sb_yizi, 90, false},
        {&r.sb_mizi, 89, false},      {&r.sb_ainv, 194, false},      {&r.sb_jizi, 95, false},
        {&r.sb_jinv, 195, false},     {&r.sb_zhuizi, 93, false},     {&r.sb_sisun2, 92, false},
        {&r.sb_tiaosun2, 91, false},  {&r.sb_sicunsun, 5000, false},
    };
    ok = RenumberChildRelations(c, personId, after.sons, 0, false, false, 1) && ok;
    ok = RenumberChildRelations(c, personId, after.daughters, 100, false, false, 2) && ok;
    // The special lists run last, so a name that also stands in an ordinary list ends up with the
    // special code.
    for (const Coded& s : special) ok = RenumberChildRelations(c, personId, *s.list, s.code, true, s.keepTiao, 0) && ok;
    if (renamed == 0) return ok;
    // The children's print order follows their codes. Each child is moved with
    // his descendants, so the order stays depth-first.
    const std::wstring table = c.Table();
    // byCode is the wanted order and byOrder the present one, both over the same children.
    std::vector<int> byCode, byOrder;
    {
        BoundQuery a(*c.db, L"SELECT sb_id FROM %s WHERE sb_fuid=%d ORDER BY sb_bei", table.c_str(), personId);
        while (a.Next()) byCode.push_back(a.Int(0));
        BoundQuery b(*c.db, L"SELECT sb_id FROM %s WHERE sb_fuid=%d ORDER BY sb_prnord", table.c_str(), personId);
        while (b.Next()) byOrder.push_back(b.Int(0));
        if (!a.Ok() || !b.Ok() || byCode.size() != byOrder.size()) return false;
    }
    // Places before i are settled. For wanted 7, 5, 6 and present 5, 6, 7, child 7 moves to the
    // place of 5 and the rest already fits.
    for (size_t i = 0; i < byCode.size(); ++i) {
        if (byCode[i] == byOrder[i]) continue;
        // The target is read anew each time because every move shifts print orders.
        const int target = c.db->QueryIntF(L"SELECT sb_prnord FROM %s WHERE sb_id=%d", table.c_str(), byOrder[i]);
        if (target <= 0 || !MoveSubtreePrintOrder(c, byCode[i], target)) return false;
        // The same move is repeated in byOrder, so that later comparisons match the database.
        byOrder.erase(std::find(byOrder.begin() + static_cast<long>(i), byOrder.end(), byCode[i]));
        byOrder.insert(byOrder.begin() + static_cast<long>(i), byCode[i]);
    }
    return ok;
}

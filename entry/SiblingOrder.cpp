/*
 * Numbers the persons of one generation and stores each one's number and text in the person table;
 * it also formats packed dates and reads the settings the numbering needs. ComputeSiblingOrder
 * resets the generation, loads it and then either counts in print order or lets NumberByBirthDates
 * work from the dates, with OrderTree holding the numbers while they still move. A person's own 行
 * is kept as his text; an automatic text is the generation's poem character followed by the
 * number. Everything runs in one transaction unit, so the orders change together or not at all.
 */
#include "entry/SiblingOrder.h"

#include "entry/EntryResources.h"
#include "framework/KBusyWnd.h"
#include "framework/KDatabase.h"
#include "framework/KRecordset.h"
#include "framework/KStatement.h"
#include "framework/KSystem.h"
#include "framework/KTransaction.h"
#include "settings/LayoutSettings.h"
#include "textengine/ChineseNumerals.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <map>
#include <random>
#include <vector>

// ---- dates -------------------------------------------------------------------------

std::wstring FormatPackedDate(PackedDate date) {
    if (date <= 0) return std::wstring();
    static const wchar_t* const kMonths[] = {L"正", L"二", L"三", L"四", L"五",   L"六",
                                             L"七", L"八", L"九", L"十", L"十一", L"十二"};
    static const wchar_t* const kDays[] = {L"初一",   L"初二",   L"初三",   L"初四",   L"初五",   L"初六",   L"初七",
                                           L"初八",   L"初九",   L"初十",   L"十一",   L"十二",   L"十三",   L"十四",
                                           L"十五",   L"十六",   L"十七",   L"十八",   L"十九",   L"二十",   L"二十一",
                                           L"二十二", L"二十三", L"二十四", L"二十五", L"二十六", L"二十七", L"二十八",
                                           L"二十九", L"三十",   L"三十一"};
    static const wchar_t kHours[] = L"子丑寅卯辰巳午未申酉戌亥";
    const UnpackedDate d = UnpackDate(date);
    std::wstring out = L"公元";
    if (d.year < 1) out += L"前";
    wchar_t digits[8];
    NumberToChinese(d.year < 1 ? -d.year : d.year, digits, false);
    out += digits;
    out += L"年";
    // Odd codes are ordinary months, even ones the leap month that follows: 3 gives 二月 and 4 gives
    // 闰二月. Code 0 gives month 0, which is shown as a blank.
    const int month = (d.monthCode + 1) / 2;
    if (month >= 1 && month <= 12) {
        if (d.monthCode % 2 == 0) out += L"闰";
        out += kMonths[month - 1];
    } else {
        out += L"\u3000";
    }
    out += L"月";
    if (d.day >= 1 && d.day <= 31)
        out += kDays[d.day - 1];
    else
        out += L"\u3000";
    out += L"日";
    out += d.hour >= 1 && d.hour <= 12 ? kHours[d.hour - 1] : L'\u3000';
    out += L"时";
    return out;
}

KString& FormatPackedDate(KString& out, PackedDate date) {
    const std::wstring text = FormatPackedDate(date);
    out = KString(text.c_str(), static_cast<int>(text.size()));
    return out;
}

// ---- the context -------------------------------------------------------------------

SiblingOrderContext SiblingOrderContext::Read(KDatabase& db, const wchar_t* table, const LayoutSettings& settings) {
    SiblingOrderContext c;
    // Only the address is kept: the database must outlive the context.
    c.db = &db;
    if (table && *table) c.table = table;
    KRecordset rs(&db);
    if (rs.Open(L"SELECT [行辈],[起始世数] FROM [config]") && !rs.IsEOF()) {
        const wchar_t* poem = rs.GetText(0);
        c.generationPoem = poem ? poem : L"";
        c.firstGeneration = rs.GetInt(1, 1);
    }
    c.suGenerationAtTop = settings.Get(layout::kSuGenerationAtTop);
    c.suOrderBySeniority = settings.Get(layout::kSuOrderBySeniority);
    return c;
}

std::wstring GenerationPoemCharacter(const SiblingOrderContext& c, int generation) {
    // With a first generation of 1, generation 3 has index 2, the poem's third character.
    const int index = generation - c.firstGeneration;
    if (index < 0) return std::wstring();
    const std::wstring& poem = c.generationPoem;
    size_t at = 0;
    // Steps by whole characters: a surrogate pair takes two units, so the index cannot serve as an
    // offset.
    for (int i = 0; i < index && at < poem.size(); ++i)
        at += (poem[at] >= 0xD800 && poem[at] <= 0xDBFF && at + 1 < poem.size()) ? 2 : 1;
    // An ideographic space in the poem gives its generation no character, just as the poem's end
    // does.
    if (at >= poem.size() || poem[at] == L'\u3000') return std::wstring();
    const bool pair = poem[at] >= 0xD800 && poem[at] <= 0xDBFF && at + 1 < poem.size();
    return poem.substr(at, pair ? 2 : 1);
}

// ---- the numbering ---------------------------------------------------------------------

namespace {

// A person with a date and no 行 of his own is automatic: his number moves in the tree while others
// are added and reaches the number field at the end. One with neither keeps 0 when numbering goes
// by dates.
struct Member {
    int id = 0;
    std::wstring hangji;
    PackedDate date = 0;
    int printOrder = 0;
    int number = 0;
    std::wstring text;
    int node = -1;  // the automatic person's node in the order tree
    bool automatic = false;
};

// The automatic numbers in a tree ordered by number, with "+1 to every number
// from y up" as a lazy add on a subtree: a treap whose nodes know their parent,
// so a person's current number is its value plus the pending adds above it.
class OrderTree {
public:
    // Returns the node's index, which stays valid because nodes are never removed; a pointer would
    // not survive the vector's growth.
    int Add(int value) {
        Node n;
        n.value = value;
        n.priority = m_random();
        m_nodes.push_back(n);
        const int x = static_cast<int>(m_nodes.size()) - 1;
        int left = -1, right = -1;
        Split(m_root, value, left, right);
        m_root = Merge(Merge(left, x), right);
        // Split and Merge do not clear the root's parent, and a stale one would send ValueOf up
        // past the root.
        m_nodes[m_root].parent = -1;
        return x;
    }
    // Every number of y and above grows by one.
    void ShiftFrom(int y) {
        int left = -1, right = -1;
        Split(m_root, y, left, right);
        // The whole right part grows by changing its root alone; Push hands the add down when the
        // node is next visited.
        if (right >= 0) {
            m_nodes[right].value += 1;
            m_nodes[right].pending += 1;
        }
        m_root = Merge(left, right);
        if (m_root >= 0) m_nodes[m_root].parent = -1;
    }
    // Reads without pushing: a value of 4 below pending adds of 1 and 2 is 7. The node's own
    // pending is left out because its value already contains it.
    int ValueOf(int x) const {
        int v = m_nodes[x].value;
        for (int a = m_nodes[x].parent; a >= 0; a = m_nodes[a].parent) v += m_nodes[a].pending;
        return v;
    }
    bool Contains(int value) {
        for (int t = m_root; t >= 0;) {
            Push(t);
            if (m_nodes[t].value == value) return true;
            t = value < m_nodes[t].value ? m_nodes[t].left : m_nodes[t].right;
        }
        return false;
    }
    bool Largest(int* value) {
        int t = m_root;
        if (t < 0) return false;
        for (Push(t); m_nodes[t].right >= 0; Push(t)) t = m_nodes[t].right;
        *value = m_nodes[t].value;
        return true;
    }

private:
    struct Node {
        int left = -1, right = -1, parent = -1;
        std::uint32_t priority = 0;
        // Current except for the adds still pending at its ancestors.
        int value = 0;
        int pending = 0;  // added to the value of every node below this one
    };

    void Push(int t) {
        Node& n = m_nodes[t];
        if (!n.pending) return;
        for (int c : {n.left, n.right})
            if (c >= 0) {
                m_nodes[c].value += n.pending;
                m_nodes[c].pending += n.pending;
            }
        n.pending = 0;
    }
    void Attach(int parent, int child) {
        if (child >= 0) m_nodes[child].parent = parent;
    }
    // left: numbers below y; right: y and above.
    void Split(int t, int y, int& left, int& right) {
        if (t < 0) {
            left = right = -1;
            return;
        }
        // The add must reach the children before one of them changes its parent; afterwards it
        // would hit the wrong nodes.
        Push(t);
        if (m_nodes[t].value < y) {
            int a = -1;
            Split(m_nodes[t].right, y, a, right);
            m_nodes[t].right = a;
            Attach(t, a);
            left = t;
        } else {
            int b = -1;
            Split(m_nodes[t].left, y, left, b);
            m_nodes[t].left = b;
            Attach(t, b);
            right = t;
        }
    }
    // No number in a may exceed one in b: only priorities are compared, never values. The higher
    // priority goes on top, which keeps the tree shallow on average.
    int Merge(int a, int b) {
        if (a < 0) return b;
        if (b < 0) return a;
        if (m_nodes[a].priority > m_nodes[b].priority) {
            Push(a);
            const int r = Merge(m_nodes[a].right, b);
            m_nodes[a].right = r;
            Attach(a, r);
            return a;
        }
        Push(b);
        const int l = Merge(a, m_nodes[b].left);
        m_nodes[b].left = l;
        Attach(b, l);
        return b;
    }

    std::vector<Node> m_nodes;
    int m_root = -1;
    // The seed is fixed; the priorities shape the tree but do not affect the numbers.
    std::minstd_rand m_random{20240601u};
};

// The number at the end of a 行: the trailing run of numeral characters.
int ManualNumber(const std::wstring& hangji) {
    size_t start = hangji.size();
    // 德十二 leaves the run 十二. wcschr also finds the terminator, so a null character needs the
    // second test.
    while (start > 0 && std::wcschr(L"零Ｏ○一二三四五六七八九十廿卅百千万亿有", hangji[start - 1]) && hangji[start - 1])
        --start;
    return ChineseToNumber(hangji.c_str() + start);
}

std::wstring AutomaticText(const std::wstring& prefix, int number) {
    wchar_t digits[8];
    NumberToChinese(number, digits, false);
    return prefix + digits;
}

// Numbers the automatic persons youngest first: each takes the number just
// below the next younger person of the generation, or, when that number is
// taken (or the next younger is the first), that person's number, every
// automatic number from there up moving up by one.
void NumberByBirthDates(std::vector<Member>& members) {
    // These pointers lead into members, which must not grow while they are in use.
    std::vector<Member*> byDate;
    std::map<int, int> manualCount;
    int manualMax = 0;
    for (Member& m : members) {
        byDate.push_back(&m);
        if (!m.automatic) {
            ++manualCount[m.number];
            manualMax = std::max(manualMax, m.number);
        }
    }
    std::sort(byDate.begin(), byDate.end(),
              [](const Member* a, const Member* b) { return a->date != b->date ? a->date < b->date : a->id < b->id; });
    std::vector<Member*> youngestFirst;
    for (Member* m : byDate)
        if (m->automatic) youngestFirst.push_back(m);
    std::stable_sort(youngestFirst.begin(), youngestFirst.end(),
                     [](const Member* a, const Member* b) { return a->date > b->date; });
    OrderTree tree;
    auto numberOf = [&tree](const Member* m) {
        return m->automatic ? (m->node >= 0 ? tree.ValueOf(m->node) : 0) : m->number;
    };
    for (Member* x : youngestFirst) {
        // The first person born strictly later; those with the same date are passed over. An
        // automatic one already has his number, since the youngest go first.
        const auto next = std::upper_bound(byDate.begin(), byDate.end(), x->date,
                                           [](PackedDate d, const Member* m) { return d < m->date; });
        int number = 0;
        if (next == byDate.end()) {
            int largest = manualMax;
            int automaticLargest = 0;
            if (tree.Largest(&automaticLargest)) largest = std::max(largest, automaticLargest);
            number = largest + 1;
        } else {
            const int y = numberOf(*next);
            // Persons not numbered yet still hold the 0 of the reset.
            const bool taken = y - 1 == 0 ? true : (manualCount.count(y - 1) > 0 || tree.Contains(y - 1));
            // Take three automatic persons A, B and C, oldest first: C gets 1; B finds 1, moves C
            // to 2 and takes 1; A does the same, which leaves A 1, B 2 and C 3. Before a manual 5
            // with 4 still free, the person gets 4. Manual numbers never move.
            if (y == 1 || taken) {
                tree.ShiftFrom(y);
                number = y;
            } else {
                number = y - 1;
            }
        }
        x->node = tree.Add(number);
    }
    // Read only now, because each later person may have shifted the earlier numbers.
    for (Member* x : youngestFirst) x->number = tree.ValueOf(x->node);
}

bool WriteOrders(KDatabase& db, const std::wstring& table, const std::vector<Member>& members, KBusyWnd* busy) {
    KStatement stmt(db.PrepareF(L"UPDATE %s SET sb_hangxu=?,sb_hangwen=? WHERE sb_id=?", table.c_str()));
    if (!stmt) return false;
    bool ok = true;
    for (const Member& m : members) {
        // Such a row already holds these values from the reset.
        if (m.text.empty() && m.number == 0) continue;
        if (busy && busy->IsCancelled()) {
            ok = false;
            break;
        }
        // The statement has to be reset before its parameters can be bound again. The text's
        // length is passed in bytes, as sqlite3_bind_text16 expects.
        sqlite3_reset(stmt.Get());
        ok = sqlite3_bind_int(stmt.Get(), 1, m.number) == SQLITE_OK &&
             sqlite3_bind_text16(stmt.Get(), 2, m.text.c_str(), static_cast<int>(m.text.size() * sizeof(wchar_t)),
                                 SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_bind_int(stmt.Get(), 3, m.id) == SQLITE_OK && sqlite3_step(stmt.Get()) == SQLITE_DONE;
        if (!ok) break;
    }
    return ok;
}

std::wstring LoadedText(UINT id, int generation) {
    KString format;
    if (!format.LoadString(id)) return std::wstring();
    wchar_t text[1024];
    std::swprintf(text, 1024, format.GetString(), static_cast<unsigned>(generation));
    return text;
}

}  // namespace

// False only when the user declines the print order; a failure or a cancel also gives true, so the
// result does not tell whether orders were written.
bool ComputeSiblingOrder(const SiblingOrderContext& c, int generation, KBusyWnd* busy) {
    if (!c.db) return true;
    KDatabase& db = *c.db;
    const std::wstring table = KDatabase::QuoteIdentifier(c.table.GetString());
    const unsigned shi = static_cast<unsigned>(generation);
    // One unit: the caller's transaction is joined through a savepoint.
    KTransaction unit(db, KTransaction::Savepoint);
    if (!unit) return true;
    // Reset first, so that a person who gets no number ends with 0 and an empty text.
    if (!db.ExecF(L"UPDATE %s SET sb_hangxu=0,sb_hangwen='' WHERE sb_shi=%u", table.c_str(), shi))
        return true;  // the unit rolls back: the orders stay as they were
    const std::wstring prefix = GenerationPoemCharacter(c, generation);

    std::vector<Member> members;
    {
        // The block ends the recordset's life before the same table is updated.
        KRecordset rs(&db);
        if (!rs.OpenF(L"SELECT sb_id,sb_hangji,sb_shixu,sb_prnord FROM %s WHERE sb_shi=%u ORDER BY sb_prnord,sb_id",
                      table.c_str(), shi))
            return true;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            Member m;
            m.id = rs.GetInt(0, 0);
            const wchar_t* hangji = rs.GetText(1);
            m.hangji = hangji ? hangji : L"";
            m.date = rs.GetInt(2, 0);
            m.printOrder = rs.GetInt(3, 0);
            members.push_back(std::move(m));
        }
    }
    bool undated = false;
    for (const Member& m : members) undated = undated || (m.date == 0 && m.hangji.empty());

    // Without a busy window nothing is asked: undated persons keep 0 and the others are numbered.
    if (busy && undated) {
        if (c.suGenerationAtTop || !c.suOrderBySeniority) {
            AppMessageBox(LoadedText(IDS_SIBLING_ORDER_UNAVAILABLE, generation).c_str(), MB_OK | MB_ICONINFORMATION);
            (void)unit.Commit();  // the reset is the generation's state
            return true;
        }
        const int answer = AppMessageBox(LoadedText(IDS_SIBLING_ORDER_ASK_PRINT_ORDER, generation).c_str(),
                                         MB_YESNO | MB_ICONQUESTION);
        // The unit is left uncommitted, so the reset is undone.
        if (answer != IDYES) return false;
        int n = 0;
        for (Member& m : members) {
            // Print order numbers everyone: a person with his own 行 keeps it as text but gets his
            // position as number.
            m.number = ++n;
            m.text = m.hangji.empty() ? AutomaticText(prefix, n) : m.hangji;
        }
    } else {
        for (Member& m : members) {
            if (!m.hangji.empty()) {
                m.number = ManualNumber(m.hangji);
                m.text = m.hangji;
            } else {
                m.automatic = m.date != 0;
            }
        }
        NumberByBirthDates(members);
        // The texts wait until here because the numbers are final only after the last shift.
        for (Member& m : members)
            if (m.automatic) m.text = AutomaticText(prefix, m.number);
    }
    if (!WriteOrders(db, table, members, busy)) return true;  // a failed write or a cancel: the unit rolls back
    (void)unit.Commit();  // a failed commit has rolled back: the orders stay as they were
    return true;
}

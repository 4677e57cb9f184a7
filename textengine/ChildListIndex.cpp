/*
 * Builds an in-memory picture of the list columns by person id and answers text searches from it.
 * The constructor installs the update hook and then reads the whole table; Add feeds in rows
 * through the same Record step that the SQL reads use. Rows changed outside an OwnWrites scope are
 * only queued by the hook, and Find reads them again before it searches. States are added and not
 * replaced, so an answer can name too many persons. Once a read fails, m_loaded stays false and
 * Find refuses from then on.
 */
#include "textengine/ChildListIndex.h"

#include "framework/KDatabase.h"
#include "framework/KWin32.h"
#include "textengine/PersonRecord.h"
#include "textengine/BoundQuery.h"
#include "textengine/WideText.h"

#include <algorithm>
#include <cstring>

// The position here is the slot number used throughout: it orders the SELECT list, the offsets in
// ListTexts and the result of Slots. ListFields has to follow the same order, or rows from Add and
// rows read by SQL would disagree.
const wchar_t* const ChildListIndex::kColumnNames[kColumns] = {
    L"sb_zi1",   L"sb_zi2",     L"sb_zi3",    L"sb_zi4",     L"sb_zi5",    L"sb_zi6",      L"sb_nv1",
    L"sb_nv2",   L"sb_nv3",     L"sb_nv4",    L"sb_nv5",     L"sb_nv6",    L"sb_sizi1",    L"sb_tiaozi1",
    L"sb_sizi2", L"sb_tiaozi2", L"sb_sisun1", L"s_tiaosun1", L"sb_sisun2", L"sb_tiaosun2", L"sb_sicunsun",
    L"sb_mizi",  L"sb_yizi",    L"sb_zhuizi", L"sb_aizi",    L"sb_jizi",   L"sb_yangzi",   L"sb_ainv",
    L"sb_jinv",  L"sb_tiaonv",  L"sb_sinv",   L"sb_yangnv",
};

namespace {

// Cannot collide with a real slot, since those run from 0 to 31.
constexpr std::uint8_t kUnknownColumn = 0xFF;

// The record's fields in the order of kColumnNames.
std::array<const KString*, ChildListIndex::kColumns> ListFields(const PersonRecord& r) {
    return {&r.sb_zi[0], &r.sb_zi[1],   &r.sb_zi[2],  &r.sb_zi[3],   &r.sb_zi[4],  &r.sb_zi[5],    &r.sb_nv[0],
            &r.sb_nv[1], &r.sb_nv[2],   &r.sb_nv[3],  &r.sb_nv[4],   &r.sb_nv[5],  &r.sb_sizi1,    &r.sb_tiaozi1,
            &r.sb_sizi2, &r.sb_tiaozi2, &r.sb_sisun1, &r.s_tiaosun1, &r.sb_sisun2, &r.sb_tiaosun2, &r.sb_sicunsun,
            &r.sb_mizi,  &r.sb_yizi,    &r.sb_zhuizi, &r.sb_aizi,    &r.sb_jizi,   &r.sb_yangzi,   &r.sb_ainv,
            &r.sb_jinv,  &r.sb_tiaonv,  &r.sb_sinv,   &r.sb_yangnv};
}

// Passing -1 makes the size count the terminator, so "ab" gives 3 and the final resize cuts the
// string back to 2. A failed conversion gives an empty string.
std::string Utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    if (size > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), size, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

ChildListIndex::ChildListIndex(KDatabase& db, const std::wstring& table, const std::wstring& quotedTable)
    : m_db(db), m_quotedTable(quotedTable), m_tableUtf8(Utf8(table)) {
    // Hooked before the rows are read: nothing written from here on is missed.
    m_handle = db.GetHandle();
    // Without a connection the index stays unhooked and unloaded, so Find returns false.
    if (!m_handle) return;
    sqlite3_update_hook(m_handle, &ChildListIndex::OnUpdate, this);
    m_hooked = true;
    m_loaded = ReadRows(L"", 0);
}

ChildListIndex::~ChildListIndex() { Stop(); }

// Clearing m_hooked makes a second call harmless: it will not remove a hook someone else has
// installed since.
void ChildListIndex::Stop() {
    if (m_hooked) sqlite3_update_hook(m_handle, nullptr, nullptr);
    m_hooked = false;
}

// SQLite forbids a hook from using the connection that called it, so the rowid is only queued here
// and Refresh does the reading. The operation is ignored: inserts, updates and deletes queue
// alike. The table name is compared without regard to ASCII case.
void ChildListIndex::OnUpdate(void* self, int, const char*, const char* table, sqlite3_int64 rowid) {
    ChildListIndex* index = static_cast<ChildListIndex*>(self);
    if (index->m_ownWrites > 0 || !table || sqlite3_stricmp(table, index->m_tableUtf8.c_str()) != 0) return;
    index->m_changed.push_back(rowid);
}

// A counter rather than a flag, so scopes can nest; a null index makes the scope do nothing.
ChildListIndex::OwnWrites::OwnWrites(ChildListIndex* index) : m_index(index) {
    if (m_index) ++m_index->m_ownWrites;
}

ChildListIndex::OwnWrites::~OwnWrites() {
    if (m_index) --m_index->m_ownWrites;
}

// Merges one seen state into the row. The summary mark is never taken back, and a state equal to a
// kept one is dropped, so repeated reads of an unchanged row do not grow it.
void ChildListIndex::Record(int id, const std::wstring& name, bool summary, ListTexts&& lists) {
    Row& row = m_rows[id];
    row.summary = row.summary || summary;
    const auto same = [&](const ListTexts& s) { return s.starts == lists.starts && s.text == lists.text; };
    if (std::none_of(row.states.begin(), row.states.end(), same)) row.states.push_back(std::move(lists));
    // A new row comes last under its name; an id already there is passed
    // over by Find, so only the last one is looked at.
    std::vector<int>& named = m_byName[name];
    if (named.empty() || named.back() != id) named.push_back(id);
}

template <typename AppendColumn>
ChildListIndex::ListTexts ChildListIndex::MakeLists(AppendColumn append) {
    ListTexts lists;
    for (size_t i = 0; i < kColumns; ++i) {
        lists.starts[i] = static_cast<std::uint32_t>(lists.text.size());
        append(i, lists.text);
    }
    // The extra last offset lets every column's length be starts[i + 1] - starts[i]. Columns of 2,
    // 0 and 3 characters start at 0, 2 and 2, and the next offset is 5.
    lists.starts[kColumns] = static_cast<std::uint32_t>(lists.text.size());
    return lists;
}

void ChildListIndex::Add(const PersonRecord& person) {
    if (!m_loaded) return;
    const auto fields = ListFields(person);
    Record(person.sb_id, Wide(person.sb_min), person.sb_bx != 0, MakeLists([&](size_t i, std::wstring& text) {
               text.append(fields[i]->GetString(), static_cast<size_t>(fields[i]->GetLength()));
           }));
}

// An id of 0 means no parameter is bound, so where must then hold no placeholder. A query that
// finds no row still returns true; only a failed statement gives false.
bool ChildListIndex::ReadRows(const wchar_t* where, int id) {
    static const std::wstring columns = [] {
        std::wstring joined;
        // Each name brings its own leading comma, because the list follows sb_bx directly in the
        // SELECT. The list columns therefore begin at result column 3.
        for (const wchar_t* name : kColumnNames) joined += std::wstring(L",") + name;
        return joined;
    }();
    BoundQuery q(m_db, L"SELECT sb_id,sb_min,sb_bx%s FROM %s%s", columns.c_str(), m_quotedTable.c_str(), where);
    if (id != 0) q.Bind(1, id);
    while (q.Next())
        Record(q.Int(0), q.Text(1), q.Int(2) != 0,
               MakeLists([&](size_t i, std::wstring& text) { text += q.Text(static_cast<int>(i) + 3); }));
    return q.Ok();
}

void ChildListIndex::Refresh() {
    // Sorting first brings equal rowids together for unique, so a row written many times is read
    // once.
    std::sort(m_changed.begin(), m_changed.end());
    m_changed.erase(std::unique(m_changed.begin(), m_changed.end()), m_changed.end());
    // The rowid is looked up as sb_id and must fit a positive int. A deleted row yields no rows
    // and no failure, so its earlier states remain.
    for (sqlite3_int64 id : m_changed)
        if (id <= 0 || id > 0x7FFFFFFF || !ReadRows(L" WHERE sb_id=?1", static_cast<int>(id))) {
            // A row it could not read again: from here on it cannot tell.
            m_loaded = false;
            break;
        }
    m_changed.clear();
}

// The parsed slots are cached per columns text, refused ones included. The returned pointer stays
// valid as the map grows, since unordered_map does not move its elements.
const std::vector<std::uint8_t>* ChildListIndex::Slots(const std::wstring& columns) {
    auto found = m_slots.find(columns);
    if (found == m_slots.end()) {
        std::vector<std::uint8_t> slots;
        for (const std::wstring& name : JoinedColumns(columns)) {
            const auto* at = std::find_if(std::begin(kColumnNames), std::end(kColumnNames),
                                          [&](const wchar_t* kept) { return name == kept; });
            slots.push_back(at == std::end(kColumnNames) ? kUnknownColumn
                                                         : static_cast<std::uint8_t>(at - std::begin(kColumnNames)));
        }
        found = m_slots.emplace(columns, std::move(slots)).first;
    }
    const std::vector<std::uint8_t>& slots = found->second;
    if (slots.empty() || std::find(slots.begin(), slots.end(), kUnknownColumn) != slots.end()) return nullptr;
    return &slots;
}

bool ChildListIndex::Find(const std::vector<std::wstring>& names, const std::wstring& columns, const std::wstring& text,
                          std::vector<int>& ids) {
    ids.clear();
    // A different handle means the hook sits on another connection, so writes could have gone
    // unnoticed.
    if (!m_hooked || text.empty() || m_db.GetHandle() != m_handle) return false;
    const std::vector<std::uint8_t>* slots = Slots(columns);
    if (!slots) return false;
    // Must come before the m_loaded test, because a failed read here clears that flag.
    Refresh();
    if (!m_loaded) return false;
    for (const std::wstring& name : names) {
        const auto named = m_byName.find(name);
        if (named == m_byName.end()) continue;
        for (int id : named->second) {
            // An id can come up again under a second name, or twice under one name when other ids
            // were recorded in between.
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
            const Row& row = m_rows[id];
            // A summary entry is taken whatever its lists hold.
            bool take = row.summary;
            for (size_t k = 0; !take && k < row.states.size(); ++k) {
                const ListTexts& lists = row.states[k];
                m_joined.clear();
                // The columns are joined in the order asked for before searching, so a text that
                // runs across a border is found: "ab" and "cd" match "bc". Each state is joined by
                // itself, so columns of different states do not mix.
                for (std::uint8_t slot : *slots)
                    m_joined.append(lists.text, lists.starts[slot], lists.starts[slot + 1] - lists.starts[slot]);
                take = m_joined.find(text) != std::wstring::npos;
            }
            if (take) ids.push_back(id);
        }
    }
    return true;
}

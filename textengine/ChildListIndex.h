#pragma once
// What the father search of an import reads of every stored person, kept in
// memory while a PersonInsertBatch runs: each person's name (sb_min), whether
// he is a summary entry, and the texts of his children's lists. With it the
// search reads only the rows of the namesakes whose lists can name the child,
// instead of every namesake of the father's generation, whose number grows
// with the clan.
//
// It answers with a superset: every person the search's SQL accepts is among
// the ids it gives, and the SQL still decides over those. To stay one:
//  1. Every state of a row it has seen is kept. A name or list rewritten later,
//     or brought back by the rollback of a savepoint, is still found; a row
//     rolled back out of the table is found and then refused by the SQL.
//  2. Every write to the person table that the batch does not record itself
//     (a dialog rewriting a father's list, a rename) reaches it through the
//     connection's update hook, and the row is read again before the next
//     search. The batch's own writes are made inside an OwnWrites scope and
//     either recorded (Add) or change no name and no list.
//  3. A list column it does not keep, or a name whose pattern makes every
//     character optional, gets no answer: the caller searches as without it;
//     so does a connection opened anew meanwhile.
// While it lives the connection's update hook is its own: one batch at a time
// runs on a connection.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class KDatabase;
struct PersonRecord;

class ChildListIndex {
public:
    // The columns it keeps, in the order of its texts.
    static constexpr size_t kColumns = 32;
    static const wchar_t* const kColumnNames[kColumns];

    // Reads every row of the table (its name as stored, and quoted for SQL)
    // and hooks the connection's writes to it.
    ChildListIndex(KDatabase& db, const std::wstring& table, const std::wstring& quotedTable);
    ~ChildListIndex();
    ChildListIndex(const ChildListIndex&) = delete;
    ChildListIndex& operator=(const ChildListIndex&) = delete;

    // False when the rows could not be read: the index then answers nothing.
    bool IsLoaded() const { return m_loaded; }
    // Stops following the table's writes (the index answers nothing after).
    void Stop();

    // A row the batch wrote itself, as it wrote it.
    void Add(const PersonRecord& person);
    // While one lives, writes to the table are the batch's own: the hook
    // leaves them to the caller.
    class OwnWrites {
    public:
        explicit OwnWrites(ChildListIndex* index);
        ~OwnWrites();
        OwnWrites(const OwnWrites&) = delete;
        OwnWrites& operator=(const OwnWrites&) = delete;

    private:
        ChildListIndex* m_index;
    };

    // The ids of the persons named one of the names who are summary entries
    // or whose lists hold the text, the lists joined as the SQL joins them
    // (columns as "sb_zi1||sb_zi2"), in the order the rows arrived. False, and
    // no ids, when it cannot answer: an empty text, a column it does not keep,
    // or an index that is not loaded or stopped.
    bool Find(const std::vector<std::wstring>& names, const std::wstring& columns, const std::wstring& text,
              std::vector<int>& ids);

private:
    struct ListTexts {
        std::wstring text;                                 // every kept column, one after another
        std::array<std::uint32_t, kColumns + 1> starts{};  // where each column begins in text
    };
    struct Row {
        bool summary = false;  // sb_bx other than 0 in some state seen
        std::vector<ListTexts> states;
    };

    // The kept columns one after another, each appended by append(column, text).
    template <typename AppendColumn>
    static ListTexts MakeLists(AppendColumn append);
    static void OnUpdate(void* self, int operation, const char* database, const char* table, sqlite3_int64 rowid);
    void Record(int id, const std::wstring& name, bool summary, ListTexts&& lists);
    bool ReadRows(const wchar_t* where, int id);
    void Refresh();
    const std::vector<std::uint8_t>* Slots(const std::wstring& columns);

    KDatabase& m_db;
    sqlite3* m_handle = nullptr;  // the connection hooked
    std::wstring m_quotedTable;
    std::string m_tableUtf8;  // as SQLite names it to the hook
    bool m_loaded = false;
    bool m_hooked = false;
    int m_ownWrites = 0;
    std::vector<sqlite3_int64> m_changed;  // rows written by others since the last search
    std::unordered_map<int, Row> m_rows;
    std::unordered_map<std::wstring, std::vector<int>> m_byName;
    std::unordered_map<std::wstring, std::vector<std::uint8_t>> m_slots;  // a columns text -> its columns
    std::wstring m_joined;                                                // scratch of Find
};

#pragma once
// One unit of work that writes more than one row: a transaction of its own,
// or a savepoint inside the transaction the caller already holds (transactions
// do not nest). Either Commit makes all of it stay or everything it wrote is
// undone; a unit left without Commit is rolled back when it goes.
class KDatabase;

class WriteUnit {
public:
    explicit WriteUnit(KDatabase& db);
    ~WriteUnit();
    WriteUnit(const WriteUnit&) = delete;
    WriteUnit& operator=(const WriteUnit&) = delete;

    bool Ok() const { return m_open; }
    bool Commit();
    void Rollback();

private:
    KDatabase& m_db;
    bool m_open = false;
    bool m_began = false;   // a transaction of its own, else a savepoint
    int m_savepoint = 0;
};

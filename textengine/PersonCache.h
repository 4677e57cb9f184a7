#pragma once
// PersonCache: the parsed persons of the open genealogy by sb_id, with their
// expanded texts and life dates, for the proofing of a whole volume.
//
// Invariants:
//  1. The cache exists from the first Begin to the End that drops the last
//     reference; it is active (loaded) once a Begin with load has read the
//     person table. Add, Refresh and Remove keep a loaded cache in step with
//     writes; while it is not active they do nothing and Find returns null,
//     so writers call them unconditionally.
//  2. An entry is made from a record alone: its placeholders are expanded and
//     its dates read once, when it is added.
#include "textengine/LifeDates.h"
#include "textengine/PersonRecord.h"
#include "textengine/PersonRows.h"

#include <string>

class KDatabase;
class KProgressDlg;

struct PersonCacheEntry {
    PersonRecord record;
    std::wstring expandedText;
    LifeDates dates;
    SpouseList spouses;
};

class PersonCache {
public:
    // Creates the cache when it does not exist; with load and not yet loaded,
    // reads every row of the context's person table. Always adds a reference.
    // False when the loading query failed (the cache then stays unloaded).
    // A progress dialog, when given, has its range set by the caller to the
    // number of rows: the loading doubles it and fills the first half, one
    // step a row, with Cancel disabled meanwhile and enabled afterwards (a
    // cancel ends the loading and leaves the persons read so far).
    static bool Begin(bool load, const PersonReadContext& context, KProgressDlg* progress = nullptr);
    static void End();
    static bool IsActive();
    static int Count();

    static void Add(const PersonRecord& record);
    static void Refresh(const PersonRecord& record);
    static const PersonCacheEntry* Find(int id);
    static void Remove(int id);

    // The same for a write made through db: done once the write is committed
    // to the file (KDatabase::AfterCommit), never for one that is rolled back,
    // even where the writer's own unit was released into an outer transaction.
    static void AddWhenCommitted(KDatabase& db, const PersonRecord& record);
    static void RefreshWhenCommitted(KDatabase& db, const PersonRecord& record);
    static void RemoveWhenCommitted(KDatabase& db, int id);
};

/*
 * Keeps parsed persons in one shared state that counted Begin and End calls hold alive, so a
 * person is looked up by sb_id without reading and parsing his row again. Begin reads the table
 * and passes each row through Add to MakeEntry, which expands the text and extracts the fields.
 * Writers change the state at once or, through the WhenCommitted methods, queue the change on
 * their database. Each Begin needs its End, even one that returned false, because the reference is
 * counted before the query runs.
 */
#include "textengine/PersonCache.h"

#include "framework/KDatabase.h"
#include "framework/KProgressDlg.h"
#include "framework/KRecordset.h"
#include "textengine/EraYear.h"
#include "textengine/GenealogyTextEngine.h"
#include "textengine/WideText.h"

#include <memory>
#include <unordered_map>

namespace {

// Entries sit behind unique_ptr, so a pointer from Find survives growth of the map. It dies when
// its id is added again, refreshed or removed, or when the last End drops the state.
struct CacheState {
    int references = 0;
    bool loaded = false;
    std::unordered_map<int, std::unique_ptr<PersonCacheEntry>> entries;
};

std::unique_ptr<CacheState>& State() {
    static std::unique_ptr<CacheState> state;
    return state;
}

// Copies field by field; what is not listed, such as sb_pname, sb_memo and the photos, stays at
// its Reset value in the entry. A field that readers of the cache need must be added here too.
std::unique_ptr<PersonCacheEntry> MakeEntry(const PersonRecord& from) {
    auto e = std::make_unique<PersonCacheEntry>();
    PersonRecord& r = e->record;
    r.sb_id = from.sb_id;
    r.sb_fuid = from.sb_fuid;
    r.sb_shi = from.sb_shi;
    r.sb_bei = from.sb_bei;
    r.sb_bx = from.sb_bx;
    r.sb_sxid = from.sb_sxid;
    r.sb_yxid = from.sb_yxid;
    r.sb_detail = from.sb_detail;
    r.sb_prnord = from.sb_prnord;
    r.sb_children = from.sb_children;
    r.sb_shizu = from.sb_shizu;
    r.sb_shixu = from.sb_shixu;
    r.sb_hangxu = from.sb_hangxu;
    r.sb_min = from.sb_min;
    r.sb_fu = from.sb_fu;
    r.sb_min1 = from.sb_min1;
    r.sb_min2 = from.sb_min2;
    r.sb_min3 = from.sb_min3;
    r.sb_zihao1 = from.sb_zihao1;
    r.sb_zihao2 = from.sb_zihao2;
    r.sb_zihao3 = from.sb_zihao3;
    r.sb_hui = from.sb_hui;
    r.sb_hao1 = from.sb_hao1;
    r.sb_hao2 = from.sb_hao2;
    r.sb_hao3 = from.sb_hao3;
    r.sb_hangji = from.sb_hangji;
    r.sb_tiaozi1 = from.sb_tiaozi1;
    r.sb_sizi1 = from.sb_sizi1;
    r.sb_sisun1 = from.sb_sisun1;
    r.s_tiaosun1 = from.s_tiaosun1;
    r.sb_sicunsun = from.sb_sicunsun;
    r.sb_sisun2 = from.sb_sisun2;
    r.sb_tiaosun2 = from.sb_tiaosun2;
    for (int i = 0; i < 6; ++i) {
        r.sb_zi[i] = from.sb_zi[i];
        r.sb_nv[i] = from.sb_nv[i];
    }
    r.sb_sizi2 = from.sb_sizi2;
    r.sb_sinv = from.sb_sinv;
    r.sb_tiaozi2 = from.sb_tiaozi2;
    r.sb_tiaonv = from.sb_tiaonv;
    r.sb_yangzi = from.sb_yangzi;
    r.sb_yangnv = from.sb_yangnv;
    r.sb_aizi = from.sb_aizi;
    r.sb_yizi = from.sb_yizi;
    r.sb_mizi = from.sb_mizi;
    r.sb_jizi = from.sb_jizi;
    r.sb_ainv = from.sb_ainv;
    r.sb_jinv = from.sb_jinv;
    r.sb_zhuizi = from.sb_zhuizi;
    r.sb_text = from.sb_text;
    r.sb_hangwen = from.sb_hangwen;
    // Expansion works on a second copy, so the entry's own sb_text keeps its placeholders.
    PersonRecord expanded = r;
    ExpandPlaceholders(expanded);
    e->expandedText = Wide(expanded.sb_text);
    ExtractPersonFields(e->expandedText, e->dates, &e->spouses, true);
    return e;
}

}  // namespace

bool PersonCache::Begin(bool load, const PersonReadContext& context, KProgressDlg* progress) {
    auto& state = State();
    if (!state) state = std::make_unique<CacheState>();
    ++state->references;
    if (!load || state->loaded) return true;
    MatchEraRow(0, L"", nullptr);  // the era patterns are compiled once, before the rows
    KRecordset rs(context.db);
    if (!context.db || !rs.OpenF(L"SELECT * FROM %s", KDatabase::QuoteIdentifier(context.table.GetString()).c_str()))
        return false;
    // Set before the loop, because Add ignores records while the cache is not active.
    state->loaded = true;
    if (progress) {
        int low = 0;
        int high = 0;
        progress->GetRange(&low, &high);
        // Doubles the width and keeps the start: 0..500 becomes 0..1000, and 10..20 becomes
        // 10..30.
        progress->SetRange(low, 2 * high - low);
        progress->EnableCancel(false);
    }
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (progress) {
            // loaded stays true after a cancel, so a later Begin with load does not read the
            // remaining rows.
            if (progress->CheckCancel()) break;
            progress->StepIt();
        }
        PersonRecord r;
        ReadPersonFields(rs, &r, context);
        Add(r);
    }
    // The caller's own work follows in the second half, and it can be cancelled.
    if (progress) progress->EnableCancel(true);
    return true;
}

void PersonCache::End() {
    auto& state = State();
    // Without a state this does nothing.
    if (state && --state->references <= 0) state.reset();
}

bool PersonCache::IsActive() { return State() && State()->loaded; }

int PersonCache::Count() { return IsActive() ? static_cast<int>(State()->entries.size()) : 0; }

void PersonCache::Add(const PersonRecord& record) {
    if (!IsActive()) return;
    State()->entries[record.sb_id] = MakeEntry(record);
}

void PersonCache::Refresh(const PersonRecord& record) {
    if (!IsActive()) return;
    State()->entries.erase(record.sb_id);
    Add(record);
}

const PersonCacheEntry* PersonCache::Find(int id) {
    if (!IsActive()) return nullptr;
    auto it = State()->entries.find(id);
    return it == State()->entries.end() ? nullptr : it->second.get();
}

void PersonCache::Remove(int id) {
    if (IsActive()) State()->entries.erase(id);
}

namespace {

// The record as the cache takes it: the photos are not copied into entries.
std::shared_ptr<const PersonRecord> CachedCopy(const PersonRecord& record) {
    auto copy = std::make_shared<PersonRecord>(record);
    copy->sb_photo1 = KBuffer();
    copy->sb_photo2 = KBuffer();
    return copy;
}

}  // namespace

void PersonCache::AddWhenCommitted(KDatabase& db, const PersonRecord& record) {
    if (!IsActive()) return;
    // The record is copied now, since the caller may change it before the commit. Add checks again
    // whether the cache is active, because the last End may come in between.
    db.AfterCommit([copy = CachedCopy(record)] { Add(*copy); });
}

void PersonCache::RefreshWhenCommitted(KDatabase& db, const PersonRecord& record) {
    if (!IsActive()) return;
    db.AfterCommit([copy = CachedCopy(record)] { Refresh(*copy); });
}

void PersonCache::RemoveWhenCommitted(KDatabase& db, int id) {
    if (!IsActive()) return;
    db.AfterCommit([id] { Remove(id); });
}

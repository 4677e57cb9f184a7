/*
 * Keeps one application state object and, for each thread, records that are made on first use. A
 * KThreadLocal asks KThreadState for the slot table, takes a slot number once, and then finds or
 * creates the calling thread's record through KThreadSlots. The accessors near the end wrap two
 * such thread locals, one for window creation and one for the current message. They depend on
 * g_state: while it is null, no record can be reached or made and the record accessors return
 * null.
 */
#include "framework/KThreadState.h"

#include "framework/KCriticalSection.h"
#include "framework/KSubclass.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Set by the KThreadState constructor and cleared by its destructor. The constant initialiser
// makes it null before any constructor runs, so an early Get returns null.
KThreadState* g_state = nullptr;
KWindowHandleResolver g_windowHandleResolver = nullptr;

// Made before and destroyed after every static of default priority; the
// string pools (priority 101) outlive it in turn.
KThreadState g_threadState __attribute__((init_priority(102)));
}  // namespace

// ---- KThreadSlots ----

KThreadSlots::KThreadSlots() {
    m_tlsIndex = ::TlsAlloc();
    if (m_tlsIndex == TLS_OUT_OF_INDEXES) ThrowFatal(KFatalCode::NoThreadSlots);
    ::InitializeCriticalSection(&m_lock);
}

KThreadSlots::~KThreadSlots() {
    ::TlsFree(m_tlsIndex);
    for (ThreadTable* table = m_threadTables; table;) {
        for (int i = 0; i < table->count; ++i) delete table->values[i];
        std::free(table->values);
        ThreadTable* next = table->next;
        delete table;
        table = next;
    }
    std::free(m_inUse);
    ::DeleteCriticalSection(&m_lock);
}

int KThreadSlots::AllocSlot() {
    KCriticalSectionLock lock(m_lock);
    int slot = -1;
    // The slot after the last one handed out is tried first, then the lowest free one, and the
    // flags grow when none is free. The first call grows the capacity from 0 to 32 and returns 0;
    // with 0 to 31 taken and 5 freed, the scan returns 5.
    if (m_nextHint < m_capacity && !(m_inUse[m_nextHint] & 1)) {
        slot = m_nextHint;
    } else {
        for (int i = 0; i < m_capacity; ++i) {
            if (!(m_inUse[i] & 1)) {
                slot = i;
                break;
            }
        }
    }
    if (slot < 0) {
        auto* grown = static_cast<unsigned char*>(std::realloc(m_inUse, static_cast<size_t>(m_capacity) + 32));
        if (!grown) throw std::bad_alloc();  // the old flags stay valid
        std::memset(grown + m_capacity, 0, 32);
        m_inUse = grown;
        slot = m_capacity;
        m_capacity += 32;
    }
    // One more than the highest slot ever handed out. FreeSlot does not lower it, so SetValue can
    // size a table for all slots given out so far.
    if (slot + 1 > m_maxSlot) m_maxSlot = slot + 1;
    m_inUse[slot] |= 1;
    m_nextHint = slot + 1;
    return slot;
}

void KThreadSlots::SetValue(int slot, KThreadRecord* record) {
    if (slot < 0) return;
    auto* table = static_cast<ThreadTable*>(::TlsGetValue(m_tlsIndex));
    if (!table) {
        table = new ThreadTable{nullptr, 0, nullptr};
        KCriticalSectionLock lock(m_lock);
        table->next = m_threadTables;
        m_threadTables = table;
    }
    if (slot >= table->count) {
        // FreeSlot walks the tables of other threads under this lock, so a table must not move
        // while it does. New entries become null because GetValue and FreeSlot read up to count.
        KCriticalSectionLock lock(m_lock);
        const int count = m_maxSlot > slot ? m_maxSlot : slot + 1;
        auto* grown = static_cast<KThreadRecord**>(
            std::realloc(table->values, sizeof(KThreadRecord*) * static_cast<size_t>(count)));
        if (!grown) throw std::bad_alloc();
        for (int i = table->count; i < count; ++i) grown[i] = nullptr;
        table->values = grown;
        table->count = count;
    }
    ::TlsSetValue(m_tlsIndex, table);
    // A record already stored here is not deleted; GetData stores one after GetValue has found
    // none.
    table->values[slot] = record;
}

KThreadRecord* KThreadSlots::GetValue(int slot) const {
    auto* table = static_cast<ThreadTable*>(::TlsGetValue(m_tlsIndex));
    if (!table || slot < 0 || slot >= table->count) return nullptr;
    return table->values[slot];
}

void KThreadSlots::FreeSlot(int slot) {
    KCriticalSectionLock lock(m_lock);
    if (slot < 0 || slot >= m_capacity) return;
    for (ThreadTable* table = m_threadTables; table; table = table->next) {
        if (slot < table->count) {
            delete table->values[slot];
            // Without the null, a thread would find a deleted record once AllocSlot hands the same
            // number out again.
            table->values[slot] = nullptr;
        }
    }
    m_inUse[slot] &= static_cast<unsigned char>(~1u);
}

// ---- KThreadLocal ----

KThreadLocal::~KThreadLocal() {
    if (m_slot >= 0) {
        if (KThreadState* state = KThreadState::Get())
            if (KThreadSlots* slots = state->GetSlotsNoCreate()) slots->FreeSlot(m_slot);
        m_slot = -1;
    }
}

KThreadRecord* KThreadLocal::GetData(Factory factory) {
    KThreadState* state = KThreadState::Get();
    if (!state) return nullptr;
    KThreadSlots* slots = state->GetSlots();
    if (m_slot < 0) {
        // Two threads asking first at once must not take two slots.
        static CRITICAL_SECTION* const firstUse = [] {
            static CRITICAL_SECTION cs;
            ::InitializeCriticalSection(&cs);
            return &cs;
        }();
        KCriticalSectionLock lock(*firstUse);
        // Tested again under the lock, since another thread may have taken the slot for this
        // object while this one waited.
        if (m_slot < 0) m_slot = slots->AllocSlot();
    }
    if (KThreadRecord* record = slots->GetValue(m_slot)) return record;
    KThreadRecord* record = factory ? factory() : nullptr;
    if (record) slots->SetValue(m_slot, record);
    return record;
}

KThreadRecord* KThreadLocal::GetDataNoCreate() const {
    KThreadState* state = KThreadState::Get();
    if (m_slot < 0 || !state || !state->GetSlotsNoCreate()) return nullptr;
    return state->GetSlotsNoCreate()->GetValue(m_slot);
}

// ---- KThreadState ----

KThreadState::KThreadState() { g_state = this; }

KThreadState::~KThreadState() {
    appTitle.Empty();
    mainWindowHandle = nullptr;
    activeDialog = nullptr;
    if (instanceMapping) {
        ::CloseHandle(instanceMapping);
        instanceMapping = nullptr;
    }
    if (richEditModule) {
        ::FreeLibrary(richEditModule);
        richEditModule = nullptr;
    }
    if (m_halftoneBrush) {
        ::DeleteObject(m_halftoneBrush);
        m_halftoneBrush = nullptr;
    }
    delete m_slots;
    m_slots = nullptr;
    // Cleared last, so Get still answers while the members above are released, and left alone if
    // another state object has replaced this one.
    if (g_state == this) g_state = nullptr;
}

KThreadState* KThreadState::Get() { return g_state; }

void KThreadState::SetTitle(const wchar_t* text) { appTitle = text; }

KThreadSlots* KThreadState::GetSlots() {
    if (!m_slots) m_slots = new KThreadSlots();
    return m_slots;
}

HBRUSH KThreadState::GetHalftoneBrush() {
    if (!m_halftoneBrush) {
        WORD rows[8];
        // Even rows are 0x5555 and odd rows 0xAAAA, so neighbouring pixels differ both across and
        // down. Both bytes of a row are alike, so byte order does not matter.
        for (int i = 0; i < 8; ++i) rows[i] = static_cast<WORD>(0x5555 << (i % 2));
        HBITMAP pattern = ::CreateBitmap(8, 8, 1, 1, rows);
        if (pattern) {
            m_halftoneBrush = ::CreatePatternBrush(pattern);
            ::DeleteObject(pattern);
        }
    }
    return m_halftoneBrush;
}

// ---- The records of the window framework ----

namespace {
KThreadLocalOf<KWndThreadState> g_wndThreadState;
KThreadLocalOf<KMsgThreadState> g_msgThreadState;
}  // namespace

KWndThreadState* GetWndThreadState() { return g_wndThreadState.Get(); }
KWndThreadState* GetWndThreadStateNoCreate() { return g_wndThreadState.GetNoCreate(); }

KWindow** GetMainWindowObjectSlot() {
    KWndThreadState* state = GetWndThreadState();
    // The address lies inside this thread's record and is valid while that record lives.
    return state ? &state->mainWindow : nullptr;
}

MSG* GetCurrentMessage() {
    KMsgThreadState* state = g_msgThreadState.Get();
    return state ? &state->current : nullptr;
}

void SetActiveDialog(HWND dialog) {
    if (KThreadState* state = KThreadState::Get()) state->activeDialog = dialog;
}

HWND GetActiveDialog() {
    KThreadState* state = KThreadState::Get();
    return state ? state->activeDialog : nullptr;
}

void SetWindowHandleResolver(KWindowHandleResolver resolver) { g_windowHandleResolver = resolver; }
KWindowHandleResolver GetWindowHandleResolver() { return g_windowHandleResolver; }

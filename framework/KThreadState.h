#pragma once
// The framework's application state and its thread-local records.
//
// KThreadState is one static object for the user-interface thread, reached
// through KThreadState::Get(), which is null before its initialisation and
// again after its destruction at exit. It is made before, and destroyed
// after, every static of default priority (and every KThreadLocal), so the
// exit order is: each KThreadLocal frees its slot (deleting that slot's records
// on every thread), then the state frees the title, the single-instance
// mapping, the rich-edit module, the halftone brush and the slot table.
//
// Thread-local records live in KThreadSlots: one Windows TLS index whose value
// per thread is that thread's table of records; slot numbers are handed out
// by AllocSlot. Only the slot table is shared between threads (its own lock);
// a thread reaches its own table through TLS without a lock.
#include "framework/KString.h"
#include "framework/KWin32.h"

class KWindowBase;
class KWindow;

// A record kept per thread; the slot table deletes it through this destructor.
class KThreadRecord {
public:
    virtual ~KThreadRecord() = default;
};

class KThreadSlots {
public:
    // Throws the integer 0 when no TLS index can be had.
    KThreadSlots();
    ~KThreadSlots();
    KThreadSlots(const KThreadSlots&) = delete;
    KThreadSlots& operator=(const KThreadSlots&) = delete;

    int AllocSlot();
    // Stores the record in this thread's table (made or grown on demand).
    void SetValue(int slot, KThreadRecord* record);
    // This thread's record of the slot, or null.
    KThreadRecord* GetValue(int slot) const;
    // Deletes the slot's record on every thread and frees the slot.
    void FreeSlot(int slot);

    int MaxSlot() const { return m_maxSlot; }
    int Capacity() const { return m_capacity; }
    int NextHint() const { return m_nextHint; }

private:
    struct ThreadTable {
        ThreadTable* next;
        int count;
        KThreadRecord** values;
    };

    ThreadTable* m_threadTables = nullptr;
    int m_maxSlot = 0;
    int m_nextHint = 0;
    int m_capacity = 0;
    unsigned char* m_inUse = nullptr;  // bit 0 set = slot taken
    DWORD m_tlsIndex;
    mutable CRITICAL_SECTION m_lock;
};

// A static that owns one slot; every thread that asks gets its own record.
class KThreadLocal {
public:
    using Factory = KThreadRecord* (*)();

    constexpr KThreadLocal() = default;
    ~KThreadLocal();
    KThreadLocal(const KThreadLocal&) = delete;
    KThreadLocal& operator=(const KThreadLocal&) = delete;

    // This thread's record, made with the factory on first use; null once the
    // application state is gone.
    KThreadRecord* GetData(Factory factory);
    // Never makes anything.
    KThreadRecord* GetDataNoCreate() const;
    int GetSlot() const { return m_slot; }

private:
    int m_slot = -1;
};

// Typed form: T derives from KThreadRecord and is default-constructible.
template <class T>
class KThreadLocalOf : public KThreadLocal {
public:
    T* Get() {
        return static_cast<T*>(GetData([]() -> KThreadRecord* { return new T(); }));
    }
    T* GetNoCreate() const { return static_cast<T*>(GetDataNoCreate()); }
};

// The window-creation record of a thread.
struct KWndThreadState : KThreadRecord {
    bool autoUnhook = false;
    int hookCount = 0;
    HHOOK creationHook = nullptr;
    KWindowBase* pendingObject = nullptr;
    KWindow* mainWindow = nullptr;
};

// The message being handled on a thread, and the buffer the loops read into.
struct KMsgThreadState : KThreadRecord {
    MSG current{};
};

class KThreadState {
public:
    KThreadState();
    ~KThreadState();
    KThreadState(const KThreadState&) = delete;
    KThreadState& operator=(const KThreadState&) = delete;

    // Null before the static initialisation and after the exit-time destruction.
    static KThreadState* Get();

    void SetTitle(const wchar_t* text);
    // An 8 x 8 pattern brush of alternating pixels, made once.
    HBRUSH GetHalftoneBrush();
    // The slot table, made on first request (throws the integer 0 on failure).
    KThreadSlots* GetSlots();
    KThreadSlots* GetSlotsNoCreate() const { return m_slots; }

    KString appTitle;  // empty until SetAppTitle
    HWND mainWindowHandle = nullptr;
    HWND activeDialog = nullptr;
    HACCEL appAccelerators = nullptr;
    HANDLE instanceMapping = nullptr;
    HMODULE richEditModule = nullptr;

private:
    KThreadSlots* m_slots = nullptr;
    HBRUSH m_halftoneBrush = nullptr;
};

// This thread's window-creation record (made on demand); null after exit.
KWndThreadState* GetWndThreadState();
KWndThreadState* GetWndThreadStateNoCreate();
// Where the frame stores itself as the main window object of its thread.
KWindow** GetMainWindowObjectSlot();
// This thread's current message (made on demand); null after exit.
MSG* GetCurrentMessage();
// The framework dialog that is active now (modeless or modal), or null.
void SetActiveDialog(HWND dialog);
HWND GetActiveDialog();

// The window core tells the framework how to read a window object's handle
// (GetMainWindow needs it before the window classes exist here).
using KWindowHandleResolver = HWND (*)(KWindow* window);
void SetWindowHandleResolver(KWindowHandleResolver resolver);
KWindowHandleResolver GetWindowHandleResolver();

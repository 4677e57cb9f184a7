#pragma once
// A thread that runs one operation of its owner's object, and a wait that keeps
// the waiting thread's windows alive.
//
// Invariants:
//  1. Start and StopAndWait are called by the owning thread only; the resume
//     and suspended flags are plain words written by the owner.
//  2. A thread started suspended runs nothing of Run before Resume.
//  3. Start returns only after the new thread is running (it signalled its
//     start event), so a thread asked for a message queue has one by then.
//  4. The destructor waits for a running thread (with messages dispatched), so
//     Run never outlives the object it belongs to.
#include "framework/KCriticalSection.h"
#include "framework/KWin32.h"

#include <cstdint>

class KWorkerThread {
public:
    KWorkerThread();
    virtual ~KWorkerThread();
    KWorkerThread(const KWorkerThread&) = delete;
    KWorkerThread& operator=(const KWorkerThread&) = delete;

    // False when the start event or the thread cannot be made (the system's
    // last error stays set).
    bool Start(bool suspended, bool withMessageQueue);
    bool Suspend();
    bool Resume();
    // 259 (STILL_ACTIVE) while Run runs, 0 without a thread.
    int GetExitCode() const;
    void StopAndWait();
    DWORD ThreadId() const { return m_threadId; }

protected:
    // The thread's exit code.
    virtual int Run() = 0;

    std::uint16_t m_resumed = 0;
    std::uint16_t m_suspended = 0;
    CRITICAL_SECTION m_lock;

private:
    struct StartBlock;
    static DWORD WINAPI WorkerThreadStart(void* param);

    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
};

// Dispatches pending messages and waits for the handle or new input, until
// the handle is signalled (true) or a WM_QUIT is met (false; it stays posted
// for the caller's loop).
bool WaitWithMessages(HANDLE handle);

/*
 * Runs a derived object's Run on its own Windows thread and lets the owner start, suspend, resume
 * and wait for it. Start passes a stack block to the new thread and returns once the thread has
 * copied it and signalled. StopAndWait, which Start and the destructor both call first, resumes a
 * suspended thread and then waits for its end while dispatching the caller's messages.
 */
#include "framework/KWorkerThread.h"

#include "framework/KMessageLoop.h"

struct KWorkerThread::StartBlock {
    KWorkerThread* self;
    HANDLE started;
    HANDLE resume;  // null unless started suspended
    bool withMessageQueue;
};

KWorkerThread::KWorkerThread() { ::InitializeCriticalSection(&m_lock); }

KWorkerThread::~KWorkerThread() {
    StopAndWait();
    if (m_thread) ::CloseHandle(m_thread);
    ::DeleteCriticalSection(&m_lock);
}

DWORD WINAPI KWorkerThread::WorkerThreadStart(void* param) {
    // The block lives on the starter's stack only until the start event is
    // set: copy what is needed first.
    StartBlock* block = static_cast<StartBlock*>(param);
    KWorkerThread* self = block->self;
    HANDLE resume = block->resume;
    // Peeking makes the system create this thread's message queue; done before the start event, so
    // messages can be posted to the thread as soon as Start returns.
    if (block->withMessageQueue) {
        MSG msg;
        ::PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    }
    ::SetEvent(block->started);
    if (resume) {
        ::WaitForSingleObject(resume, INFINITE);
        ::CloseHandle(resume);
    }
    return static_cast<DWORD>(self->Run());
}

bool KWorkerThread::Start(bool suspended, bool withMessageQueue) {
    StopAndWait();
    if (m_thread) {
        ::CloseHandle(m_thread);
        m_thread = nullptr;
        m_threadId = 0;
    }
    m_resumed = 0;
    m_suspended = 0;
    StartBlock block{this, ::CreateEventW(nullptr, TRUE, FALSE, nullptr), nullptr, withMessageQueue};
    if (!block.started) return false;
    if (suspended) {
        block.resume = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!block.resume) {
            // Saved because CloseHandle may overwrite the last error the caller is to see.
            const DWORD error = ::GetLastError();
            ::CloseHandle(block.started);
            ::SetLastError(error);
            return false;
        }
    }
    // From here the new thread closes this handle after its wait; Start closes it only when no
    // thread was made.
    HANDLE resume = block.resume;
    m_thread = ::CreateThread(nullptr, 0, WorkerThreadStart, &block, 0, &m_threadId);
    if (!m_thread) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(block.started);
        if (resume) ::CloseHandle(resume);
        m_threadId = 0;
        ::SetLastError(error);
        return false;
    }
    ::WaitForSingleObject(block.started, INFINITE);
    ::CloseHandle(block.started);
    if (suspended) {
        // The thread waits on the resume event; once suspended, setting the
        // event lets it go on only when Resume resumes it.
        Suspend();
        ::SetEvent(resume);
    }
    return true;
}

bool KWorkerThread::Suspend() {
    // The flag keeps the system's suspend count from this class at one at most, so a single
    // ResumeThread undoes it.
    if (m_thread && !m_suspended && ::SuspendThread(m_thread) != static_cast<DWORD>(-1)) m_suspended = 1;
    return m_suspended != 0;
}

bool KWorkerThread::Resume() {
    m_resumed = 1;
    if (m_thread && m_suspended) {
        if (::ResumeThread(m_thread) != static_cast<DWORD>(-1)) m_suspended = 0;
    }
    return m_suspended == 0;
}

int KWorkerThread::GetExitCode() const {
    if (!m_thread) return 0;
    DWORD code = 0;
    if (!::GetExitCodeThread(m_thread, &code)) return 0;
    return static_cast<int>(code);
}

void KWorkerThread::StopAndWait() {
    // A call from the worker itself returns at once, since waiting for its own end would never
    // finish.
    if (!m_thread || GetExitCode() != STILL_ACTIVE || ::GetCurrentThreadId() == m_threadId) return;
    // A suspended thread could never end, so the wait below would hang.
    Resume();
    while (!WaitWithMessages(m_thread)) {
        // A quit met while waiting stays posted for the caller's loop; the
        // thread must still end before its object goes.
        if (::WaitForSingleObject(m_thread, INFINITE) == WAIT_OBJECT_0) break;
    }
}

bool WaitWithMessages(HANDLE handle) {
    for (;;) {
        // Pumped before each wait, because MsgWaitForMultipleObjects does not wake for messages
        // already seen but left in the queue.
        if (!PumpMessages()) return false;
        const DWORD r = ::MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0) return true;
        if (r == WAIT_FAILED) return false;
    }
}

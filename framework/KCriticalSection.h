#pragma once
// Holds a critical section for the lifetime of a scope.
#include "framework/KWin32.h"

class KCriticalSectionLock {
public:
    explicit KCriticalSectionLock(CRITICAL_SECTION& cs) : m_cs(cs) { ::EnterCriticalSection(&m_cs); }
    ~KCriticalSectionLock() { ::LeaveCriticalSection(&m_cs); }
    KCriticalSectionLock(const KCriticalSectionLock&) = delete;
    KCriticalSectionLock& operator=(const KCriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_cs;
};

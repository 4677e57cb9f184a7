#pragma once
// The reference-counted base of the engine's shared objects (the schema, the
// theme loader, the class factories and the skin objects): the count starts
// at 1, changes with interlocked operations, and the release that brings it
// to 0 deletes the object; a release of an object already at 0 does nothing.
#include "framework/KWin32.h"

class SkinRefObject {
public:
    SkinRefObject() = default;
    SkinRefObject(const SkinRefObject&) = delete;
    SkinRefObject& operator=(const SkinRefObject&) = delete;

    long AddRef() { return ::InterlockedIncrement(&m_refs); }
    long Release() {
        LONG current = m_refs;
        for (;;) {
            if (current <= 0) return 0;
            const LONG seen = ::InterlockedCompareExchange(&m_refs, current - 1, current);
            if (seen == current) break;
            current = seen;
        }
        if (current - 1 == 0) {
            FinalRelease();
            return 0;
        }
        return current - 1;
    }
    long RefCount() const { return m_refs; }

protected:
    virtual ~SkinRefObject() = default;
    virtual void FinalRelease() { delete this; }

private:
    volatile LONG m_refs = 1;
};

// Holds one reference; moving passes it on.
template <class T>
class SkinRef {
public:
    SkinRef() = default;
    // Takes over a reference the caller owns.
    explicit SkinRef(T* adopted) : m_object(adopted) {}
    SkinRef(const SkinRef&) = delete;
    SkinRef& operator=(const SkinRef&) = delete;
    SkinRef(SkinRef&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    SkinRef& operator=(SkinRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_object = other.m_object;
            other.m_object = nullptr;
        }
        return *this;
    }
    ~SkinRef() { Reset(); }

    void Reset(T* adopted = nullptr) {
        T* old = m_object;
        m_object = adopted;
        if (old) old->Release();
    }
    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

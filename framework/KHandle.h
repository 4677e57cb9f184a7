#pragma once
// The root of the framework's handle holders: it stores one handle and, unlike
// the GDI holders, never destroys it; window objects and control wrappers
// derive from it.
#include "framework/KWin32.h"

class KHandle {
public:
    KHandle() = default;
    KHandle(const KHandle&) = delete;
    KHandle& operator=(const KHandle&) = delete;
    virtual ~KHandle() = default;

    // Stores a non-null handle; false for null (the held one stays).
    virtual bool Attach(HANDLE handle);
    // Returns the handle and clears it.
    virtual HANDLE Detach();

    HANDLE Handle() const { return m_handle; }

protected:
    HANDLE m_handle = nullptr;
};

// A menu that the holder destroys.
class KMenu : public KHandle {
public:
    KMenu() = default;
    explicit KMenu(HMENU menu) { m_handle = menu; }
    ~KMenu() override { DestroyMenu(); }

    virtual BOOL TrackPopupMenu(UINT flags, int x, int y, HWND owner, const RECT* excludeRect = nullptr);
    bool DestroyMenu();
    HMENU Menu() const { return static_cast<HMENU>(m_handle); }
};
